#pragma once

#include "model/Point.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>
#include <utility>

class Num;
class Syllable;
class Wordlist;

// A variant as parsed, before it is cut into syllables: [name, transcription].
struct RawVariant {
    QString name;
    QString text;
    bool operator==(const RawVariant &o) const { return name == o.name && text == o.text; }
};
using RawVariants = QVector<RawVariant>;

// The stretch of a recording that one syllable takes, in seconds.
struct Span {
    double start = 0;
    double end = 0;
    bool operator==(const Span &o) const { return start == o.start && end == o.end; }
    bool operator!=(const Span &o) const { return !(*this == o); }
};

// A recorded variant: its name (empty when unnamed), its syllables, the
// file name of its recording in the project's audio folder (empty: none)
// and, when the user marked them on the waveform, the stretch of the
// recording each syllable takes (empty, or one per syllable in order).
struct Variant {
    QString name;
    QVector<Syllable *> syllables;
    QString audio;
    QVector<Span> spans;
};

// A place inside one entry: [variant index, syllable index].
struct Pos {
    int i = 0;
    int j = 0;
    bool operator==(const Pos &o) const { return i == o.i && j == o.j; }
};

// The address of one syllable occurrence: the number object that keys the
// entry, the variant index and the syllable index.
struct SyllableRef {
    Num *num = nullptr;
    int i = 0;
    int j = 0;
    bool operator==(const SyllableRef &o) const { return num == o.num && i == o.i && j == o.j; }
};

class Word {
public:
    static const QString tp; // "word"

    enum class NameMode { Latin, Tiangan };

    // Results of renumbering.
    struct NumChange {
        enum class Kind { NoChange, Failure, Message, Done };
        Kind kind = Kind::NoChange;
        QString message;
    };

    Num *num = nullptr;
    QString gloss;
    QString memo;
    QVector<Variant> ipalist;
    Wordlist *wordlist = nullptr;
    int page = 0;
    Point point;

    Syllable *get_syl(int i, int j) const;
    // The transcriptions on one line: "ka55；kʰa33（老）".
    QString one_line() const;
    // The same, added to `out`: a caller writing many lines reuses one string.
    void append_one_line(QString &out) const;
    QString name(int j, NameMode mode = NameMode::Latin, bool pre = true) const;
    // A syllabary cell's lines for this entry: for each variant with a
    // syllable in `place` (in variant order), the item text of one-syllable
    // variants and of longer ones apart.
    std::pair<QStringList, QStringList> tyzb_line(const QVector<Pos> &place) const;
    // The variants that `place` has a syllable of, in variant order.
    static QVarLengthArray<int, 8> variants_of(const QVector<Pos> &place);
    // One item: the gloss, the variant name in full-width brackets and, for a
    // variant of several syllables, "：" and its syllables with "～" for those
    // in `place`. Appended to `to`, which the syllabary export writes straight.
    void append_tyzb_item(int i, const QVector<Pos> &place, QString &to) const;

    // A transcription cut after every run of the fixed tone characters.
    static QStringList syllable_texts(const QString &transcription);
    // Replaces the variant list by the given [name, transcription] pairs cut
    // into syllables.
    void _cut_syllables(const RawVariants &variants);
    void check_morpheme(const QVector<Variant> &old);
    NumChange change_num(const QString &text);
    bool change_gloss(const QString &text); // false: no change

    // The whole road of a new recording for this entry, short of saving:
    // back-references cleared, variants replaced and cut, morphemes re-attached.
    void replace_variants(const RawVariants &variants);

    // Deletes variant k ("删除记音"), short of saving. Its occurrences leave
    // their morphemes before anything moves, so that no link is cleared at an
    // address that already names the next variant; then later variants and
    // this entry's morpheme members move down one. `page` keeps showing the
    // same variant, or the one before when the last went.
    void delete_variant(int k);

    // Letter of the k-th unnamed variant: A..Z, then AA, AB, ... (Latin);
    // 甲..癸, then 甲甲, 甲乙, ... (heavenly stems).
    static QString letter(int k, NameMode mode);
};

#pragma once

#include "model/Point.h"
#include "model/Word.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Syllable;
class Wordlist;

// A named group of equal syllable occurrences. A member syllable points back
// to its morpheme, so the analyses count a morpheme once.
class Morpheme {
public:
    static const QString tp; // "morpheme"

    QString name;
    bool init = false;
    bool deleted = false;
    QString memo;
    Syllable *ipa = nullptr;
    QVector<SyllableRef> syllables;
    Wordlist *wordlist = nullptr;
    Point point;

    // Construction: `name` none asks the user. Returns the morpheme, filed
    // in the word list (the caller saves); null when the question was
    // cancelled or the members' pronunciations differ (logged), and then
    // nothing changed.
    static Morpheme *create(Wordlist *wl, const std::optional<QString> &name,
                            const QVector<SyllableRef> &refs,
                            const QVector<Morpheme *> &morphemes = {});

    // An entry ticked in a list of homophones, with the occurrences the list
    // shows for it (variant order, then syllable order).
    struct Ticked {
        Word *word = nullptr;
        QVector<Pos> listed;
    };
    // One new morpheme from ticked rows: the occurrences of the entries (the
    // user picks which, for an entry listed more than once) followed by the
    // whole morphemes, name asked. Returns it when it came into being (the
    // caller saves); otherwise nothing changed and it returns null. `phoneme` names
    // the sound in the questions.
    static Morpheme *gather(Wordlist *wl, const QString &phoneme, const QVector<Ticked> &entries,
                            const QVector<Morpheme *> &morphemes);

    // Stores the name as given, even empty or unchanged.
    void rename(const QString &text);

    // New name for merge: none (keep), a text, or candidates to ask about.
    struct NewName {
        enum class Kind { Keep, Text, Ask } kind = Kind::Keep;
        QString text;
        QStringList candidates;
        static NewName keep() { return {}; }
        static NewName set(const QString &t) { NewName n; n.kind = Kind::Text; n.text = t; return n; }
        static NewName ask(const QStringList &c) { NewName n; n.kind = Kind::Ask; n.candidates = c; return n; }
    };
    void merge(Morpheme *other, const NewName &newName = NewName::keep());

    // False when the syllable's pronunciation differs (the user is told).
    bool add(Word *word, int i, int j);
    bool add(Num *num, int i, int j);

    void break_(int main = 0, const QVector<int> &discard = {});
    void delete_(int position, bool discard = false);
    void delete_(const SyllableRef &ref, bool discard = false);

    // "移除词语": every occurrence in variant i of the entry `num` leaves this
    // morpheme, which is dissolved when its last goes. Caller saves.
    void remove_variant(Num *num, int i);

    // "合并语素" of a row: the row's occurrence joins the focus syllable's
    // morpheme, or else a new one is made of the two (the row's first), its
    // name asked. True when something changed and the caller saves.
    static bool join(Wordlist *wl, const SyllableRef &row, const SyllableRef &focus);

    QVector<QPair<Num *, QVector<Pos>>> syl_dic() const;
    std::optional<int> refresh();

    // Position in the word list's morphemes; -1 when not filed.
    int index() const;

private:
    // The name the user gives ("N/A" for an empty line); none when cancelled.
    static std::optional<QString> ask_name(Wordlist *wl, const QStringList &candidates,
                                           const QString &def = QString());
    // Whether the members share one pronunciation; the first that does not
    // is logged.
    static bool agree(Wordlist *wl, const QString &name, const QVector<SyllableRef> &refs);
    void construct(const QVector<SyllableRef> &refs);
    void sort_syllables();
};

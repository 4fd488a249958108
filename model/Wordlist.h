#pragma once

#include "model/Backups.h"
#include "model/Chars.h"
#include "model/History.h"
#include "model/Language.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/ProjectLock.h"
#include "model/Syllable.h"
#include "model/Settings.h"
#include "model/SyllableTable.h"
#include "model/Word.h"
#include "model/WordMap.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class Prompter;

// Where a failing save went wrong, for the shell's message.
class SaveError : public std::runtime_error {
public:
    SaveError(const QString &path, const QString &reason)
        : std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString()),
          path(path), reason(reason) {}
    QString path;
    QString reason;
};

// A save refused because the file would be larger than the reader accepts.
class SaveTooLarge : public SaveError {
public:
    using SaveError::SaveError;
};

// A save the user chose not to make (the file was changed by another
// program): nothing was written, and the command that saved is taken back.
class SaveCancelled : public SaveError {
public:
    explicit SaveCancelled(const QString &path) : SaveError(path, QStringLiteral("未保存")) {}
};

// Where an imported transcription came from, for the long message forms.
struct ImportContext {
    int row = 0; // zero-based sheet row
    QString num; // the row's entry number text
};

struct ParseResult {
    RawVariants variants;
    QString message;
};

// The project: one word list with its settings, entries, morphemes, derived
// inventories and change log. It owns every entry, number, syllable and
// morpheme ever made in it, so that anything still referring to one that has
// left the word list (history, redirections, cached pages) stays valid.
class Wordlist {
    friend class History;

public:
    static const QString tp; // "wordlist"

    Wordlist();
    ~Wordlist();
    Wordlist(const Wordlist &) = delete;
    Wordlist &operator=(const Wordlist &) = delete;

    // A new project: defaults, upgrade, and a first save so the file exists.
    // Throws SaveError when the file cannot be written.
    static std::unique_ptr<Wordlist> create(const QString &path, Prompter *prompter);
    // Opening: read, upgrade, path and name from the path, the "opened" log
    // entry. Throws ProjectFileError for a damaged file. *changed tells
    // whether the upgrade or the segmentation again changed what the file
    // holds (an older format, segments, inventories): only then does the
    // opening want a save. Otherwise the "opened" entry waits for the next
    // save of a change.
    static std::unique_ptr<Wordlist> open(const QString &path, Prompter *prompter, bool *changed = nullptr);
    // The name shown for a project file: its base name less the extension.
    static QString nameFromPath(const QString &path);

    QString name;
    QString path;
    WordMap words;
    QVector<Morpheme *> morphemes;
    Settings settings;
    QString log;
    QString last_saved_time;
    // The language the list records ("语言信息…"); stored under a key of its own.
    Language language;
    QStringList sm, ym, sd; // inventories, sorted in code-point order

    // Transient: never written.
    Prompter *prompter = nullptr;
    // Told after every save, also one that did not reach the file (the data
    // changed all the same): whatever shows the word list drops what it
    // built from the old data and shows the new.
    std::function<void()> saved;
    bool save_failed = false; // the last save did not reach the file
    // How much of `log` the last save that reached the file held, or an
    // opening that changed nothing (its own entry waits for the next save):
    // the log only grows, so whatever lies beyond is not in the file yet and
    // wants a save of its own.
    int saved_log_size = 0;
    bool log_unsaved() const { return log.size() > saved_log_size; }
    // Goes up at every save, also one that fails.
    quint64 saves = 0;
    // Who may write the file, and what it was when last read or written
    // here: no save overwrites another program's changes.
    ProjectAccess access;
    // Copies of the file beside it: when on, a save an hour after the last
    // copy first copies the file as it stood.
    Backups backups;
    // The commands to undo and redo. Not part of the project: undo and redo
    // leave it as it is.
    History history{*this};

    // Goes up whenever undo or redo put objects back: whatever shows the
    // word list looks its items up again.
    quint64 generation() const { return generation_; }

    // Object store.
    Num *make_num(const QString &text); // nullptr when the text is no number
    Num *adopt_num(const Num &num);
    Word *new_word();
    Syllable *new_syllable();
    Morpheme *new_morpheme();
    Syllable *syllable_from_text(const QString &text, Word *word = nullptr, int i = 0, int j = 0);
    // While one lives (an import of many entries), the syllables made from
    // texts are segmented once for each text: the later ones of a text copy
    // the first one's cut and segments. A character classed meanwhile
    // (isipa) forgets what was worked out. Not nested.
    class SegmentOnce {
    public:
        explicit SegmentOnce(Wordlist &wl) : wl_(wl) { wl_.segmented_.emplace(); }
        ~SegmentOnce() { wl_.segmented_.reset(); }
        SegmentOnce(const SegmentOnce &) = delete;
        SegmentOnce &operator=(const SegmentOnce &) = delete;

    private:
        Wordlist &wl_;
    };
    Syllable *syllable_from_segments(const QString &initial, const QString &final_,
                                     const QString &tone);

    // Settings derived from the base sets.
    static VariantMap defaultVariants();
    void derive_char_classes();
    // Upgrades a project read from a file of an older format: `log` holds
    // the lines for the change log that say what moved; `changed` whether
    // anything a save would write differs from what was read.
    struct Upgrade {
        QStringList log;
        bool changed = false;
    };
    Upgrade new_version_init(bool hadNotIpa = true, bool beforeToneNotations = false,
                             bool beforeSandhi = false);
    // Returns the numbers of the entries cut again because the file was
    // written before the tone notations of format version 2.
    QStringList recut_tone_notations();
    // Format version 3: tones read as citation and sandhi tone, syllabic
    // consonants as finals; `stored` holds each entry's segments as read.
    QStringList upgrade_sandhi(const QHash<const Word *, QStringList> &stored);

    // Characters.
    bool isipa(uint cp, const QString &env = QString());
    bool isConsonant(uint cp) const { return settings.consonants.contains(cp); }
    bool isVowel(uint cp) const { return settings.vowels.contains(cp); }
    bool isDiacritic(uint cp) const { return settings.diacritics.contains(cp); }
    bool isTone(uint cp) const { return settings.tones.contains(cp); }
    void change_as_vowels(const QString &text);

    // Parsing a transcription cell (WordlistCells.cpp).
    ParseResult cut_sep(const QString &text, const ImportContext *ctx = nullptr);
    ParseResult cut_sep(const QString &text, const ImportContext *ctx, const QString &sep,
                        const QString &mode);

    // Segmentation.
    // [end of initial, start of tone, start of coda, start of nucleus].
    std::array<int, 4> cut(const QString &syllable) const;
    // The segment after merging variants, interned.
    QString to_phoneme(const QString &segment) const;
    // The word list's one copy of a text that many syllables hold (their
    // texts and segments): equal texts come back as one shared string.
    QString intern(const QString &text) const;
    // Returns whether any syllable's cut or segments moved.
    bool refresh_all_syl();
    void change_yw_vowels(const QString &text);
    // "切分介音" turned on or off: every syllable segmented again and the
    // morphemes re-checked. The caller saves.
    void change_cut_medials(bool on);
    void change_medials(const QString &text);
    // The variant mapping (WordlistVariants.cpp).
    bool check_variants();
    static bool check_variants(VariantMap &map);
    static QString variants_text(const VariantMap &map);
    static std::optional<VariantMap> parse_variants(const QString &text);
    // Applies an edited mapping text: no value when the text is no mapping;
    // false when the mapping is invalid (nothing changes); true otherwise
    // (re-segmented and morphemes re-checked when it changed; caller saves).
    std::optional<bool> change_variants(const QString &text);

    // Whether a gloss, memo or transcription typed in (`what`: "汉语",
    // "备注", "记音") fits in a cell: when it does not, the user is told and
    // the caller changes nothing.
    bool cell_fits(const QString &what, const QString &text) const;

    // Entries.
    Word *make_word(Num *num, const QString &gloss, const RawVariants &variants,
                    const QString &memo);
    Word *add_word(Num *num, const QString &gloss, const RawVariants &variants,
                   const QString &memo);
    // Deletes an entry ("删除项目"), short of saving: its occurrences leave
    // their morphemes, it leaves `words`, and its `point` goes to a new number
    // of the same text, whose page records a new entry there.
    void delete_word(Word *word);
    Syllable *get_syl(const SyllableRef &ref) const;
    Word *get_word(const QString &text) const;
    QVector<WordMap::Item> sort() const;

    // Morphemes.
    void refresh_all_morpheme(bool info = true);

    // Cutting by hand. The syllables of every entry (in the order added) whose
    // text before their own tone is the text before the tone of `s`: the same
    // sounds with any tone, `s` included.
    QVector<Syllable *> same_before_tone(const Syllable &s) const;
    // A cut by hand, in characters from the start: the initial, then the
    // medial, then the nucleus; the coda is the rest before the tone.
    struct HandCut {
        int initial = 0;
        int medial = 0;
        int nucleus = 0;
    };
    // Cuts `targets` by hand as `counts` says, or with no counts gives them
    // back to the automatic cut; then re-checks the morphemes, telling the
    // user only of splits. The caller saves.
    void apply_cut(const QVector<Syllable *> &targets, std::optional<HandCut> counts);

    // What the analyses scan, as the word list was at the last save: every
    // change ends with one, which drops it unless the syllables it reads are
    // as they were. Kept between saves because every page reads it (each
    // page within 100 ms).
    std::shared_ptr<const SyllableTable> syllable_table() const;

    // Saving and the change log.
    void save();
    void add_log(const QStringList &lines, const QString &place = QString(), bool echo = true);
    void add_log(const QString &line, const QString &place = QString(), bool echo = true) {
        add_log(QStringList{line}, place, echo);
    }
    void compute_inventories();
    // The sandhi tones written in the entries, in code-point order.
    QStringList sandhi_tones() const;
    static QString now();

private:
    std::deque<std::unique_ptr<Num>> nums_;
    std::deque<std::unique_ptr<Word>> words_;
    std::deque<std::unique_ptr<Syllable>> syllables_;
    std::deque<std::unique_ptr<Morpheme>> morphemes_;
    // Every syllable text and segment met, once (intern): a few thousand
    // strings that the syllables share instead of eight of their own each.
    mutable QSet<QString> interned_;
    // The first syllable of each text, as it was segmented (SegmentOnce).
    std::optional<QHash<QString, Syllable>> segmented_;

    // Every syllable segmented again from the settings, morphemes re-checked:
    // what a change of a segmentation setting does.
    void resegment();
    template <typename T>
    std::shared_ptr<const T> kept(std::shared_ptr<const T> &k) const;
    // Drops the tables that no longer match the word list: kept when no
    // syllable they read changed (a gloss, a memo), since making them again
    // is half the word page at 50,000 entries (a command ≤ 300 ms).
    void check_tables();
    // Undo or redo put objects back.
    void restored() {
        check_tables();
        ++generation_;
    }
    quint64 generation_ = 0;
    mutable std::shared_ptr<const SyllableTable> table_;
};

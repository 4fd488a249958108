#pragma once

#include "analysis/ResultSet.h"
#include "model/Word.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"

#include <QMargins>
#include <QString>
#include <optional>

class Master;
class Morpheme;
class ResultList;
class Ticks;
class QLabel;
class QWidget;
class Wordlist;

// The rows every result list is made of, and the lists.
//
// Entry row (`show` of a Word): check box, number, gloss, then one line per
// variant (the first on the number's grid row) with at most one button each
// ("合并语素" beside a focus, "移除词语" under a morpheme). Morpheme row
// (`show` of a Morpheme): a header ("语素", name, pronunciation, "并入语素" or
// "合并语素") and one entry row per member entry, in entry-number order.
// Clicking a gloss, a line, a name or a pronunciation shows that item through
// the frame; every change a button makes ends in a save, and the frame then
// builds the page again.
//
// Check boxes: give a `Ticks` (ui/Ticks.h) and every row made with it gets a
// box that the Ticks watches; read the ticks there (rows not built yet are
// unticked). The Ticks' `clicked` signal is the page's action on every click.
//
// Lists return a ResultList (ui/ResultList.h), which builds rows as they
// scroll into view; `buildAll()` builds the rest (tests, or a page that must
// see every row).
//
// User text (glosses, names, numbers, syllables) is never taken as markup.
namespace rows {

// How an entry row is shown.
struct EntryRow {
    // Syllables shown red, by position; none: no red syllable.
    std::optional<QVector<Pos>> red;
    // A search text, red wherever it occurs in the gloss and the variants' names.
    QString search;
    // Syllables shown blue, unless red.
    QVector<Pos> blue;
    QMargins margin;
    int size1 = 10; // number and gloss, points
    int size2 = 12; // transcription lines
    // The focus occurrence: links to it are disabled, and it decides the buttons.
    std::optional<SyllableRef> main;
    // The morpheme under whose header the row stands.
    Morpheme *morph = nullptr;
    // Null: no check box.
    Ticks *cb = nullptr;
    // A search result: no "移除词语".
    bool searching = false;
};

// How a morpheme row is shown.
struct MorphemeRow {
    // The whole pronunciation red, and the members' syllables red.
    bool red = false;
    // A search text, red in the name (the members' syllables red too).
    QString search;
    QMargins in_margin;
    int in_size1 = 10, in_size2 = 12; // member entry rows
    int size1 = 10;                   // "语素" and the name
    int size2 = 12;                   // the pronunciation
    std::optional<SyllableRef> main;
    bool title = true; // the header shown
    Ticks *cb = nullptr;
    bool searching = false;
};

QWidget *show(Master &master, Word *word, const EntryRow &options = {});
QWidget *show(Master &master, Morpheme *morpheme, const MorphemeRow &options = {});

// The homophones of syllable j of variant i of the entry, the focus there.
ResultList *show_same(Master &master, Word *word, int i, int j, int ht);

// A list under a syllable of the entry's page: the exact results, then, only
// when there are near ones, the rich-text separator and the near results
// (never with a focus). `main`: the focus is syllable j of variant i.
// Fixed height `ht`.
ResultList *show_list(Master &master, Word *word, const ResultSet &exact, const QString &sepline,
                      const ResultSet &near = {}, int i = 0, int j = 0, bool main = false,
                      int ht = basics::height(296, false));

// The plain list of the syllable and morpheme pages; its size is the caller's.
ResultList *show_list(Master &master, Wordlist *wordlist, const ResultSet &results, Ticks *cb,
                      const std::optional<SyllableRef> &main = std::nullopt);

// Pieces of lists, for lists of other orders (the search pane's).
// A morpheme row as list rows: the header (unless hidden), then the member
// entry rows in entry-number order; the first `gap` below the row before.
void addMorphemeRows(Master &master, ResultList *list, Morpheme *m, const MorphemeRow &o, int gap);
// One entry row, `gap` below the row before.
void addEntryRow(Master &master, ResultList *list, Word *w, const EntryRow &o, int gap);
// "无结果" in `st` at the size.
QLabel *noResult(int size);

// What the labels of an entry row show, exposed for the tests of its rules.
// The gloss: what stands in "（" and "）" small when they balance; `search` red.
QVector<RunLabel::Run> gloss_runs(const QString &gloss, const QString &search);
// A variant's line: syllables joined by one space, red over blue, the name
// small in brackets right after, `search` red in it.
QVector<RunLabel::Run> line_runs(const Variant &variant, int i, const std::optional<QVector<Pos>> &red,
                                 const QVector<Pos> &blue, const QString &search);

} // namespace rows

#pragma once

#include "exchange/Columns.h"
#include "exchange/Export.h"

#include <QString>
#include <QStringList>

class Word;
class Wordlist;
class WorkbookWriter;

// The numbers cannot give the rows of the sheet without losing or moving an
// entry; nothing was written.
class RowNumbersError : public ExportError {
public:
    explicit RowNumbersError(const QStringList &nums)
        : ExportError(QStringLiteral("numbers that cannot be rows: ") + nums.join(QStringLiteral(", "))),
          nums(nums) {}
    QStringList nums;
};

// More entries than a sheet of the format has rows: nothing was written.
// `message` says so to the user, and which format holds them.
class TooManyRowsError : public ExportError {
public:
    TooManyRowsError(int entries, int rows);
    int entries;
    int rows;
    QString message;
};

namespace wordlist_export {

// Writes the whole word list to an Excel workbook at `path` (.xlsx when the
// name ends so, the legacy .xls otherwise), replacing the file: one sheet named after the word list, one row per entry in number
// order, every cell text; the recordings' names (append_audio_cell) in the
// column after the four. A number column of -1 writes no numbers and puts
// each entry on the row its number names (1 on the first row).
//
// Throws RowNumbersError (before anything is written) when some number cannot
// name a row, TooManyRowsError (also before) when the entries outnumber the
// rows of a sheet, ExportAccessDenied when the file may not be written, and
// ExportError for any other refusal.
void save_excel(const Wordlist &wl, const QString &path, const Columns &columns = defaultColumns);
// The same into a writer of the caller's (a test's writer of few rows).
void save_excel(const Wordlist &wl, WorkbookWriter &writer, const QString &path,
                const Columns &columns = defaultColumns);

// The memo cell of an entry: its memo, the morphemes of its syllables and the
// memos of those morphemes, each on a line of its own when not empty.
QString memo_cell(const Word &word);
// The same, added to `out`: the export reuses one string for every entry.
void append_memo_cell(const Word &word, QString &out);

// The recordings' cell of an entry, added to `out`: the file names in the
// audio folder, one per variant in variant order separated by "；" as the
// transcriptions are ("；12-2.wav": the first has none); nothing when no
// variant has one. Written in the column after the last of the four.
void append_audio_cell(const Word &word, QString &out);

// Whether the column dialog may offer to use the numbers as rows: no number
// has a suffix.
bool numbers_may_be_rows(const Wordlist &wl);

// The numbers, in number order, that cannot give a row: sharing a row with
// another entry (7 and 07), with a suffix, without numeric prefix, 0, or
// beyond `rows`, the rows of the format.
QStringList unplaceable_numbers(const Wordlist &wl, int rows);

} // namespace wordlist_export

/*
 * Writes the word list to one sheet, a row per entry in number order, with cells for gloss,
 * transcription, memo and recordings. save_excel first settles where entries go: with a number
 * column they fill consecutive rows, with -1 each number picks its own row through ownRow, and
 * unplaceable_numbers must have come back empty before. These refusals come before the first sheet
 * is added. The append_ functions add to one string that the loop empties between cells.
 */
#include "exchange/WordlistExport.h"

#include "exchange/WorkbookWriter.h"
#include "exchange/XlsxWriter.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QHash>
#include <algorithm>

namespace {

// The row an entry's number names (number 1 on row 0); no value when it names
// none by itself.
std::optional<int> ownRow(const Num &num, int rows) {
    if (num.infinite || !num.m.isEmpty()) return std::nullopt;
    const std::optional<qint64> n = num.value();
    // With 100 rows, 1 gives row 0 and 100 gives row 99, while 0 and 101 give none; the bound also
    // makes the cast to int fit.
    if (!n || *n < 1 || *n > rows) return std::nullopt;
    return int(*n - 1);
}

} // namespace

static QString tooManyRows(int entries, int rows) {
    QString message = QStringLiteral("词表有%1个条目，而这种Excel文件的一个工作表最多只有%2行，未导出。").arg(entries).arg(rows);
    // The advice to use .xlsx appears only when this format holds fewer rows than .xlsx does.
    if (rows < XlsxWriter::maxRows) message += QStringLiteral("请导出为Excel工作簿 (*.xlsx)。");
    return message;
}

TooManyRowsError::TooManyRowsError(int entries, int rows)
    : ExportError(tooManyRows(entries, rows)), entries(entries), rows(rows), message(tooManyRows(entries, rows)) {}

QString wordlist_export::memo_cell(const Word &word) {
    QString out;
    append_memo_cell(word, out);
    return out;
}

void wordlist_export::append_memo_cell(const Word &word, QString &out) {
    // `out` may already hold text; only what this entry adds decides whether a line break is due.
    const int start = out.size();
    out += word.memo;
    // The links, then the morphemes' memos: each kind on a line of its own
    // and its items apart with "，".
    for (const bool notes : {false, true}) {
        // Reset for each pass, so a pass that finds nothing adds no line. Memo "x" and a syllable
        // "ka" linked to morpheme "M" (ipa "ka", memo "y") give "x", "ka：M" and "Mka：y" on three
        // lines. A morpheme linked twice is listed twice.
        bool first = true;
        for (const Variant &v : word.ipalist)
            for (const Syllable *s : v.syllables) {
                const Morpheme *m = s->morpheme;
                if (!m || (notes && m->memo.isEmpty())) continue;
                if (!first) out += QChar(0xFF0C); // ，
                else if (out.size() > start) out += QLatin1Char('\n');
                first = false;
                if (notes) {
                    out += m->name;
                    if (m->ipa) out += m->ipa->syllable;
                } else {
                    out += s->syllable;
                }
                out += QChar(0xFF1A); // ：
                out += notes ? m->memo : m->name;
            }
    }
}

// Looks at suffixes alone: 0 or a repeated number passes here and is refused by save_excel.
bool wordlist_export::numbers_may_be_rows(const Wordlist &wl) {
    for (const auto &item : wl.words)
        if (!item.first->m.isEmpty()) return false;
    return true;
}

QStringList wordlist_export::unplaceable_numbers(const Wordlist &wl, int rows) {
    const QVector<WordMap::Item> sorted = workbook::number_order(wl);
    QHash<int, int> onRow; // row -> entries that name it
    for (const auto &item : sorted)
        if (const std::optional<int> row = ownRow(*item.first, rows)) ++onRow[*row];
    QStringList out;
    for (const auto &item : sorted) {
        // Counting had to finish first, so that all entries sharing a row are listed, the first
        // one included.
        const std::optional<int> row = ownRow(*item.first, rows);
        if (!row || onRow.value(*row) > 1) out << item.first->num;
    }
    return out;
}

void wordlist_export::append_audio_cell(const Word &word, QString &out) {
    bool any = false;
    for (int i = 0; i < word.ipalist.size(); ++i) {
        if (i > 0) out += QStringLiteral("；");
        out += word.ipalist[i].audio;
        any = any || !word.ipalist[i].audio.isEmpty();
    }
    // Three variants without recordings would leave "；；". clear() empties the whole string, so
    // `out` must come in empty.
    if (!any) out.clear();
}

void wordlist_export::save_excel(const Wordlist &wl, const QString &path, const Columns &columns) {
    const std::unique_ptr<WorkbookWriter> workbook = WorkbookWriter::forPath(path);
    save_excel(wl, *workbook, path, columns);
}

void wordlist_export::save_excel(const Wordlist &wl, WorkbookWriter &writer, const QString &path,
                                 const Columns &columns) {
    const bool numbersAreRows = columns[NumColumn] == -1;
    // Rather than drop an entry, or let two entries share a row, nothing is
    // written when some number names no row of its own, or when the entries
    // outnumber the rows.
    if (numbersAreRows) {
        const QStringList bad = unplaceable_numbers(wl, writer.rowLimit());
        if (!bad.isEmpty()) throw RowNumbersError(bad);
    } else if (wl.words.size() > writer.rowLimit()) {
        throw TooManyRowsError(wl.words.size(), writer.rowLimit());
    }
    const int sheet = workbook::add_sheet(writer, workbook::sheet_name(wl.name));
    // The recordings' file names go last, after every column of the four.
    const int audioColumn = *std::max_element(columns.begin(), columns.end()) + 1;
    int next = 0;
    const QVector<WordMap::Item> entries = workbook::number_order(wl);
    QString cell;
    for (int k = 0; k < entries.size(); ++k) {
        const WordMap::Item &item = entries[k];
        const Word &w = *item.second;
        // The dereference relies on the check above having used the same rowLimit(). Number 3 goes
        // to row 2, and rows that no number names are left unwritten.
        const int row = numbersAreRows ? *ownRow(*item.first, writer.rowLimit()) : next++;
        if (!numbersAreRows) workbook::write_text(writer, sheet, row, columns[NumColumn], item.first->num);
        workbook::write_text(writer, sheet, row, columns[GlossColumn], w.gloss);
        cell.resize(0); // keeps its room for the next entry
        w.append_one_line(cell);
        workbook::write_text(writer, sheet, row, columns[IpaColumn], cell);
        cell.resize(0);
        append_memo_cell(w, cell);
        workbook::write_text(writer, sheet, row, columns[MemoColumn], cell);
        cell.resize(0);
        append_audio_cell(w, cell);
        if (!cell.isEmpty()) workbook::write_text(writer, sheet, row, audioColumn, cell);
    }
    workbook::save_workbook(writer, path);
}

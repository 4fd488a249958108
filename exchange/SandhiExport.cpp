/*
 * Lays out the tone-sandhi table on one sheet, headings in row 0 and column 0, each cell's
 * patterns joined as lines of one text, and saves the workbook last.
 */
#include "exchange/SandhiExport.h"

#include "analysis/SandhiTable.h"
#include "exchange/WorkbookWriter.h"

#include <QStringList>

#include <memory>

void sandhi_export::save_excel(const Wordlist &wl, const QString &path) {
    const SandhiTable table(wl);
    // Refused before a writer exists, so a file already at `path` stays as it was.
    if (table.isEmpty()) throw ExportError(QStringLiteral("没有带连读变调的音节。"));

    const std::unique_ptr<WorkbookWriter> workbook = WorkbookWriter::forPath(path);
    WorkbookWriter &writer = *workbook;
    const int sheet = workbook::add_sheet(writer, QStringLiteral("连读变调"));
    workbook::write_text(writer, sheet, 0, 0, SandhiTable::corner());
    for (int c = 0; c < table.columns.size(); ++c) workbook::write_text(writer, sheet, 0, c + 1, table.columns[c]);
    for (int r = 0; r < table.rows.size(); ++r) workbook::write_text(writer, sheet, r + 1, 0, table.rows[r]);
    // Shifted by one for the headings: table cell (0, 2) goes to row 1, column 3.
    for (const SandhiCell &cell : table.cells) {
        QStringList lines;
        for (const SandhiPattern &p : cell.patterns) lines << SandhiTable::pattern_line(wl, p);
        workbook::write_text(writer, sheet, cell.row + 1, cell.column + 1, lines.join(QLatin1Char('\n')));
    }
    workbook::save_workbook(writer, path);
}

#include "exchange/XlsxWriter.h"

#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

void XlsxWriter::appendSheet(const QString &name) { m_sheets.push_back(Sheet{name, {}}); }

bool XlsxWriter::writeText(int sheet, int row, int column, const QString &text) {
    if (!checkCell(int(m_sheets.size()), sheet, row, column, text)) return false;
    m_sheets[size_t(sheet)].cells.push_back(Cell{quint64(row) * maxColumns + quint64(column), text});
    return true;
}

XlsxWriter::SaveResult XlsxWriter::save(const QString &path) {
    if (m_sheets.empty()) {
        m_error = QStringLiteral("工作簿里至少要有一个工作表。");
        return SaveResult::Failed;
    }
    // Rows go out in order, each cell once, the last text written to it.
    for (Sheet &s : m_sheets) {
        std::stable_sort(s.cells.begin(), s.cells.end(), [](const Cell &a, const Cell &b) { return a.key < b.key; });
        std::vector<Cell> settled;
        settled.reserve(s.cells.size());
        for (Cell &c : s.cells) {
            if (!settled.empty() && settled.back().key == c.key) settled.back() = std::move(c);
            else settled.push_back(std::move(c));
        }
        s.cells = std::move(settled);
    }
    QString failure;
    SaveFile::Outcome outcome = SaveFile::replaceByName(path, [&](const QByteArray &name) {
        // libxlsxwriter opens the file itself, by name: the temporary file
        // next to the target, which is renamed once synced.
        // Its own scratch files go there too rather than to /tmp.
        QByteArray dir = QFileInfo(QString::fromLocal8Bit(name)).absolutePath().toLocal8Bit();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows in order, no copy of every text held
        options.tmpdir = dir.data();
        lxw_workbook *book = workbook_new_opt(name.constData(), &options);
        if (!book) return errno ? errno : ENOMEM;
        lxw_format *wrap = workbook_add_format(book);
        format_set_text_wrap(wrap);
        lxw_error error = LXW_NO_ERROR;
        for (const Sheet &s : m_sheets) {
            lxw_worksheet *sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
            if (!sheet) {
                error = LXW_ERROR_SHEETNAME_ALREADY_USED;
                break;
            }
            for (const Cell &c : s.cells) {
                if (c.text.isEmpty()) continue;
                const bool wraps = c.text.contains(QLatin1Char('\n'));
                error = worksheet_write_string(sheet, lxw_row_t(c.key / maxColumns), lxw_col_t(c.key % maxColumns),
                                               c.text.toUtf8().constData(), wraps ? wrap : nullptr);
                if (error != LXW_NO_ERROR) break;
            }
            if (error != LXW_NO_ERROR) break;
        }
        errno = 0;
        const lxw_error closed = workbook_close(book);
        if (error == LXW_NO_ERROR) error = closed;
        if (error == LXW_NO_ERROR) return 0;
        // A system error speaks for itself; the library's own is named.
        const int system = errno;
        if (!system) failure = QStringLiteral("生成.xlsx文件时出错：") + QString::fromUtf8(lxw_strerror(error));
        return system ? system : EIO;
    });
    if (!outcome.saved() && !failure.isEmpty())
        outcome.message = QStringLiteral("无法写入%1（%2）。").arg(path, failure);
    return saved(outcome);
}

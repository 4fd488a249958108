/*
 * Holds what the workbook formats share: the choice of writer by file name, the rules for sheet
 * names and cells, and the error text. A refusal is reported by return value (-1, false or a
 * SaveResult) with the reason left in m_error.
 */
#include "exchange/WorkbookWriter.h"

#include "exchange/xls/XlsWriter.h"
#include "exchange/XlsxWriter.h"
#include "model/Text.h"

std::unique_ptr<WorkbookWriter> WorkbookWriter::forPath(const QString &path) {
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) return std::make_unique<XlsxWriter>();
    return std::make_unique<XlsWriter>();
}

// An empty result means the name may be used; otherwise it is the reason, from the first rule
// broken.
QString WorkbookWriter::checkSheetName(const QString &name, const QStringList &existing) {
    if (name.isEmpty()) return QStringLiteral("工作表名不能是空的。");
    if (text::length(name) > maxSheetNameLength)
        return QStringLiteral("工作表名“%1”超过了%2个字。")
            .arg(name)
            .arg(maxSheetNameLength);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar c : name)
        if (forbidden.contains(c))
            return QStringLiteral("工作表名“%1”含有不能用的字符%2。").arg(name, QString(c));
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("工作表名“%1”不能以撇号（'）开头或结尾。").arg(name);
    // Case is folded on both sides: "Tone" is refused when "tone" exists.
    const QString folded = name.toCaseFolded();
    for (const QString &other : existing)
        if (other.toCaseFolded() == folded)
            return QStringLiteral("已经有名为“%1”的工作表（表格程序不分大小写）。").arg(other);
    return QString();
}

int WorkbookWriter::addSheet(const QString &name) {
    const QString why = checkSheetName(name, m_sheetNames);
    if (!why.isEmpty()) {
        m_error = why;
        return -1;
    }
    appendSheet(name);
    // Added in step with appendSheet, so a name's place in the list is the sheet index returned.
    m_sheetNames << name;
    return m_sheetNames.size() - 1;
}

bool WorkbookWriter::checkCell(int sheets, int sheet, int row, int column, const QString &text) {
    if (sheet < 0 || sheet >= sheets) {
        m_error = QStringLiteral("没有第%1个工作表。").arg(sheet + 1);
        return false;
    }
    if (row < 0 || row >= rowLimit() || column < 0 || column >= columnLimit()) {
        // Widened before adding 1, as `row` or `column` may be the largest int here; further down
        // both are within the limits.
        m_error = QStringLiteral("第%1行第%2列超出了工作表的范围（最多%3行、%4列）。")
                      .arg(qint64(row) + 1)
                      .arg(qint64(column) + 1)
                      .arg(rowLimit())
                      .arg(columnLimit());
        return false;
    }
    // Counts UTF-16 units, so a character outside the BMP counts as two.
    if (text.size() > maxTextLength) {
        m_error = QStringLiteral("第%1行第%2列的文字太长：有%3个字符，一个单元格最多%4个。")
                      .arg(row + 1)
                      .arg(column + 1)
                      .arg(text.size())
                      .arg(maxTextLength);
        return false;
    }
    return true;
}

WorkbookWriter::SaveResult WorkbookWriter::saved(const SaveFile::Outcome &outcome) {
    if (!outcome.saved()) m_error = outcome.message;
    return outcome.result;
}

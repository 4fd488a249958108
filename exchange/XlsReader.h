#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

// One cell value of a sheet.
struct XlsValue {
    enum Kind {
        Empty,
        Text,
        Number, // numbers, truth values (1 or 0) and error values (#N/A...)
        Date,   // a number the sheet formats as a date, a time or both
    };
    Kind kind = Empty;
    // Text: the cell text. Date: the date as "YYYY-MM-DD", "YYYY-MM-DD
    // HH:MM:SS" or "HH:MM:SS". Otherwise empty.
    QString text;
    // Number: the value. Date: the spreadsheet's serial day number (days
    // since the workbook's epoch, the time of day as a fraction).
    double number = 0;

    bool isEmpty() const { return kind == Empty; }
    bool isText() const { return kind == Text; }
    // A number or a date: anything that is neither empty nor text.
    bool isNumeric() const { return kind == Number || kind == Date; }
};

// Reads the first sheet of a legacy Excel workbook (.xls, BIFF5 to BIFF8).
// The sheet is read whole by open(); afterwards nothing can fail except
// asking for a column the sheet does not have. A formula cell gives the
// result last computed for it.
class XlsReader {
public:
    // Opens the workbook at path and takes its first sheet. On failure (no
    // such file, not readable, not an .xls workbook, damaged, protected by a
    // password, without any sheet) returns false and errorString() says why.
    bool open(const QString &path);
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }

    QString sheetName() const { return m_sheetName; }
    // Rows of the sheet, from row 0 to the last row it uses; every column
    // has this many values.
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columnCount; }

    // The values of column `index` (zero-based), one per row. No value when
    // the sheet has no such column (index beyond the last one, or negative).
    std::optional<QVector<XlsValue>> column(int index) const;

private:
    void close();

    QHash<quint32, XlsValue> m_cells; // the values that are not empty, by row * 256 + column
    int m_columnCount = 0;
    QString m_sheetName;
    QString m_error;
    int m_rows = 0;
    bool m_open = false;
};

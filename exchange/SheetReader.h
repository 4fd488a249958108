#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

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

// A value of a sheet and where it is (zero-based).
struct SheetCell {
    int row = 0;
    int column = 0;
    XlsValue value;
};

// The first sheet of a workbook as a decoder hands it over.
struct Sheet {
    QString name;
    int rows = 0;    // from row 0 to the last row used
    int columns = 0; // from column 0 to the last column used
    // The values that are not empty, in the order the workbook gives them: a
    // later value of a cell replaces an earlier one.
    std::vector<SheetCell> cells;
};

namespace sheet_reader {
// What a workbook that is a word list never comes near, and what a hostile
// one is stopped at: the cells of its sheet, and the texts of its shared
// table (each cell costs some 60 bytes in memory).
constexpr int maxCells = 2000000;

// Whether a number format (its code, as "yyyy-mm-dd") shows dates or times.
bool isDateFormat(const QString &code);
// Whether a format Excel numbers itself (and does not store) shows dates or
// times.
bool isBuiltInDateFormat(int id);
// The date or time that serial day number `days` of the workbook's date
// system stands for, as XlsValue::text holds it.
QString dateText(double days, bool system1904);
// The value of a cell holding `number`: a date when the cell's format shows
// dates (`dateFormat`) and the number is a day Excel can show.
XlsValue numberValue(double number, bool dateFormat, bool system1904);
} // namespace sheet_reader

// Reads the first sheet of a workbook: a legacy Excel workbook (.xls, BIFF5
// to BIFF8) or an Office Open XML one (.xlsx), told apart by their contents,
// whatever the file's name. The sheet is read whole by open(); afterwards
// nothing can fail except asking for a column the sheet does not have. A
// formula cell gives the result last computed for it.
class SheetReader {
public:
    // A workbook larger than this is no word list, and is refused before it is
    // read.
    static constexpr qint64 maxFileSize = qint64(256) << 20;

    // Opens the workbook at path and takes its first sheet. On failure (no
    // such file, not a regular file, too large, not a workbook, damaged,
    // protected by a password, without any sheet) returns false and
    // errorString() says in Chinese which file could not be read and why.
    bool open(const QString &path);
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }

    QString sheetName() const { return m_sheet.name; }
    // Rows of the sheet, from row 0 to the last row it uses; every column
    // has this many values.
    int rowCount() const { return m_sheet.rows; }
    int columnCount() const { return m_sheet.columns; }

    // The values of column `index` (zero-based), one per row. No value when
    // the sheet has no such column (index beyond the last one, or negative).
    std::optional<QVector<XlsValue>> column(int index) const;

private:
    Sheet m_sheet;
    QString m_error;
    bool m_open = false;
};

namespace sheet_reader {
// Reads the whole file at path, refusing what is not a regular file (a
// device would never end, a pipe might never answer) and what is larger than
// `limit`. Empty on failure, with the reason in Chinese in *why.
QByteArray read_regular_file(const QString &path, qint64 limit, QString *why);
} // namespace sheet_reader

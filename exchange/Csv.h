#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <stdexcept>

// CSV as CLDF data sets use it: RFC 4180, in the dialects a CSVW metadata
// file may describe.
namespace csv {

// A table that cannot be read; the message says in Chinese where and why.
class CsvError : public std::runtime_error {
public:
    explicit CsvError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// How a table is written (a CSVW dialect description); the defaults are
// CSVW's own.
struct Dialect {
    char delimiter = ',';
    std::optional<char> quoteChar = '"';
    bool doubleQuote = true; // a quote inside quotes is doubled; otherwise escaped by "\"
    QString commentPrefix = QStringLiteral("#"); // empty: no comment lines
    bool header = true;
    int headerRowCount = 1;
    int skipRows = 0;
    int skipColumns = 0;
    bool skipBlankRows = false;
    bool trimStart = false; // "trim" true or "start", or "skipInitialSpace"
    bool trimEnd = false;   // "trim" true or "end"
};

// One table as read: the header rows' fields and the rows after them, each
// with the line of the file it starts on.
struct Table {
    QVector<QStringList> header;
    QVector<QStringList> rows;
    QVector<int> lines;
};

// Reads `data` (UTF-8, a byte-order mark allowed) as the dialect says.
// `name` names the file in errors. Throws CsvError for text that is not UTF-8
// or a quote left open.
Table read(const QByteArray &data, const Dialect &dialect, const QString &name);

// A table written as RFC 4180 with CRLF line ends: a field holding a comma, a
// quote or a line break is quoted, its quotes doubled.
class Writer {
public:
    explicit Writer(const QStringList &header) : columns(header.size()) { row(header); }
    void row(const QStringList &fields);
    QByteArray out;

private:
    void field(const QString &text);
    int columns;
};

} // namespace csv

/*
 * Turns CSV bytes into header and data rows under a given dialect, and writes rows back as CSV
 * text. read() checks the encoding once for the whole input, then walks the bytes with one index,
 * an outer loop for rows and an inner one for fields. `line` and `physical` advance separately,
 * because a quoted field may span lines. Writer shares no state with read(): it appends to `out`,
 * header first.
 */
#include "exchange/Csv.h"

#include <QTextCodec>
#include <cstring>

namespace csv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

Table read(const QByteArray &raw, const Dialect &d, const QString &name) {
    QByteArray data = raw;
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    {
        // invalidChars counts malformed sequences, remainingChars the bytes of a character cut off
        // at the end of the data.
        QTextCodec::ConverterState state;
        QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            throw CsvError(QStringLiteral("%1不是UTF-8编码的文字。").arg(name));
    }
    const char *p = data.constData();
    const qint64 n = data.size();
    const QByteArray comment = d.commentPrefix.toUtf8();
    const char quote = d.quoteChar.value_or('\0');
    const bool quoting = d.quoteChar.has_value();

    Table t;
    int line = 1;
    int physical = 0; // rows met, for skipRows and the header
    qint64 i = 0;
    QStringList fields;
    QByteArray field;
    while (i < n) {
        const int startLine = line;
        // Rows skipped before the header, and comment lines, go whole.
        const bool skipped = physical < d.skipRows;
        // The prefix is compared with the raw start of a row, so it means nothing inside a quoted
        // field. With skipRows 2 the first two lines go whatever they hold, quotes included.
        if (skipped || (!comment.isEmpty() && n - i >= comment.size() &&
                        std::memcmp(p + i, comment.constData(), size_t(comment.size())) == 0)) {
            while (i < n && p[i] != '\n') ++i;
            if (i < n) ++i;
            ++line;
            if (skipped) ++physical;
            continue;
        }
        fields.clear();
        bool blankRow = true;
        for (;;) {
            field.clear();
            bool quoted = false;
            qint64 start = i;
            if (d.trimStart)
                while (i < n && isBlank(p[i])) ++i;
            // A quote opens a quoted field only at its start: in a"b it is ordinary text.
            if (quoting && i < n && p[i] == quote) {
                quoted = true;
                ++i;
                for (;;) {
                    if (i >= n)
                        throw CsvError(QStringLiteral("%1第%2行的引号没有结束。").arg(name).arg(startLine));
                    const char c = p[i];
                    if (c == quote) {
                        // With doubleQuote, "a""b" reads as a"b: the pair adds one quote and the
                        // field goes on.
                        if (d.doubleQuote && i + 1 < n && p[i + 1] == quote) {
                            field += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (!d.doubleQuote && c == '\\' && i + 1 < n) {
                        field += p[i + 1];
                        if (p[i + 1] == '\n') ++line;
                        i += 2;
                        continue;
                    }
                    if (c == '\n') ++line;
                    field += c;
                    ++i;
                }
                // Whatever follows the closing quote up to the delimiter
                // belongs to the field, as lenient readers take it.
                while (i < n && p[i] != d.delimiter && p[i] != '\n' && p[i] != '\r') field += p[i++];
            } else {
                while (i < n && p[i] != d.delimiter && p[i] != '\n' && !(p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')) ++i;
                field = data.mid(int(start), int(i - start));
                if (d.trimStart) while (!field.isEmpty() && isBlank(field.front())) field.remove(0, 1);
            }
            if (d.trimEnd && !quoted) while (!field.isEmpty() && isBlank(field.back())) field.chop(1);
            // A quoted empty field counts as content, so a line of just "" makes a row while an
            // empty line does not.
            if (!field.isEmpty() || quoted) blankRow = false;
            fields << QString::fromUtf8(field);
            // After a delimiter another field is due even at the end of the data: a, gives two
            // fields, the second empty.
            if (i < n && p[i] == d.delimiter) {
                ++i;
                continue;
            }
            if (i < n && p[i] == '\r') ++i;
            if (i < n && p[i] == '\n') {
                ++i;
                ++line;
            }
            break;
        }
        // Counts the header rows stored, so an empty line before the header does not use one up.
        const bool inHeader = d.header && t.header.size() < d.headerRowCount;
        ++physical;
        // An empty line holds no row (a table may end with one).
        if (blankRow && fields.size() == 1) continue;
        if (blankRow && d.skipBlankRows) continue;
        // Cut after the blank tests, which therefore see the skipped columns too.
        if (d.skipColumns > 0) fields = fields.mid(d.skipColumns);
        if (inHeader) {
            t.header << fields;
        } else {
            t.rows << fields;
            t.lines << startLine;
        }
    }
    return t;
}

// The constructor writes the header through here as well. Later rows must have as many fields as
// the header, which only builds with assertions check.
void Writer::row(const QStringList &fields) {
    Q_ASSERT(fields.size() == columns);
    for (int k = 0; k < fields.size(); ++k) {
        if (k > 0) out += ',';
        field(fields[k]);
    }
    out += "\r\n";
}

void Writer::field(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r')) {
        out += bytes;
        return;
    }
    out += '"';
    for (char c : bytes) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

} // namespace csv

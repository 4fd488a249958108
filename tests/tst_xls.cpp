/*
 * Checks the .xls exchange in both directions. For writing, a Book goes through XlsWriter into a
 * file, which a Perl script and SheetReader then read back for comparison with the Book. For
 * reading, SheetReader gets workbooks written by other programs, streams assembled here record by
 * record, and damaged or unsuitable files. initTestCase has to run first, because it makes the
 * fixtures that tests and one data function load. Helpers that contain checks return to the test
 * when a check fails, so a test that must stop has to ask QTest::currentTestFailed().
 */
#include "exchange/xls/Biff.h"
#include "exchange/xls/CompoundFile.h"
#include "exchange/SheetReader.h"
#include "exchange/xls/XlsWriter.h"
#include "support/Perl.h"
#include "support/Unprivileged.h"

#include <QtTest>

#include <QTextCodec>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A workbook as the tests mean it: sheets in order, each a map from
// (row, column) to text.
using Cells = std::map<std::pair<int, int>, QString>;
// Cells is ordered by row and then by column, which is also the order expected of the dump. A cell
// with an empty text is an entry of its own, different from a cell that is not in the map.
struct Book {
    QVector<QPair<QString, Cells>> sheets;
};

// Backslashes have to be doubled first. If tabs were replaced before them, the backslash of the
// new \t would be doubled as well, and a tab would look like a backslash followed by t.
QString escapeLikeDump(QString s) {
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

// What tests/tools/xls_dump.pl should print for a book.
QStringList expectedDump(const Book &book) {
    QStringList lines;
    for (const auto &sheet : book.sheets) {
        lines << QStringLiteral("sheet\t") + escapeLikeDump(sheet.first);
        // A blank cell still gives a line, with nothing after the last tab. The text is filled in
        // by the last arg call, so a %1 inside it is not taken for a placeholder.
        for (const auto &cell : sheet.second)
            lines << QStringLiteral("cell\t%1\t%2\t%3")
                         .arg(cell.first.first)
                         .arg(cell.first.second)
                         .arg(escapeLikeDump(cell.second));
    }
    return lines;
}

// Returns nothing when the script fails, with the reason in error. The output ends in a newline,
// so splitting leaves an empty last piece; just that one is dropped, to keep the line count exact.
std::optional<QStringList> dumpWithParseExcel(const QString &path, QString *error) {
    const auto out = perl::run(QStringLiteral("xls_dump.pl"), {path}, error);
    if (!out) return std::nullopt;
    QStringList lines = QString::fromUtf8(*out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Stops at the first refusal and hands over the writer's message, so error must not be null.
// Nothing is saved unless the writer took all the sheets and cells.
bool writeBook(const Book &book, const QString &path, QString *error) {
    XlsWriter writer;
    for (const auto &sheet : book.sheets) {
        const int index = writer.addSheet(sheet.first);
        if (index < 0) {
            *error = writer.errorString();
            return false;
        }
        for (const auto &cell : sheet.second) {
            if (!writer.writeText(index, cell.first.first, cell.first.second, cell.second)) {
                *error = writer.errorString();
                return false;
            }
        }
    }
    if (writer.save(path) != XlsWriter::SaveResult::Saved) {
        *error = writer.errorString();
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty bytes, so a caller that depends on the content has
// to check its size or compare it.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing check ends this function, not the test that called it. The test counts as failed but
// runs on until it returns or looks at QTest::currentTestFailed().
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// Checks that our reader sees the first sheet of `book` in the file.
void verifyFirstSheetWithOurReader(const Book &book, const QString &path) {
    SheetReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const Cells &cells = book.sheets.first().second;
    // The expected size follows from the furthest cell, blank ones included: a last cell at (5, 4)
    // means 6 rows and 5 columns.
    int rows = 0, columns = 0;
    for (const auto &cell : cells) {
        rows = qMax(rows, cell.first.first + 1);
        columns = qMax(columns, cell.first.second + 1);
    }
    QCOMPARE(reader.sheetName(), book.sheets.first().first);
    QCOMPARE(reader.rowCount(), rows);
    QCOMPARE(reader.columnCount(), columns);
    for (int c = 0; c < columns; ++c) {
        const auto column = reader.column(c);
        QVERIFY(column);
        QCOMPARE(column->size(), rows);
        for (int r = 0; r < rows; ++r) {
            const auto it = cells.find({r, c});
            const XlsValue &v = column->at(r);
            // Our reader gives the same empty value for a blank cell and for one that was not
            // written. The dump does tell them apart, so that difference is checked there.
            if (it == cells.end() || it->second.isEmpty()) {
                QVERIFY2(v.isEmpty(), qPrintable(QStringLiteral("row %1, column %2").arg(r).arg(c)));
            } else {
                QCOMPARE(v.kind, XlsValue::Text);
                QCOMPARE(v.text, it->second);
            }
        }
    }
    // The index one past the last column must give nothing, rather than a column of empty cells.
    QVERIFY(!reader.column(columns));
}

// Writes `book` with our writer, then reads it back with the independent
// reader and with ours.
void writeAndReadBack(const Book &book, const QString &path) {
    QString error;
    QVERIFY2(writeBook(book, path, &error), qPrintable(error));
    const auto dump = dumpWithParseExcel(path, &error);
    QVERIFY2(dump, qPrintable(error));
    // The dump covers all sheets in their order, while the check with our reader covers the first
    // sheet alone. An error in a later sheet shows up here.
    QCOMPARE(*dump, expectedDump(book));
    verifyFirstSheetWithOurReader(book, path);
}

// A code point above 0xFFFF becomes a surrogate pair, so the result has size 2. Length limits
// counted in UTF-16 units see it as two.
QString supplementary(uint cp) { return QString::fromUcs4(&cp, 1); }

// One string of a hand-made shared-string table: the parts a writer may cut
// between records, in order. Characters take a flags byte at the start of
// the record they go on in; the other parts go on as they are.
struct TablePart {
    QByteArray bytes;
    int width = 0; // 1 or 2 for characters, 0 for other data
};

// Builds one table entry as header, characters and trailing data. With wide false each character
// is stored as its low byte, so the text must fit that. For ka55 with two runs the header takes 2
// + 1 + 2 = 5 bytes, the characters 4 and the runs 2 × 4 = 8.
QVector<TablePart> richString(const QString &text, bool wide, int runs, int phonetic) {
    QVector<TablePart> parts;
    QByteArray header;
    biff::put16(header, quint16(text.size()));
    biff::put8(header, quint8((wide ? 0x01 : 0) | (runs ? 0x08 : 0) | (phonetic ? 0x04 : 0)));
    // These fields are present only when their flag is set, the run count before the phonetic
    // size. Otherwise a reader would take the first characters for them.
    if (runs) biff::put16(header, quint16(runs));
    if (phonetic) biff::put32(header, quint32(phonetic));
    parts.append({header, 0});
    QByteArray chars;
    for (QChar c : text) {
        if (wide) biff::put16(chars, c.unicode());
        else biff::put8(chars, quint8(c.unicode()));
    }
    parts.append({chars, wide ? 2 : 1});
    QByteArray extra;
    for (int k = 0; k < runs; ++k) {
        biff::put16(extra, quint16(k)); // where the run starts
        biff::put16(extra, quint16(k + 1)); // its font
    }
    for (int k = 0; k < phonetic; ++k) biff::put8(extra, quint8(0xA0 + k));
    parts.append({extra, 0});
    return parts;
}

// The SST record and one CONTINUE record holding `strings`, cut after `cut`
// bytes of string data; empty when that would cut a character in two.
QByteArray tableCutAt(const QVector<TablePart> &strings, int count, int cut) {
    QByteArray first, second;
    int written = 0;
    for (const TablePart &part : strings) {
        for (int k = 0; k < part.bytes.size(); ++k) {
            // The part's index k tells whether the cut splits a two-byte character. A cut just
            // before the first character also needs the flags byte, as the characters then start
            // in the new record. Flags bytes are not counted in written, so cut refers to the
            // string data alone.
            if (written == cut) {
                if (part.width == 2 && k % 2) return QByteArray();
                if (part.width) biff::put8(second, part.width == 2 ? 0x01 : 0x00);
            }
            (written < cut ? first : second).append(part.bytes[k]);
            ++written;
        }
    }
    QByteArray body;
    // The first count is that of uses in cells, the second that of distinct strings. They are
    // equal here because each string is used by one cell.
    biff::put32(body, quint32(count));
    biff::put32(body, quint32(count));
    body += first;
    QByteArray records;
    biff::put16(records, biff::rtSst);
    biff::put16(records, quint16(body.size()));
    records += body;
    // When cut equals the total length nothing is left over, and the table stays in a single
    // record.
    if (!second.isEmpty()) {
        biff::put16(records, biff::rtContinue);
        biff::put16(records, quint16(second.size()));
        records += second;
    }
    return records;
}

// The workbook stream with its shared-string table (and the index into it)
// replaced by `table`; the sheets that follow move by the difference.
QByteArray withTable(const QByteArray &stream, const QByteArray &table) {
    int start = -1, end = -1;
    QVector<int> sheets;
    // Steps from record to record: a header of four bytes, type and length, then as many bytes as
    // the length says. Stopping when fewer than four bytes remain keeps the header reads inside
    // the stream.
    for (int at = 0; at + 4 <= stream.size(); at += 4 + biff::get16(stream, at + 2)) {
        const quint16 type = biff::get16(stream, at);
        if (type == biff::rtBoundsheet) sheets << at;
        if (type == biff::rtSst) start = at;
        // The replaced stretch runs up to the first later record that is not part of the table.
        // The EXTSST index goes with it, since it describes places in the old table.
        if (start >= 0 && end < 0 && type != biff::rtSst && type != biff::rtContinue && type != biff::rtExtsst)
            end = at;
    }
    if (start < 0 || end < 0) return QByteArray();
    QByteArray out = stream.left(start) + table + stream.mid(end);
    // A table of 100 bytes in place of 80 moves the sheets by 20. A shorter one gives a negative
    // shift, which still comes out right because the unsigned sum wraps around.
    const int shift = table.size() - (end - start);
    for (int at : sheets) {
        QByteArray moved;
        // The sheet's offset is the first field of the BOUNDSHEET body, hence at + 4. The records
        // are patched at their old places in the new stream, which holds as long as they stand
        // before the table.
        biff::put32(moved, biff::get32(stream, at + 4) + quint32(shift));
        out.replace(at + 4, 4, moved);
    }
    return out;
}


// A record of a workbook stream.
QByteArray record(quint16 type, const QByteArray &body) {
    // The length covers the body without the header. It is not checked against the format's limit
    // and no CONTINUE record is made, so tests can build records that are too long on purpose.
    QByteArray r;
    biff::put16(r, type);
    biff::put16(r, quint16(body.size()));
    return r + body;
}

// The start of a cell record: row, column and format.
QByteArray cellAt(int row, int column, int xf = 15) {
    // The values go in unchecked, which lets a test put a cell into column 256. MULRK takes just
    // the first four bytes of this, because there each value carries its own format.
    QByteArray b;
    biff::put16(b, quint16(row));
    biff::put16(b, quint16(column));
    biff::put16(b, quint16(xf));
    return b;
}

QByteArray doubleBytes(double v) {
    // The bytes are copied as they lie in memory, so this relies on a little-endian machine, which
    // matches the order in the file.
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

QByteArray numberRecord(int row, int column, double v, int xf = 15) {
    return record(biff::rtNumber, cellAt(row, column, xf) + doubleBytes(v));
}

QByteArray rkRecord(int row, int column, quint32 rk) {
    QByteArray b = cellAt(row, column);
    biff::put32(b, rk);
    return record(biff::rtRk, b);
}

// A string as BIFF8 stores it: the count of characters, a flags byte, the
// characters in one byte or two.
QByteArray unicodeString(const QString &text, bool wide) {
    // The count is in UTF-16 units. With wide false a unit is cut down to its low byte, so a
    // caller may pass other characters only if it drops those bytes again, as the test of a text
    // over two records does.
    QByteArray b;
    biff::put16(b, quint16(text.size()));
    biff::put8(b, wide ? 0x01 : 0x00);
    for (QChar c : text) {
        if (wide) biff::put16(b, c.unicode());
        else biff::put8(b, quint8(c.unicode()));
    }
    return b;
}

// A formula in a cell whose last result is a text, given in the STRING
// record(s) that follow.
QByteArray textFormula(int row, int column) {
    QByteArray b = cellAt(row, column);
    // The length has to be given because the literal contains zero bytes; without it the array
    // would end at the first one and be empty.
    b += QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8); // a text result
    biff::put16(b, 0);  // flags
    biff::put32(b, 0);  // (unused)
    biff::put16(b, 3);  // the formula: ="x"
    b += QByteArray("\x17\x01\x00" "x", 4);
    return record(biff::rtFormula, b);
}

// A workbook stream of BIFF8 or (biff5) BIFF5: the records `globals`, a
// sheet named `name` (BIFF8: in two bytes a character; no sheet when null)
// whose records are `cells`.
QByteArray handMadeStream(const QByteArray &globals, const QByteArray &cells, bool biff5 = false,
                          const QByteArray &name = QByteArray("s\0", 2)) {
    // Starts either part of the stream: 0x0005 goes before the workbook's own records and 0x0010
    // before the sheet's. The BIFF8 form is eight bytes longer, 20 with its header against 12.
    auto bof = [&](quint16 kind) {
        QByteArray b;
        biff::put16(b, biff5 ? 0x0500 : 0x0600);
        biff::put16(b, kind);
        biff::put16(b, 0x0DBB);
        biff::put16(b, 0x07CC);
        if (!biff5) b += QByteArray(8, '\0');
        return record(biff::rtBof, b);
    };
    auto boundsheet = [&](quint32 offset) {
        QByteArray b;
        biff::put32(b, offset);
        biff::put16(b, 0); // visible worksheet
        // BIFF5 counts the bytes of the name. In BIFF8 the name has two bytes a character, so the
        // count is half the size, and a flags byte of 0x01 says so.
        biff::put8(b, quint8(biff5 ? name.size() : name.size() / 2));
        if (!biff5) biff::put8(b, 0x01);
        return record(biff::rtBoundsheet, b + name);
    };
    const QByteArray eof = record(biff::rtEof, QByteArray());
    QByteArray head = bof(0x0005) + globals;
    // The BOUNDSHEET record holds the sheet's offset but also lies before the sheet. Its size does
    // not depend on the offset, so it is measured with 0 first. With no globals and the default
    // BIFF8 name this gives 20 + 14 + 4 = 38.
    const int sheetAt = head.size() + (name.isNull() ? 0 : boundsheet(0).size()) + eof.size();
    if (!name.isNull()) head += boundsheet(quint32(sheetAt));
    return head + eof + bof(0x0010) + cells + eof;
}

// Writes a workbook stream of BIFF8 or (biff5) BIFF5 into a compound
// document at `file`.
void writeStream(const QByteArray &stream, bool biff5, const QString &file) {
    QString error;
    // The two versions are looked up under different stream names, Book for BIFF5 and Workbook for
    // BIFF8. An empty result means that build failed, and then no file is written.
    const QByteArray book = compound::build(biff5 ? QStringLiteral("Book") : QStringLiteral("Workbook"), stream, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    writeFile(file, book);
}

} // namespace

class TestXls : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixtures; // workbooks written by Spreadsheet::WriteExcel

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Tests that drop root privileges still need to reach their files.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        m_fixtures = path(QStringLiteral("fixtures"));
        QVERIFY(QDir().mkpath(m_fixtures));
        QString error;
        // If the script fails, Qt Test runs none of the test functions, as their workbooks would
        // be missing.
        QVERIFY2(perl::run(QStringLiteral("xls_fixtures.pl"), {m_fixtures}, &error), qPrintable(error));
    }

    // --- Our writer, read back by an independent reader and by ours ---

    void writtenWorkbookReadsBack() {
        Book book;
        Cells words;
        words[{0, 0}] = QStringLiteral("编号");
        words[{0, 1}] = QStringLiteral("汉语");
        words[{0, 2}] = QStringLiteral("记音");
        words[{0, 3}] = QStringLiteral("备注");
        words[{1, 0}] = QStringLiteral("12");
        words[{1, 1}] = QStringLiteral("水");
        words[{1, 2}] = QStringLiteral("ʂuei214；ʂui214（文）");
        words[{1, 3}] = QStringLiteral("口语\nʂuei214：水\n水ʂuei214：常用");
        words[{2, 0}] = QStringLiteral("12a");
        words[{2, 1}] = QStringLiteral("鼻子");
        words[{2, 2}] = QStringLiteral("pi̤³⁵ m̩˨˩ tsɿ̃0 ŋ̍ ǹ");
        words[{2, 3}] = QString(); // a blank cell
        // Column 0 of this row, the whole of row 4 and most of row 5 are left out, so gaps between
        // cells have to read as empty. The two ideographs outside the BMP take two UTF-16 units
        // each.
        words[{3, 1}] = supplementary(0x20000) + QStringLiteral("字") + supplementary(0x2A6D6);
        words[{3, 2}] = QStringLiteral("tab\there, back\\slash, cr\r, ctrl\x01\x7f");
        words[{5, 0}] = QStringLiteral("ascii only");
        words[{5, 4}] = QStringLiteral("é à ü"); // fits in one byte per character
        book.sheets.append({QStringLiteral("词表"), words});
        Cells second;
        second[{0, 0}] = QStringLiteral("ɐ");
        second[{0, 1}] = QStringLiteral("55");
        second[{7, 9}] = QStringLiteral("[水][谁][水果1]");
        book.sheets.append({QStringLiteral("ɐ"), second});
        // A sheet without cells must still appear, as a sheet line with nothing under it.
        book.sheets.append({QStringLiteral("空表"), Cells()});
        // In Perl the string 0 counts as false, so a plain truth test on a name or a text would
        // lose this sheet or its cell.
        book.sheets.append({QStringLiteral("0"), Cells{{{0, 0}, QStringLiteral("0")}}});

        writeAndReadBack(book, path(QStringLiteral("roundtrip.xls")));
    }

    void manyStrings() {
        // Far more than one record of shared strings: thousands of short
        // ones, and the longest ones our reader can take back (8,221 UTF-16
        // units, or 16,444 characters of one byte), surrogate pairs included.
        Book book;
        Cells cells;
        // The four kinds take turns, so strings of one byte and of two bytes a character lie side
        // by side in the table, mixed with surrogate pairs and line breaks.
        for (int i = 0; i < 3000; ++i) {
            QString s;
            switch (i % 4) {
            case 0: s = QStringLiteral("word %1").arg(i); break;
            case 1: s = QStringLiteral("词%1ʂuei").arg(i); break;
            case 2: s = supplementary(0x20000 + uint(i)) + QString::number(i); break;
            default: s = QStringLiteral("line %1\nnext").arg(i); break;
            }
            cells[{i, 0}] = s;
        }
        QString wide, narrow;
        // Seven steps add eight units, one of them being a pair. At 8,219 units the next step adds
        // a pair and reaches 8,221, so the filling loop after this one adds nothing unless the
        // pattern changes.
        for (int i = 0; wide.size() < 8220; ++i)
            wide += i % 7 == 3 ? supplementary(0x20100 + uint(i % 50)) : QString(QChar(0x4E00 + i % 5000));
        while (wide.size() < 8221) wide += QChar(0x6C34);
        for (int i = 0; i < 16444; ++i) narrow += QChar('a' + i % 26);
        cells[{0, 1}] = wide;
        cells[{1, 1}] = narrow;
        // 5,000 units are exactly 625 rounds of eight, so left() does not cut a surrogate pair in
        // two.
        cells[{2, 1}] = wide.left(5000); // cut where the record ends, wherever it starts
        cells[{3, 1}] = wide; // the same text twice is stored once and read twice
        book.sheets.append({QStringLiteral("many"), cells});
        Cells more;
        for (int i = 0; i < 300; ++i) more[{i / 10, i % 10}] = QStringLiteral("second sheet %1").arg(i);
        book.sheets.append({QStringLiteral("more"), more});

        const QString file = path(QStringLiteral("many.xls"));
        QString error;
        QVERIFY2(writeBook(book, file, &error), qPrintable(error));
        const auto dump = dumpWithParseExcel(file, &error);
        QVERIFY2(dump, qPrintable(error));
        const QStringList expected = expectedDump(book);
        QCOMPARE(dump->size(), expected.size());
        // The sizes were compared first, so at(i) stays in range. Going line by line names the
        // line that differs among thousands.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(dump->at(i) == expected.at(i), qPrintable(QStringLiteral("line %1 differs").arg(i)));
        verifyFirstSheetWithOurReader(book, file);
    }

    void repeatedTextsAreStoredOnce() {
        // A few long texts over thousands of cells, in both sheets: each is
        // kept once in the file, and every cell still reads its own.
        QStringList texts;
        for (int t = 0; t < 7; ++t) texts << QString(400, QChar(0x4E00 + t)) + QString::number(t);
        Book book;
        Cells first, second;
        // Each row has one cell, in column i % 3, so the seven texts turn up in all three columns.
        for (int i = 0; i < 3000; ++i) first[{i, i % 3}] = texts[i % texts.size()];
        // 3 and 7 have no common factor, so stepping by three still reaches all seven texts, in
        // another order than on the first sheet.
        for (int i = 0; i < 500; ++i) second[{i, 0}] = texts[(i * 3) % texts.size()];
        first[{3000, 0}] = QStringLiteral("once");
        book.sheets.append({QStringLiteral("first"), first});
        book.sheets.append({QStringLiteral("second"), second});

        const QString file = path(QStringLiteral("repeated.xls"));
        writeAndReadBack(book, file);
        // 3,501 cells of 802 bytes of text each would be 2.8 MB.
        QVERIFY2(QFileInfo(file).size() < 100 * 1024, qPrintable(QString::number(QFileInfo(file).size())));
    }

    void longStrings() {
        // Texts up to the cell limit, cut over many records, and read back.
        Book book;
        Cells cells;
        QString cjk, ascii, pairs;
        // Of the 20,000 steps 2,857 add a pair, so cjk has 22,857 units. ascii has 20,000
        // characters that fit in one byte, and pairs below has 18,002 units.
        for (int i = 0; i < 20000; ++i) {
            cjk += i % 7 == 3 ? supplementary(0x20100 + uint(i % 50)) : QString(QChar(0x4E00 + i % 5000));
            ascii += QChar('a' + i % 26);
        }
        for (int i = 0; i < 9001; ++i) pairs += supplementary(0x2A000 + uint(i % 1000));
        for (int i = 0; i < 50; ++i) cells[{i, 0}] = QStringLiteral("short %1").arg(i);
        cells[{0, 1}] = cjk;
        cells[{1, 1}] = ascii;
        cells[{2, 1}] = pairs;
        cells[{3, 1}] = pairs.mid(2); // starts a unit later than the one before
        cells[{4, 1}] = QString(XlsWriter::maxTextLength, QChar(0x00E9));
        // A short text behind the long ones shows that the reader finds its place again after
        // strings that run over many records.
        cells[{5, 1}] = QStringLiteral("after the long ones");
        book.sheets.append({QStringLiteral("long"), cells});

        writeAndReadBack(book, path(QStringLiteral("long.xls")));
    }

    void laterWriteReplacesCell() {
        XlsWriter writer;
        const int sheet = writer.addSheet(QStringLiteral("s"));
        QVERIFY(writer.writeText(sheet, 2, 3, QStringLiteral("first")));
        QVERIFY(writer.writeText(sheet, 2, 3, QStringLiteral("second")));
        QVERIFY(writer.writeText(sheet, 0, 0, QStringLiteral("gone")));
        // Writing an empty text over an existing one leaves a blank cell rather than removing the
        // cell, hence the line cell 0 0 in the dump. The cells also come out in row order although
        // (2, 3) was written first.
        QVERIFY(writer.writeText(sheet, 0, 0, QString()));
        const QString file = path(QStringLiteral("replace.xls"));
        QCOMPARE(writer.save(file), XlsWriter::SaveResult::Saved);
        QString error;
        const auto dump = dumpWithParseExcel(file, &error);
        QVERIFY2(dump, qPrintable(error));
        QCOMPARE(*dump, (QStringList{QStringLiteral("sheet\ts"), QStringLiteral("cell\t0\t0\t"),
                                     QStringLiteral("cell\t2\t3\tsecond")}));
    }

    void extremeCellPositions() {
        Book book;
        book.sheets.append({QStringLiteral("edges"),
                            Cells{{{0, 0}, QStringLiteral("first")},
                                  {{65535, 255}, QStringLiteral("last")},
                                  {{65535, 0}, QStringLiteral("bottom")},
                                  {{0, 255}, QStringLiteral("right")}}});
        const QString file = path(QStringLiteral("edges.xls"));
        QString error;
        QVERIFY2(writeBook(book, file, &error), qPrintable(error));
        const auto dump = dumpWithParseExcel(file, &error);
        QVERIFY2(dump, qPrintable(error));
        QCOMPARE(*dump, expectedDump(book));
        SheetReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
        // The helper that compares cell by cell would visit 65,536 × 256 = 16,777,216 cells for
        // this book. Here the size, the last corner and the column past the end are checked
        // instead.
        QCOMPARE(reader.rowCount(), 65536);
        QCOMPARE(reader.columnCount(), 256);
        QCOMPARE(reader.column(255)->at(65535).text, QStringLiteral("last"));
        QVERIFY(!reader.column(256));
    }

    void cellsWrittenInAnyOrder() {
        // Bottom to top and right to left, some cells twice: the sheet holds
        // each cell once, the last text written to it, in row order. Far
        // more than the writer's buffer of 64 KiB goes out.
        Book book;
        Cells cells;
        XlsWriter writer;
        const int sheet = writer.addSheet(QStringLiteral("backwards"));
        for (int row = 3999; row >= 0; --row) {
            for (int column = 4; column >= 0; --column) {
                const QString first = QStringLiteral("draft %1 %2").arg(row).arg(column);
                QVERIFY(writer.writeText(sheet, row, column, first));
                cells[{row, column}] = first;
                // About a third of the cells are written a second time, right after the first. At
                // row 1, column 2 the sum is 3, so the draft is replaced by a blank. The map is
                // changed along with the writer and holds the last text for each position.
                if ((row + column) % 3 == 0) {
                    const QString text = column == 2 ? QString() : QStringLiteral("词%1\n%2").arg(row).arg(column);
                    QVERIFY(writer.writeText(sheet, row, column, text));
                    cells[{row, column}] = text;
                }
            }
        }
        // 10 + 1 = 11 is not divisible by 3, so this cell still had its draft. Its second write
        // comes long after the first, when thousands of other cells have been written in between.
        QVERIFY(writer.writeText(sheet, 10, 1, QStringLiteral("rewritten once more")));
        cells[{10, 1}] = QStringLiteral("rewritten once more");
        book.sheets.append({QStringLiteral("backwards"), cells});

        const QString file = path(QStringLiteral("backwards.xls"));
        QCOMPARE(writer.save(file), XlsWriter::SaveResult::Saved);
        QVERIFY(QFileInfo(file).size() > 4 * 65536);
        QString error;
        const auto dump = dumpWithParseExcel(file, &error);
        QVERIFY2(dump, qPrintable(error));
        QCOMPARE(*dump, expectedDump(book));
        verifyFirstSheetWithOurReader(book, file);
        // The file saved and the bytes in memory are one and the same.
        QCOMPARE(writer.toBytes(), fileBytes(file));
    }

    // --- Writer refusals ---

    void sheetNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral("词表") << true;
        QTest::newRow("zero") << QStringLiteral("0") << true;
        QTest::newRow("IPA with diacritics") << QStringLiteral("ɑ̃ŋ˥˩") << true;
        QTest::newRow("31 characters") << QString(31, QChar(0x6C34)) << true;
        // Replacing one a by a character outside the BMP gives 32 UTF-16 units but 31 code points.
        // As this is accepted, the limit counts code points.
        QTest::newRow("31 code points outside the BMP") << QString(31, QChar('a')).replace(0, 1, supplementary(0x20000)) << true;
        QTest::newRow("32 characters") << QString(32, QChar('a')) << false;
        QTest::newRow("empty") << QString() << false;
        for (const char *c : {"[", "]", ":", "*", "?", "/", "\\"})
            QTest::newRow(qPrintable(QStringLiteral("contains %1").arg(QLatin1String(c))))
                << QStringLiteral("a%1b").arg(QLatin1String(c)) << false;
        QTest::newRow("apostrophe inside") << QStringLiteral("a'b") << true;
        QTest::newRow("leading apostrophe") << QStringLiteral("'ab") << false;
        QTest::newRow("trailing apostrophe") << QStringLiteral("ab'") << false;
        // The test adds Taken before the name under test, so these two rows clash with it. Names
        // that differ only in case count as the same.
        QTest::newRow("same name") << QStringLiteral("Taken") << false;
        QTest::newRow("same name in other case") << QStringLiteral("tAKEN") << false;
    }
    void sheetNames() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        XlsWriter writer;
        QCOMPARE(writer.addSheet(QStringLiteral("Taken")), 0);
        const int index = writer.addSheet(name);
        if (accepted) {
            QCOMPARE(index, 1);
            QCOMPARE(writer.sheetName(1), name);
            const QString file = path(QStringLiteral("name.xls"));
            QCOMPARE(writer.save(file), XlsWriter::SaveResult::Saved);
            QString error;
            const auto dump = dumpWithParseExcel(file, &error);
            QVERIFY2(dump, qPrintable(error));
            QCOMPARE(*dump, (QStringList{QStringLiteral("sheet\tTaken"), QStringLiteral("sheet\t") + name}));
        } else {
            // A refused name gives -1 and an error message, and the writer keeps the one sheet it
            // had.
            QCOMPARE(index, -1);
            QVERIFY(!writer.errorString().isEmpty());
            QCOMPARE(writer.sheetCount(), 1);
        }
    }

    // The rows lie just outside the valid ranges, 0 to 65535 for rows and 0 to 255 for columns;
    // extremeCellPositions checks that the ends themselves are accepted.
    void cellOutsideTheSheet_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("row -1") << -1 << 0;
        QTest::newRow("row 65536") << 65536 << 0;
        QTest::newRow("column -1") << 0 << -1;
        QTest::newRow("column 256") << 0 << 256;
    }
    void cellOutsideTheSheet() {
        QFETCH(int, row);
        QFETCH(int, column);
        XlsWriter writer;
        const int sheet = writer.addSheet(QStringLiteral("s"));
        QVERIFY(writer.writeText(sheet, 1, 1, QStringLiteral("kept")));
        QVERIFY(!writer.writeText(sheet, row, column, QStringLiteral("refused")));
        QVERIFY(!writer.errorString().isEmpty());
        // The refused cell leaves a workbook that still saves whole.
        const QString file = path(QStringLiteral("outside.xls"));
        QCOMPARE(writer.save(file), XlsWriter::SaveResult::Saved);
        QString error;
        const auto dump = dumpWithParseExcel(file, &error);
        QVERIFY2(dump, qPrintable(error));
        QCOMPARE(*dump, (QStringList{QStringLiteral("sheet\ts"), QStringLiteral("cell\t1\t1\tkept")}));
    }

    void otherRefusals() {
        XlsWriter writer;
        // Index 0 is valid only after the first addSheet. A workbook without sheets cannot be
        // saved either, and the failed save must not leave a file behind.
        QVERIFY(!writer.writeText(0, 0, 0, QStringLiteral("no sheet yet")));
        QCOMPARE(writer.save(path(QStringLiteral("nosheet.xls"))), XlsWriter::SaveResult::Failed);
        QVERIFY(!writer.errorString().isEmpty());
        QVERIFY(!QFile::exists(path(QStringLiteral("nosheet.xls"))));
        const int sheet = writer.addSheet(QStringLiteral("s"));
        QVERIFY(!writer.writeText(sheet + 1, 0, 0, QStringLiteral("no such sheet")));
        // The limit itself is still accepted; one character more is refused.
        QVERIFY(writer.writeText(sheet, 0, 0, QString(XlsWriter::maxTextLength, QChar('a'))));
        QVERIFY(!writer.writeText(sheet, 0, 1, QString(XlsWriter::maxTextLength + 1, QChar('a'))));
    }

    // --- Saving ---

    void saveReplacesFile() {
        const QString file = path(QStringLiteral("replaced.xls"));
        writeFile(file, QByteArray("an older file that is longer than nothing"));
        // The mode is set explicitly so that the check below does not depend on the umask of the
        // process.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        Book book;
        book.sheets.append({QStringLiteral("new"), Cells{{{0, 0}, QStringLiteral("新")}}});
        writeAndReadBack(book, file);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // st_mode also holds the file type, so it is masked down to the permission bits before the
        // comparison.
        QCOMPARE(st.st_mode & 07777, mode_t(0640)); // the old file's permissions carry over
        // No temporary file is left beside it.
        const QStringList left = QDir(m_dir.path()).entryList(QStringList{QStringLiteral("replaced.xls.*")},
                                                               QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void saveDenied_data() {
        QTest::addColumn<bool>("directoryWritable");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<bool>("denied");
        // On Unix, putting a new file in the place of an old one needs write permission for the
        // directory only. That a read-only file is refused here means its own permission counts as
        // well.
        QTest::newRow("read-only file") << true << true << false << true;
        QTest::newRow("read-only directory, new file") << false << false << false << true;
        // Although the file could be written in place, the save is denied, because it needs to
        // create a file in the directory.
        QTest::newRow("read-only directory, writable file") << false << true << true << true;
        QTest::newRow("everything writable") << true << true << true << false;
    }
    void saveDenied() {
        QFETCH(bool, directoryWritable);
        QFETCH(bool, fileExists);
        QFETCH(bool, fileWritable);
        QFETCH(bool, denied);
        // The row's name is part of the path, so each row works in its own directory and the entry
        // count at the end is not disturbed by the others.
        const QString dir = path(QStringLiteral("denied-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/out.xls");
        const QByteArray previous("the previous file, which must survive");
        if (fileExists) {
            writeFile(file, previous);
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), fileWritable ? 0666 : 0444), 0);
        }
        const QByteArray dirName = QFile::encodeName(dir);
        // The directory is restricted after the old file has been written. The other way round, an
        // ordinary user could not create that file.
        QCOMPARE(::chmod(dirName.constData(), directoryWritable ? 0777 : 0555), 0);
        XlsWriter writer;
        writer.writeText(writer.addSheet(QStringLiteral("s")), 0, 0, QStringLiteral("new"));
        // Declared outside the block so that Unprivileged is gone, and the former rights are back,
        // before the results are examined.
        XlsWriter::SaveResult result;
        {
            // Root passes every permission check; the test is meaningful
            // only as an ordinary user, which root can become for a while.
            Unprivileged user;
            // QSKIP leaves the function at once, so the directory has to be made writable before
            // it, or removing the temporary directory could fail.
            if (!user.ok()) {
                ::chmod(dirName.constData(), 0777);
                QSKIP("running as root without the right to become an ordinary user");
            }
            result = writer.save(file);
        }
        QCOMPARE(::chmod(dirName.constData(), 0777), 0);
        if (denied) {
            QCOMPARE(result, XlsWriter::SaveResult::AccessDenied);
            QVERIFY(writer.errorString().contains(file));
            if (fileExists) QCOMPARE(fileBytes(file), previous);
            else QVERIFY(!QFile::exists(file));
        } else {
            QCOMPARE(result, XlsWriter::SaveResult::Saved);
            SheetReader reader;
            QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
        }
        // One entry is right if the file was there before or has been saved, none if a new file
        // was denied. A leftover temporary file would raise the count.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 fileExists || !denied ? 1 : 0);
    }

    void saveFails_data() {
        // None of these targets is a matter of permission, so the result has to be Failed and not
        // AccessDenied. Missing directories are not created on the way.
        QTest::addColumn<QString>("target");
        QTest::newRow("a directory") << QStringLiteral("adir");
        QTest::newRow("no such directory") << QStringLiteral("missing/out.xls");
        QTest::newRow("a file in the way of the directory") << QStringLiteral("plain/out.xls");
        QTest::newRow("no name") << QString();
    }
    void saveFails() {
        QFETCH(QString, target);
        QVERIFY(QDir().mkpath(path(QStringLiteral("adir"))));
        writeFile(path(QStringLiteral("plain")), "a plain file");
        // An empty target bypasses path(), which would turn it into a path in the temporary
        // directory.
        const QString file = target.isEmpty() ? QString() : path(target);
        XlsWriter writer;
        writer.writeText(writer.addSheet(QStringLiteral("s")), 0, 0, QStringLiteral("x"));
        QCOMPARE(writer.save(file), XlsWriter::SaveResult::Failed);
        QVERIFY(!writer.errorString().isEmpty());
        // Whatever stood in the way must still be there, the directory as a directory and the
        // plain file with its content.
        QVERIFY(QFileInfo(path(QStringLiteral("adir"))).isDir());
        QCOMPARE(fileBytes(path(QStringLiteral("plain"))), QByteArray("a plain file"));
    }

    // --- Our reader on workbooks from another writer ---

    void readsForeignWorkbook() {
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/wordlist.xls")), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetName(), QStringLiteral("词表"));
        QCOMPARE(reader.rowCount(), 6);
        QCOMPARE(reader.columnCount(), 4);
        // Stored by column and then by row, while the two lambdas below take the row first, like
        // the cell positions elsewhere.
        QVector<QVector<XlsValue>> columns;
        for (int c = 0; c < 4; ++c) {
            const auto column = reader.column(c);
            QVERIFY(column);
            QCOMPARE(column->size(), 6);
            columns.append(*column);
        }
        QVERIFY(!reader.column(4));
        QVERIFY(!reader.column(-1));
        auto text = [&](int r, int c, const QString &expected) {
            const XlsValue &v = columns[c][r];
            return v.kind == XlsValue::Text && v.text == expected;
        };
        auto number = [&](int r, int c, double expected) {
            const XlsValue &v = columns[c][r];
            return v.kind == XlsValue::Number && v.number == expected;
        };
        QVERIFY(text(0, 0, QStringLiteral("编号")));
        QVERIFY(text(0, 3, QStringLiteral("备注")));
        QVERIFY(number(1, 0, 1));
        QVERIFY(text(1, 1, QStringLiteral("水")));
        QVERIFY(text(1, 2, QStringLiteral("ʂuei214；ʂui214（文）")));
        QVERIFY(text(1, 3, QStringLiteral("口语\n常用")));
        QVERIFY(number(2, 0, 12.7));
        QVERIFY(text(2, 2, QStringLiteral("pi̤³⁵ m̩˨˩ tsɿ̃0")));
        QVERIFY(columns[3][2].isEmpty());
        QVERIFY(text(3, 0, QStringLiteral("12a")));
        // The literal is split after \x01 because a hex escape takes in all hex digits that
        // follow, and b is one.
        QVERIFY(text(3, 1, QStringLiteral("a\x01" "b\tc\x7f")));
        QVERIFY(number(3, 3, 1234.5)); // a number format that is not a date
        QVERIFY(text(4, 1, supplementary(0x20000) + supplementary(0x2A6D6)));
        // A stored zero has to stay a Number and must not be confused with an empty cell.
        QVERIFY(number(5, 0, 0));
        QVERIFY(columns[1][5].isEmpty()); // formatted but blank
        QVERIFY(columns[2][5].isEmpty()); // never written

        // Dates and times are told apart from texts, and carry their day numbers.
        const XlsValue &date = columns[2][3];
        QCOMPARE(date.kind, XlsValue::Date);
        QVERIFY(date.isNumeric() && !date.isText());
        QCOMPARE(date.text, QStringLiteral("2024-01-05"));
        QCOMPARE(date.number, 45296.0);
        const XlsValue &time = columns[2][4];
        QCOMPARE(time.kind, XlsValue::Date);
        QCOMPARE(time.text, QStringLiteral("13:30:00"));
        // A time is a fraction of a day: 13:30 is 13.5 / 24 = 0.5625. Date and time together are
        // the sum, 45296.5625 in the next check.
        QCOMPARE(time.number, 0.5625);
        const XlsValue &dateTime = columns[3][4];
        QCOMPARE(dateTime.kind, XlsValue::Date);
        QCOMPARE(dateTime.text, QStringLiteral("2024-01-05 13:30:00"));
        QCOMPARE(dateTime.number, 45296.5625);
    }

    void readsStringsCutBetweenRecords() {
        // The other writer cuts strings wherever a record ends.
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/strings.xls")), qPrintable(reader.errorString()));
        QCOMPARE(reader.rowCount(), 3000);
        const auto column = reader.column(0);
        QVERIFY(column);
        // Row r repeats its text r % 5 + 1 times, three times for row 7, so the lengths vary and
        // the record ends fall at different places in the strings.
        for (int r = 0; r < 3000; ++r)
            QCOMPARE(column->at(r).text, QStringLiteral("词%1 ʂuei˥˩ ").arg(r).repeated(r % 5 + 1));
    }

    void readsTextsOverSeveralRecords() {
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/longtext.xls")), qPrintable(reader.errorString()));
        // At two bytes a character this text takes 18,000 bytes, more than twice what one BIFF8
        // record can hold. The text after it checks that reading goes on at the right place.
        QString long9000;
        for (int i = 0; i < 9000; ++i) long9000 += QChar(0x4E00 + i % 5000);
        QCOMPARE(reader.column(1)->at(0).text, long9000);
        QCOMPARE(reader.column(1)->at(1).text, QStringLiteral("after"));
        QCOMPARE(reader.column(0)->at(99).text, QStringLiteral("short 99"));
    }

    void readsFormattedTextsCutAnywhere() {
        // Programs that keep formatting runs (Excel, a spreadsheet program
        // re-saving an export) and phonetic data cut them at record ends
        // like the characters: every place of the cut is read alike.
        const QStringList texts{QStringLiteral("ʂuei˥˩，水（文）"), QStringLiteral("ka55"),
                                QStringLiteral("tsɿ̃0") + supplementary(0x20000), QStringLiteral("after")};
        // The four entries cover runs with phonetic data, runs alone, phonetic data alone and
        // neither, with wide and narrow characters. The plain last one would come out wrong if the
        // data of the one before were skipped by a wrong length.
        QVector<TablePart> table;
        table += richString(texts[0], true, 3, 10);
        table += richString(texts[1], false, 2, 0);
        table += richString(texts[2], true, 0, 7);
        table += richString(texts[3], false, 0, 0);
        int bytes = 0;
        for (const TablePart &part : table) bytes += part.bytes.size();

        Book book;
        Cells cells;
        // The placeholders have to differ, since equal texts share one table entry. The cells keep
        // their index when the table is swapped, so row r then reads texts[r].
        for (int r = 0; r < texts.size(); ++r) cells[{r, 0}] = QStringLiteral("placeholder %1").arg(r);
        book.sheets.append({QStringLiteral("rich"), cells});
        const QString plain = path(QStringLiteral("rich-plain.xls"));
        QString error;
        QVERIFY2(writeBook(book, plain, &error), qPrintable(error));
        QByteArray stream;
        QString name;
        QCOMPARE(compound::readStream(fileBytes(plain), {QStringLiteral("Workbook")}, &stream, &name),
                 compound::ReadResult::Read);

        int tried = 0;
        // The range includes both ends: 0 moves all the string data into the CONTINUE record, and
        // bytes leaves the table uncut.
        for (int cut = 0; cut <= bytes; ++cut) {
            const QByteArray records = tableCutAt(table, texts.size(), cut);
            // Cuts inside a two-byte character are skipped. The first text has 11 such places in
            // its 22 bytes of characters.
            if (records.isEmpty()) continue;
            const QByteArray book = compound::build(QStringLiteral("Workbook"), withTable(stream, records), &error);
            QVERIFY2(!book.isEmpty(), qPrintable(error));
            const QString file = path(QStringLiteral("rich.xls"));
            writeFile(file, book);
            SheetReader reader;
            QVERIFY2(reader.open(file), qPrintable(QStringLiteral("cut %1: ").arg(cut) + reader.errorString()));
            const auto column = reader.column(0);
            QVERIFY(column);
            for (int r = 0; r < texts.size(); ++r)
                QVERIFY2(column->at(r).isText() && column->at(r).text == texts[r],
                         qPrintable(QStringLiteral("cut %1, row %2: %3").arg(cut).arg(r).arg(column->at(r).text)));
            ++tried;
        }
        // Guards against a loop that passes because nearly all cuts were skipped.
        QVERIFY(tried > bytes / 2);
    }

    void readsWorkbookResavedBySpreadsheetProgram() {
        // Saved by LibreOffice Calc (tests/tools/make_resaved_fixture.sh):
        // texts with formatting runs, some cut where a record ends. Every
        // cell reads as the independent reader reads it.
        const QString file = QStringLiteral(JIYIN_TEST_DATA "/xls/resaved-3000.xls");
        QString error;
        const auto dump = dumpWithParseExcel(file, &error);
        QVERIFY2(dump, qPrintable(error));
        SheetReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
        QCOMPARE(reader.rowCount(), 3001);
        QVector<QVector<XlsValue>> columns;
        for (int c = 0; c < reader.columnCount(); ++c) columns << *reader.column(c);
        int texts = 0, sheets = 0;
        // The dump lists all sheets, our reader the first one only, so the sheet lines are counted
        // and cells of later sheets passed over. Splitting at tabs works because tabs inside texts
        // are escaped.
        for (const QString &line : *dump) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f[0] == QLatin1String("sheet")) ++sheets;
            if (f[0] != QLatin1String("cell") || sheets != 1) continue;
            // The dump gives the row before the column. value() returns a default for an index out
            // of range, so a missing cell fails a comparison below instead of ending the program.
            const XlsValue &v = columns.value(f[2].toInt()).value(f[1].toInt());
            const QString expected = f[3];
            if (v.isText()) {
                QCOMPARE(escapeLikeDump(v.text), expected);
                ++texts;
            } else {
                QCOMPARE(v.kind, XlsValue::Number);
                QCOMPARE(v.number, expected.toDouble());
            }
        }
        // More than 6,000 texts must have been compared. Without this a reader that gave hardly
        // any texts, or a dump with few cells, could slip through.
        QVERIFY(texts > 2 * 3000);
    }

    void readsFormulaResults() {
        // Numbers made by formulas (=A2+1) are common in elicitation lists.
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/formulas.xls")), qPrintable(reader.errorString()));
        QCOMPARE(reader.rowCount(), 5);
        const auto numbers = reader.column(0);
        const auto others = reader.column(1);
        QVERIFY(numbers && others);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(numbers->at(r).kind, XlsValue::Number);
            QCOMPARE(numbers->at(r).number, double(r + 1));
        }
        // Column 0 has no formula in the last row, yet the column is as long as the sheet, so
        // index 4 is valid and empty.
        QVERIFY(numbers->at(4).isEmpty());
        QCOMPARE(others->at(0).kind, XlsValue::Text);
        QCOMPARE(others->at(0).text, QStringLiteral("suei214"));
        QCOMPARE(others->at(1).kind, XlsValue::Number); // a truth value
        QCOMPARE(others->at(1).number, 1.0);
        QCOMPARE(others->at(2).kind, XlsValue::Number); // an error value: not a text, not empty
        // A formula whose result is an empty text is still of kind Text, unlike a cell with
        // nothing in it.
        QCOMPARE(others->at(3).kind, XlsValue::Text);
        QVERIFY(others->at(3).text.isEmpty());
        QCOMPARE(others->at(4).text, QString(300, QChar('x')));
    }

    void readsDatesOf1904() {
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/date1904.xls")), qPrintable(reader.errorString()));
        const XlsValue v = reader.column(0)->at(0);
        QCOMPARE(v.kind, XlsValue::Date);
        QCOMPARE(v.text, QStringLiteral("2024-01-05"));
        // Workbooks with the 1904 date system count days from a start 1,462 days later, so the
        // same date is stored as 43834. number keeps the stored value, while text is worked out
        // with the workbook's own start.
        QCOMPARE(v.number, 45296.0 - 1462);
    }

    void readsBigSheet() {
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/big.xls")), qPrintable(reader.errorString()));
        QCOMPARE(reader.rowCount(), 10000);
        QCOMPARE(reader.columnCount(), 3);
        const auto numbers = reader.column(0);
        const auto glosses = reader.column(1);
        const auto ipa = reader.column(2);
        QVERIFY(numbers && glosses && ipa);
        // The three columns are checked together per row, so a value that slipped by one row would
        // show up even if the column held the right values overall.
        for (int r = 0; r < 10000; ++r) {
            QCOMPARE(numbers->at(r).kind, XlsValue::Number);
            QCOMPARE(numbers->at(r).number, double(r + 1));
            QCOMPARE(glosses->at(r).text, QStringLiteral("词%1").arg(r));
            QCOMPARE(ipa->at(r).text, QStringLiteral("ka") + QString::number(r) + QStringLiteral("55"));
        }
    }

    void readsEmptyFirstSheet() {
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/empty.xls")), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetName(), QStringLiteral("空"));
        QCOMPARE(reader.rowCount(), 0);
        // An empty sheet opens without an error and keeps its name, but it has no columns, not
        // even an empty first one.
        QVERIFY(!reader.column(0));
    }

    void rowsCountFromTheTop() {
        SheetReader reader;
        QVERIFY2(reader.open(m_fixtures + QStringLiteral("/offset.xls")), qPrintable(reader.errorString()));
        // The sheet starts counting at its top left corner, not at the first used cell. The x at
        // row 3, column 2 therefore gives 4 rows and 3 columns, and the first column is there but
        // empty.
        QCOMPARE(reader.rowCount(), 4);
        QCOMPARE(reader.columnCount(), 3);
        const auto first = reader.column(0);
        QVERIFY(first);
        QCOMPARE(first->size(), 4);
        for (const XlsValue &v : *first) QVERIFY(v.isEmpty());
        QCOMPARE(reader.column(2)->at(3).text, QStringLiteral("x"));
    }

    // --- Cell records as other programs write them, made by hand ---

    void readsCellRecords_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("biff5");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("sheetName");
        // The kind is passed as an int because the column was declared so. The default sheet name
        // s is the one handMadeStream writes unless told otherwise.
        auto row = [](const char *name, const QByteArray &stream, int r, int c, XlsValue::Kind kind,
                      const QString &text, double number, bool biff5 = false,
                      const QString &sheetName = QStringLiteral("s")) {
            QTest::newRow(name) << stream << biff5 << r << c << int(kind) << text << number << sheetName;
        };
        const QString ipa = QStringLiteral("ʂuei˥˩");
        const auto number = XlsValue::Number;
        row("number", handMadeStream({}, numberRecord(0, 0, 12.5)), 0, 0, number, {}, 12.5);
        // The two lowest bits of an RK value are flags: 2 marks an integer in the upper 30 bits
        // and 1 a value in hundredths. So (1234 << 2) | 2 reads as 1234, and with | 3 as 12.34.
        row("RK integer", handMadeStream({}, rkRecord(2, 1, (1234u << 2) | 2)), 2, 1, number, {}, 1234);
        row("RK integer in hundredths", handMadeStream({}, rkRecord(0, 0, (1234u << 2) | 3)), 0, 0, number, {},
            12.34);
        // The value is multiplied by 4 because shifting a negative number to the left was
        // undefined in C++ before C++20. The reader has to keep the sign when it drops the two
        // flag bits.
        row("RK negative integer", handMadeStream({}, rkRecord(0, 0, quint32(-7 * 4) | 2)), 0, 0, number, {}, -7);
        // Without the integer flag the value is the upper half of a double whose lower half is
        // zero. 0x40040000 stands for 2.5, and with the lowest bit set for a hundredth of that,
        // 0.025.
        row("RK floating-point", handMadeStream({}, rkRecord(0, 0, 0x40040000)), 0, 0, number, {}, 2.5);
        row("RK floating-point in hundredths", handMadeStream({}, rkRecord(0, 0, 0x40040001)), 0, 0, number, {},
            0.025);
        // Holds row and first column, then a format and an RK value for each cell, and the last
        // column at the end. Three values from column 1 on end in column 3, which is where 2.5
        // must appear.
        QByteArray mulrk = cellAt(3, 1).left(4);
        for (quint32 rk : {(1u << 2) | 2, (2u << 2) | 2, 0x40040000u}) {
            biff::put16(mulrk, 15);
            biff::put32(mulrk, rk);
        }
        biff::put16(mulrk, 3);
        row("MULRK, first value", handMadeStream({}, record(biff::rtMulRk, mulrk)), 3, 1, number, {}, 1);
        row("MULRK, last value", handMadeStream({}, record(biff::rtMulRk, mulrk)), 3, 3, number, {}, 2.5);
        row("LABEL in two bytes a character",
            handMadeStream({}, record(biff::rtLabel, cellAt(1, 0) + unicodeString(ipa, true))), 1, 0,
            XlsValue::Text, ipa, 0);
        row("LABEL in one byte a character",
            handMadeStream({}, record(biff::rtLabel, cellAt(0, 0) + unicodeString(QStringLiteral("ka55"), false))),
            0, 0, XlsValue::Text, QStringLiteral("ka55"), 0);
        // A writer's DIMENSIONS record smaller than its cells: every cell
        // counts.
        QByteArray dimensions;
        biff::put32(dimensions, 0);
        biff::put32(dimensions, 2); // one past the last row
        biff::put16(dimensions, 0);
        biff::put16(dimensions, 1); // one past the last column
        biff::put16(dimensions, 0);
        // The record announces two rows and one column, but the last cell makes it six rows and
        // four columns.
        row("cell beyond the sheet's DIMENSIONS",
            handMadeStream({}, record(biff::rtDimensions, dimensions) + numberRecord(0, 0, 1) +
                                   numberRecord(5, 3, 7)),
            5, 3, number, {}, 7);
        // The second byte tells truth values (0) from errors (1); the first byte is the value.
        // Both kinds come out as a Number, so #N/A reads as its code 0x2A.
        row("BOOLERR true", handMadeStream({}, record(biff::rtBoolErr, cellAt(0, 0) + QByteArray("\x01\x00", 2))),
            0, 0, number, {}, 1);
        row("BOOLERR #N/A", handMadeStream({}, record(biff::rtBoolErr, cellAt(0, 0) + QByteArray("\x2A\x01", 2))),
            0, 0, number, {}, 0x2A);
        const QString water = QStringLiteral("水") + ipa;
        row("formula with a text result",
            handMadeStream({}, textFormula(0, 0) + record(biff::rtString, unicodeString(water, true))), 0, 0,
            XlsValue::Text, water, 0);
        // A shared formula's record may stand between the formula and its
        // text.
        row("formula with a text result after a shared formula",
            handMadeStream({}, textFormula(0, 0) + record(0x04BC, QByteArray(10, '\0')) +
                                   record(biff::rtString, unicodeString(water, true))),
            0, 0, XlsValue::Text, water, 0);
        // Characters going on in a CONTINUE record, in two bytes from there.
        QByteArray begun = unicodeString(QStringLiteral("ka55") + ipa, false).left(3 + 4);
        QByteArray rest("\x01", 1);
        for (QChar c : ipa) biff::put16(rest, c.unicode());
        row("formula with a text result over two records",
            handMadeStream({}, textFormula(0, 0) + record(biff::rtString, begun) + record(biff::rtContinue, rest)),
            0, 0, XlsValue::Text, QStringLiteral("ka55") + ipa, 0);

        // Formats: the workbook's own (164 on), and those Excel numbers.
        QByteArray format;
        biff::put16(format, 164);
        format += unicodeString(QStringLiteral("yyyy\"年\"m\"月\"d\"日\""), true);
        // Cells refer to XF records by their position, not by an id. The first one added is XF 0,
        // so the cell below uses xf 0 to get format 164.
        auto xf = [](int id) {
            QByteArray b;
            biff::put16(b, 0);
            biff::put16(b, quint16(id));
            return record(biff::rtXf, b + QByteArray(16, '\0'));
        };
        row("date in a format of the workbook",
            handMadeStream(record(biff::rtFormat, format) + xf(164), numberRecord(0, 0, 45296.5, 0)), 0, 0,
            XlsValue::Date, QStringLiteral("2024-01-05 12:00:00"), 45296.5);
        // The cell refers to XF 15, but the workbook has only two, so the value stays a plain
        // number. The next case uses XF 1, which exists and has date format 14, and the same value
        // becomes a date.
        row("number in a format the workbook lacks", handMadeStream(xf(0) + xf(14), rkRecord(0, 0, (45296u << 2) | 2)),
            0, 0, number, {}, 45296);
        QByteArray dated = cellAt(0, 0, 1);
        biff::put32(dated, (45296u << 2) | 2);
        row("date in a format of Excel's", handMadeStream(xf(0) + xf(14), record(biff::rtRk, dated)), 0, 0,
            XlsValue::Date, QStringLiteral("2024-01-05"), 45296);

        // BIFF5: texts in the workbook's code page.
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        QVERIFY(gbk);
        const QString chinese = QStringLiteral("记音：水，鼻子");
        QByteArray codepage;
        biff::put16(codepage, 936);
        QByteArray label = cellAt(0, 1);
        // BIFF5 counts the bytes of a text and has no flags byte. The seven characters here take
        // two bytes each in GBK, so the length is 14.
        biff::put16(label, quint16(gbk->fromUnicode(chinese).size()));
        row("BIFF5 text in a code page",
            handMadeStream(record(biff::rtCodepage, codepage), record(biff::rtLabel, label + gbk->fromUnicode(chinese)),
                           true, gbk->fromUnicode(QStringLiteral("词表"))),
            0, 1, XlsValue::Text, chinese, 0, true, QStringLiteral("词表"));
        QByteArray result;
        biff::put16(result, quint16(gbk->fromUnicode(chinese).size()));
        row("BIFF5 formula with a text result",
            handMadeStream(record(biff::rtCodepage, codepage),
                           textFormula(2, 0) + record(biff::rtString, result + gbk->fromUnicode(chinese)), true,
                           "s"),
            2, 0, XlsValue::Text, chinese, 0, true);
        row("BIFF5 number", handMadeStream({}, numberRecord(0, 0, -3.75), true, "s"), 0, 0, number, {}, -3.75, true);
    }
    void readsCellRecords() {
        QFETCH(QByteArray, stream);
        QFETCH(bool, biff5);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(QString, sheetName);
        const QString file = path(QStringLiteral("handmade.xls"));
        writeStream(stream, biff5, file);
        // The rows share one file name. If writing failed, going on would read the workbook of the
        // row before and could pass for the wrong reason.
        if (QTest::currentTestFailed()) return;
        SheetReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetName(), sheetName);
        QVERIFY(reader.rowCount() > row && reader.columnCount() > column);
        const XlsValue v = reader.column(column)->at(row);
        QCOMPARE(int(v.kind), kind);
        QCOMPARE(v.text, text);
        // QCOMPARE allows for rounding between doubles, which the values in hundredths need. For
        // texts the number has to be 0.
        QCOMPARE(v.number, number);
    }

    void refusesDamagedRecords_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("biff5");
        QTest::addColumn<QString>("cause");
        auto row = [](const char *name, const QByteArray &stream, const QString &cause, bool biff5 = false) {
            QTest::newRow(name) << stream << biff5 << cause;
        };
        // The cell asks for entry 0 in a stream without a table. The message counts row, column
        // and entry from 1.
        QByteArray index = cellAt(0, 0);
        biff::put32(index, 0);
        row("text missing from the table", handMadeStream({}, record(biff::rtLabelSst, index)),
            QStringLiteral("第1行第1列的单元格要的第1条文本，文本表里没有。"));
        row("cell beyond the 256th column", handMadeStream({}, numberRecord(0, 256, 1)),
            QStringLiteral("工作表比Excel允许的还大。"));
        // 8,224 bytes is the most a BIFF8 record may hold, so this is one too many. For BIFF5
        // below the limit is 2,080.
        row("record longer than the format allows", handMadeStream({}, record(0x0099, QByteArray(8225, '\0'))),
            QStringLiteral("的记录长度不对。"));
        row("BIFF5 record longer than the format allows",
            handMadeStream({}, record(0x0099, QByteArray(2081, '\0')), true, "s"), QStringLiteral("的记录长度不对。"),
            true);
        row("number record too short", handMadeStream({}, record(biff::rtNumber, cellAt(0, 0) + "1234")),
            QStringLiteral("的记录长度不对。"));
        // Beside row, first column and last column this body has 7 bytes left, but the values come
        // in groups of 6.
        row("MULRK of a broken length", handMadeStream({}, record(biff::rtMulRk, cellAt(0, 0) + "1234567")),
            QStringLiteral("的记录长度不对。"));
        QByteArray label = cellAt(0, 0);
        biff::put16(label, 50);
        biff::put8(label, 0);
        row("text longer than its record", handMadeStream({}, record(biff::rtLabel, label + "abc")),
            QStringLiteral("的记录长度不对。"));
        // Two characters of two bytes are announced and three bytes given, so the text ends in the
        // middle of the second one and no CONTINUE record follows.
        QByteArray halfCharacter;
        biff::put16(halfCharacter, 2);
        biff::put8(halfCharacter, 0x01);
        row("formula text ending in half a character",
            handMadeStream({}, textFormula(0, 0) + record(biff::rtString, halfCharacter + "abc")),
            QStringLiteral("处中断。"));
        // The last four bytes are the sheet's EOF record. The cells are complete, but without the
        // end mark the sheet counts as cut short, and the message gives the length at which it
        // stops.
        row("sheet cut short", handMadeStream({}, numberRecord(0, 0, 1)).chopped(4),
            QStringLiteral("工作簿在第%1字节处中断。").arg(handMadeStream({}, numberRecord(0, 0, 1)).size() - 4));
        // The BOF record takes 20 bytes and the header of BOUNDSHEET 4, so the sheet's offset
        // starts at byte 24, lowest byte first. It now says 3, which is inside the BOF record.
        QByteArray elsewhere = handMadeStream({}, numberRecord(0, 0, 1));
        elsewhere[24] = 3; // the sheet's place in its BOUNDSHEET record
        elsewhere[25] = elsewhere[26] = elsewhere[27] = 0;
        row("sheet not where the workbook says", elsewhere,
            QStringLiteral("第一张工作表不在工作簿所说的第3字节处。"));
        // The null name makes handMadeStream leave out the BOUNDSHEET record. The sheet's own
        // records are still in the stream but nothing points to them.
        row("no sheet", handMadeStream({}, {}, false, QByteArray()), QStringLiteral("工作簿里没有工作表。"));
        row("not starting with BOF", record(biff::rtEof, {}) + handMadeStream({}, {}),
            QStringLiteral("工作簿的开头不对。"));
        row("password", handMadeStream(record(biff::rtFilepass, QByteArray(6, '\0')), {}),
            QStringLiteral("工作簿有密码保护"));
        QByteArray codepage;
        biff::put16(codepage, 12345);
        row("unknown code page", handMadeStream(record(biff::rtCodepage, codepage), {}, true, "s"),
            QStringLiteral("工作簿里的文字编码无法转换（代码页12345）。"), true);
    }
    void refusesDamagedRecords() {
        QFETCH(QByteArray, stream);
        QFETCH(bool, biff5);
        QFETCH(QString, cause);
        const QString file = path(QStringLiteral("handmade-damaged.xls"));
        writeStream(stream, biff5, file);
        if (QTest::currentTestFailed()) return;
        SheetReader reader;
        QVERIFY(!reader.open(file));
        // Only a part of the message is compared, since the rows give just the words that name the
        // cause.
        QVERIFY2(reader.errorString().contains(cause), qPrintable(reader.errorString()));
        QVERIFY(!reader.column(0));
    }

    void damagedInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: the file is not created
        QTest::addColumn<QString>("cause");      // what the message must say
        const QByteArray good = fileBytes(m_fixtures + QStringLiteral("/wordlist.xls"));
        const QByteArray big = fileBytes(m_fixtures + QStringLiteral("/big.xls"));
        // fileBytes gives empty data when it fails. Without this check the loop below would add no
        // rows and the test would seem complete.
        QVERIFY(good.size() > 4096 && big.size() > 100000);
        const QString cut = QStringLiteral("不是完整的Excel文件（.xls）：文件在第%1字节处中断。");
        QTest::newRow("missing") << QStringLiteral("missing.xls") << QByteArray() << QStringLiteral("文件不存在。");
        // Here the content is empty but not null, so the file is created with no bytes. The row
        // before passes a null array and gets no file.
        QTest::newRow("empty") << QStringLiteral("empty.xls") << QByteArray("") << QStringLiteral("文件是空的");
        QTest::newRow("text") << QStringLiteral("text.xls") << QByteArray("编号,汉语\n1,水\n")
                              << QStringLiteral("不是可以读取的Excel文件（.xls或.xlsx）。");
        // The first four bytes mark a ZIP file, so the content and not the .xls ending decides
        // that it is treated as .xlsx. 4 + 21 bytes make the 25 in the message.
        QTest::newRow("zip") << QStringLiteral("zip.xls") << QByteArray("PK\x03\x04" "not really a workbook")
                             << QStringLiteral("不是完整的Excel文件（.xlsx）：文件在第25字节处中断。");
        QTest::newRow("header only") << QStringLiteral("header.xls") << good.left(512) << cut.arg(512);
        // Cuts at each 512-byte step after the header. The message has to name the length that is
        // left, whatever structure of the file the cut runs through.
        for (int at = 1024; at < good.size(); at += 512)
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(at)))
                << QStringLiteral("cut.xls") << good.left(at) << cut.arg(at);
        QTest::newRow("big cut in half") << QStringLiteral("half.xls") << big.left(big.size() / 2)
                                         << cut.arg(big.size() / 2);
        QTest::newRow("big cut short") << QStringLiteral("short.xls") << big.left(big.size() - 100)
                                       << cut.arg(big.size() - 100);
    }
    void damagedInput() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        const QString file = path(QStringLiteral("damaged/") + name);
        QVERIFY(QDir().mkpath(path(QStringLiteral("damaged"))));
        // Many rows use the name cut.xls, and the row for a missing file must really find none.
        QFile::remove(file);
        if (!content.isNull()) writeFile(file, content);
        SheetReader reader;
        QVERIFY(!reader.open(file));
        QVERIFY(!reader.isOpen());
        QVERIFY2(reader.errorString().startsWith(QStringLiteral("无法读取") + file + QStringLiteral("：")),
                 qPrintable(reader.errorString()));
        QVERIFY2(reader.errorString().contains(cause), qPrintable(reader.errorString()));
        QVERIFY(!reader.column(0));
    }

    void onlyRegularFilesAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("link to a device") << "device" << QStringLiteral("不是普通文件");
        QTest::newRow("pipe") << "fifo" << QStringLiteral("不是普通文件");
        QTest::newRow("directory") << "directory" << QStringLiteral("文件夹");
        QTest::newRow("larger than a workbook") << "huge" << QStringLiteral("超过了可以读取的256.0 MB");
    }
    void onlyRegularFilesAreRead() {
        // A device never ends and a pipe may never answer: neither is
        // opened for reading, and a huge file is refused unread.
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QString file = path(QStringLiteral("special-") + kind + QStringLiteral(".xls"));
        const QByteArray name = QFile::encodeName(file);
        if (kind == QLatin1String("device")) {
            // A symbolic link stands in for the device, so the file type has to be that of the
            // link's target.
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(fileBytes(m_fixtures + QStringLiteral("/wordlist.xls"))) > 0);
            // The start is a valid workbook, so the size is the only reason to refuse it, by one
            // byte over the limit.
            QVERIFY(f.resize(SheetReader::maxFileSize + 1)); // sparse: takes no room
        }
        QElapsedTimer timer;
        timer.start();
        SheetReader reader;
        QVERIFY(!reader.open(file));
        QVERIFY2(reader.errorString().contains(cause), qPrintable(reader.errorString()));
        // The time limit tells an immediate refusal from one that comes after reading a great deal
        // of data.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    void readerCanOpenAgain() {
        SheetReader reader;
        QVERIFY(reader.open(m_fixtures + QStringLiteral("/offset.xls")));
        // A failed open also drops the workbook that was open before, so no rows of the old one
        // may be left. The reader can still be used for another file afterwards.
        QVERIFY(!reader.open(path(QStringLiteral("nothing-here.xls"))));
        QVERIFY(!reader.isOpen());
        QCOMPARE(reader.rowCount(), 0);
        QVERIFY(!reader.column(0));
        QVERIFY(reader.open(m_fixtures + QStringLiteral("/wordlist.xls")));
        QCOMPARE(reader.rowCount(), 6);
    }
};

QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"

#include "exchange/xls/XlsWriter.h"

#include "exchange/xls/Biff.h"
#include "exchange/xls/CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using namespace biff;

// Cell formats: 0..14 the style formats every workbook carries, 15 the
// default cell format, 16 the same with wrapped text so that line breaks show.
constexpr quint16 xfDefault = 15;
constexpr quint16 xfWrapped = 16;

void set32(QByteArray &b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void record(QByteArray &out, quint16 type, const QByteArray &body) {
    Q_ASSERT(body.size() <= maxRecordBody);
    put16(out, type);
    put16(out, quint16(body.size()));
    out.append(body);
}

bool fitsInOneByte(const QString &s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// UTF-16 units of s, one byte each when all of them fit (the "compressed"
// form), two bytes little-endian otherwise.
void putChars(QByteArray &b, const QString &s, int from, int count, bool compressed) {
    const ushort *u = s.utf16() + from;
    for (int i = 0; i < count; ++i) {
        if (compressed) put8(b, quint8(u[i]));
        else put16(b, u[i]);
    }
}

// A short string as in sheet and font names: 8-bit length, flags, characters.
QByteArray shortString(const QString &s) {
    QByteArray b;
    const bool compressed = fitsInOneByte(s);
    put8(b, quint8(s.size()));
    put8(b, compressed ? 0x00 : 0x01);
    putChars(b, s, 0, s.size(), compressed);
    return b;
}

QByteArray bof(quint16 type) {
    QByteArray b;
    put16(b, 0x0600); // BIFF8
    put16(b, type);   // 0x0005 workbook globals, 0x0010 worksheet
    put16(b, 0x0DBB); // build
    put16(b, 0x07CC); // year
    put32(b, 0x00000041);
    put32(b, 0x00000006); // lowest version that can read the file
    return b;
}

QByteArray font() {
    QByteArray b;
    put16(b, 200);    // height in twips: 10 points
    put16(b, 0);      // no italics, strike-out...
    put16(b, 0x7FFF); // automatic colour
    put16(b, 400);    // normal weight
    put16(b, 0);      // no super- or subscript
    put8(b, 0);       // no underline
    put8(b, 0);       // family
    put8(b, 0);       // character set
    put8(b, 0);
    b.append(shortString(QStringLiteral("Arial")));
    return b;
}

QByteArray xf(bool style, bool wrap, quint8 usedAttributes) {
    QByteArray b;
    put16(b, 0); // font
    put16(b, 0); // number format: General
    put16(b, style ? 0xFFF5 : 0x0001); // locked; a style format has no parent
    put8(b, wrap ? 0x28 : 0x20);       // bottom aligned, perhaps wrapped
    put8(b, 0);                        // no rotation
    put8(b, 0);                        // no indent
    put8(b, usedAttributes);
    put32(b, 0); // no borders
    put32(b, 0);
    put16(b, 0x20C0); // pattern colours: automatic
    return b;
}

QByteArray window2(bool selected) {
    QByteArray b;
    // Grid lines, headers, zero values, automatic colours, outline symbols;
    // the first sheet is also the selected and shown one.
    put16(b, selected ? 0x06B6 : 0x00B6);
    put16(b, 0);    // top row
    put16(b, 0);    // left column
    put32(b, 0x40); // grid-line colour: automatic
    put16(b, 0);    // zoom of the page-break preview: default
    put16(b, 0);    // zoom of the normal view: default
    put32(b, 0);
    return b;
}

// Record sizes of the parts of a sheet: BOF, DIMENSIONS, WINDOW2 and EOF,
// headers included, and of a cell.
constexpr int sheetFrameBytes = (4 + 16) + (4 + 14) + (4 + 18) + 4;
constexpr int blankBytes = 4 + 6;
constexpr int labelBytes = 4 + 10;

} // namespace

void XlsWriter::appendSheet(const QString &name) {
    Sheet sheet;
    sheet.name = name;
    m_sheets.push_back(sheet);
}

bool XlsWriter::writeText(int sheet, int row, int column, const QString &text) {
    if (!checkCell(sheetCount(), sheet, row, column, text)) return false;
    Cell cell;
    cell.key = quint32(row) * maxColumns + quint32(column);
    cell.wrap = 0;
    cell.sst = -1;
    if (!text.isEmpty()) {
        cell.sst = addText(text);
        cell.wrap = text.contains(QLatin1Char('\n'));
    }
    Sheet &s = m_sheets[size_t(sheet)];
    if (!s.cells.empty() && cell.key <= s.cells.back().key) s.settled = false;
    s.cells.push_back(cell);
    return true;
}

// Each distinct text once in the shared string table, in order of first
// use; every cell of the text refers to that one place.
int XlsWriter::addText(const QString &text) {
    const auto known = m_sstIndex.constFind(text);
    if (known != m_sstIndex.constEnd()) return known.value();
    const int index = int(m_strings.size());
    m_sstIndex.insert(text, index);
    m_strings.push_back(text);
    return index;
}

// Cells are kept in the order written, which is nearly always row by row;
// the sheet needs them in that order with one cell per position, the last
// written.
void XlsWriter::settleCells() {
    for (Sheet &sheet : m_sheets) {
        if (sheet.settled) continue;
        std::vector<Cell> &cells = sheet.cells;
        const auto less = [](const Cell &a, const Cell &b) { return a.key < b.key; };
        if (!std::is_sorted(cells.begin(), cells.end(), less)) std::stable_sort(cells.begin(), cells.end(), less);
        size_t kept = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (kept > 0 && cells[kept - 1].key == cells[i].key) cells[kept - 1] = cells[i];
            else cells[kept++] = cells[i];
        }
        cells.resize(kept);
        sheet.settled = true;
    }
}

// The workbook stream on its way out: bytes gather in a buffer of fixed size
// that goes on to the compound document whenever it fills, so that even a
// big workbook passes through the same few kilobytes rather than through
// megabytes of fresh memory.
class XlsWriter::Output {
public:
    explicit Output(compound::StreamWriter &to) : m_to(to), m_buffer(new char[capacity]) {}

    static constexpr int capacity = 1 << 16;

    // Room for n more bytes (n <= capacity), to be filled and then taken.
    char *room(int n) {
        if (m_used + n > capacity) flush();
        return m_buffer.get() + m_used;
    }
    void take(int n) { m_used += n; }

    void put(const char *data, int n) {
        while (n > 0) {
            const int part = qMin(n, capacity - m_used);
            std::memcpy(m_buffer.get() + m_used, data, size_t(part));
            m_used += part;
            data += part;
            n -= part;
            if (m_used == capacity) flush();
        }
    }
    void put(const QByteArray &b) { put(b.constData(), b.size()); }
    void u8(quint8 v) {
        *room(1) = char(v);
        take(1);
    }
    void u16(quint16 v) {
        set16(room(2), v);
        take(2);
    }
    void u32(quint32 v) {
        set32(room(4), v);
        take(4);
    }
    void record(quint16 type, const QByteArray &body) {
        Q_ASSERT(body.size() <= biff::maxRecordBody);
        char *p = room(4);
        set16(p, type);
        set16(p + 2, quint16(body.size()));
        take(4);
        put(body);
    }
    // UTF-16 units, one byte each when compressed, two little-endian bytes
    // otherwise.
    void chars(const ushort *u, int n, bool compressed) {
        const int w = compressed ? 1 : 2;
        while (n > 0) {
            if (m_used + w > capacity) flush();
            const int part = qMin(n, (capacity - m_used) / w);
            char *p = m_buffer.get() + m_used;
            if (compressed) {
                for (int i = 0; i < part; ++i) p[i] = char(u[i]);
            } else {
                for (int i = 0; i < part; ++i) set16(p + 2 * i, u[i]);
            }
            m_used += part * w;
            u += part;
            n -= part;
        }
    }

    qint64 position() const { return m_done + m_used; }

    // Hands on what is buffered; false once anything could not be written.
    bool flush() {
        if (m_ok && m_used > 0) m_ok = m_to.write(m_buffer.get(), m_used);
        m_done += m_used;
        m_used = 0;
        return m_ok;
    }

private:
    compound::StreamWriter &m_to;
    std::unique_ptr<char[]> m_buffer;
    int m_used = 0;
    qint64 m_done = 0;
    bool m_ok = true;
};

namespace {

// The shared string table goes out as one SST record and as many CONTINUE
// records as it needs. walkSst makes the cut, for two readers: a first that
// only notes the size of each record and where every eighth string (or more,
// for large tables) starts, for EXTSST, and a second that writes, since a
// record's size comes before its body.
struct SstLayout {
    std::vector<int> sizes;                      // body size of each record
    std::vector<std::pair<int, int>> bucketStarts; // (record, offset in it counted from its header)

    void start(int) {}
    void u8(quint8) {}
    void u16(quint16) {}
    void u32(quint32) {}
    void chars(const ushort *, int, bool) {}
    void end(int size) { sizes.push_back(size); }
    void bucket(int record, int offset) { bucketStarts.emplace_back(record, offset); }
};

template <typename Out>
struct SstOutput {
    Out &out;
    const std::vector<int> &sizes;

    void start(int record) {
        out.u16(record == 0 ? rtSst : rtContinue);
        out.u16(quint16(sizes[size_t(record)]));
    }
    void u8(quint8 v) { out.u8(v); }
    void u16(quint16 v) { out.u16(v); }
    void u32(quint32 v) { out.u32(v); }
    void chars(const ushort *u, int n, bool compressed) { out.chars(u, n, compressed); }
    void end(int) {}
    void bucket(int, int) {}
};

template <typename Sink>
void walkSst(const std::vector<QString> &strings, quint32 totalCells, int bucketSize, Sink &sink) {
    int record = 0;
    sink.start(record);
    sink.u32(totalCells);
    sink.u32(quint32(strings.size()));
    int cur = 8; // bytes in the record so far
    auto flush = [&]() {
        sink.end(cur);
        sink.start(++record);
        cur = 0;
    };
    for (size_t i = 0; i < strings.size(); ++i) {
        const QString &s = strings[i];
        const int n = s.size();
        const bool compressed = fitsInOneByte(s);
        const int w = compressed ? 1 : 2;
        const quint8 flags = compressed ? 0x00 : 0x01;
        // A string that does not fit in what is left of the record starts a
        // new one, and is cut only when it is longer than a whole record.
        if (cur + 3 + n * w > maxRecordBody && cur > 0) flush();
        if (i % size_t(bucketSize) == 0) sink.bucket(record, 4 + cur);
        sink.u16(quint16(n));
        sink.u8(flags);
        cur += 3;
        int done = 0;
        while (done < n) {
            int take = qMin(n - done, (maxRecordBody - cur) / w);
            // Never part the halves of a surrogate pair.
            if (take < n - done && take > 0 && s.at(done + take - 1).isHighSurrogate()) --take;
            sink.chars(s.utf16() + done, take, compressed);
            cur += take * w;
            done += take;
            if (done < n) {
                // A string that goes on in a CONTINUE record repeats its
                // flags there.
                flush();
                sink.u8(flags);
                cur += 1;
            }
        }
    }
    sink.end(cur);
}

} // namespace

bool XlsWriter::writeStream(Output &out) {
    // The globals come first and give the position of each sheet: every size
    // is worked out before anything is written.
    std::vector<qint64> sheetBytes;
    quint32 textCells = 0;
    for (const Sheet &sheet : m_sheets) {
        qint64 bytes = sheetFrameBytes;
        for (const Cell &c : sheet.cells) {
            if (c.sst < 0) {
                bytes += blankBytes;
            } else {
                bytes += labelBytes;
                ++textCells;
            }
        }
        sheetBytes.push_back(bytes);
    }

    QByteArray g;
    record(g, rtBof, bof(0x0005));
    {
        QByteArray b;
        put16(b, 1200); // UTF-16
        record(g, rtCodepage, b);
    }
    {
        QByteArray b;
        put16(b, 0);      // window position and size, in twips
        put16(b, 0);
        put16(b, 0x355C);
        put16(b, 0x30ED);
        put16(b, 0x0038); // scroll bars and sheet tabs shown
        put16(b, 0);      // the shown sheet
        put16(b, 0);      // the first tab shown
        put16(b, 1);      // selected sheets
        put16(b, 600);    // width of the tab area, per mille
        record(g, rtWindow1, b);
    }
    // Font 4 does not exist in BIFF: five fonts make 0..3 and 5 valid.
    for (int i = 0; i < 5; ++i) record(g, rtFont, font());
    record(g, rtXf, xf(true, false, 0x00));
    for (int i = 1; i < 15; ++i) record(g, rtXf, xf(true, false, 0xF4));
    record(g, rtXf, xf(false, false, 0x00));
    record(g, rtXf, xf(false, true, 0x10)); // 0x10: the alignment differs from the style's
    {
        QByteArray b;
        put16(b, 0x8000); // built-in style on format 0
        put8(b, 0);       // "Normal"
        put8(b, 0xFF);
        record(g, rtStyle, b);
    }
    std::vector<int> sheetPositionAt;
    for (const Sheet &sheet : m_sheets) {
        QByteArray b;
        put32(b, 0); // the sheet's position, filled in below
        put16(b, 0); // visible worksheet
        b.append(shortString(sheet.name));
        sheetPositionAt.push_back(g.size() + 4);
        record(g, rtBoundsheet, b);
    }

    const int bucketSize = qMax(8, int(m_strings.size()) / 128 + 1);
    SstLayout sst;
    walkSst(m_strings, textCells, bucketSize, sst);
    const qint64 sstStart = g.size();
    std::vector<qint64> recordPositions;
    qint64 sstBytes = 0;
    for (int size : sst.sizes) {
        recordPositions.push_back(sstStart + sstBytes);
        sstBytes += 4 + size;
    }
    const qint64 extsstBytes = 4 + 2 + 8 * qint64(sst.bucketStarts.size());
    const qint64 globalsBytes = sstStart + sstBytes + extsstBytes + 4;

    qint64 position = globalsBytes;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        set32(g, sheetPositionAt[i], quint32(position));
        position += sheetBytes[i];
    }
    const qint64 streamBytes = position;

    out.put(g);
    SstOutput<Output> sstOut{out, sst.sizes};
    walkSst(m_strings, textCells, bucketSize, sstOut);
    {
        QByteArray b;
        put16(b, quint16(bucketSize));
        for (const auto &start : sst.bucketStarts) {
            put32(b, quint32(recordPositions[size_t(start.first)] + start.second));
            put16(b, quint16(start.second));
            put16(b, 0);
        }
        out.record(rtExtsst, b);
    }
    out.record(rtEof, QByteArray());
    Q_ASSERT(out.position() == globalsBytes);

    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const Sheet &sheet = m_sheets[i];
        out.record(rtBof, bof(0x0010));
        QByteArray dim;
        if (sheet.cells.empty()) {
            put32(dim, 0);
            put32(dim, 0);
            put16(dim, 0);
            put16(dim, 0);
        } else {
            const quint32 firstRow = sheet.cells.front().key / maxColumns;
            const quint32 lastRow = sheet.cells.back().key / maxColumns;
            quint32 firstCol = maxColumns, lastCol = 0;
            for (const Cell &c : sheet.cells) {
                firstCol = qMin(firstCol, quint32(c.key % maxColumns));
                lastCol = qMax(lastCol, quint32(c.key % maxColumns));
            }
            put32(dim, firstRow);
            put32(dim, lastRow + 1);
            put16(dim, quint16(firstCol));
            put16(dim, quint16(lastCol + 1));
        }
        put16(dim, 0);
        out.record(rtDimensions, dim);
        for (const Cell &c : sheet.cells) {
            const bool blank = c.sst < 0;
            char *p = out.room(labelBytes);
            set16(p, blank ? rtBlank : rtLabelSst);
            set16(p + 2, blank ? 6 : 10);
            set16(p + 4, quint16(c.key / maxColumns));
            set16(p + 6, quint16(c.key % maxColumns));
            set16(p + 8, c.wrap ? xfWrapped : xfDefault);
            if (!blank) set32(p + 10, quint32(c.sst));
            out.take(blank ? blankBytes : labelBytes);
        }
        out.record(rtWindow2, window2(i == 0));
        out.record(rtEof, QByteArray());
    }
    Q_ASSERT(out.position() == streamBytes);
    // Workbook streams shorter than 4096 bytes would be kept in the compound
    // document's small-block area, which some readers do not expect there.
    if (streamBytes < 4096) out.put(QByteArray(int(4096 - streamBytes), '\0'));
    return out.flush();
}

QByteArray XlsWriter::toBytes() {
    if (m_sheets.empty()) {
        m_error = QStringLiteral("工作簿里至少要有一个工作表。");
        return QByteArray();
    }
    settleCells();
    compound::StreamWriter to(QStringLiteral("Workbook"));
    Output out(to);
    QByteArray bytes;
    if (writeStream(out) && to.finish()) bytes = to.bytes();
    if (bytes.isEmpty()) m_error = QStringLiteral("无法生成Excel文件的复合文档结构。");
    return bytes;
}

XlsWriter::SaveResult XlsWriter::save(const QString &path) {
    const QByteArray bytes = toBytes();
    if (bytes.isEmpty()) return SaveResult::Failed;
    return saved(SaveFile::replace(path, bytes));
}

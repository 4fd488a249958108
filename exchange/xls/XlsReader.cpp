#include "exchange/xls/XlsReader.h"

#include "exchange/xls/Biff.h"
#include "exchange/xls/CompoundFile.h"
#include "model/Failure.h"

#include <QDate>
#include <QDir>
#include <QSet>
#include <QTemporaryFile>
#include <QTime>

#include <freexl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace biff;

QString freexlError(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("无法读取文件。");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足。");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE: return QStringLiteral("不是可以读取的Excel文件（.xls）。");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("文件里没有Excel工作簿（可能是别的Office文档）。");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("工作簿里的文字编码无法转换（错误%1）。").arg(code);
    default: return QStringLiteral("Excel文件已损坏（错误%1）。").arg(code);
    }
}

QString passwordProtected() {
    return QStringLiteral("工作簿有密码保护：请先在表格程序里取消密码，再导入。");
}

QString damagedAt(int at) { return QStringLiteral("Excel文件已损坏：工作簿在第%1字节处中断。").arg(at); }

// The serial day number of a date FreeXL gives as text, in the workbook's
// date system. Excel's 1900 system counts a 29 February 1900 that never
// was, so days before March 1900 are one less.
double serialDay(const QString &text, int dateMode) {
    const QStringList parts = text.split(QLatin1Char(' '));
    QDate date;
    QTime time(0, 0);
    for (const QString &part : parts) {
        if (part.contains(QLatin1Char('-'))) date = QDate::fromString(part, QStringLiteral("yyyy-MM-dd"));
        else if (part.contains(QLatin1Char(':'))) time = QTime::fromString(part, QStringLiteral("HH:mm:ss"));
    }
    double days = 0;
    if (date.isValid()) {
        if (dateMode == 1904) {
            days = double(QDate(1904, 1, 1).daysTo(date));
        } else {
            days = double(QDate(1899, 12, 30).daysTo(date));
            if (days <= 60) days -= 1;
        }
    }
    if (time.isValid()) days += time.msecsSinceStartOfDay() / 86400000.0;
    return days;
}

// Walks the records of a BIFF stream from a position on.
class Records {
public:
    Records(const QByteArray &stream, int from) : m_stream(stream), m_at(from) {}
    bool next() {
        if (m_at < 0 || m_at + 4 > m_stream.size()) return false;
        const int size = get16(m_stream, m_at + 2);
        if (m_at + 4 + size > m_stream.size()) return false;
        at = m_at;
        type = get16(m_stream, m_at);
        body = m_stream.mid(m_at + 4, size);
        m_at += 4 + size;
        return true;
    }
    int at = 0; // where the record starts
    quint16 type = 0;
    QByteArray body;

private:
    const QByteArray &m_stream;
    int m_at;
};

// The SST record or one of its CONTINUE records: its body, and where that
// starts in the stream.
struct Piece {
    QByteArray body;
    int at;
};

// Reads the shared-string table as the format lays it out. A string goes on
// in the next record wherever a record ends: in its characters, where the
// next record begins with a flags byte of its own (the characters may change
// width there), and in its header, formatting runs and phonetic data, which
// go on as they are. Programs that write formatting runs (Excel, and
// spreadsheet programs re-saving a list) cut them at record ends too, which
// is why the table is read here rather than by FreeXL. The texts are kept
// without their formatting. Returns an empty text, or where the table is
// damaged.
QString readSharedStrings(const QVector<Piece> &pieces, QVector<QString> *strings) {
    if (pieces[0].body.size() < 8) return damagedAt(pieces[0].at);
    int rec = 0;
    int pos = 8;
    const quint32 count = get32(pieces[0].body, 4);
    auto where = [&]() { return pieces[rec].at + 4 + pos; };
    auto cut = [&]() {
        const Piece &last = pieces.last();
        return QStringLiteral("Excel文件已损坏：文本表在第%1字节处中断。").arg(last.at + 4 + last.body.size());
    };
    auto atEnd = [&]() {
        for (int r = rec; r < pieces.size(); ++r)
            if ((r == rec ? pos : 0) < pieces[r].body.size()) return false;
        return true;
    };
    // Bytes that go on in the next record as they are; skipped when `to` is
    // null.
    auto raw = [&](qint64 n, char *to) {
        while (n > 0) {
            while (pos >= pieces[rec].body.size()) {
                if (++rec >= pieces.size()) return false;
                pos = 0;
            }
            const QByteArray &b = pieces[rec].body;
            const int take = int(qMin<qint64>(n, b.size() - pos));
            if (to) {
                std::memcpy(to, b.constData() + pos, size_t(take));
                to += take;
            }
            pos += take;
            n -= take;
        }
        return true;
    };
    strings->clear();
    // Every string takes three bytes at least: the count said is not trusted.
    qint64 bytes = 0;
    for (const Piece &p : pieces) bytes += p.body.size();
    strings->reserve(int(qMin<qint64>(count, bytes / 3)));
    for (quint32 i = 0; i < count; ++i) {
        // Fewer strings than said: the cells that ask for a missing one are
        // refused as damaged.
        if (atEnd()) break;
        char header[4];
        if (!raw(3, header)) return cut();
        const int characters = get16(header);
        const quint8 flags = quint8(header[2]);
        qint64 extra = 0;
        if (flags & 0x08) { // formatting runs, four bytes each
            if (!raw(2, header)) return cut();
            extra += 4 * qint64(get16(header));
        }
        if (flags & 0x04) { // phonetic data
            if (!raw(4, header)) return cut();
            extra += qint64(get32(header));
        }
        bool wide = flags & 0x01;
        QString text(characters, Qt::Uninitialized);
        ushort *out = reinterpret_cast<ushort *>(text.data());
        int left = characters;
        while (left > 0) {
            if (pos >= pieces[rec].body.size()) {
                do {
                    if (++rec >= pieces.size()) return cut();
                } while (pieces[rec].body.isEmpty());
                wide = quint8(pieces[rec].body[0]) & 0x01;
                pos = 1;
                continue;
            }
            const QByteArray &b = pieces[rec].body;
            const int width = wide ? 2 : 1;
            const int fit = qMin(left, (b.size() - pos) / width);
            if (fit == 0) return damagedAt(where()); // half a character at the end of a record
            const uchar *p = reinterpret_cast<const uchar *>(b.constData()) + pos;
            for (int k = 0; k < fit; ++k) *out++ = wide ? ushort(p[2 * k] | (p[2 * k + 1] << 8)) : p[k];
            pos += fit * width;
            left -= fit;
        }
        if (!raw(extra, nullptr)) return cut();
        strings->append(text);
    }
    return QString();
}

// The characters of a string that start at `pos` of parts[0] and go on in
// the following parts, each of which begins with its own flags byte.
QString continuedText(const QVector<QByteArray> &parts, int pos, int characters, bool wide) {
    QString text;
    int part = 0;
    while (text.size() < characters) {
        const QByteArray &p = parts[part];
        const int width = wide ? 2 : 1;
        while (pos + width <= p.size() && text.size() < characters) {
            text += QChar(wide ? get16(p, pos) : quint8(p[pos]));
            pos += width;
        }
        if (text.size() < characters) {
            if (++part >= parts.size() || parts[part].isEmpty()) break;
            wide = quint8(parts[part][0]) & 0x01;
            pos = 1;
        }
    }
    return text;
}

// What the first sheet holds beyond what FreeXL is asked for.
struct SheetValues {
    // Formula results: FreeXL leaves formula cells empty. Their last
    // computed values are in the FORMULA records (and a STRING record after
    // a text result), so that numbers made by formulas (=A2+1) are not lost.
    QHash<quint64, XlsValue> formulas;
    // The cells that name a shared string, with its text.
    QHash<quint64, XlsValue> texts;
    QString error;
};

// Reads the values of the sheet that starts at `offset`.
SheetValues sheetValues(const QByteArray &stream, int offset, const QVector<QString> &strings) {
    SheetValues values;
    QHash<quint64, XlsValue> &results = values.formulas;
    Records r(stream, offset);
    if (!r.next() || r.type != rtBof) return values;
    int depth = 1; // charts embedded in the sheet bring their own BOF and EOF
    int pendingRow = -1, pendingColumn = -1;
    QVector<QByteArray> pendingString;
    auto finishString = [&]() {
        if (pendingRow >= 0 && !pendingString.isEmpty() && pendingString[0].size() >= 3) {
            const QByteArray &b = pendingString[0];
            const int characters = get16(b, 0);
            const quint8 flags = quint8(b[2]);
            int pos = 3;
            if (flags & 0x08) pos += 2;
            if (flags & 0x04) pos += 4;
            XlsValue v;
            v.kind = XlsValue::Text;
            v.text = continuedText(pendingString, pos, characters, flags & 0x01);
            results.insert(sheet_reader::cellKey(pendingRow, pendingColumn), v);
        }
        pendingRow = pendingColumn = -1;
        pendingString.clear();
    };
    while (depth > 0 && r.next()) {
        if (r.type == rtContinue && !pendingString.isEmpty()) {
            pendingString.append(r.body);
            continue;
        }
        if (!pendingString.isEmpty()) finishString();
        if (r.type == rtBof) {
            ++depth;
        } else if (r.type == rtEof) {
            --depth;
        } else if (r.type == rtLabelSst && depth == 1 && r.body.size() >= 10) {
            const int row = get16(r.body, 0);
            const int column = get16(r.body, 2);
            const quint32 index = get32(r.body, 6);
            if (column >= maxColumns) continue;
            if (index >= quint32(strings.size())) {
                values.error = QStringLiteral("Excel文件已损坏：第%1行第%2列的单元格要的第%3条文本，文本表里没有。")
                                   .arg(row + 1)
                                   .arg(column + 1)
                                   .arg(qint64(index) + 1);
                return values;
            }
            XlsValue v;
            v.kind = XlsValue::Text;
            v.text = strings[int(index)];
            values.texts.insert(sheet_reader::cellKey(row, column), v);
        } else if (r.type == rtString && pendingRow >= 0) {
            pendingString = {r.body};
        } else if (r.type == rtFormula && depth == 1 && r.body.size() >= 14) {
            pendingRow = pendingColumn = -1;
            const int row = get16(r.body, 0);
            const int column = get16(r.body, 2);
            if (column >= maxColumns) continue;
            XlsValue v;
            if (get16(r.body, 12) != 0xFFFF) {
                const quint64 bits = get64(r.body.constData() + 6);
                double number;
                std::memcpy(&number, &bits, sizeof number);
                v.kind = XlsValue::Number;
                v.number = number;
            } else {
                switch (quint8(r.body[6])) {
                case 0: // a text, in the STRING record that follows
                    pendingRow = row;
                    pendingColumn = column;
                    continue;
                case 1: // a truth value
                    v.kind = XlsValue::Number;
                    v.number = quint8(r.body[8]) ? 1 : 0;
                    break;
                case 3: // an empty text
                    v.kind = XlsValue::Text;
                    break;
                default: // an error value, a number as in cells that hold one
                    v.kind = XlsValue::Number;
                    v.number = quint8(r.body[8]);
                    break;
                }
            }
            results.insert(sheet_reader::cellKey(row, column), v);
        }
    }
    finishString();
    return values;
}

// A shared-string table of `count` strings that FreeXL reads without fault:
// one character each, never cut between records. The cells' texts are read
// from the real table (sheetValues); FreeXL is left the numbers and dates.
QByteArray placeholderTable(int count) {
    QByteArray out, body;
    put32(body, quint32(count));
    put32(body, quint32(count));
    quint16 type = rtSst;
    auto flush = [&]() {
        put16(out, type);
        put16(out, quint16(body.size()));
        out.append(body);
        body.clear();
        type = rtContinue;
    };
    for (int i = 0; i < count; ++i) {
        if (body.size() + 4 > maxRecordBody) flush();
        body.append("\x01\x00\x00-", 4);
    }
    flush();
    return out;
}

// The stream with its shared-string table replaced by `table`, without the
// index into the old table (EXTSST), and with the sheets' places in the
// BOUNDSHEET records moved as the records after the table moved.
QByteArray withStringTable(const QByteArray &stream, const QByteArray &table) {
    QByteArray out;
    out.reserve(stream.size());
    QHash<int, int> moved; // where each record copied stood, and stands now
    QVector<int> sheetRecords;
    bool replaced = false, skipping = false;
    Records r(stream, 0);
    int end = 0;
    while (r.next()) {
        end = r.at + 4 + r.body.size();
        if (skipping && r.type == rtContinue) continue;
        skipping = false;
        if (!replaced && r.type == rtSst) {
            out.append(table);
            replaced = skipping = true;
            continue;
        }
        if (r.type == rtExtsst) {
            skipping = true;
            continue;
        }
        moved.insert(r.at, out.size());
        if (r.type == rtBoundsheet && r.body.size() >= 4) sheetRecords << out.size();
        out.append(stream.constData() + r.at, end - r.at);
    }
    out.append(stream.mid(end));
    for (int at : sheetRecords) {
        const int old = int(get32(out, at + 4));
        const auto it = moved.constFind(old);
        if (it != moved.constEnd()) {
            for (int i = 0; i < 4; ++i) out[at + 4 + i] = char((quint32(*it) >> (8 * i)) & 0xFF);
        }
    }
    return out;
}

// What is learnt from the workbook stream before FreeXL reads it.
struct Inspection {
    QString error;
    QByteArray stream; // what FreeXL is given
    QString firstSheetName;
    SheetValues first; // of the first sheet
};

Inspection inspect(const QByteArray &stream, bool biff8) {
    Inspection result;
    result.stream = stream;

    // FreeXL reads the records one after the other to the end of the stream
    // and trusts their lengths.
    const int longest = biff8 ? maxRecordBody : maxRecordBodyBiff5;
    for (int at = 0; at + 4 <= stream.size(); at += 4 + get16(stream, at + 2)) {
        if (get16(stream, at + 2) > longest) {
            result.error = QStringLiteral("Excel文件已损坏：工作簿第%1字节处的记录长度不对。").arg(at);
            return result;
        }
    }
    if (!biff8) return result;

    QVector<Piece> sst;
    bool inTable = false;
    int firstSheet = -1;
    Records r(stream, 0);
    while (r.next()) {
        if (r.type == rtSst && sst.isEmpty()) {
            sst = {{r.body, r.at}};
            inTable = true;
            continue;
        }
        if (r.type == rtContinue && inTable) {
            sst.append({r.body, r.at});
            continue;
        }
        inTable = false;
        if (r.type == rtEof) break;
        if (r.type == rtBoundsheet && firstSheet < 0 && r.body.size() >= 8) {
            firstSheet = int(get32(r.body, 0));
            const int characters = quint8(r.body[6]);
            result.firstSheetName = continuedText({r.body}, 8, characters, quint8(r.body[7]) & 0x01);
        }
    }
    QVector<QString> strings;
    if (!sst.isEmpty()) {
        result.error = readSharedStrings(sst, &strings);
        if (!result.error.isEmpty()) return result;
        result.stream = withStringTable(stream, placeholderTable(strings.size()));
    }
    if (firstSheet > 0 && firstSheet < stream.size()) {
        result.first = sheetValues(stream, firstSheet, strings);
        result.error = result.first.error;
    }
    return result;
}

// FreeXL trusts what it reads, and a damaged workbook can crash it or make
// it loop. It therefore runs in a child process of its own, which hands the
// first sheet over through a pipe: a crash there is a damaged workbook here.
//
// What the child writes: a status byte, then for 'O' (opened) the sheet name,
// row count, column count and date system, then one entry per cell that is
// not empty: row, column, FreeXL's cell type and the value. For 'E' (FreeXL
// failed) the error code.
class ChildOutput {
public:
    explicit ChildOutput(int fd) : m_fd(fd) {}
    void byte(quint8 v) { m_buffer.push_back(char(v)); }
    void u32(quint32 v) {
        char p[4];
        set32(p, v);
        m_buffer.append(p, 4);
    }
    void bytes(const char *data, size_t size) {
        u32(quint32(size));
        m_buffer.append(data, size);
        if (m_buffer.size() > 65536) flush();
    }
    void flush() {
        const char *p = m_buffer.data();
        size_t left = m_buffer.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(3);
            p += n;
            left -= size_t(n);
        }
        m_buffer.clear();
    }

private:
    int m_fd;
    std::string m_buffer;
};

bool largerThanAWorkbook(quint32 rows, quint32 columns) { return rows > maxRows || columns > maxColumns; }

[[noreturn]] void readInChild(const char *path, int fd) {
    ChildOutput out(fd);
    const void *handle = nullptr;
    int rc = freexl_open(path, &handle);
    unsigned int value = 0;
    if (rc == FREEXL_OK && freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK &&
        value == FREEXL_BIFF_OBFUSCATED) {
        out.byte('P');
        out.flush();
        ::_exit(0);
    }
    unsigned int sheets = 0;
    if (rc == FREEXL_OK && (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)) {
        out.byte('N');
        out.flush();
        ::_exit(0);
    }
    if (rc == FREEXL_OK) rc = freexl_select_active_worksheet(handle, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (rc != FREEXL_OK) {
        out.byte('E');
        out.u32(quint32(rc));
        out.flush();
        ::_exit(0);
    }
    out.byte('O');
    const char *name = nullptr;
    if (freexl_get_worksheet_name(handle, 0, &name) != FREEXL_OK || !name) name = "";
    out.bytes(name, std::strlen(name));
    out.u32(rows);
    out.u32(columns);
    unsigned int dateMode = 0;
    freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &dateMode);
    out.u32(dateMode);
    // The parent refuses such a sheet unread, and asking for every cell of
    // it could take minutes.
    if (largerThanAWorkbook(rows, columns)) rows = 0;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK || cell.type == FREEXL_CELL_NULL)
                continue;
            out.byte('C');
            out.u32(row);
            out.u32(column);
            out.byte(cell.type);
            switch (cell.type) {
            case FREEXL_CELL_INT: {
                const std::string text = std::to_string(cell.value.int_value);
                out.bytes(text.data(), text.size());
                break;
            }
            case FREEXL_CELL_DOUBLE: {
                char bits[sizeof(double)];
                std::memcpy(bits, &cell.value.double_value, sizeof bits);
                out.bytes(bits, sizeof bits);
                break;
            }
            default: {
                const char *text = cell.value.text_value ? cell.value.text_value : "";
                out.bytes(text, std::strlen(text));
                break;
            }
            }
        }
    }
    out.byte('.');
    out.flush();
    ::_exit(0);
}

// Reads the child's whole output; false when the child stays silent for a
// minute (FreeXL caught in a loop).
bool readAll(int fd, QByteArray *data) {
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 60000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        data->append(buffer, int(n));
    }
}

// Reads the first sheet of the workbook at path (a copy that inspect() has
// passed) with FreeXL; on failure returns the reason. The cells of shared
// texts are not taken: their places go to *sharedTexts.
QString readFirstSheet(const QString &path, Sheet *sheet, QSet<quint64> *sharedTexts) {
    const QByteArray file = QFile::encodeName(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return QStringLiteral("无法启动读取程序（%1）。").arg(system_error_text(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return QStringLiteral("无法启动读取程序（%1）。").arg(system_error_text(e));
    }
    if (pid == 0) {
        ::close(fds[0]);
        readInChild(file.constData(), fds[1]);
    }
    ::close(fds[1]);
    QByteArray data;
    const bool finished = readAll(fds[0], &data);
    ::close(fds[0]);
    if (!finished) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) return QStringLiteral("Excel文件已损坏：读取它不会结束。");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("Excel文件已损坏：读取时出错。");

    int at = 0;
    bool ok = true;
    auto u8 = [&]() -> quint8 {
        if (at + 1 > data.size()) {
            ok = false;
            return 0;
        }
        return quint8(data[at++]);
    };
    auto u32 = [&]() -> quint32 {
        if (at + 4 > data.size()) {
            ok = false;
            return 0;
        }
        const quint32 v = get32(data, at);
        at += 4;
        return v;
    };
    auto bytes = [&]() -> QByteArray {
        const quint32 size = u32();
        if (!ok || size > quint32(data.size() - at)) {
            ok = false;
            return QByteArray();
        }
        const QByteArray b = data.mid(at, int(size));
        at += int(size);
        return b;
    };
    switch (u8()) {
    case 'O': break;
    case 'P': return passwordProtected();
    case 'N': return QStringLiteral("工作簿里没有工作表。");
    case 'E': return freexlError(int(u32()));
    default: return QStringLiteral("Excel文件已损坏：读取时出错。");
    }
    sheet->name = QString::fromUtf8(bytes());
    const quint32 rows = u32();
    const quint32 columns = u32();
    // FreeXL takes the size from the sheet's own record. Cells are filed by
    // row * 256 + column: a sheet said to be larger than a workbook can be
    // is damaged, and its cells beyond the 256th column would overwrite
    // those at the start of the next row.
    if (ok && largerThanAWorkbook(rows, columns))
        return QStringLiteral("Excel文件已损坏：工作表比Excel允许的还大。");
    sheet->rows = int(rows);
    sheet->columns = int(columns);
    const int dateMode = u32() == FREEXL_BIFF_DATEMODE_1904 ? 1904 : 1900;
    while (ok) {
        const quint8 tag = u8();
        if (!ok || tag == '.') break;
        const quint32 row = u32();
        const quint32 column = u32();
        const quint8 type = u8();
        const QByteArray value = bytes();
        if (!ok || tag != 'C' || row >= quint32(sheet->rows) || column >= quint32(sheet->columns)) {
            ok = false;
            break;
        }
        XlsValue v;
        switch (type) {
        case FREEXL_CELL_INT:
            v.kind = XlsValue::Number;
            v.number = value.toDouble();
            break;
        case FREEXL_CELL_DOUBLE:
            if (value.size() != int(sizeof(double))) ok = false;
            else std::memcpy(&v.number, value.constData(), sizeof(double));
            v.kind = XlsValue::Number;
            break;
        case FREEXL_CELL_SST_TEXT:
            // Read from the real table in place of the placeholder
            sharedTexts->insert(sheet_reader::cellKey(int(row), int(column)));
            continue;
        case FREEXL_CELL_TEXT:
            v.kind = XlsValue::Text;
            v.text = QString::fromUtf8(value);
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            v.kind = XlsValue::Date;
            v.text = QString::fromUtf8(value);
            v.number = serialDay(v.text, dateMode);
            break;
        default: continue;
        }
        sheet->cells.insert(sheet_reader::cellKey(int(row), int(column)), v);
    }
    if (!ok) return QStringLiteral("Excel文件已损坏：读取时出错。");
    return QString();
}

// Whether the compound document was cut short: its length is not a whole
// number of sectors, or its allocation table (as far as the file still
// holds it) lists a sector in use beyond the end of the file.
bool cutShort(const QByteArray &file) {
    if (file.size() < 512) return true;
    const int shift = get16(file, 0x1E);
    if (shift != 9 && shift != 12) return false; // damaged otherwise, not cut
    const qint64 sector = qint64(1) << shift;
    if (file.size() % sector != 0) return true;
    const qint64 sectors = file.size() / sector - 1; // the header takes the first
    const quint32 fatSectors = get32(file, 0x2C);
    for (quint32 i = 0; i < qMin<quint32>(fatSectors, 109); ++i) {
        const quint32 fat = get32(file, 0x4C + 4 * int(i));
        if (fat >= sectors) return fat < 0xFFFFFFFA; // a listed table sector beyond the end
        const qint64 at = (qint64(fat) + 1) * sector;
        for (qint64 k = 0; k < sector; k += 4) {
            const quint32 next = get32(file, int(at + k));
            const qint64 used = qint64(i) * (sector / 4) + k / 4;
            if (next != 0xFFFFFFFF && used >= sectors) return true;
        }
    }
    return false;
}

} // namespace

QString xls::read_workbook(const QByteArray &file, Sheet *sheet) {
    // libgsf reads the compound document around the workbook, the records
    // are checked here, and FreeXL is given a sound copy of the workbook:
    // it trusts the container as much as the records.
    QByteArray stream;
    QString streamName;
    const QString container = cutShort(file)
                                  ? QStringLiteral("不是完整的Excel文件（.xls）：文件在第%1字节处中断。").arg(file.size())
                                  : QStringLiteral("不是可以读取的Excel文件（.xls）：文件的结构已损坏。");
    switch (compound::readStream(file, {QStringLiteral("Workbook"), QStringLiteral("Book"),
                                        QStringLiteral("EncryptedPackage")},
                                 &stream, &streamName)) {
    case compound::ReadResult::Read: break;
    case compound::ReadResult::NotCompound: return container;
    case compound::ReadResult::NoStream:
        return QStringLiteral("文件里没有Excel工作簿（可能是别的Office文档，例如Word文档）。");
    case compound::ReadResult::Failed: return container;
    }
    // What Office makes of a workbook saved with a password to open it.
    if (streamName == QLatin1String("EncryptedPackage")) return passwordProtected();

    const Inspection inspection = inspect(stream, streamName == QLatin1String("Workbook"));
    if (!inspection.error.isEmpty()) return inspection.error;
    QByteArray sound = inspection.stream;
    // Short streams would go to the compound document's small-block area,
    // a part of FreeXL less travelled; padding after the last record is
    // what Excel writers do anyway.
    if (sound.size() < 4096) sound.append(QByteArray(4096 - sound.size(), '\0'));
    QString error;
    const QByteArray copy = compound::build(streamName, sound, &error);
    if (copy.isEmpty()) return QStringLiteral("无法建立临时副本。");
    QTemporaryFile copyFile(QDir::temp().filePath(QStringLiteral("jiyin-read-XXXXXX.xls")));
    if (!copyFile.open() || copyFile.write(copy) != copy.size() || !copyFile.flush())
        return QStringLiteral("无法建立临时副本（%1）。").arg(copyFile.errorString());

    QSet<quint64> sharedTexts;
    const QString why = readFirstSheet(copyFile.fileName(), sheet, &sharedTexts);
    if (!why.isEmpty()) return why;
    // The texts of the shared table come from our reading of it: every cell
    // FreeXL found one in must be one of those.
    for (quint64 key : sharedTexts)
        if (!inspection.first.texts.contains(key))
            return QStringLiteral("Excel文件已损坏：第%1行第%2列的文本找不到。").arg((key >> 16) + 1).arg((key & 0xFFFF) + 1);
    auto inSheet = [&](quint64 key) { return int(key >> 16) < sheet->rows && int(key & 0xFFFF) < sheet->columns; };
    for (auto it = inspection.first.texts.constBegin(); it != inspection.first.texts.constEnd(); ++it)
        if (inSheet(it.key())) sheet->cells.insert(it.key(), it.value());
    // FreeXL leaves formula cells empty; their results come from inspect().
    if (inspection.firstSheetName == sheet->name) {
        for (auto it = inspection.first.formulas.constBegin(); it != inspection.first.formulas.constEnd(); ++it)
            if (inSheet(it.key()) && !sheet->cells.contains(it.key())) sheet->cells.insert(it.key(), it.value());
    }
    return QString();
}

#include "exchange/XlsReader.h"

#include "exchange/Biff.h"
#include "exchange/CompoundFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("the file cannot be read");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("not enough memory");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE: return QStringLiteral("it is not an Excel workbook (.xls)");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("it holds no Excel workbook (perhaps another kind of Office document)");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("its text is in an encoding that cannot be converted (error %1)").arg(code);
    default: return QStringLiteral("the workbook is damaged (error %1)").arg(code);
    }
}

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
        type = get16(m_stream, m_at);
        body = m_stream.mid(m_at + 4, size);
        m_at += 4 + size;
        return true;
    }
    quint16 type = 0;
    QByteArray body;

private:
    const QByteArray &m_stream;
    int m_at;
};

// FreeXL follows a shared string that is cut at the end of a record into the
// next record only, and expects its formatting data within that record too;
// a string over three records (a long text in an Excel workbook) comes out
// silently truncated or garbled, or derails the rest of the workbook. So
// the table (the SST record and its CONTINUE records) is walked here as
// FreeXL would walk it, and a workbook it would misread is refused.
bool sharedStringsReadable(const QVector<QByteArray> &records) {
    if (records.isEmpty() || records[0].size() < 8) return true;
    int rec = 0;
    int pos = 8;
    const quint32 count = get32(records[0], 4);
    for (quint32 i = 0; i < count; ++i) {
        if (pos >= records[rec].size()) {
            if (++rec >= records.size()) break; // fewer strings than announced
            pos = 0;
        }
        const QByteArray &r = records[rec];
        if (pos + 3 > r.size()) return false;
        const quint32 characters = get16(r, pos);
        const quint8 flags = quint8(r[pos + 2]);
        pos += 3;
        qint64 extra = 0;
        if (flags & 0x08) { // formatting runs
            if (pos + 2 > r.size()) return false;
            extra += 4 * qint64(get16(r, pos));
            pos += 2;
        }
        if (flags & 0x04) { // phonetic data
            if (pos + 4 > r.size()) return false;
            extra += get32(r, pos);
            pos += 4;
        }
        const int width = (flags & 0x01) ? 2 : 1;
        const qint64 bytes = qint64(characters) * width;
        const qint64 available = r.size() - pos;
        if (bytes <= available) {
            if (pos + bytes + extra > r.size()) return false;
            pos += int(bytes + extra);
            continue;
        }
        if (width == 2 && available % 2 != 0) return false;
        const qint64 rest = characters - available / width;
        if (++rec >= records.size()) return false;
        const QByteArray &next = records[rec];
        if (next.isEmpty()) return false;
        const int nextWidth = (quint8(next[0]) & 0x01) ? 2 : 1;
        const qint64 end = 1 + rest * nextWidth + extra;
        if (end > next.size()) return false;
        pos = int(end);
    }
    return true;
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

quint32 cellKey(int row, int column) { return quint32(row) * maxColumns + quint32(column); }

// FreeXL leaves formula cells empty. Their last computed values are in the
// FORMULA records (and a STRING record after a text result): read them from
// the sheet that starts at `offset`, so that numbers made by formulas (=A2+1)
// are not lost.
QHash<quint32, XlsValue> formulaResults(const QByteArray &stream, int offset) {
    QHash<quint32, XlsValue> results;
    Records r(stream, offset);
    if (!r.next() || r.type != rtBof) return results;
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
            results.insert(cellKey(pendingRow, pendingColumn), v);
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
        } else if (r.type == rtString && pendingRow >= 0) {
            pendingString = {r.body};
        } else if (r.type == rtFormula && depth == 1 && r.body.size() >= 14) {
            pendingRow = pendingColumn = -1;
            const int row = get16(r.body, 0);
            const int column = get16(r.body, 2);
            if (column >= maxColumns) continue;
            XlsValue v;
            if (get16(r.body, 12) != 0xFFFF) {
                const quint64 bits = get32(r.body, 6) | (quint64(get32(r.body, 10)) << 32);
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
            results.insert(cellKey(row, column), v);
        }
    }
    finishString();
    return results;
}

// What is learnt from the workbook stream before FreeXL reads it.
struct Inspection {
    bool damaged = false;         // a record longer than the format allows
    bool stringsReadable = true;  // see sharedStringsReadable
    QString firstSheetName;
    QHash<quint32, XlsValue> formulas; // of the first sheet
};

Inspection inspect(const QByteArray &stream, bool biff8) {
    Inspection result;

    // FreeXL reads the records one after the other to the end of the stream
    // and trusts their lengths.
    const int longest = biff8 ? maxRecordBody : maxRecordBodyBiff5;
    for (int at = 0; at + 4 <= stream.size(); at += 4 + get16(stream, at + 2)) {
        if (get16(stream, at + 2) > longest) {
            result.damaged = true;
            return result;
        }
    }
    if (!biff8) return result;

    QVector<QByteArray> sst;
    int firstSheet = -1;
    Records r(stream, 0);
    while (r.next()) {
        if (r.type == rtSst) {
            sst = {r.body};
            continue;
        }
        if (r.type == rtContinue && !sst.isEmpty()) {
            sst.append(r.body);
            continue;
        }
        if (!sst.isEmpty()) {
            result.stringsReadable = result.stringsReadable && sharedStringsReadable(sst);
            sst.clear();
        }
        if (r.type == rtEof) break;
        if (r.type == rtBoundsheet && firstSheet < 0 && r.body.size() >= 8) {
            firstSheet = int(get32(r.body, 0));
            const int characters = quint8(r.body[6]);
            result.firstSheetName = continuedText({r.body}, 8, characters, quint8(r.body[7]) & 0x01);
        }
    }
    if (!sst.isEmpty()) result.stringsReadable = result.stringsReadable && sharedStringsReadable(sst);
    if (firstSheet > 0 && firstSheet < stream.size()) result.formulas = formulaResults(stream, firstSheet);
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
struct Sheet {
    QString name;
    int rows = 0;
    int columns = 0;
    int dateMode = 1900;
    QHash<quint32, XlsValue> cells;
};

class ChildOutput {
public:
    explicit ChildOutput(int fd) : m_fd(fd) {}
    void byte(quint8 v) { m_buffer.push_back(char(v)); }
    void u32(quint32 v) {
        for (int i = 0; i < 4; ++i) byte(quint8(v >> (8 * i)));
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
// passed) with FreeXL; on failure returns the reason.
QString readFirstSheet(const QString &path, Sheet *sheet) {
    const QByteArray file = QFile::encodeName(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return QStringLiteral("cannot start the reader (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return QStringLiteral("cannot start the reader (%1)").arg(QString::fromLocal8Bit(std::strerror(e)));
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
    if (!finished) return QStringLiteral("the workbook is damaged (reading it does not end)");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the workbook is damaged (reading it failed)");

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
    case 'P': return QStringLiteral("the workbook is protected by a password");
    case 'N': return QStringLiteral("the workbook has no sheet");
    case 'E': return freexlError(int(u32()));
    default: return QStringLiteral("the workbook is damaged (reading it failed)");
    }
    sheet->name = QString::fromUtf8(bytes());
    const quint32 rows = u32();
    const quint32 columns = u32();
    // FreeXL takes the size from the sheet's own record. Cells are filed by
    // row * 256 + column: a sheet said to be larger than a workbook can be
    // is damaged, and its cells beyond the 256th column would overwrite
    // those at the start of the next row.
    if (ok && largerThanAWorkbook(rows, columns))
        return QStringLiteral("the workbook is damaged (its sheet is larger than a workbook can be)");
    sheet->rows = int(rows);
    sheet->columns = int(columns);
    sheet->dateMode = u32() == FREEXL_BIFF_DATEMODE_1904 ? 1904 : 1900;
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
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            v.kind = XlsValue::Text;
            v.text = QString::fromUtf8(value);
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            v.kind = XlsValue::Date;
            v.text = QString::fromUtf8(value);
            v.number = serialDay(v.text, sheet->dateMode);
            break;
        default: continue;
        }
        sheet->cells.insert(cellKey(int(row), int(column)), v);
    }
    if (!ok) return QStringLiteral("the workbook is damaged (reading it failed)");
    return QString();
}

} // namespace

void XlsReader::close() {
    m_open = false;
    m_rows = 0;
    m_columnCount = 0;
    m_sheetName.clear();
    m_cells.clear();
}

bool XlsReader::open(const QString &path) {
    close();
    m_error.clear();
    auto fail = [&](const QString &why) {
        close();
        m_error = QStringLiteral("Cannot read %1: %2.").arg(path, why);
        return false;
    };
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name given.");
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("there is no such file"));
    if (info.isDir()) return fail(QStringLiteral("it is a directory"));
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
        const QByteArray head = file.read(8);
        if (head.isEmpty()) return fail(QStringLiteral("the file is empty"));
        if (head.startsWith("PK\x03\x04"))
            return fail(QStringLiteral("it is a newer Excel workbook (.xlsx) or another zip archive, "
                                       "not a legacy .xls workbook"));
    }

    // libgsf reads the compound document around the workbook, the records
    // are checked here, and FreeXL is given a sound copy of the workbook:
    // it trusts the container as much as the records.
    QByteArray stream;
    QString streamName;
    switch (compound::readStream(path, {QStringLiteral("Workbook"), QStringLiteral("Book")}, &stream,
                                 &streamName)) {
    case compound::ReadResult::Read: break;
    case compound::ReadResult::NotCompound:
        return fail(QStringLiteral("it is not an Excel workbook (.xls), or it is damaged"));
    case compound::ReadResult::NoStream:
        return fail(QStringLiteral("it holds no Excel workbook (perhaps another kind of Office document)"));
    case compound::ReadResult::Failed: return fail(QStringLiteral("the workbook is damaged"));
    }
    const Inspection inspection = inspect(stream, streamName == QLatin1String("Workbook"));
    if (inspection.damaged) return fail(QStringLiteral("the workbook is damaged"));
    if (!inspection.stringsReadable)
        return fail(QStringLiteral("it holds a text longer than this program can read (a cell of more than "
                                   "about 4,000 Chinese or 8,000 Latin characters), or its table of texts "
                                   "is damaged"));
    // Short streams would go to the compound document's small-block area,
    // a part of FreeXL less travelled; padding after the last record is
    // what Excel writers do anyway.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    QString error;
    const QByteArray copy = compound::build(streamName, stream, &error);
    if (copy.isEmpty()) return fail(error);
    QTemporaryFile copyFile(QDir::temp().filePath(QStringLiteral("jiyin-read-XXXXXX.xls")));
    if (!copyFile.open() || copyFile.write(copy) != copy.size() || !copyFile.flush())
        return fail(QStringLiteral("cannot make a temporary copy (%1)").arg(copyFile.errorString()));

    Sheet sheet;
    const QString why = readFirstSheet(copyFile.fileName(), &sheet);
    if (!why.isEmpty()) return fail(why);
    m_sheetName = sheet.name;
    m_rows = sheet.rows;
    m_columnCount = sheet.columns;
    m_cells = std::move(sheet.cells);
    // FreeXL leaves formula cells empty; their results come from inspect().
    if (inspection.firstSheetName == m_sheetName) {
        for (auto it = inspection.formulas.constBegin(); it != inspection.formulas.constEnd(); ++it) {
            const int row = int(it.key() / maxColumns), column = int(it.key() % maxColumns);
            if (row < m_rows && column < m_columnCount && !m_cells.contains(it.key()))
                m_cells.insert(it.key(), it.value());
        }
    }
    m_open = true;
    return true;
}

std::optional<QVector<XlsValue>> XlsReader::column(int index) const {
    if (!m_open || index < 0 || index >= m_columnCount) return std::nullopt;
    QVector<XlsValue> values(m_rows);
    for (int row = 0; row < m_rows; ++row) {
        const auto it = m_cells.constFind(cellKey(row, index));
        if (it != m_cells.constEnd()) values[row] = it.value();
    }
    return values;
}

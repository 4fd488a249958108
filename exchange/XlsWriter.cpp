#include "exchange/XlsWriter.h"

#include "exchange/Biff.h"
#include "exchange/CompoundFile.h"

#include "model/Text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The shared string table as the bodies of one SST record and its CONTINUE
// records, and where every eighth string (or more, for large tables) starts,
// for EXTSST: (body index, offset in that record counted from its header).
struct SstLayout {
    QVector<QByteArray> bodies;
    int bucketSize = 8;
    QVector<QPair<int, int>> bucketStarts;
};

SstLayout layoutSst(const QVector<QString> &strings, quint32 totalCells) {
    SstLayout sst;
    sst.bucketSize = qMax(8, strings.size() / 128 + 1);
    QByteArray cur;
    cur.reserve(maxRecordBody);
    put32(cur, totalCells);
    put32(cur, quint32(strings.size()));
    auto flush = [&]() {
        sst.bodies.append(cur);
        cur = QByteArray();
        cur.reserve(maxRecordBody);
    };
    for (int i = 0; i < strings.size(); ++i) {
        const QString &s = strings[i];
        const int n = s.size();
        const bool compressed = fitsInOneByte(s);
        const int w = compressed ? 1 : 2;
        const quint8 flags = compressed ? 0x00 : 0x01;
        // A string that does not fit in what is left of the record starts a
        // new one, and is cut only when it is longer than a whole record:
        // FreeXL, which reads our files back, cannot follow a string over
        // more than two records.
        if (cur.size() + 3 + n * w > maxRecordBody && cur.size() > 0) flush();
        if (i % sst.bucketSize == 0)
            sst.bucketStarts.append({sst.bodies.size(), 4 + cur.size()});
        put16(cur, quint16(n));
        put8(cur, flags);
        int done = 0;
        while (done < n) {
            int take = qMin(n - done, (maxRecordBody - cur.size()) / w);
            // Never part the halves of a surrogate pair.
            if (take < n - done && take > 0 && QChar::isHighSurrogate(s.at(done + take - 1).unicode()))
                --take;
            putChars(cur, s, done, take, compressed);
            done += take;
            if (done < n) {
                // A string that goes on in a CONTINUE record repeats its
                // flags there.
                flush();
                put8(cur, flags);
            }
        }
    }
    flush();
    return sst;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isAccessDenied(int error) { return error == EACCES || error == EPERM; }

struct FileResult {
    XlsWriter::SaveResult result = XlsWriter::SaveResult::Saved;
    QString error;
};

FileResult failed(XlsWriter::SaveResult result, const QString &error) { return {result, error}; }

// Writes data to a new file next to path and renames it over path. Whether
// the target may be written is asked before anything is written, because
// renaming would happily replace a read-only file.
FileResult replaceFile(const QString &path, const QByteArray &data) {
    using R = XlsWriter::SaveResult;
    if (path.isEmpty()) return failed(R::Failed, QStringLiteral("No file name given."));
    QByteArray target = QFile::encodeName(path);
    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return failed(R::Failed, QStringLiteral("Cannot write %1: it is a directory.").arg(path));
        if (!S_ISREG(st.st_mode))
            return failed(R::Failed, QStringLiteral("Cannot write %1: it is not a regular file.").arg(path));
        // Through a symbolic link the file it points to is replaced, not the link.
        if (char *real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
        const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                          QStringLiteral("Cannot write %1: %2.").arg(path, systemError(e)));
        }
        ::close(fd);
    } else if (errno != ENOENT) {
        const int e = errno;
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("Cannot write %1: %2.").arg(path, systemError(e)));
    }

    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    QByteArray temp = dir + "/.jiyin-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("Cannot write %1: %2.").arg(path, systemError(e)));
    }
    // mkostemp makes the file private; give it the old file's mode, or the
    // mode a newly created file would get.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    auto abandon = [&](int e) {
        ::close(fd);
        ::unlink(temp.constData());
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("Cannot write %1: %2.").arg(path, systemError(e)));
    };
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return failed(R::Failed, QStringLiteral("Cannot write %1: %2.").arg(path, systemError(e)));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("Cannot write %1: %2.").arg(path, systemError(e)));
    }
    return {};
}

} // namespace

QString XlsWriter::checkSheetName(const QString &name, const QStringList &existing) {
    if (name.isEmpty()) return QStringLiteral("A sheet name cannot be empty.");
    if (text::length(name) > maxSheetNameLength)
        return QStringLiteral("The sheet name \"%1\" is longer than %2 characters.")
            .arg(name)
            .arg(maxSheetNameLength);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar c : name)
        if (forbidden.contains(c))
            return QStringLiteral("The sheet name \"%1\" contains the character %2.").arg(name, QString(c));
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("The sheet name \"%1\" begins or ends with an apostrophe.").arg(name);
    const QString folded = name.toCaseFolded();
    for (const QString &other : existing)
        if (other.toCaseFolded() == folded)
            return QStringLiteral("There is already a sheet named \"%1\".").arg(other);
    return QString();
}

int XlsWriter::addSheet(const QString &name) {
    QStringList names;
    for (const Sheet &s : qAsConst(m_sheets)) names << s.name;
    const QString why = checkSheetName(name, names);
    if (!why.isEmpty()) {
        m_error = why;
        return -1;
    }
    Sheet sheet;
    sheet.name = name;
    m_sheets.append(sheet);
    return m_sheets.size() - 1;
}

bool XlsWriter::writeText(int sheet, int row, int column, const QString &text) {
    if (sheet < 0 || sheet >= m_sheets.size()) {
        m_error = QStringLiteral("There is no sheet %1.").arg(sheet);
        return false;
    }
    if (row < 0 || row >= maxRows || column < 0 || column >= maxColumns) {
        m_error = QStringLiteral("The cell at row %1, column %2 is outside the sheet "
                                 "(rows 0 to %3, columns 0 to %4).")
                      .arg(row)
                      .arg(column)
                      .arg(maxRows - 1)
                      .arg(maxColumns - 1);
        return false;
    }
    if (text.size() > maxTextLength) {
        m_error = QStringLiteral("The text for row %1, column %2 is too long for a cell "
                                 "(%3 characters, at most %4).")
                      .arg(row)
                      .arg(column)
                      .arg(text.size())
                      .arg(maxTextLength);
        return false;
    }
    Cell cell;
    if (!text.isEmpty()) {
        auto it = m_stringIndex.constFind(text);
        if (it == m_stringIndex.constEnd()) {
            it = m_stringIndex.insert(text, m_strings.size());
            m_strings.append(text);
        }
        cell.sst = it.value();
        cell.wrap = text.contains(QLatin1Char('\n'));
    }
    m_sheets[sheet].cells[quint32(row) * maxColumns + quint32(column)] = cell;
    return true;
}

QByteArray XlsWriter::workbookStream() const {
    // The sheets first: the globals must give the position of each.
    QVector<QByteArray> sheets;
    quint32 textCells = 0;
    for (int i = 0; i < m_sheets.size(); ++i) {
        const Sheet &sheet = m_sheets[i];
        QByteArray s;
        // A record of 14 bytes per cell: grown a byte at a time, a sheet of a
        // whole word list was copied over and over as it outgrew its buffer.
        s.reserve(int(sheet.cells.size()) * 14 + 256);
        record(s, rtBof, bof(0x0010));
        QByteArray dim;
        if (sheet.cells.empty()) {
            put32(dim, 0);
            put32(dim, 0);
            put16(dim, 0);
            put16(dim, 0);
        } else {
            quint32 firstRow = sheet.cells.begin()->first / maxColumns;
            quint32 lastRow = sheet.cells.rbegin()->first / maxColumns;
            quint32 firstCol = maxColumns, lastCol = 0;
            for (const auto &c : sheet.cells) {
                firstCol = qMin(firstCol, c.first % maxColumns);
                lastCol = qMax(lastCol, c.first % maxColumns);
            }
            put32(dim, firstRow);
            put32(dim, lastRow + 1);
            put16(dim, quint16(firstCol));
            put16(dim, quint16(lastCol + 1));
        }
        put16(dim, 0);
        record(s, rtDimensions, dim);
        for (const auto &c : sheet.cells) {
            // The record written in place: header, then the body.
            const bool blank = c.second.sst < 0;
            put16(s, blank ? rtBlank : rtLabelSst);
            put16(s, blank ? 6 : 10);
            put16(s, quint16(c.first / maxColumns));
            put16(s, quint16(c.first % maxColumns));
            put16(s, c.second.wrap ? xfWrapped : xfDefault);
            if (!blank) {
                put32(s, quint32(c.second.sst));
                ++textCells;
            }
        }
        record(s, rtWindow2, window2(i == 0));
        record(s, rtEof, QByteArray());
        sheets.append(s);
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
    QVector<int> sheetPositionAt;
    for (const Sheet &sheet : m_sheets) {
        QByteArray b;
        put32(b, 0); // the sheet's position, filled in below
        put16(b, 0); // visible worksheet
        b.append(shortString(sheet.name));
        sheetPositionAt.append(g.size() + 4);
        record(g, rtBoundsheet, b);
    }
    const SstLayout sst = layoutSst(m_strings, textCells);
    QVector<int> bodyPositions;
    int sstSize = 0;
    for (const QByteArray &body : sst.bodies) sstSize += 4 + body.size();
    g.reserve(g.size() + sstSize + 8 * sst.bucketStarts.size() + 64);
    for (int i = 0; i < sst.bodies.size(); ++i) {
        bodyPositions.append(g.size());
        record(g, i == 0 ? rtSst : rtContinue, sst.bodies[i]);
    }
    {
        QByteArray b;
        put16(b, quint16(sst.bucketSize));
        for (const auto &start : sst.bucketStarts) {
            put32(b, quint32(bodyPositions[start.first] + start.second));
            put16(b, quint16(start.second));
            put16(b, 0);
        }
        record(g, rtExtsst, b);
    }
    record(g, rtEof, QByteArray());

    quint32 position = quint32(g.size());
    for (int i = 0; i < sheets.size(); ++i) {
        set32(g, sheetPositionAt[i], position);
        position += quint32(sheets[i].size());
    }
    QByteArray stream = g;
    stream.reserve(int(position) + 4096);
    for (const QByteArray &s : qAsConst(sheets)) stream.append(s);
    // Workbook streams shorter than 4096 bytes would be kept in the compound
    // document's small-block area, which some readers do not expect there.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

QByteArray XlsWriter::toBytes() {
    if (m_sheets.isEmpty()) {
        m_error = QStringLiteral("A workbook needs at least one sheet.");
        return QByteArray();
    }
    QString error;
    const QByteArray bytes = compound::build(QStringLiteral("Workbook"), workbookStream(), &error);
    if (bytes.isEmpty()) m_error = error;
    return bytes;
}

XlsWriter::SaveResult XlsWriter::save(const QString &path) {
    const QByteArray bytes = toBytes();
    if (bytes.isEmpty()) return SaveResult::Failed;
    const FileResult r = replaceFile(path, bytes);
    if (r.result != SaveResult::Saved) m_error = r.error;
    return r.result;
}

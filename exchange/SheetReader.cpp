/*
 * Turns a workbook file into a Sheet in memory and answers column queries from it.
 * SheetReader::open has read_regular_file fetch the bytes, picks the .xls or .xlsx decoder by the
 * leading signature and lets it fill m_sheet. Failure travels as a text: an empty reason means
 * success, both from the reading step and from the decoders, and open adds the path to it. The
 * number helpers decide whether a number is shown as a date and write that date out.
 */
#include "exchange/SheetReader.h"

#include "exchange/xls/XlsReader.h"
#include "exchange/XlsxReader.h"
#include "model/Failure.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray compoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
const QByteArray zipSignature("PK\x03\x04", 4);
// An archive without entries begins with its end record.
const QByteArray emptyZipSignature("PK\x05\x06", 4);

// Counts 1 << 20 bytes to the megabyte, with one decimal: 1572864 gives "1.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); }

} // namespace

// A format shows dates or times when it has any of the letters of
// days, months, years, hours and seconds outside quoted text, escaped
// characters and [colours or conditions] ([h], [mm] and [ss] are elapsed
// times, and count).
bool sheet_reader::isDateFormat(const QString &code) {
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The next character is literal, padding or fill, so `0\d` is no date format.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int close = code.indexOf(QLatin1Char(']'), i);
            if (close < 0) return false;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // One letter repeated, as in [mm]; [Red] mixes letters and is skipped whole.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size() &&
                QStringLiteral("hms").contains(inside.at(0)))
                return true;
            i = close;
        } else if (QStringLiteral("dDmMyYhHsS").contains(c)) {
            return true;
        }
    }
    return false;
}

// The formats Excel numbers itself that show dates or times; 27 to 36 and
// 50 to 58 are those of Chinese, Japanese and Korean settings.
bool sheet_reader::isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

QString sheet_reader::dateText(double days, bool system1904) {
    qint64 whole = qint64(std::floor(days));
    const qint64 ms = qint64(std::llround((days - double(whole)) * 86400000.0));
    QDate date;
    if (system1904) {
        date = QDate(1904, 1, 1).addDays(whole);
    } else {
        // Excel's 1900 system counts a 29 February 1900 that never was.
        if (whole < 61) ++whole;
        // Serial 1 is moved to 2 and gives 1900-01-01; 61 is left alone and gives 1900-03-01.
        date = QDate(1899, 12, 30).addDays(whole);
    }
    // A fraction just below 1 can round up to 86400000 ms, which QTime would wrap to 00:00:00; the
    // cap shows 23:59:59 on the same day.
    const QString time = QTime(0, 0).addMSecs(int(qMin<qint64>(ms, 86399999))).toString(QStringLiteral("HH:mm:ss"));
    // In the 1900 system a serial below 1 has no day: 0.25 gives "06:00:00". In the 1904 system
    // day 0 is 1904-01-01 and is written.
    if (days < 1 && !system1904) return time;
    if (ms == 0) return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time;
}

XlsValue sheet_reader::numberValue(double number, bool dateFormat, bool system1904) {
    XlsValue value;
    // `number` keeps the serial even for a date. The range check below also bounds what dateText
    // casts and adds; a date-formatted -1 stays a plain Number with no text.
    value.kind = XlsValue::Number;
    value.number = number;
    // Excel's dates run from 1900 to 9999.
    if (dateFormat && number >= 0 && number < 2958466) {
        value.kind = XlsValue::Date;
        value.text = dateText(number, system1904);
    }
    return value;
}

QByteArray sheet_reader::read_regular_file(const QString &path, qint64 limit, QString *why) {
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK opening a pipe would wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) *why = QStringLiteral("文件不存在。");
        else if (e == EACCES || e == EPERM) *why = QStringLiteral("没有读取这个文件的权限。");
        else *why = QStringLiteral("无法打开文件（%1）。").arg(system_error_text(e));
        return QByteArray();
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // read.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *why = QStringLiteral("无法读取文件（%1）。").arg(system_error_text(errno));
        return QByteArray();
    }
    if (S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("这是一个文件夹，不是Excel文件。");
        return QByteArray();
    }
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("这不是普通文件（而是设备、管道或套接字），不是Excel文件。");
        return QByteArray();
    }
    if (st.st_size > limit) {
        *why = QStringLiteral("文件有%1 MB，超过了可以读取的%2 MB，不像是词表。")
                   .arg(megabytes(st.st_size), megabytes(limit));
        return QByteArray();
    }
    // Read up to the limit whatever the size said, in case the file grows
    // meanwhile.
    QByteArray data;
    // st_size is at most `limit` here, so the cast holds for the 256 MB that open() passes.
    data.reserve(int(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            *why = QStringLiteral("无法读取文件（%1）。").arg(system_error_text(errno));
            return QByteArray();
        }
        if (n == 0) break;
        if (data.size() + qint64(n) > limit) {
            *why = QStringLiteral("文件超过了可以读取的%1 MB，不像是词表。").arg(megabytes(limit));
            return QByteArray();
        }
        data.append(buffer, int(n));
    }
    // An empty file gives a reason too, as open() knows failure only by a non-empty `why`.
    if (data.isEmpty()) *why = QStringLiteral("文件是空的，不是Excel文件。");
    return data;
}

bool SheetReader::open(const QString &path) {
    m_open = false;
    m_sheet = Sheet();
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("没有给出文件名。");
        return false;
    }
    QString why;
    const QByteArray file = sheet_reader::read_regular_file(path, maxFileSize, &why);
    if (why.isEmpty()) {
        if (file.startsWith(compoundSignature)) {
            why = xls::read_workbook(file, &m_sheet);
        } else if (file.startsWith(zipSignature) || file.startsWith(emptyZipSignature)) {
            why = xlsx::read_workbook(file, &m_sheet);
        } else {
            why = QStringLiteral("不是可以读取的Excel文件（.xls或.xlsx）。");
        }
    }
    if (!why.isEmpty()) {
        // Drops whatever a decoder had filled in before it failed, so the counts and name are
        // empty again.
        m_sheet = Sheet();
        m_error = QStringLiteral("无法读取%1：%2").arg(path, why);
        return false;
    }
    m_open = true;
    return true;
}

std::optional<QVector<XlsValue>> SheetReader::column(int index) const {
    if (!m_open || index < 0 || index >= m_sheet.columns) return std::nullopt;
    // Rows without a cell in this column keep the default Empty value. Each call walks all cells
    // of the sheet; cell.row must lie below m_sheet.rows.
    QVector<XlsValue> values(m_sheet.rows);
    for (const SheetCell &cell : m_sheet.cells)
        if (cell.column == index) values[cell.row] = cell.value;
    return values;
}

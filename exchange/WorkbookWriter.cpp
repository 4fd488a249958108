#include "exchange/WorkbookWriter.h"

#include "exchange/XlsWriter.h"
#include "exchange/XlsxWriter.h"
#include "model/Failure.h"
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

QString systemError(int error) { return system_error_text(error); }

bool isAccessDenied(int error) { return error == EACCES || error == EPERM; }

} // namespace

std::unique_ptr<WorkbookWriter> WorkbookWriter::forPath(const QString &path) {
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) return std::make_unique<XlsxWriter>();
    return std::make_unique<XlsWriter>();
}

QString WorkbookWriter::checkSheetName(const QString &name, const QStringList &existing) {
    if (name.isEmpty()) return QStringLiteral("工作表名不能是空的。");
    if (text::length(name) > maxSheetNameLength)
        return QStringLiteral("工作表名“%1”超过了%2个字。")
            .arg(name)
            .arg(maxSheetNameLength);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar c : name)
        if (forbidden.contains(c))
            return QStringLiteral("工作表名“%1”含有不能用的字符%2。").arg(name, QString(c));
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("工作表名“%1”不能以撇号（'）开头或结尾。").arg(name);
    const QString folded = name.toCaseFolded();
    for (const QString &other : existing)
        if (other.toCaseFolded() == folded)
            return QStringLiteral("已经有名为“%1”的工作表（表格程序不分大小写）。").arg(other);
    return QString();
}

bool WorkbookWriter::checkCell(int sheets, int sheet, int row, int column, const QString &text) {
    if (sheet < 0 || sheet >= sheets) {
        m_error = QStringLiteral("没有第%1个工作表。").arg(sheet + 1);
        return false;
    }
    if (row < 0 || row >= rowLimit() || column < 0 || column >= columnLimit()) {
        m_error = QStringLiteral("第%1行第%2列超出了工作表的范围（最多%3行、%4列）。")
                      .arg(qint64(row) + 1)
                      .arg(qint64(column) + 1)
                      .arg(rowLimit())
                      .arg(columnLimit());
        return false;
    }
    if (text.size() > maxTextLength) {
        m_error = QStringLiteral("第%1行第%2列的文字太长：有%3个字符，一个单元格最多%4个。")
                      .arg(row + 1)
                      .arg(column + 1)
                      .arg(text.size())
                      .arg(maxTextLength);
        return false;
    }
    return true;
}

// Whether the target may be written is asked before anything is written,
// because renaming would happily replace a read-only file.
WorkbookWriter::SaveResult WorkbookWriter::replaceFile(
    const QString &path, const std::function<int(int fd, const QByteArray &name)> &write) {
    using R = SaveResult;
    const auto failed = [this](R result, const QString &error) {
        m_error = error;
        return result;
    };
    if (path.isEmpty()) return failed(R::Failed, QStringLiteral("没有给出文件名。"));
    QByteArray target = QFile::encodeName(path);
    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return failed(R::Failed, QStringLiteral("无法写入%1：这是一个文件夹。").arg(path));
        if (!S_ISREG(st.st_mode))
            return failed(R::Failed, QStringLiteral("无法写入%1：它不是普通文件。").arg(path));
        // Through a symbolic link the file it points to is replaced, not the link.
        if (char *real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
        const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                          QStringLiteral("无法写入%1（%2）。").arg(path, systemError(e)));
        }
        ::close(fd);
    } else if (errno != ENOENT) {
        const int e = errno;
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("无法写入%1（%2）。").arg(path, systemError(e)));
    }

    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    QByteArray temp = dir + "/.jiyin-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("无法写入%1（%2）。").arg(path, systemError(e)));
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
                      QStringLiteral("无法写入%1（%2）。").arg(path, systemError(e)));
    };
    if (const int e = write(fd, temp)) return abandon(e);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return failed(R::Failed, QStringLiteral("无法写入%1（%2）。").arg(path, systemError(e)));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return failed(isAccessDenied(e) ? R::AccessDenied : R::Failed,
                      QStringLiteral("无法写入%1（%2）。").arg(path, systemError(e)));
    }
    return R::Saved;
}


#include "exchange/WorkbookWriter.h"

#include "exchange/XlsWriter.h"
#include "exchange/XlsxWriter.h"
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

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isAccessDenied(int error) { return error == EACCES || error == EPERM; }

} // namespace

std::unique_ptr<WorkbookWriter> WorkbookWriter::forPath(const QString &path) {
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) return std::make_unique<XlsxWriter>();
    return std::make_unique<XlsWriter>();
}

QString WorkbookWriter::checkSheetName(const QString &name, const QStringList &existing) {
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

bool WorkbookWriter::checkCell(int sheets, int sheet, int row, int column, const QString &text) {
    if (sheet < 0 || sheet >= sheets) {
        m_error = QStringLiteral("There is no sheet %1.").arg(sheet);
        return false;
    }
    if (row < 0 || row >= rowLimit() || column < 0 || column >= columnLimit()) {
        m_error = QStringLiteral("The cell at row %1, column %2 is outside the sheet "
                                 "(rows 0 to %3, columns 0 to %4).")
                      .arg(row)
                      .arg(column)
                      .arg(rowLimit() - 1)
                      .arg(columnLimit() - 1);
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
    if (const int e = write(fd, temp)) return abandon(e);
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
    return R::Saved;
}


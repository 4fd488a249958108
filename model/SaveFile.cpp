#include "model/SaveFile.h"

#include "model/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

// Thrown by the sink out of the producer, caught by replace().
struct WriteFailed {
    int error;
};

SaveFile::Outcome refused(const QString &path, SaveFile::Result result, const QString &reason) {
    return {result, reason, QStringLiteral("无法写入%1（%2）。").arg(path, reason)};
}

// A file-size limit (ulimit -f) would kill the program in the middle of a
// write without a word: ignored, the write fails with EFBIG and is reported
// as a full disk is. A handler the program set itself is left alone.
void ignoreFileSizeSignal() {
    static const bool done = [] {
        struct sigaction current;
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    Q_UNUSED(done);
}

// The temporary file beside the target, removed unless it was renamed.
class Temporary {
public:
    explicit Temporary(const QString &path) : m_path(path) {}
    ~Temporary() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_name.isEmpty()) ::unlink(m_name.constData());
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // Checks the target and makes the temporary file.
    SaveFile::Outcome open() {
        if (m_path.isEmpty()) return {SaveFile::Result::Failed, QString(), QStringLiteral("没有给出文件名。")};
        ignoreFileSizeSignal();
        m_target = QFile::encodeName(m_path);
        struct stat st;
        const bool exists = ::stat(m_target.constData(), &st) == 0;
        if (exists) {
            if (S_ISDIR(st.st_mode)) return SaveFile::failure(m_path, EISDIR);
            if (!S_ISREG(st.st_mode))
                return refused(m_path, SaveFile::Result::Failed, QStringLiteral("不是普通文件"));
            if (char *real = ::realpath(m_target.constData(), nullptr)) {
                m_target = real;
                std::free(real);
            }
            // Asked first because the rename would happily replace a file
            // that may not be written.
            const int old = ::open(m_target.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (old < 0) return SaveFile::failure(m_path, errno);
            ::close(old);
        } else if (errno != ENOENT) {
            return SaveFile::failure(m_path, errno);
        }
        QByteArray name = m_target + ".saving-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0) return SaveFile::failure(m_path, errno);
        m_name = name;
        // mkostemp makes the file private: give it the old file's mode, or
        // the mode a newly created file would get.
        mode_t mode;
        if (exists) {
            mode = st.st_mode & 07777;
            // A save by another user (root, say) leaves the file its
            // owner's, where the system allows: else the group at least.
            if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
                if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) (void)::fchown(m_fd, uid_t(-1), st.st_gid);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(m_fd, mode);
        return {};
    }

    const QByteArray &name() const { return m_name; }

    void write(const char *data, qint64 size) {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR) continue;
            // The retry after a short write is what reports the cause.
            if (n < 0) throw WriteFailed{errno};
            if (n == 0) throw WriteFailed{EIO};
            data += n;
            size -= n;
        }
    }

    // After a producer that wrote by name: the file is open again for the
    // sync, in case the producer made it anew rather than writing into it.
    SaveFile::Outcome reopen() {
        ::close(m_fd);
        m_fd = ::open(m_name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return SaveFile::failure(m_path, errno);
        return {};
    }

    // The data reaches the disk before the rename makes it the file, and
    // the folder after it, so that the new name survives a power cut.
    SaveFile::Outcome commit() {
        if (::fsync(m_fd) != 0) return SaveFile::failure(m_path, errno);
        // The rename keeps the file's place on the disk, size and time.
        m_written = Fingerprint::ofDescriptor(m_fd);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0) return SaveFile::failure(m_path, errno);
        if (::rename(m_name.constData(), m_target.constData()) != 0) return SaveFile::failure(m_path, errno);
        m_name.clear();
        SaveFile::Outcome synced = syncFolder();
        synced.written = m_written;
        return synced;
    }

private:
    // A folder that may be written but not read cannot be opened to be
    // synced: the file is saved all the same, its new name left to the
    // system. A file system that cannot sync a folder says EINVAL.
    SaveFile::Outcome syncFolder() {
        const int slash = m_target.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : m_target.left(slash);
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return {};
        int error = 0;
        if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
        ::close(fd);
        if (error) return SaveFile::failure(m_path, error);
        return {};
    }

    QString m_path;
    QByteArray m_target; // the file replaced: the path, or the file a link there points to
    QByteArray m_name;
    int m_fd = -1;
    Fingerprint m_written;
};

} // namespace

SaveFile::Outcome SaveFile::failure(const QString &path, int error) {
    const Result result = error == EACCES || error == EPERM ? Result::AccessDenied : Result::Failed;
    return refused(path, result, system_error_text(error));
}

SaveFile::Outcome SaveFile::replace(const QString &path, const std::function<void(const Sink &)> &produce) {
    const QDateTime started = QDateTime::currentDateTimeUtc();
    Temporary file(path);
    Outcome opened = file.open();
    if (!opened.saved()) return opened;
    Fingerprint::Hash hash;
    try {
        produce([&file, &hash](const char *data, qint64 size) {
            file.write(data, size);
            hash.add(data, size);
        });
    } catch (const WriteFailed &e) {
        return failure(path, e.error);
    }
    Outcome committed = file.commit();
    if (!committed.saved()) return committed;
    committed.written.hash = hash.result();
    removeLeftovers(path, started);
    return committed;
}

SaveFile::Outcome SaveFile::replace(const QString &path, const QByteArray &content) {
    return replace(path, [&content](const Sink &sink) { sink(content.constData(), content.size()); });
}

SaveFile::Outcome SaveFile::replaceByName(const QString &path,
                                          const std::function<int(const QByteArray &name)> &produce) {
    const QDateTime started = QDateTime::currentDateTimeUtc();
    Temporary file(path);
    Outcome opened = file.open();
    if (!opened.saved()) return opened;
    if (const int error = produce(file.name())) return failure(path, error);
    Outcome reopened = file.reopen();
    if (!reopened.saved()) return reopened;
    Outcome committed = file.commit();
    if (committed.saved()) removeLeftovers(path, started);
    return committed;
}

void SaveFile::removeLeftovers(const QString &path, const QDateTime &before) {
    QFileInfo target(path);
    if (target.isSymLink()) target = QFileInfo(target.canonicalFilePath());
    removeLeftovers(target.absoluteDir(), QRegularExpression::escape(target.fileName()), before);
}

void SaveFile::removeLeftovers(const QDir &dir, const QString &targets, const QDateTime &before) {
    // Only names no user would give a file: "p.cb.backup" may be the user's
    // own copy of the project.
    const QRegularExpression temporary(QStringLiteral("^(?:%1)\\.saving-[A-Za-z0-9]{6}$").arg(targets));
    const QStringList candidates =
        dir.entryList({QStringLiteral("*.saving-??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : candidates) {
        if (!temporary.match(name).hasMatch()) continue;
        const QFileInfo leftover(dir.filePath(name));
        if (leftover.isSymLink() || leftover.lastModified() >= before) continue;
        QFile::remove(leftover.filePath());
    }
}

Fingerprint Fingerprint::ofDescriptor(int fd) {
    Fingerprint f;
    struct stat st;
    if (::fstat(fd, &st) != 0) return f;
    f.size = st.st_size;
    f.mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    f.inode = st.st_ino;
    f.device = st.st_dev;
    return f;
}

QByteArray Fingerprint::hashOf(const char *data, qint64 size) {
    Hash hash;
    hash.add(data, size);
    return hash.result();
}

Fingerprint::Hash::Hash() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_128bits_reset(state_);
}

Fingerprint::Hash::~Hash() { XXH3_freeState(state_); }

void Fingerprint::Hash::add(const char *data, qint64 size) { XXH3_128bits_update(state_, data, size_t(size)); }

QByteArray Fingerprint::Hash::result() const {
    XXH128_canonical_t bytes;
    XXH128_canonicalFromHash(&bytes, XXH3_128bits_digest(state_));
    return QByteArray(reinterpret_cast<const char *>(bytes.digest), int(sizeof bytes.digest));
}

Fingerprint::State Fingerprint::check(const QString &path, qint64 largest) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Changed;
    const Fingerprint now = ofDescriptor(fd);
    if (now.size == size && now.mtime == mtime && now.inode == inode && now.device == device) {
        ::close(fd);
        return State::Same;
    }
    bool same = !hash.isEmpty() && now.size == size && size <= largest;
    if (same) {
        Hash h;
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                same = n == 0;
                break;
            }
            h.add(buffer.constData(), n);
            total += n;
        }
        same = same && total == size && h.result() == hash;
    }
    ::close(fd);
    if (!same) return State::Changed;
    const QByteArray kept = hash;
    *this = now;
    hash = kept;
    return State::Same;
}

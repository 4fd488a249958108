#include "model/SaveFile.h"

#include "model/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Thrown by the sink out of the producer, caught by replace().
struct WriteFailed {
    int error;
};

SaveFile::Outcome refused(const QString &path, SaveFile::Result result, const QString &reason) {
    return {result, reason, QStringLiteral("无法写入%1（%2）。").arg(path, reason)};
}

// The temporary file beside the target, removed unless it was renamed.
class Temporary {
public:
    explicit Temporary(const QString &path) : m_path(path) {}
    ~Temporary() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_name.isEmpty()) ::unlink(m_name.constData());
        if (m_old >= 0) ::close(m_old);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // Checks the target and makes the temporary file.
    SaveFile::Outcome open() {
        if (m_path.isEmpty()) return {SaveFile::Result::Failed, QString(), QStringLiteral("没有给出文件名。")};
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
            // that may not be written. Kept open: see commit().
            m_old = ::open(m_target.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (m_old < 0) return SaveFile::failure(m_path, errno);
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
            m_written += n;
        }
#if defined(__linux__)
        // The disk starts on what is written while the rest is still being
        // made, so that the sync at the end waits only for the last piece
        // (a save within twice the time of writing and syncing its bytes).
        if (m_written - m_started >= startEvery) {
            ::sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
            m_started = m_written;
        }
#endif
    }

    // After a producer that wrote by name: the file is open again for the
    // sync, in case the producer made it anew rather than writing into it.
    SaveFile::Outcome reopen() {
        ::close(m_fd);
        m_fd = ::open(m_name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return SaveFile::failure(m_path, errno);
        return {};
    }

    // The data reaches the disk before the rename makes it the file.
    SaveFile::Outcome commit() {
        if (::fsync(m_fd) != 0) return SaveFile::failure(m_path, errno);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0) return SaveFile::failure(m_path, errno);
        if (::rename(m_name.constData(), m_target.constData()) != 0) return SaveFile::failure(m_path, errno);
        m_name.clear();
        releaseOld();
        return {};
    }

private:
    // The replaced file's blocks are freed when its last descriptor closes,
    // which on a disk mounted with discard takes as long as writing it: that
    // happens beside the save rather than in it (a save within twice the
    // time of writing and syncing its bytes).
    void releaseOld() {
        if (m_old < 0) return;
        const int fd = m_old;
        m_old = -1;
        try {
            std::thread([fd] { ::close(fd); }).detach();
        } catch (const std::system_error &) {
            ::close(fd);
        }
    }

    static constexpr qint64 startEvery = qint64(1) << 20;
    QString m_path;
    QByteArray m_target; // the file replaced: the path, or the file a link there points to
    QByteArray m_name;
    int m_fd = -1;
    int m_old = -1; // the file replaced, open until the rename is done
    qint64 m_written = 0, m_started = 0;
};

// Writes what the producer hands over on a thread of its own, so that the
// bytes are made and written at the same time (a save within twice the time
// of writing and syncing its bytes). A few pieces of at most a megabyte wait;
// a failure to write is thrown at the producer's next piece, or returned by
// finish(). Without a thread to be had, the pieces are written as they come.
class Pipe {
public:
    explicit Pipe(Temporary &file) : m_file(file) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
        }
    }
    ~Pipe() {
        if (!m_thread.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    void put(const char *data, qint64 size) {
        if (!m_thread.joinable()) {
            m_file.write(data, size);
            return;
        }
        while (size > 0) {
            const int n = int(qMin(size, piece));
            QByteArray bytes(data, n);
            data += n;
            size -= n;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_room.wait(lock, [this] { return m_pieces.size() < waiting || m_error; });
            if (m_error) throw WriteFailed{m_error};
            m_pieces.push_back(std::move(bytes));
            m_ready.notify_one();
        }
    }

    // Waits until every piece is written: 0, or the first failure's error number.
    int finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return (m_pieces.empty() && !m_writing) || m_error; });
        return m_error;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return !m_pieces.empty() || m_stop; });
            if (m_stop) return;
            const QByteArray bytes = std::move(m_pieces.front());
            m_pieces.pop_front();
            m_writing = true;
            lock.unlock();
            int error = 0;
            try {
                m_file.write(bytes.constData(), bytes.size());
            } catch (const WriteFailed &e) {
                error = e.error;
            }
            lock.lock();
            m_writing = false;
            if (error && !m_error) m_error = error;
            if (m_error) m_pieces.clear();
            m_room.notify_one();
        }
    }

    static constexpr size_t waiting = 4;
    static constexpr qint64 piece = qint64(1) << 20;
    Temporary &m_file;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<QByteArray> m_pieces;
    bool m_writing = false, m_stop = false;
    int m_error = 0;
    std::thread m_thread;
};

} // namespace

SaveFile::Outcome SaveFile::failure(const QString &path, int error) {
    const Result result = error == EACCES || error == EPERM ? Result::AccessDenied : Result::Failed;
    return refused(path, result, system_error_text(error));
}

SaveFile::Outcome SaveFile::replace(const QString &path, const std::function<void(const Sink &)> &produce) {
    Temporary file(path);
    Outcome opened = file.open();
    if (!opened.saved()) return opened;
    try {
        Pipe pipe(file);
        produce([&pipe](const char *data, qint64 size) { pipe.put(data, size); });
        if (const int error = pipe.finish()) return failure(path, error);
    } catch (const WriteFailed &e) {
        return failure(path, e.error);
    }
    return file.commit();
}

SaveFile::Outcome SaveFile::replace(const QString &path, const QByteArray &content) {
    return replace(path, [&content](const Sink &sink) { sink(content.constData(), content.size()); });
}

SaveFile::Outcome SaveFile::replaceByName(const QString &path,
                                          const std::function<int(const QByteArray &name)> &produce) {
    Temporary file(path);
    Outcome opened = file.open();
    if (!opened.saved()) return opened;
    if (const int error = produce(file.name())) return failure(path, error);
    Outcome reopened = file.reopen();
    if (!reopened.saved()) return reopened;
    return file.commit();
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

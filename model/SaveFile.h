#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>

#include <functional>

// What a file was when this program last read or wrote it: enough to tell,
// before writing it again, whether another program has changed it since.
// Its place, size and time are compared first; the hash of its bytes decides
// when they differ, so that a file only touched, or copied back unchanged,
// still counts as the same. The hash tells changes apart, it is no safeguard
// against forgery: a 128-bit XXH3, which hashes the file read on opening in
// a fraction of the time SHA-1 took (open within 60 ms at 5,000 entries).
struct Fingerprint {
    qint64 size = -1; // -1: nothing known
    qint64 mtime = 0; // nanoseconds since the epoch
    quint64 inode = 0;
    quint64 device = 0;
    QByteArray hash;

    bool isNull() const { return size < 0; }
    // The place, size and time of an open file, without its hash.
    static Fingerprint ofDescriptor(int fd);
    static QByteArray hashOf(const char *data, qint64 size);
    // The same hash, of bytes given in pieces.
    class Hash {
    public:
        Hash();
        ~Hash();
        Hash(const Hash &) = delete;
        Hash &operator=(const Hash &) = delete;
        void add(const char *data, qint64 size);
        QByteArray result() const;

    private:
        struct XXH3_state_s *state_;
    };

    enum class State { Same, Changed, Missing };
    // Whether the file at `path` is still the one this was taken of. Same
    // with a different place or time (the same bytes) updates *this.
    State check(const QString &path, qint64 largest);
};

// How every file the program writes replaces the one before it: the new
// content goes to a temporary file in the same folder, named after the file
// ("<name>.saving-XXXXXX"), is synced to the disk and only then renamed over the
// file; the folder is synced after the rename, so that the new name survives
// a power cut. A failure before the rename, or the program killed, leaves the
// previous file as it was; a failure removes the temporary file.
//
// Before anything is written the target is checked: a folder or a device in
// its place is refused, and so is a file that may not be written (renaming
// would replace a read-only file all the same). Through a symbolic link the
// file it points to is replaced, not the link, and the new file keeps the
// old one's permissions, and its owner and group where the system allows.
class SaveFile {
public:
    enum class Result {
        Saved,
        AccessDenied, // the file or its folder may not be written (EACCES/EPERM)
        Failed,       // anything else: no such folder, a folder in the way, disk full...
    };

    struct Outcome {
        Result result = Result::Saved;
        // The system's reason in Chinese (system_error_text), e.g. "磁盘已满".
        QString reason;
        // What to tell the user: "无法写入<path>（<reason>）。"
        QString message;
        // The file written, its hash taken only by replace() with a producer.
        Fingerprint written;
        bool saved() const { return result == Result::Saved; }
    };

    // Where the content goes, piece by piece. A piece that cannot be
    // written whole ends the replacement: the sink throws, and replace()
    // returns the system's reason.
    using Sink = std::function<void(const char *data, qint64 size)>;

    // Replaces the file at `path` with what `produce` hands to its sink.
    // Whatever `produce` throws is passed on, the temporary file removed.
    static Outcome replace(const QString &path, const std::function<void(const Sink &)> &produce);

    // The same with the whole content at hand.
    static Outcome replace(const QString &path, const QByteArray &content);

    // The same for a producer that opens the file itself (a library that
    // writes by file name): it is given the temporary file's name and
    // returns 0, or the system's error number when it failed.
    static Outcome replaceByName(const QString &path, const std::function<int(const QByteArray &name)> &produce);

    // The outcome of a failure with the system's error number `error`.
    static Outcome failure(const QString &path, int error);

    // A replacement killed between writing its temporary file and the
    // rename leaves that file beside the target. Removes those of `path`
    // older than `before` (a replacement still being written elsewhere is
    // newer); every replacement that succeeded does so.
    static void removeLeftovers(const QString &path, const QDateTime &before);
    // The same in `dir` for every target whose whole name matches the
    // regular expression `targets`.
    static void removeLeftovers(const QDir &dir, const QString &targets, const QDateTime &before);
};

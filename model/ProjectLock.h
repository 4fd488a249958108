#pragma once

#include "model/SaveFile.h"

#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class Wordlist;

// The lock beside a project file (".NAME.cb.lock" for NAME.cb) that one
// program holds while it may write the project: a window, or a jiyin-cli
// command that changes it. Two writers would each overwrite the other's
// entries at their next save. A lock left by a program that ended without
// letting it go (killed, crashed) is taken over; a lock is never taken for
// its age alone, however long a window stays open.
class ProjectLock {
public:
    enum class Result {
        Locked,
        Held,   // another program holds it: holder() says which
        Failed, // the lock cannot be made (a folder that may not be written, say)
    };

    explicit ProjectLock(const QString &projectPath);
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    Result lock();
    // The program holding the lock when lock() found it held, for the user:
    // "jiyin-cli，进程号1234".
    QString holder() const { return holder_; }
    // Why lock() failed, for the user: who holds it or the system's reason.
    QString refusal() const;

    // The lock file of the project file at `projectPath`.
    static QString lockPath(const QString &projectPath);

private:
    QString path_;
    std::unique_ptr<QLockFile> file_;
    QString holder_;
};

// Who may write a project's file, and what the file was when this program
// last read or wrote it: every save first makes sure that it overwrites only
// what it read or wrote itself.
class ProjectAccess {
public:
    ProjectAccess();
    ~ProjectAccess();
    ProjectAccess(const ProjectAccess &) = delete;
    ProjectAccess &operator=(const ProjectAccess &) = delete;

    // Held while this program may write the file.
    std::unique_ptr<ProjectLock> lock;
    // Opened while another program held the lock: never written.
    bool read_only = false;
    // The file as last read or written here, and where; null before the
    // first.
    Fingerprint disk;
    QString disk_path;
    // A file changed behind this program: the window asks the user what to
    // do; without asking (jiyin-cli) the save is refused.
    bool ask_when_changed = false;
    // Told when the user chose to read the file again: the command that
    // saved is taken back (SaveCancelled), then whatever shows the project
    // reads it again.
    std::function<void()> reload;
    // Told after a save that went to a copy: the project's path and name
    // are now the copy's.
    std::function<void()> moved;

    // Before writing the file: throws SaveError when it must not be written
    // (read-only, changed and not to be asked about), SaveCancelled when
    // the user chose not to write it; points the project to a copy when the
    // user chose to save it as one.
    void before_save(Wordlist &wl);
    // After the file was written as `written`.
    void after_save(Wordlist &wl, const Fingerprint &written);
    // After a write that failed: a copy chosen is given up.
    void save_failed(Wordlist &wl);

private:
    // Asks where the copy goes and points the project there; false when
    // the user cancelled.
    bool move_to_copy(Wordlist &wl);
    struct Moving {
        QString path, name;
        std::unique_ptr<ProjectLock> lock;
    };
    std::unique_ptr<Moving> moving_;
};

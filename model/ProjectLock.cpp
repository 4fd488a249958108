/*
 * Keeps two programs from working on one project file through a lock file beside it, and stops a
 * save from overwriting changes made on disk since the last read or save. before_save() may point
 * the word list at a copy, with the old path, the old name and the copy's lock parked in moving_.
 * after_save() then makes that move final and save_failed() undoes it, so one of them has to
 * follow.
 */
#include "model/ProjectLock.h"

#include "model/ProjectFile.h"
#include "model/Prompter.h"
#include "model/Recordings.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

// --------------------------------------------------------------- the lock

ProjectLock::ProjectLock(const QString &projectPath) : path_(lockPath(projectPath)) {}

ProjectLock::~ProjectLock() = default;

QString ProjectLock::lockPath(const QString &projectPath) {
    QFileInfo file(projectPath);
    // Every name of one file shares one lock, also before the file exists.
    if (file.exists()) file = QFileInfo(file.canonicalFilePath());
    const QString folder = file.absolutePath();
    // Resolves links in the folder even when the file does not exist yet; a folder that cannot be
    // resolved gives an empty text, and the absolute path serves instead. A project a.cb gets
    // .a.cb.lock.
    const QString real = QFileInfo(folder).canonicalFilePath();
    return QDir(real.isEmpty() ? folder : real).filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".lock"));
}

ProjectLock::Result ProjectLock::lock() {
    file_ = std::make_unique<QLockFile>(path_);
    // A window open for days keeps its lock: only a lock whose program has
    // ended is taken over.
    file_->setStaleLockTime(0);
    // The holder writes its name into the lock just after making it, and
    // may let go of it at any moment: a lock whose holder cannot be read
    // yet is tried again, a few times, before it is called held.
    for (int tries = 0;; ++tries) {
        if (file_->tryLock(0)) return Result::Locked;
        // Waiting helps only against another holder; any other error ends the attempt at once.
        if (file_->error() != QLockFile::LockFailedError) return Result::Failed;
        qint64 pid = 0;
        QString host, program;
        const bool known = QLockFile(path_).getLockInfo(&pid, &host, &program);
        // With 10 ms between tries, an unreadable holder is reported after 21 attempts, about 200
        // ms.
        if (known || tries == 20) {
            holder_ = known ? QStringLiteral("%1，进程号%2").arg(program.isEmpty() ? QStringLiteral("未知的程序") : program).arg(pid)
                            : QStringLiteral("未知的程序");
            if (!host.isEmpty() && host != QSysInfo::machineHostName())
                holder_ += QStringLiteral("，在计算机%1上").arg(host);
            return Result::Held;
        }
        QThread::msleep(10);
    }
}

QString ProjectLock::refusal() const {
    if (file_ && file_->error() == QLockFile::LockFailedError)
        return QStringLiteral("正被另一个程序使用（%1）").arg(holder());
    return QStringLiteral("无法建立锁文件%1").arg(path_);
}

// ------------------------------------------------------------- the access

ProjectAccess::ProjectAccess() = default;
ProjectAccess::~ProjectAccess() = default;

void ProjectAccess::before_save(Wordlist &wl) {
    if (read_only) throw SaveError(wl.path, QStringLiteral("以只读方式打开，不能保存"));
    // The fingerprint describes disk_path only, so it says nothing about a list that has since
    // been given another path.
    if (disk.isNull() || wl.path != disk_path) return;
    // A file removed meanwhile holds nothing to lose: it is written again.
    if (disk.check(wl.path, ProjectFile::maxFileSize) != Fingerprint::State::Changed) return;
    if (!ask_when_changed || !wl.prompter)
        throw SaveError(wl.path, QStringLiteral("文件在本程序读取之后被别的程序改动过，为免覆盖别人的修改，没有保存"));
    Prompter::Question q;
    q.icon = Prompter::Icon::Warning;
    q.parent = Prompter::Parent::MainWindow;
    q.title = QStringLiteral("提示");
    q.text = QStringLiteral("词表文件%1在本程序上次读取或保存之后被别的程序改动过，直接保存会覆盖那些改动。").arg(wl.path);
    q.buttons = {{QStringLiteral("重新载入（放弃我的上一个操作）"), Prompter::Role::Yes},
                 {QStringLiteral("将我的版本另存为副本"), Prompter::Role::Yes},
                 {QStringLiteral("取消"), Prompter::Role::No}};
    // Cancelling the file dialog of move_to_copy() decides nothing, so the question is asked
    // again.
    for (;;) {
        const int answer = wl.prompter->ask(q);
        if (answer == 0) {
            if (reload) reload();
            // Thrown after a reload too: going on would write over the other program's changes.
            throw SaveCancelled(wl.path);
        }
        if (answer != 1) throw SaveCancelled(wl.path);
        if (move_to_copy(wl)) return;
    }
}

bool ProjectAccess::move_to_copy(Wordlist &wl) {
    for (;;) {
        QString copy = wl.prompter->saveFileName(Prompter::Parent::MainWindow, QStringLiteral("将我的版本另存为"),
                                                 QStringLiteral("."), QStringLiteral("词表文件 (*.cb)"));
        if (copy.isEmpty()) return false;
        if (!copy.endsWith(QLatin1String(".cb"))) copy += QLatin1String(".cb");
        copy = QFileInfo(copy).absoluteFilePath();
        // Lock paths are compared instead of the typed paths, so another spelling of the same
        // file, or a link to it, is also turned down.
        if (ProjectLock::lockPath(copy) == ProjectLock::lockPath(wl.path)) {
            wl.prompter->warn(QStringLiteral("副本不能覆盖被改动的词表文件，请另选位置。"), Prompter::Parent::MainWindow);
            continue;
        }
        auto taken = std::make_unique<ProjectLock>(copy);
        if (taken->lock() != ProjectLock::Result::Locked) {
            wl.prompter->warn(QStringLiteral("词表文件%1%2，请另选位置。").arg(copy, taken->refusal()),
                              Prompter::Parent::MainWindow);
            continue;
        }
        moving_.reset(new Moving{wl.path, wl.name, std::move(taken)});
        // Logged before the path changes, since wl.path must still name the original here.
        wl.add_log(QStringLiteral("%1被别的程序改动过；本程序的版本另存为%2，原文件保留别的程序的版本。").arg(wl.path, copy),
                   QString(), false);
        wl.path = copy;
        wl.name = Wordlist::nameFromPath(copy);
        return true;
    }
}

void ProjectAccess::after_save(Wordlist &wl, const Fingerprint &written) {
    disk = written;
    disk_path = wl.path;
    if (!moving_) return;
    // The copy takes its recordings along; the original keeps its own.
    const QString failed = recordings::copy_folder(moving_->path, wl.path);
    if (!failed.isEmpty())
        wl.add_log(QStringLiteral("录音文件夹没有完整复制到%1：%2").arg(recordings::folder(wl), failed), QString(), false);
    // Replacing the old lock releases the original file, which stayed locked until the copy was
    // written.
    lock = std::move(moving_->lock);
    moving_.reset();
    if (moved) moved();
}

// Dropping moving_ also releases the copy's lock; the original's was never given up, so the list
// is back where it was before the move.
void ProjectAccess::save_failed(Wordlist &wl) {
    if (!moving_) return;
    wl.path = moving_->path;
    wl.name = moving_->name;
    moving_.reset();
}

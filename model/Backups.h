#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class Wordlist;

// Copies of a project file kept beside it, in `<name>.backups/`, one per
// date and time: a way back from a change whose undo went with the program.
class Backups {
public:
    // The newest copies kept; beyond them the last copy of each day for
    // `days` days, and before that the last copy of each month.
    static constexpr int kept = 20;
    static constexpr int days = 30;
    static constexpr int interval = 3600; // seconds at least between two copies while the project changes

    // Off until the window opens a project: tools that only read a project
    // leave its folder alone.
    bool on = false;
    // The time of the last copy made or tried.
    QDateTime last;
    // Tests set the time.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // Copies the project file as it stands now. A copy that fails is written
    // to standard error and to the change log, and changes nothing else.
    void make(Wordlist &wl);
    // Before a save: the copy, when the last one is an hour old.
    void before_save(Wordlist &wl);

    // The folder of the copies of the project file at `projectPath`.
    static QString folder(const QString &projectPath);
    // Copies the project file into its folder, named by `at`, unless the
    // newest copy holds the same bytes (opening a project twenty times keeps
    // its history), then thins out the older copies as `kept` and `days`
    // say. Returns why it failed, or an empty text.
    static QString copy_now(const QString &projectPath, const QDateTime &at);

    struct Copy {
        QString path;
        QDateTime time;
        int entries = -1; // -1: the copy cannot be opened
    };
    // The copies of the project file, newest first, each with its entry count.
    static QVector<Copy> list(const QString &projectPath);

    // Writes the copy at `from` to `to`, replacing it atomically. Throws
    // SaveError when it cannot be read or written.
    static void copy_to(const QString &from, const QString &to);
};

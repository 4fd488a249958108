#include "model/Backups.h"

#include "model/Log.h"
#include "model/ProjectFile.h"
#include "model/SaveFile.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

// Only files named as copy_now() names them are listed and removed: the
// folder may hold the user's own files too.
const QString copyPattern =
    QStringLiteral("(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)(?:-(\\d{1,6}))?\\.cb");
const QRegularExpression &copyName() {
    static const QRegularExpression re(QLatin1Char('^') + copyPattern + QLatin1Char('$'));
    return re;
}

struct Named {
    QString name;
    QDateTime time;
    int second = 0; // the number of a further copy made in the same second
};

// The copies in `dir`, oldest first.
QVector<Named> copies(const QDir &dir) {
    QVector<Named> found;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = copyName().match(name);
        if (!m.hasMatch()) continue;
        const QDateTime time = QDateTime::fromString(m.captured(1), timeFormat);
        if (!time.isValid()) continue; // not a name we gave
        found.push_back({name, time, m.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(), [](const Named &a, const Named &b) {
        return a.time != b.time ? a.time < b.time : a.second < b.second;
    });
    return found;
}

// The copies (oldest first) that go when the newest was made at `now`: all
// but the newest `kept`, the last of each of the last `days` days and the
// last of each month before them. The newest copy always stays: it may be
// the only one there is of the file as it stood.
QVector<Named> thinned(const QVector<Named> &all, const QDateTime &now) {
    QSet<int> keep;
    for (int k = std::max(0, int(all.size()) - Backups::kept); k < all.size(); ++k) keep.insert(k);
    QSet<QString> periods;
    for (int k = int(all.size()) - 1; k >= 0; --k) {
        const QDateTime &t = all[k].time;
        const bool recent = t.date() > now.date().addDays(-Backups::days);
        const QString period = t.toString(recent ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM"));
        if (!periods.contains(period)) {
            periods.insert(period);
            keep.insert(k);
        }
    }
    QVector<Named> gone;
    for (int k = 0; k < all.size(); ++k)
        if (!keep.contains(k)) gone << all[k];
    return gone;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
    if (file.size() > ProjectFile::maxFileSize)
        throw ProjectFileError(path, QStringLiteral("文件太大，不是词表文件。"));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
    return data;
}

void write(const QString &path, const QByteArray &data) {
    ProjectFile::replace(path, [&](const ProjectFile::Sink &sink) { sink(data.constData(), data.size()); });
}

} // namespace

QString Backups::folder(const QString &projectPath) {
    const QFileInfo info(projectPath);
    return info.absoluteDir().filePath(Wordlist::nameFromPath(info.fileName()) + QStringLiteral(".backups"));
}

QString Backups::copy_now(const QString &projectPath, const QDateTime &at) {
    try {
        const QByteArray data = readAll(projectPath);
        const QString where = folder(projectPath);
        if (!QDir().mkpath(where)) return QStringLiteral("无法建立文件夹%1。").arg(where);
        const QDir dir(where);
        QVector<Named> all = copies(dir);
        // Unchanged since the newest copy: that copy is this state already.
        if (!all.isEmpty()) {
            QFile newest(dir.filePath(all.last().name));
            if (newest.size() == data.size() && newest.open(QIODevice::ReadOnly) && newest.readAll() == data)
                return QString();
        }
        const QString stem = at.toString(timeFormat);
        QString name = stem + QStringLiteral(".cb");
        for (int k = 2; QFileInfo::exists(dir.filePath(name)); ++k) name = QStringLiteral("%1-%2.cb").arg(stem).arg(k);
        const QDateTime started = QDateTime::currentDateTimeUtc();
        write(dir.filePath(name), data);
        // A copy killed while being written left its temporary file.
        SaveFile::removeLeftovers(dir, copyPattern, started);
        all = copies(dir);
        for (const Named &old : thinned(all, at))
            if (!QFile::remove(dir.filePath(old.name)))
                return QStringLiteral("无法删除旧的备份%1。").arg(dir.filePath(old.name));
        return QString();
    } catch (const SaveError &e) {
        return QStringLiteral("无法写入%1（%2）。").arg(e.path, e.reason);
    } catch (const ProjectFileError &e) {
        return e.path + QStringLiteral("：") + e.detail;
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

void Backups::make(Wordlist &wl) {
    last = clock();
    const QString failure = copy_now(wl.path, last);
    if (failure.isEmpty()) return;
    core_log::write(QStringLiteral("backup failed: ") + failure);
    wl.add_log(QStringLiteral("备份失败：") + failure, QStringLiteral("Backups.make"), false);
}

void Backups::before_save(Wordlist &wl) {
    if (!on || !QFileInfo::exists(wl.path)) return;
    const qint64 since = last.isValid() ? last.secsTo(clock()) : interval;
    // A clock set back must not stop the copies for as long.
    if (since >= interval || since < 0) make(wl);
}

QVector<Backups::Copy> Backups::list(const QString &projectPath) {
    const QDir dir(folder(projectPath));
    const QVector<Named> found = copies(dir);
    QVector<Copy> out;
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        Copy c;
        c.path = dir.filePath(it->name);
        c.time = it->time;
        try {
            c.entries = ProjectFile::load(c.path)->words.size();
        } catch (const std::exception &) {
            // Listed all the same, as damaged.
        }
        out << c;
    }
    return out;
}

void Backups::copy_to(const QString &from, const QString &to) { write(to, readAll(from)); }

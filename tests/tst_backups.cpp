#include "Fixtures.h"
#include "Unprivileged.h"
#include "model/Backups.h"
#include "model/ProjectFile.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <optional>

#include <sys/stat.h>

namespace {

QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw std::runtime_error("cannot write the fixture " + path.toStdString());
}

const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0, 0));

// A clock the test moves by hand.
struct Clock {
    QDateTime now = t0;
    void attach(Wordlist &wl) {
        wl.backups.clock = [this] { return now; };
    }
};

void chmodPath(const QString &path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw std::runtime_error("chmod " + path.toStdString());
}

} // namespace

class TestBackups : public QObject {
    Q_OBJECT
private slots:
    // The copy sits in "<name>.backups" beside the project, whatever the
    // project is called, and holds the file's bytes as they stood.
    void copyBesideTheProject_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "test.cb" << "test.backups";
        QTest::newRow("non-BMP and spaces") << "𠮷 词表 (2).cb" << "𠮷 词表 (2).backups";
        QTest::newRow("no ending") << "词表𠮷" << "词表𠮷.backups";
        QTest::newRow("dots") << "a.b.cb" << "a.b.backups";
    }
    void copyBesideTheProject() {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        TestProject p;
        p.wl->path = p.dir.filePath(file);
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        QCOMPARE(Backups::folder(p.wl->path), p.dir.filePath(folder));
        QCOMPARE(Backups::copy_now(p.wl->path, t0), QString());
        const QString copy = p.dir.filePath(folder + QStringLiteral("/2026-03-01_09-00-00.cb"));
        QCOMPARE(bytes(copy), bytes(p.wl->path));
        // Unchanged, no second copy; changed, a second copy in the same
        // second gets a name of its own.
        QCOMPARE(Backups::copy_now(p.wl->path, t0), QString());
        QCOMPARE(QDir(p.dir.filePath(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();
        QCOMPARE(Backups::copy_now(p.wl->path, t0), QString());
        QVERIFY(QFile::exists(p.dir.filePath(folder + QStringLiteral("/2026-03-01_09-00-00-2.cb"))));
        // Nothing else: no temporary file left behind.
        QCOMPARE(QDir(p.dir.filePath(folder)).entryList(QDir::Files | QDir::Hidden).size(), 2);

        const QVector<Backups::Copy> listed = Backups::list(p.wl->path);
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed[0].path.endsWith(QStringLiteral("-2.cb"))); // newest first
        QCOMPARE(listed[1].time, t0);
        QCOMPARE(listed[1].entries, 1);
        QCOMPARE(listed[0].entries, 2);
    }

    // Opening a project again and again copies it once: its history stays.
    void unchangedFileCopiedOnce() {
        TestProject p;
        for (int entries = 1; entries <= 3; ++entries) {
            p.add(QString::number(entries), QStringLiteral("水"), QStringLiteral("ʂuei214"));
            p.wl->save();
            for (int k = 0; k < 25; ++k)
                QCOMPARE(Backups::copy_now(p.wl->path, t0.addDays(entries).addSecs(60 * k)), QString());
        }
        const QVector<Backups::Copy> listed = Backups::list(p.wl->path);
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed[0].entries, 3);
        QCOMPARE(listed[2].entries, 1);
    }

    // Beyond the newest twenty, the last copy of each of thirty days and
    // the last of each month before them stay.
    void thinnedByDayAndMonth() {
        TestProject p;
        p.wl->save();
        const QDir dir(Backups::folder(p.wl->path));
        QVERIFY(QDir().mkpath(dir.path()));
        // Four copies a day for a hundred days before the last.
        const QDateTime last(QDate(2026, 6, 30), QTime(18, 0, 0));
        QStringList made;
        for (int day = 100; day >= 1; --day)
            for (int hour = 9; hour <= 15; hour += 2) {
                const QDateTime t(last.date().addDays(-day), QTime(hour, 0, 0));
                made << t.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".cb");
                writeFile(dir.filePath(made.last()), made.last().toUtf8());
            }
        QCOMPARE(Backups::copy_now(p.wl->path, last), QString());
        QStringList expected;
        for (int k = made.size() - (Backups::kept - 1); k < made.size(); ++k) expected << made[k];
        for (int day = 1; day < Backups::days; ++day)
            expected << last.date().addDays(-day).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_15-00-00.cb");
        // The months before: the last copy of each.
        expected << QStringLiteral("2026-03-31_15-00-00.cb") << QStringLiteral("2026-04-30_15-00-00.cb")
                 << QStringLiteral("2026-05-31_15-00-00.cb");
        expected << QStringLiteral("2026-06-30_18-00-00.cb");
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name), expected);
    }

    // Only the newest twenty of a day stay; files of the user's own in the
    // folder, and names that only look like ours, are left alone.
    void rotatedAtTwenty() {
        TestProject p;
        p.wl->save();
        const QDir dir(Backups::folder(p.wl->path));
        QVERIFY(QDir().mkpath(dir.path()));
        const QStringList own{QStringLiteral("notes.txt"), QStringLiteral("2026-13-45_09-00-00.cb"),
                              QStringLiteral("2020-01-01_00-00-00.cb.bak")};
        for (const QString &name : own) writeFile(dir.filePath(name), "mine");
        for (int k = 0; k < Backups::kept + 3; ++k) {
            p.add(QString::number(k + 1), QStringLiteral("水"), QStringLiteral("ʂuei214"));
            p.wl->save();
            QCOMPARE(Backups::copy_now(p.wl->path, t0.addSecs(60 * k)), QString());
        }
        const QVector<Backups::Copy> listed = Backups::list(p.wl->path);
        QCOMPARE(listed.size(), Backups::kept);
        QCOMPARE(listed.first().time, t0.addSecs(60 * (Backups::kept + 2)));
        QCOMPARE(listed.last().time, t0.addSecs(60 * 3));
        for (const QString &name : own) QCOMPARE(bytes(dir.filePath(name)), QByteArray("mine"));
        QCOMPARE(dir.entryList(QDir::Files).size(), Backups::kept + own.size());
    }

    // A copy killed while being written leaves its temporary file in the
    // folder; the next copy removes such files older than itself, and only
    // those of copies.
    void leftoversOfKilledCopies_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds"); // negative: newer than the copy
        QTest::addColumn<bool>("removed");
        QTest::newRow("a killed copy") << "2026-02-01_10-00-00.cb.saving-ylQXqo" << 3600 << true;
        QTest::newRow("a killed second copy") << "2026-02-01_10-00-00-2.cb.saving-A1b2C3" << 3600 << true;
        QTest::newRow("a copy still being written") << "2026-02-01_10-00-00.cb.saving-ylQXqo" << -3600 << false;
        QTest::newRow("the user's file") << "notes.cb.saving-ylQXqo" << 3600 << false;
        QTest::newRow("not one of our names") << "2026-02-01_10-00-00.cb.saving-ylQXq" << 3600 << false;
    }
    void leftoversOfKilledCopies() {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        const QDir dir(Backups::folder(p.wl->path));
        QVERIFY(QDir().mkpath(dir.path()));
        const QString leftover = dir.filePath(name);
        QVERIFY(writeAged(leftover, "{\"format\":\"jiyin-wordlist\"", ageSeconds));
        QCOMPARE(Backups::copy_now(p.wl->path, t0), QString());
        QCOMPARE(QFileInfo::exists(leftover), !removed);
        const QVector<Backups::Copy> listed = Backups::list(p.wl->path);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].entries, 1);
    }

    // A copy that cannot be read is listed as damaged, among the good ones.
    void damagedCopyListed_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"format\":");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01garbage", 11);
        QTest::newRow("other JSON") << QByteArray("{\"format\":\"something-else\",\"version\":1}");
        QTest::newRow("entry missing") << QByteArray("{\"format\":\"jiyin-wordlist\",\"version\":2,\"project\":{\"words\":[[\"n1\",\"w9\"]]}}");
    }
    void damagedCopyListed() {
        QFETCH(QByteArray, content);
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        QCOMPARE(Backups::copy_now(p.wl->path, t0), QString());
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();
        QCOMPARE(Backups::copy_now(p.wl->path, t0.addSecs(60)), QString());
        writeFile(Backups::folder(p.wl->path) + QStringLiteral("/2026-03-01_09-00-00.cb"), content);
        const QVector<Backups::Copy> listed = Backups::list(p.wl->path);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].entries, 2);
        QCOMPARE(listed[1].entries, -1);
        QCOMPARE(listed[1].time, t0);
    }

    // Once the window has turned them on, a save at least an hour after
    // the last copy first copies the file as it stood; within the hour none.
    void hourlyWhileItChanges() {
        TestProject p;
        Clock clock;
        clock.attach(*p.wl);
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        QVERIFY(Backups::list(p.wl->path).isEmpty()); // off: tools that read a project leave no copies

        p.wl->backups.on = true;
        p.wl->backups.make(*p.wl); // as on opening
        QCOMPARE(Backups::list(p.wl->path).size(), 1);

        clock.now = t0.addSecs(Backups::interval - 1);
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();
        QCOMPARE(Backups::list(p.wl->path).size(), 1);

        clock.now = t0.addSecs(Backups::interval);
        const QByteArray stood = bytes(p.wl->path);
        p.add(QStringLiteral("3"), QStringLiteral("地"), QStringLiteral("ti51"));
        p.wl->save();
        QVector<Backups::Copy> listed = Backups::list(p.wl->path);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].time, clock.now);
        QCOMPARE(bytes(listed[0].path), stood);
        QCOMPARE(listed[0].entries, 2);
        QCOMPARE(p.reopen()->words.size(), 3);

        // A clock set back a day must not hold the copies off for a day.
        clock.now = t0.addDays(-1);
        p.wl->save();
        QCOMPARE(Backups::list(p.wl->path).size(), 3);
    }

    // A copy that cannot be made is logged (the change log reaches the file
    // with the save) and never stops the save.
    void failedCopyNeverStopsASave_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a file where the folder goes") << "file";
        QTest::newRow("read-only folder") << "read-only";
    }
    void failedCopyNeverStopsASave() {
        QFETCH(QString, obstacle);
        TestProject p;
        Clock clock;
        clock.attach(*p.wl);
        p.wl->save();
        const QString folder = Backups::folder(p.wl->path);
        if (obstacle == QLatin1String("file")) {
            writeFile(folder, "in the way");
        } else {
            QVERIFY(QDir().mkpath(folder));
            chmodPath(folder, 0555);
            chmodPath(p.dir.path(), 0777);
            // The project itself stays writable for the ordinary user: a
            // file that may not be written is never replaced.
            chmodPath(p.wl->path, 0666);
        }
        p.wl->backups.on = true;
        p.wl->backups.last = t0.addSecs(-Backups::interval);
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        LogLines said;
        {
            // Root writes wherever it likes; an ordinary user does not.
            std::optional<Unprivileged> user;
            if (obstacle != QLatin1String("file")) {
                user.emplace();
                if (!user->ok()) QSKIP("no unprivileged user to test permissions with");
            }
            p.wl->save();
        }
        QVERIFY(!p.wl->save_failed);
        QCOMPARE(p.wl->backups.last, t0); // tried: the next try is an hour away
        // Said to the program too (which prints it on standard error), before
        // the line of the save.
        QCOMPARE(said.lines.size(), 2);
        QVERIFY2(said.lines[0].startsWith(QStringLiteral("backup failed: ")), qPrintable(said.lines[0]));
        QVERIFY(said.lines[1].startsWith(QStringLiteral("saved ")));
        const auto reopened = p.reopen();
        QCOMPARE(reopened->words.size(), 1);
        QVERIFY(reopened->log.contains(QStringLiteral("in Backups.make\n备份失败：")));
        QVERIFY(reopened->log.contains(folder));
        if (obstacle != QLatin1String("file")) chmodPath(folder, 0755);
    }

    // When the project's own folder cannot be written, the save fails for
    // itself; the failed copy is in the change log all the same.
    void readOnlyProjectFolder() {
        TestProject p;
        p.wl->save();
        const QByteArray stood = bytes(p.wl->path);
        chmodPath(p.dir.path(), 0555);
        p.wl->backups.on = true;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        bool refused = false;
        {
            Unprivileged user;
            if (!user.ok()) {
                chmodPath(p.dir.path(), 0755);
                QSKIP("no unprivileged user to test permissions with");
            }
            try {
                p.wl->save();
            } catch (const SaveError &e) {
                refused = e.path == p.wl->path;
            }
        }
        chmodPath(p.dir.path(), 0755);
        QVERIFY(refused);
        QVERIFY(p.wl->save_failed);
        QVERIFY(p.wl->log.contains(QStringLiteral("备份失败")));
        QCOMPARE(bytes(p.wl->path), stood);
    }

    // A copy is restored as a new file, which opens as the project stood.
    void restoredAsACopy() {
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        const QByteArray content = savedContent(p.wl->path);
        QCOMPARE(Backups::copy_now(p.wl->path, t0), QString());
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();

        const QString target = p.dir.filePath(QStringLiteral("恢复 𠮷.cb"));
        writeFile(target, "an older file the user chose to replace");
        Backups::copy_to(Backups::list(p.wl->path).first().path, target);
        QCOMPARE(savedContent(target), content);
        ScriptedPrompter quiet;
        QCOMPARE(Wordlist::open(target, &quiet)->words.size(), 1);
        QCOMPARE(p.reopen()->words.size(), 2);
        QCOMPARE(QDir(p.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

        QVERIFY_EXCEPTION_THROWN(Backups::copy_to(p.dir.filePath(QStringLiteral("none.cb")), target),
                                 ProjectFileError);
        QVERIFY_EXCEPTION_THROWN(Backups::copy_to(p.wl->path, p.dir.filePath(QStringLiteral("no/such/folder.cb"))),
                                 SaveError);
        QCOMPARE(savedContent(target), content);
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"

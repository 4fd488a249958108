// One writer at a time: the lock beside a project, and no save over a file
// that another program changed since this one read or wrote it.
#include "Fixtures.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"

#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

namespace {

QStringList glosses(const QString &path) {
    ScriptedPrompter prompter;
    const std::unique_ptr<Wordlist> wl = Wordlist::open(path, &prompter);
    QStringList out;
    for (const auto &item : wl->sort()) out << item.second->gloss;
    return out;
}

// Another program's change: the file opened on its own, an entry added and
// saved.
void changeBehind(const QString &path, const QString &num, const QString &gloss) {
    ScriptedPrompter prompter;
    const std::unique_ptr<Wordlist> other = Wordlist::open(path, &prompter);
    other->add_word(other->make_num(num), gloss, {}, QString());
    other->save();
}

// The process id of a program that has ended.
qint64 endedProcess() {
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

} // namespace

class TestProjectAccess : public QObject {
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ lock

    void secondLockRefusedNamingTheHolder() {
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("p.cb"));
        auto first = std::make_unique<ProjectLock>(project);
        QCOMPARE(first->lock(), ProjectLock::Result::Locked);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral(".p.cb.lock"))));
        ProjectLock second(project);
        QCOMPARE(second.lock(), ProjectLock::Result::Held);
        const QString expected = QStringLiteral("正被另一个程序使用（%1，进程号%2）")
                                     .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                                     .arg(QCoreApplication::applicationPid());
        QCOMPARE(second.refusal(), expected);
        // Let go, the project may be taken.
        first.reset();
        QCOMPARE(second.lock(), ProjectLock::Result::Locked);
    }

    // Every name of one file shares its lock.
    void oneLockPerFile() {
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("p.cb"));
        QVERIFY(writeAged(project, "{}", 0));
        QVERIFY(QFile::link(project, dir.filePath(QStringLiteral("link.cb"))));
        ProjectLock first(dir.filePath(QStringLiteral("link.cb")));
        QCOMPARE(first.lock(), ProjectLock::Result::Locked);
        QCOMPARE(ProjectLock(project).lock(), ProjectLock::Result::Held);
    }

    // A program killed while it held the lock left it behind: taken over.
    void staleLockTakenOver() {
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("p.cb"));
        const QByteArray left = QByteArray::number(endedProcess()) + "\njiyin\n" +
                                QSysInfo::machineHostName().toUtf8() + "\n";
        QVERIFY(writeAged(ProjectLock::lockPath(project), left, 3600));
        ProjectLock lock(project);
        QCOMPARE(lock.lock(), ProjectLock::Result::Locked);
        // A lock is never taken for its age alone.
        QVERIFY(writeAged(dir.filePath(QStringLiteral("q.cb")), "{}", 0));
        ProjectLock old(dir.filePath(QStringLiteral("q.cb")));
        QCOMPARE(old.lock(), ProjectLock::Result::Locked);
        QFile lockFile(ProjectLock::lockPath(dir.filePath(QStringLiteral("q.cb"))));
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
        lockFile.close();
        QCOMPARE(ProjectLock(dir.filePath(QStringLiteral("q.cb"))).lock(), ProjectLock::Result::Held);
    }

    // ------------------------------------------------------------ changed on disk

    void unchangedFileSavedWithoutAQuestion_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "nothing";
        // Its time changed, its bytes did not.
        QTest::newRow("touched") << "touched";
        // Copied back as it was: another place on the disk, the same bytes.
        QTest::newRow("copied back") << "copied back";
        // Nothing to lose: written again.
        QTest::newRow("removed") << "removed";
    }
    void unchangedFileSavedWithoutAQuestion() {
        QFETCH(QString, meanwhile);
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        const QString path = p.wl->path;
        if (meanwhile == QLatin1String("touched")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-100), QFileDevice::FileModificationTime));
        } else if (meanwhile == QLatin1String("copied back")) {
            QVERIFY(QFile::copy(path, path + QStringLiteral(".x")));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(path + QStringLiteral(".x"), path));
        } else if (meanwhile == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
        }
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();
        QVERIFY(p.prompter.asked.isEmpty());
        QCOMPARE(glosses(path), (QStringList{"水", "天"}));
    }

    // Without anyone to ask (jiyin-cli) the save is refused and the other
    // program's change stays.
    void changedFileRefusedWithoutAsking() {
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        changeBehind(p.wl->path, QStringLiteral("9"), QStringLiteral("别人的"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        try {
            p.wl->save();
            QFAIL("saved over another program's change");
        } catch (const SaveError &e) {
            QVERIFY2(e.reason.contains(QStringLiteral("被别的程序改动过")), qPrintable(e.reason));
        }
        QVERIFY(p.wl->save_failed);
        QVERIFY(p.prompter.asked.isEmpty());
        QCOMPARE(glosses(p.wl->path), (QStringList{"水", "别人的"}));
    }

    // The window asks; every answer keeps the other program's version.
    void changedFileAsked_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("reloadAsked");
        QTest::newRow("cancel") << "取消" << false;
        QTest::newRow("dismissed") << "<dismiss>" << false;
        QTest::newRow("reload") << "重新载入（放弃我的上一个操作）" << true;
    }
    void changedFileAsked() {
        QFETCH(QString, answer);
        QFETCH(bool, reloadAsked);
        TestProject p;
        p.wl->access.ask_when_changed = true;
        bool reloaded = false;
        p.wl->access.reload = [&] { reloaded = true; };
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        changeBehind(p.wl->path, QStringLiteral("9"), QStringLiteral("别人的"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.prompter.answers << answer;
        QVERIFY_EXCEPTION_THROWN(p.wl->save(), SaveCancelled);
        QCOMPARE(p.prompter.asked.size(), 1);
        const ScriptedPrompter::Record &q = p.prompter.asked.first();
        QCOMPARE(q.title, QStringLiteral("提示"));
        QCOMPARE(q.text, QStringLiteral("词表文件%1在本程序上次读取或保存之后被别的程序改动过，直接保存会覆盖那些改动。")
                             .arg(p.wl->path));
        QCOMPARE(q.buttons, (QStringList{"重新载入（放弃我的上一个操作）", "将我的版本另存为副本", "取消"}));
        QCOMPARE(reloaded, reloadAsked);
        QVERIFY(p.wl->save_failed);
        QCOMPARE(glosses(p.wl->path), (QStringList{"水", "别人的"}));
        // Asked again at the next save.
        p.prompter.answers << QStringLiteral("取消");
        QVERIFY_EXCEPTION_THROWN(p.wl->save(), SaveCancelled);
        QCOMPARE(p.prompter.asked.size(), 2);
    }

    // Both versions kept: the other program's in the file, this one's in
    // the copy, which the project now is.
    void changedFileSavedAsACopy() {
        TestProject p;
        p.wl->access.ask_when_changed = true;
        auto lock = std::make_unique<ProjectLock>(p.wl->path);
        QCOMPARE(lock->lock(), ProjectLock::Result::Locked);
        p.wl->access.lock = std::move(lock);
        int moved = 0;
        p.wl->access.moved = [&] { ++moved; };
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        const QString original = p.wl->path;
        changeBehind(original, QStringLiteral("9"), QStringLiteral("别人的"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        // The file itself is refused as the copy; then a name without the
        // extension.
        p.prompter.answers << QStringLiteral("将我的版本另存为副本");
        p.prompter.fileAnswers << original << p.dir.filePath(QStringLiteral("mine"));
        p.wl->save();
        const QString copy = p.dir.filePath(QStringLiteral("mine.cb"));
        QCOMPARE(p.prompter.texts(QStringLiteral("tell")),
                 QStringList{QStringLiteral("副本不能覆盖被改动的词表文件，请另选位置。")});
        QCOMPARE(p.wl->path, copy);
        QCOMPARE(p.wl->name, QStringLiteral("mine"));
        QCOMPARE(moved, 1);
        QVERIFY(!p.wl->save_failed);
        QCOMPARE(glosses(original), (QStringList{"水", "别人的"}));
        QCOMPARE(glosses(copy), (QStringList{"水", "天"}));
        // The lock went with the project: the original is free, the copy held.
        QCOMPARE(ProjectLock(original).lock(), ProjectLock::Result::Locked);
        QCOMPARE(ProjectLock(copy).lock(), ProjectLock::Result::Held);
        ScriptedPrompter prompter;
        QVERIFY(Wordlist::open(copy, &prompter)->log.contains(QStringLiteral("另存为") + copy));
        // Later saves go to the copy without a question.
        p.add(QStringLiteral("3"), QStringLiteral("八"), QStringLiteral("pa55"));
        p.wl->save();
        QCOMPARE(p.prompter.texts(QStringLiteral("ask")).size(), 1);
        QCOMPARE(glosses(copy), (QStringList{"水", "天", "八"}));
        QCOMPARE(glosses(original), (QStringList{"水", "别人的"}));
    }

    // A project opened while another program held it is never written.
    void readOnlyNeverSaved() {
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        const QByteArray before = savedContent(p.wl->path);
        p.wl->access.read_only = true;
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        QVERIFY_EXCEPTION_THROWN(p.wl->save(), SaveError);
        QCOMPARE(savedContent(p.wl->path), before);
    }

    // What was read is what the next save compares with.
    void openingTakesTheFingerprint() {
        TestProject p;
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = Wordlist::open(p.wl->path, &prompter);
        QCOMPARE(wl->access.disk.size, QFileInfo(p.wl->path).size());
        changeBehind(p.wl->path, QStringLiteral("9"), QStringLiteral("别人的"));
        QVERIFY_EXCEPTION_THROWN(wl->save(), SaveError);
        QCOMPARE(glosses(p.wl->path), (QStringList{"水", "别人的"}));
    }
};

QTEST_GUILESS_MAIN(TestProjectAccess)
#include "tst_projectaccess.moc"

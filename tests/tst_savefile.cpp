// Every file the program writes is replaced the same way: the project, both
// workbook formats and the CLDF files. Each writer is driven here through its
// public entry point, and the replacement itself with producers that fail.
#include "Fixtures.h"
#include "Unprivileged.h"
#include "exchange/CldfExport.h"
#include "exchange/WordlistExport.h"
#include "model/ProjectFile.h"
#include "model/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Temporary files of the replacement of `name` still in `dir`.
QStringList leftovers(const QString &dir, const QString &name) {
    const QRegularExpression temporary(QStringLiteral("^%1\\.saving-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(name)));
    QStringList out;
    for (const QString &e : entries(dir))
        if (temporary.match(e).hasMatch()) out << e;
    return out;
}

mode_t modeOf(const QString &path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

// How a writer ended: "saved", "denied" or "failed", with its message.
struct Written {
    QString how;
    QString message;
};

// The file each writer replaces is `target`; the CLDF export writes the
// folder it is in, and forms.csv is the file looked at.
Written write(const QString &writer, Wordlist &wl, const QString &target) {
    try {
        if (writer == QLatin1String("project")) ProjectFile::save(wl, target);
        else if (writer == QLatin1String("cldf")) cldf::save_cldf(wl, QFileInfo(target).absolutePath());
        else wordlist_export::save_excel(wl, target);
    } catch (const SaveError &e) {
        return {QStringLiteral("failed"), e.reason};
    } catch (const ExportAccessDenied &e) {
        return {QStringLiteral("denied"), QString::fromStdString(e.what())};
    } catch (const ExportError &e) {
        return {QStringLiteral("failed"), QString::fromStdString(e.what())};
    }
    return {QStringLiteral("saved"), QString()};
}

QString targetName(const QString &writer) {
    if (writer == QLatin1String("project")) return QStringLiteral("list.cb");
    if (writer == QLatin1String("cldf")) return QStringLiteral("forms.csv");
    return QStringLiteral("list.") + writer;
}

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT

    void writers() {
        QTest::addColumn<QString>("writer");
        for (const char *w : {"project", "xls", "xlsx", "cldf"}) QTest::newRow(w) << QString::fromLatin1(w);
    }

    struct Setup : TestProject {
        QString folder;
        QString target;
        explicit Setup(const QString &writer) {
            add("1", "水", "ʂuei214");
            folder = dir.filePath(QStringLiteral("out"));
            QDir().mkpath(folder);
            target = folder + QLatin1Char('/') + targetName(writer);
        }
    };

private slots:
    void symlinkedTargetIsReplacedThroughTheLink_data() { writers(); }
    void symlinkedTargetIsReplacedThroughTheLink() {
        QFETCH(QString, writer);
        Setup s(writer);
        const QString real = s.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(real));
        const QString file = real + QLatin1Char('/') + targetName(writer);
        QVERIFY(writeAll(file, "old"));
        QVERIFY(QFile::link(file, s.target));
        const Written w = write(writer, *s.wl, s.target);
        QCOMPARE(w.how, QStringLiteral("saved"));
        QVERIFY(QFileInfo(s.target).isSymLink());
        QVERIFY(readAll(file) != "old");
        QVERIFY(!readAll(file).isEmpty());
        // The temporary file was made beside the file replaced, and is gone.
        QCOMPARE(entries(real), QStringList{targetName(writer)});
    }

    void permissionsCarryOver_data() { writers(); }
    void permissionsCarryOver() {
        QFETCH(QString, writer);
        Setup s(writer);
        QVERIFY(writeAll(s.target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(s.target).constData(), 0604), 0);
        QCOMPARE(write(writer, *s.wl, s.target).how, QStringLiteral("saved"));
        QCOMPARE(modeOf(s.target), mode_t(0604));
        QVERIFY(readAll(s.target) != "old");
    }

    void readOnlyTargetIsRefused_data() { writers(); }
    void readOnlyTargetIsRefused() {
        // The folder may be written, so the rename alone would succeed.
        QFETCH(QString, writer);
        Setup s(writer);
        QVERIFY(writeAll(s.target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(s.target).constData(), 0444), 0);
        QCOMPARE(::chmod(QFile::encodeName(s.folder).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(s.dir.path()).constData(), 0755), 0);
        Written w;
        {
            Unprivileged user;
            if (!user.ok()) QSKIP("running as root without the right to become an ordinary user");
            w = write(writer, *s.wl, s.target);
        }
        // The project's callers tell no denial apart; the exports do.
        QCOMPARE(w.how, writer == QLatin1String("project") ? QStringLiteral("failed") : QStringLiteral("denied"));
        QVERIFY2(w.message.contains(QStringLiteral("没有权限")), qPrintable(w.message));
        QCOMPARE(readAll(s.target), QByteArray("old"));
        QCOMPARE(leftovers(s.folder, targetName(writer)), QStringList());
    }

    void fullDiskKeepsTheOldFile_data() { writers(); }
    void fullDiskKeepsTheOldFile() {
        // A file-size limit stands in for a full disk: writes beyond it fail
        // with EFBIG, after a short write.
        QFETCH(QString, writer);
        Setup s(writer);
        for (int k = 2; k < 400; ++k) s.add(QString::number(k), "水果", "ʂuei214kuo214");
        const QByteArray old(1000, 'o');
        QVERIFY(writeAll(s.target, old));
        struct rlimit saved {};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        struct rlimit tight = saved;
        tight.rlim_cur = 1500;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
        // The signal the limit sends would end the program without a word:
        // the writers ignore it and report the write error.
        const Written w = write(writer, *s.wl, s.target);
        setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(w.how, QStringLiteral("failed"));
        if (writer == QLatin1String("project") || writer == QLatin1String("cldf"))
            QVERIFY2(w.message.contains(QStringLiteral("文件超过了系统允许的大小")), qPrintable(w.message));
        else
            QVERIFY(!w.message.isEmpty());
        QCOMPARE(readAll(s.target), old);
        QCOMPARE(leftovers(s.folder, targetName(writer)), QStringList());
    }

    // A replacement killed before its rename left its temporary file: the
    // next replacement of that file removes it, whoever writes it.
    void leftoversOfAKillRemoved_data() { writers(); }
    void leftoversOfAKillRemoved() {
        QFETCH(QString, writer);
        Setup s(writer);
        const QString killed = s.target + QStringLiteral(".saving-AbC123");
        QVERIFY(writeAged(killed, "half", 3600));
        QCOMPARE(write(writer, *s.wl, s.target).how, QStringLiteral("saved"));
        QVERIFY(!QFileInfo::exists(killed));
        QCOMPARE(leftovers(s.folder, targetName(writer)), QStringList());
    }

    // A save by another user (root, say) leaves the file its owner's.
    void ownerAndGroupCarryOver_data() { writers(); }
    void ownerAndGroupCarryOver() {
        QFETCH(QString, writer);
        if (::geteuid() != 0) QSKIP("only root may give a file to another user");
        Setup s(writer);
        QVERIFY(writeAll(s.target, "old"));
        QCOMPARE(::chown(QFile::encodeName(s.target).constData(), 65534, 65534), 0);
        QCOMPARE(write(writer, *s.wl, s.target).how, QStringLiteral("saved"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(s.target).constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        QVERIFY(readAll(s.target) != "old");
    }

    void whatStandsInTheWay_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("result");
        QTest::newRow("a folder") << "folder" << QStringLiteral("这是一个文件夹") << int(SaveFile::Result::Failed);
        QTest::newRow("a device") << "device" << QStringLiteral("不是普通文件") << int(SaveFile::Result::Failed);
        QTest::newRow("no such folder") << "missing" << QStringLiteral("文件或文件夹不存在")
                                        << int(SaveFile::Result::Failed);
        QTest::newRow("a file where a folder goes")
            << "file-as-folder" << QStringLiteral("路径中有一部分不是文件夹") << int(SaveFile::Result::Failed);
    }
    void whatStandsInTheWay() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, result);
        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("out"));
        if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(target));
        if (kind == QLatin1String("device")) QVERIFY(QFile::link(QStringLiteral("/dev/null"), target));
        if (kind == QLatin1String("missing")) target = dir.filePath(QStringLiteral("missing/out"));
        if (kind == QLatin1String("file-as-folder")) {
            QVERIFY(writeAll(target, "plain"));
            target += QStringLiteral("/out");
        }
        bool produced = false;
        const SaveFile::Outcome o = SaveFile::replace(target, [&](const SaveFile::Sink &) { produced = true; });
        QCOMPARE(int(o.result), result);
        QCOMPARE(o.reason, reason);
        QCOMPARE(o.message, QStringLiteral("无法写入%1（%2）。").arg(target, reason));
        QVERIFY(!produced);
    }

    void noNameIsRefused() {
        const SaveFile::Outcome o = SaveFile::replace(QString(), QByteArray("x"));
        QCOMPARE(o.result, SaveFile::Result::Failed);
        QCOMPARE(o.message, QStringLiteral("没有给出文件名。"));
    }

    // The temporary file is the target's name with ".saving-" and six
    // letters or digits, in its folder; a save killed before the rename leaves
    // it there for the project's next save to remove.
    void temporaryFileIsNamedAfterTheTarget() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("名单.cb"));
        QStringList during;
        const SaveFile::Outcome o = SaveFile::replace(target, [&](const SaveFile::Sink &sink) {
            during = entries(dir.path());
            sink("new", 3);
        });
        QVERIFY(o.saved());
        QCOMPARE(during.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^名单\\.cb\\.saving-[A-Za-z0-9]{6}$")).match(during[0]).hasMatch(),
                 qPrintable(during[0]));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("名单.cb")});
        QCOMPARE(readAll(target), QByteArray("new"));
    }

    void failingProducerLeavesTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("throws") << "throws";
        QTest::newRow("by name, returns an error") << "error";
        QTest::newRow("by name, throws") << "name-throws";
    }
    void failingProducerLeavesTheOldFile() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        QVERIFY(writeAll(target, "old"));
        bool thrown = false;
        try {
            if (how == QLatin1String("throws")) {
                SaveFile::replace(target, [](const SaveFile::Sink &sink) {
                    sink("half", 4);
                    throw std::length_error("too large");
                });
            } else {
                const SaveFile::Outcome o = SaveFile::replaceByName(target, [&](const QByteArray &name) {
                    QFile f(QFile::decodeName(name));
                    if (!f.open(QIODevice::WriteOnly) || f.write("half") != 4) return EIO;
                    f.close();
                    if (how == QLatin1String("name-throws")) throw std::length_error("too large");
                    return ENOSPC;
                });
                QCOMPARE(o.result, SaveFile::Result::Failed);
                QCOMPARE(o.reason, QStringLiteral("磁盘已满"));
            }
        } catch (const std::length_error &) {
            thrown = true;
        }
        QCOMPARE(thrown, how != QLatin1String("error"));
        QCOMPARE(readAll(target), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.xlsx")});
    }

    // A producer that writes by name may make the file anew instead of
    // writing into the one made for it; what it made is what is saved.
    void producerByNameMayMakeTheFileAnew() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        const SaveFile::Outcome o = SaveFile::replaceByName(target, [](const QByteArray &name) {
            ::unlink(name.constData());
            QFile f(QFile::decodeName(name));
            return f.open(QIODevice::WriteOnly) && f.write("made anew") == 9 ? 0 : EIO;
        });
        QVERIFY2(o.saved(), qPrintable(o.message));
        QCOMPARE(readAll(target), QByteArray("made anew"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.xlsx")});
    }

    // The folder is synced after the rename; one that may be written but
    // not read cannot be opened for that, and the file is saved all the same.
    void folderThatMayNotBeReadStillSaves() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("drop"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/list.cb");
        QVERIFY(writeAll(target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0333), 0);
        SaveFile::Outcome o;
        {
            Unprivileged user;
            if (!user.ok()) QSKIP("running as root without the right to become an ordinary user");
            o = SaveFile::replace(target, QByteArray("new"));
        }
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QVERIFY2(o.saved(), qPrintable(o.message));
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("list.cb")});
    }

    void newFileGetsTheUsualMode() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("new.cb"));
        const mode_t mask = ::umask(022);
        const SaveFile::Outcome o = SaveFile::replace(target, QByteArray("x"));
        ::umask(mask);
        QVERIFY(o.saved());
        QCOMPARE(modeOf(target), mode_t(0644));
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"

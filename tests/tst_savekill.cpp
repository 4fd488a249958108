// Saving survives being killed: a child process saves a growing project over
// and over and is killed at random moments; every time, the file must open
// and hold one whole state, never a mixture or a torn write.
#include "Fixtures.h"
#include "model/Log.h"
#include "model/ProjectFile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <cstdio>

namespace {
int childMain(const QString &path) {
    // A line on standard output after every save tells the parent the child
    // is saving.
    core_log::set([](const QString &line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    ScriptedPrompter prompter;
    std::unique_ptr<Wordlist> wl;
    try {
        wl = Wordlist::open(path, &prompter);
    } catch (...) {
        wl = Wordlist::create(path, &prompter);
    }
    for (int k = wl->words.size() + 1;; ++k) {
        // Every state is recognisable: entries 1..k, each with a memo that
        // names the count, so a mixture of two saves would show.
        const QString text = QString::number(k);
        RawVariants raw{{QString(), QStringLiteral("ka%1").arg(k % 5 + 1)}};
        wl->add_word(wl->make_num(text), QStringLiteral("词") + text, raw, QString());
        for (const auto &item : wl->words) item.second->memo = text;
        wl->save();
    }
}
} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT
private slots:
    void killedWhileSaving() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kill.cb"));
        int lastCount = 0;
        for (int round = 0; round < 25; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
            QVERIFY(child.waitForStarted());
            // Let the child reach its saving loop (it prints "saved" after
            // every save; start-up is slow under sanitizers), then kill it at
            // a random moment of a later save.
            QDeadlineTimer started(60000);
            while (!child.canReadLine() && !started.hasExpired() && child.state() == QProcess::Running)
                child.waitForReadyRead(100);
            QVERIFY(child.canReadLine());
            QThread::usleep(QRandomGenerator::global()->bounded(100000));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            std::unique_ptr<Wordlist> wl;
            try {
                wl = ProjectFile::load(path);
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(e.what()))));
            }
            const int count = wl->words.size();
            QVERIFY(count >= lastCount);
            for (int k = 0; k < count; ++k) {
                const auto &item = wl->words.at(k);
                QCOMPARE(item.first->num, QString::number(k + 1));
                QCOMPARE(item.second->memo, QString::number(count));
            }
            lastCount = count;
        }
        QVERIFY(lastCount > 0);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--child") return childMain(QString::fromLocal8Bit(argv[2]));
    TestSaveKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savekill.moc"

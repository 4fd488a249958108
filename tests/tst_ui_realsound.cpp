#include "ScriptedSound.h"
#include "exchange/Audio.h"
#include "ui/SoundDevices.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <csignal>

// The real microphone and loudspeaker, on a sound server of the test's own:
// a PulseAudio daemon with one null sink, whose monitor is the default
// source. What plays into the sink is heard by the recorder.
class TestRealSound : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    qint64 daemon = 0;

    QString socket() const { return runtime.filePath(QStringLiteral("pulse/native")); }

    static float peak(const audio::Sound &s) {
        float p = 0;
        for (float v : s.samples) p = std::max(p, std::abs(v));
        return p;
    }

private slots:
    void initTestCase() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (exe.isEmpty()) QSKIP("pulseaudio is not installed: the real sound devices are not tried");
        QVERIFY(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("HOME"), runtime.path());
        QProcess start;
        start.setProcessEnvironment(env);
        start.setProcessChannelMode(QProcess::MergedChannels);
        start.start(exe, {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                          QStringLiteral("--load=module-null-sink sink_name=nullsink")});
        // The starting process returns once the daemon is ready.
        if (!start.waitForFinished(30000) || start.exitCode() != 0 || !QFile::exists(socket()))
            QSKIP(qPrintable(QStringLiteral("the PulseAudio daemon did not start: ") +
                             QString::fromLocal8Bit(start.readAll()).trimmed()));
        QFile pid(runtime.filePath(QStringLiteral("pulse/pid")));
        if (pid.open(QIODevice::ReadOnly)) daemon = pid.readAll().trimmed().toLongLong();
        // Before anything of Qt Multimedia looks for a server.
        qputenv("PULSE_SERVER", ("unix:" + socket()).toLocal8Bit());
    }

    void cleanupTestCase() {
        if (daemon <= 0) return;
        ::kill(pid_t(daemon), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(daemon), 0) != 0, 10000);
    }

    // Two seconds recorded while a tone plays into the sink hold the tone, at
    // a rate recordings are kept at; played back, the recording runs to its
    // end even when its file goes meanwhile.
    void recordAndPlayBack() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("tone.wav"));
        audio::write_wav(source, tone(4.0, 44100));

        QtSoundDevices devices;
        QCOMPARE(devices.start_recording(), QString());
        QVERIFY(devices.recording());
        QCOMPARE(devices.play(source), QString());
        QTRY_VERIFY_WITH_TIMEOUT(devices.seconds() >= 2.0, 20000);
        QVERIFY(devices.level() > 0.05);
        const audio::Sound heard = devices.stop_recording();
        devices.stop_playing();
        QVERIFY(!devices.recording());
        QVERIFY2(heard.rate == 44100 || heard.rate == 48000, qPrintable(QString::number(heard.rate)));
        QVERIFY(heard.seconds() >= 2.0);
        QVERIFY2(peak(heard) > 0.1, qPrintable(QString::number(peak(heard))));

        const QString kept = dir.filePath(QStringLiteral("1-1.wav"));
        audio::write_wav(kept, heard);
        QCOMPARE(audio::read(kept).samples.size(), heard.samples.size());

        QCOMPARE(devices.play(kept, 0.5), QString());
        QVERIFY(devices.playing());
        QVERIFY(QFile::remove(kept));
        QTRY_VERIFY_WITH_TIMEOUT(devices.position() > 1.0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!devices.playing(), 20000);
        QVERIFY(devices.position() > heard.seconds() - 0.3);
        // Gone now, the file says so.
        QCOMPARE(devices.play(kept), QStringLiteral("录音文件缺失"));
    }
};

QTEST_MAIN(TestRealSound)
#include "tst_ui_realsound.moc"

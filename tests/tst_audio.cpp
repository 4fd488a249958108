// Reading and writing sound files: what the recordings' rows, the attach
// report and the waveform rely on.

#include "Unprivileged.h"
#include "exchange/Audio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sndfile.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs an outside program to its end and returns true only for a normal exit with code 0. A
// program that cannot start, or that runs past 60 seconds, also gives false, but only a bad exit
// prints the program's error output.
bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return false;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The sample count is truncated to whole samples, so callers that compare lengths exactly need
// rate times seconds to be whole: 44100 × 1.5 gives 66150.
audio::Sound sine(int rate, double seconds, double hz = 440, double level = 0.5) {
    audio::Sound s;
    s.rate = rate;
    s.samples.resize(size_t(rate * seconds));
    for (size_t k = 0; k < s.samples.size(); ++k)
        s.samples[k] = float(level * std::sin(2 * M_PI * hz * double(k) / rate));
    return s;
}

// A short write counts as failure too, since the number of bytes written must equal the size of
// the data. An existing file is replaced.
bool writeBytes(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A file that cannot be opened reads as empty, so a caller must check the content before it
// patches bytes by offset.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites four bytes in place, lowest byte first as RIFF headers store numbers: 0xfffffff0
// becomes f0 ff ff ff. The array must already reach at + 3 for the header around it to keep its
// layout.
void put32(QByteArray &b, int at, quint32 v) {
    for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xff);
}

// Writes `frames` of interleaved samples in any format libsndfile writes.
bool writeWith(const QString &path, int format, int rate, int channels, const std::vector<float> &frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f) return false;
    // The vector holds single values while sf_writef_float counts frames, one value per channel.
    // 2000 values in stereo are 1000 frames.
    const sf_count_t n = sf_count_t(frames.size()) / channels;
    const bool ok = sf_writef_float(f, frames.data(), n) == n;
    sf_close(f);
    return ok;
}

} // namespace

// The tests share one temporary folder and one spoken recording. QtTest runs initTestCase first,
// so formats, refused and withoutPermission can copy or damage that recording; the other tests
// compute their own samples. Files in the folder stay until the object goes, so each test needs
// file names of its own.
class TestAudio : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString speech_; // espeak-ng speaking, 22050 Hz mono

    QString path(const QString &name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        speech_ = path("speech.wav");
        // If this fails, QtTest runs none of the tests that follow, so they may take the speech
        // file for granted.
        QVERIFY2(run("espeak-ng", {"-v", "cmn", "-w", speech_, "太阳 月亮"}), "espeak-ng (scripts/setup) makes the speech");
    }

    // What is written is read back: the rate, the length and the samples to
    // the 16-bit step, whatever the device's rate.
    void writtenIsRead_data() {
        QTest::addColumn<int>("rate");
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("48 kHz") << 48000;
        QTest::newRow("low rate") << 8000;
    }
    // Goes out through write_wav and back through read, then opens the file with libsndfile
    // directly, so that a mistake shared by the project's writer and reader cannot hide a wrong
    // format.
    void writtenIsRead() {
        QFETCH(int, rate);
        const audio::Sound out = sine(rate, 1.5);
        const QString file = path(QStringLiteral("round-%1.wav").arg(rate));
        audio::write_wav(file, out);
        const audio::Sound in = audio::read(file);
        QCOMPARE(in.rate, rate);
        // Must come before the loop: QCOMPARE leaves the test on a difference, and the loop
        // indexes both vectors by the length of one.
        QCOMPARE(in.samples.size(), out.samples.size());
        float worst = 0;
        for (size_t k = 0; k < in.samples.size(); ++k) worst = std::max(worst, std::abs(in.samples[k] - out.samples[k]));
        // One and a half 16-bit steps, about 0.000046, leaves room for rounding and for a slightly
        // different scale in writing and reading.
        QVERIFY2(worst <= 1.5f / 32768, qPrintable(QString::number(worst)));
        QCOMPARE(audio::duration(file), 1.5);
        // The format kept: WAV, 16-bit PCM, mono.
        SF_INFO info{};
        SNDFILE *f = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
        QVERIFY(f);
        // Closed before the comparisons, which return on failure and would leave the handle open.
        // The format details stay in info.
        sf_close(f);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(info.channels, 1);
    }

    // Samples beyond full scale are clipped, never wrapped round to the
    // other sign; a rate no device has is refused before anything is written.
    void writingLimits() {
        audio::Sound loud;
        loud.rate = 16000;
        // Two samples beyond full scale and one within it. Wrapped to 16 bits, 1.7 would come back
        // as about -0.3; had the whole sound been scaled down to fit 2.5, the 0.25 would come back
        // as 0.1.
        loud.samples = {1.7f, -2.5f, 0.25f};
        const QString file = path("loud.wav");
        audio::write_wav(file, loud);
        const audio::Sound back = audio::read(file);
        QVERIFY(back.samples[0] > 0.99f);
        QVERIFY(back.samples[1] < -0.99f);
        QVERIFY(std::abs(back.samples[2] - 0.25f) < 1e-3f);

        // The copy differs only in its rate, and the same samples were written above, so the rate
        // must be what is refused.
        audio::Sound odd = loud;
        odd.rate = 12;
        QVERIFY_EXCEPTION_THROWN(audio::write_wav(path("odd.wav"), odd), audio::AudioError);
        QVERIFY(!QFile::exists(path("odd.wav")));

        try {
            audio::write_wav(path("no/such/folder/x.wav"), loud);
            // QFAIL does not throw an AudioError, so the handler below cannot swallow this
            // failure.
            QFAIL("written into a folder that does not exist");
        } catch (const audio::AudioError &e) {
            QVERIFY2(e.reason.contains(QStringLiteral("无法写入")), qPrintable(e.reason));
        }
    }

    // Every format the project reads, from the same speech: the same rate
    // and about the same length.
    void formats_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("WAV") << "wav";
        QTest::newRow("FLAC") << "flac";
        QTest::newRow("Ogg Vorbis") << "ogg";
        QTest::newRow("MP3") << "mp3";
    }
    void formats() {
        QFETCH(QString, suffix);
        const audio::Sound speech = audio::read(speech_);
        // The speech must be well over the 0.1 s tolerance used below, or a nearly empty result
        // could pass the length check.
        QVERIFY(speech.seconds() > 0.5);
        const QString file = path("speech-copy." + suffix);
        if (suffix == "mp3") {
            // Reading MP3 depends on how the installed libsndfile was built, so its absence skips
            // this row instead of failing it.
            if (!audio::readable_suffixes().contains("mp3")) QSKIP("this libsndfile reads no MP3");
            std::vector<float> frames(speech.samples.begin(), speech.samples.end());
            QVERIFY(writeWith(file, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, speech.rate, 1, frames));
        } else if (suffix != "wav") {
            // sox picks the output format from the suffix of the file name.
            QVERIFY(run("sox", {speech_, file}));
        } else {
            QVERIFY(QFile::copy(speech_, file));
        }
        QVERIFY(audio::readable_suffixes().contains(suffix));
        const audio::Sound read = audio::read(file);
        QCOMPARE(read.rate, speech.rate);
        // Encoders pad a little at either end.
        QVERIFY2(std::abs(read.seconds() - speech.seconds()) < 0.1,
                 qPrintable(QStringLiteral("%1 s, not %2 s").arg(read.seconds()).arg(speech.seconds())));
        // A decoder that gave silence of the right rate and length would pass the checks above, so
        // the loudest sample is checked as well.
        float peak = 0;
        for (float v : read.samples) peak = std::max(peak, std::abs(v));
        QVERIFY(peak > 0.05f);
    }

    // Channels are mixed to one.
    void stereoIsMixed() {
        std::vector<float> frames;
        for (int k = 0; k < 1000; ++k) frames.insert(frames.end(), {0.5f, 0.1f});
        const QString file = path("stereo.wav");
        // Float samples avoid the rounding of 16-bit PCM, which the tolerance of 0.000001 below
        // would not allow.
        QVERIFY(writeWith(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, frames));
        const audio::Sound s = audio::read(file);
        QCOMPARE(int(s.samples.size()), 1000);
        // The mean of 0.5 and 0.1 is 0.3. A plain sum would give 0.6, and taking one channel alone
        // 0.5 or 0.1.
        QVERIFY(std::abs(s.samples[500] - 0.3f) < 1e-6f);
    }

    // What is not a recording is refused with its reason, fast and without
    // taking the memory a header claims.
    void refused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // a regular expression

        const QByteArray wav = readBytes(speech_);
        // The rows below patch fixed offsets of the plain 44-byte WAV header: the RIFF size at 4,
        // the sample rate at 24 and the data size at 40.
        QVERIFY(wav.startsWith("RIFF") && wav.size() > 1000);

        QTest::newRow("missing") << path("missing.wav") << "录音文件缺失";
        // A folder with a sound file's name, so that the suffix alone cannot get it accepted.
        QDir().mkpath(path("folder.wav"));
        QTest::newRow("a folder") << path("folder.wav") << "文件夹或设备";
        QTest::newRow("a device") << "/dev/null" << "文件夹或设备";
        writeBytes(path("empty.wav"), QByteArray());
        QTest::newRow("0 bytes") << path("empty.wav") << "是空的";
        writeBytes(path("text.wav"), QByteArray("编号\t汉语\t记音\n1\t太阳\tʈʰai35 iaŋ0\n"));
        QTest::newRow("not audio") << path("text.wav") << "不是可以读取的录音文件";
        QByteArray header = wav;
        // Bytes 12 to 35 are the whole fmt chunk: its name, its size and its 16 bytes of content.
        // The RIFF start stays intact, so the file still looks like a WAV at first.
        for (int k = 12; k < 36; ++k) header[k] = char(0xff);
        writeBytes(path("damaged-header.wav"), header);
        QTest::newRow("damaged WAV header") << path("damaged-header.wav") << "不是可以读取|已损坏";
        QByteArray rate = wav;
        put32(rate, 24, 0); // sample rate 0
        writeBytes(path("rate-zero.wav"), rate);
        QTest::newRow("sample rate 0") << path("rate-zero.wav") << "不是可以读取|已损坏";
        // Only 2000 bytes of sound follow the header, while both size fields claim about 4 GB.
        // Several reasons are accepted, as the claim may be caught by more than one check.
        QByteArray claims = wav.left(44 + 2000);
        put32(claims, 4, 0xfffffff0u);
        put32(claims, 40, 0xffffffc0u); // the data chunk: 4 GB
        writeBytes(path("claims-4gb.wav"), claims);
        QTest::newRow("header claiming 4 GB") << path("claims-4gb.wav") << "已损坏|太长|太大";
        // A file of 4 GB (sparse: nothing is written), refused by its size.
        {
            // The inner block closes the file before any row is tested. The cast matters: 4
            // shifted left by 30 does not fit a 32-bit int.
            QFile f(path("huge.wav"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(wav.left(44));
            QVERIFY(f.resize(qint64(4) << 30));
        }
        QTest::newRow("4 GB file") << path("huge.wav") << "太大";
        // Eleven minutes at a low rate: a small file, too long a recording.
        audio::Sound longer;
        longer.rate = 1000;
        // 660,000 samples at 1000 Hz are 660 seconds, yet take only about 1.3 MB as 16-bit PCM, so
        // the length must be the reason and not the size.
        longer.samples.assign(11 * 60 * 1000, 0.1f);
        audio::write_wav(path("eleven-minutes.wav"), longer);
        QTest::newRow("longer than ten minutes") << path("eleven-minutes.wav") << "太长";
        // The first 40 bytes of the speech WAV under a FLAC name: the header stops just before the
        // data size.
        writeBytes(path("cut-off.flac"), readBytes(speech_).left(40));
        QTest::newRow("cut-off header") << path("cut-off.flac") << "不是可以读取|已损坏";
    }
    void refused() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QElapsedTimer t;
        t.start();
        // The first pass calls read and the second duration, so both must refuse the file for a
        // matching reason.
        for (int k = 0; k < 2; ++k) {
            try {
                if (k == 0)
                    audio::read(file);
                else
                    audio::duration(file);
                QFAIL("accepted");
            } catch (const audio::AudioError &e) {
                QVERIFY2(e.reason.contains(QRegularExpression(reason)), qPrintable(e.reason));
                // The exception carries its reason twice, as a QString and through what() in
                // UTF-8, and the two must agree.
                QCOMPARE(QString::fromStdString(e.what()), e.reason);
            }
        }
        // The limit covers both calls together.
        QVERIFY2(t.elapsed() < 2000, "a refusal read the whole file");
    }

    // A file or a folder that this user may not read: the reason is the
    // permission, not a missing file. Root reads everything, so the test runs
    // as an unprivileged user, or not at all.
    void withoutPermission_data() {
        QTest::addColumn<bool>("lockFolder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void withoutPermission() {
        QFETCH(bool, lockFolder);
        // A separate folder, because the shared one is open to its owner only and the unprivileged
        // user could not pass through it.
        QTemporaryDir top(QDir::tempPath() + "/jiyin-audio-XXXXXX");
        QVERIFY(top.isValid());
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        const QString inner = top.filePath("locked");
        QVERIFY(QDir().mkpath(inner));
        const QString file = inner + "/a.wav";
        QVERIFY(QFile::copy(speech_, file));
        // Either the file is locked inside an open folder, or a readable file lies in a locked
        // one. The file's mode is set first, as an ordinary user can no longer reach it once the
        // folder is locked.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), lockFolder ? 0644 : 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(inner).constData(), lockFolder ? 0 : 0755) == 0);
        QString reason;
        {
            // Lives only for this block: its destructor restores the root user before the modes
            // are reset and the result is compared.
            Unprivileged user;
            if (!user.ok()) QSKIP("cannot run as an unprivileged user");
            // access() asks about the real user, not the effective one. After a switch from root
            // it would still answer as root, so its answer counts only when the two are equal.
            if (::access(QFile::encodeName(file).constData(), R_OK) == 0 && ::geteuid() == ::getuid())
                QSKIP("this user reads the file anyway");
            try {
                audio::read(file);
            } catch (const audio::AudioError &e) {
                // If the read succeeds, reason stays empty and the comparison at the end fails.
                reason = e.reason;
            }
        }
        ::chmod(QFile::encodeName(inner).constData(), 0755);
        // Compared only after the folder is open again, since a failure returns at once and the
        // temporary folder must be accessible to be removed.
        QCOMPARE(reason, QStringLiteral("没有读取录音文件的权限"));
    }

    // The waveform's outline: each stretch's lowest and highest sample.
    void peaks_data() {
        QTest::addColumn<QVector<float>>("samples");
        QTest::addColumn<int>("buckets");
        QTest::addColumn<QVector<float>>("lo");
        QTest::addColumn<QVector<float>>("hi");
        // The buckets cover 0, 1 and then -1, 0.5, so the lows are 0 and -1 and the highs 1 and
        // 0.5.
        QTest::newRow("two halves") << QVector<float>{0, 1, -1, 0.5f} << 2 << QVector<float>{0, -1}
                                    << QVector<float>{1, 0.5f};
        QTest::newRow("one bucket") << QVector<float>{0.2f, -0.3f, 0.1f} << 1 << QVector<float>{-0.3f}
                                    << QVector<float>{0.2f};
        // With four buckets for two samples no bucket stays empty: each sample fills two of them,
        // as both low and high.
        QTest::newRow("more buckets than samples")
            << QVector<float>{0.5f, -0.5f} << 4 << QVector<float>{0.5f, 0.5f, -0.5f, -0.5f}
            << QVector<float>{0.5f, 0.5f, -0.5f, -0.5f};
        // Without samples the outline still has the number of buckets asked for, all zero.
        QTest::newRow("silence") << QVector<float>{} << 3 << QVector<float>{0, 0, 0} << QVector<float>{0, 0, 0};
        QTest::newRow("no buckets") << QVector<float>{0.5f} << 0 << QVector<float>{} << QVector<float>{};
    }
    void peaks() {
        QFETCH(QVector<float>, samples);
        QFETCH(int, buckets);
        QFETCH(QVector<float>, lo);
        QFETCH(QVector<float>, hi);
        audio::Sound s;
        s.rate = 8000;
        s.samples.assign(samples.begin(), samples.end());
        const audio::Peaks p = audio::peaks(s, buckets);
        QCOMPARE(QVector<float>(p.lo.begin(), p.lo.end()), lo);
        QCOMPARE(QVector<float>(p.hi.begin(), p.hi.end()), hi);
        // The outline carries the length of the whole sound, whatever the number of buckets, zero
        // included.
        QCOMPARE(p.seconds, s.seconds());
    }
};

// Runs on a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestAudio)
#include "tst_audio.moc"

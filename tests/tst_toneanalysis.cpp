/*
 * Checks the tone analysis from sound to suggested tone value. Synthetic voices with known tones
 * are measured by tones::pitch, and tones::analyse takes the written tones and the pitches as two
 * parallel vectors, groups them by tone, suggests a value for each group and reports suspects and
 * recordings it left out. Other tests cover which syllables of a word list are taken, how marked
 * stretches of one file are measured apart, and a pitch cache keyed by content that must survive
 * damaged files. One test needs the external program espeak-ng and is skipped without it.
 */
#include "Fixtures.h"
#include "Voice.h"
#include "analysis/ToneAnalysis.h"
#include "exchange/Audio.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using tones::Analysis;
using tones::Pitch;

namespace {

// Eight speakers' worth of each tone: F0 scaled by a few per cent, the
// lengths apart, each with its own noise.
struct Corpus {
    // tones[i] is the written tone of pitches[i]. The two must stay the same length, because the
    // results point back into them by index.
    QVector<QString> tones;
    QVector<Pitch> pitches;

    // The analysis is told the written tone while the voice speaks the other; they differ only
    // where a test plants a mistake.
    void add(const QString &written, const QString &spoken, int k) {
        voice::Options o;
        // k % 5 - 2 runs from -2 to 2, so the scale lies between 0.98 and 1.02. For k = 7 it is
        // 1.00, and the length below is 0.30 + 0.03 * 3 = 0.39 s.
        o.scale = 1.0 + 0.01 * ((k % 5) - 2);
        o.seconds = 0.30 + 0.03 * (k % 4);
        // Fixed seeds make every run the same, and tone and k together keep them apart: the fourth
        // 51 gets 3051.
        o.seed = quint32(1000 * k + spoken.toInt());
        tones << written;
        pitches << tones::pitch(voice::syllable(spoken, o));
    }
    static Corpus fourTones() {
        Corpus c;
        // Gives 32 entries, eight for each tone, so anything a test adds afterwards has index 32.
        for (const QString &t : {"55", "35", "214", "51"})
            for (int k = 0; k < 8; ++k) c.add(t, t, k);
        return c;
    }
};

} // namespace

class TestToneAnalysis : public QObject {
    Q_OBJECT

private slots:
    // A steady voice is measured at its own pitch, all through its voiced
    // stretch, the voiceless onset left out.
    void steadyVoice_data() {
        // A level on the five-step tone scale, turned into a frequency by voice::hz.
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("rate");
        QTest::newRow("150 Hz, 16 kHz") << 1.0 << 16000;
        // The middle level is 212 Hz and not 225, since the steps are equal ratios: 150 times the
        // square root of 2 is about 212.
        QTest::newRow("212 Hz, 44.1 kHz") << 3.0 << 44100;
        QTest::newRow("300 Hz, 48 kHz") << 5.0 << 48000;
    }
    void steadyVoice() {
        QFETCH(double, level);
        QFETCH(int, rate);
        voice::Options o;
        o.rate = rate;
        // Doubling the digit gives a level tone: 3 becomes "33", which starts and ends at the same
        // height.
        const QString tone = QString::number(int(level)).repeated(2);
        const Pitch p = tones::pitch(voice::syllable(tone, o));
        QVERIFY2(p.ok(), qPrintable(p.reason));
        // Only the voiced part should be counted, so the measured length is held against the
        // length asked for, with 60 ms to spare.
        QVERIFY2(std::fabs(p.seconds - o.seconds) < 0.06, qPrintable(QString::number(p.seconds)));
        // Every frame is checked, not an average, so a single jump to half or double the pitch
        // fails the test.
        for (float f : p.hz)
            QVERIFY2(std::fabs(f / voice::hz(level) - 1) < 0.03, qPrintable(QString::number(f)));
    }

    void suggestedValues_data() {
        QTest::addColumn<QString>("tone");
        for (const char *t : {"55", "35", "214", "51"}) QTest::newRow(t) << QString::fromLatin1(t);
    }
    void suggestedValues() {
        QFETCH(QString, tone);
        // Static, so the corpus is measured and analysed once for all four rows. The two calls
        // build equal corpora because the seeds are fixed, so tones and pitches still match.
        static const Analysis a = tones::analyse(Corpus::fourTones().tones, Corpus::fourTones().pitches);
        QCOMPARE(a.categories.size(), 4);
        QVERIFY(a.leftOut.isEmpty());
        QVERIFY(a.suspects.isEmpty());
        // Speakers scaled by up to 2 per cent spread a voice of 150 to 300 Hz to about 147 to 306
        // Hz, which lies inside these bounds.
        QVERIFY2(a.fmin > 140 && a.fmin < 160 && a.fmax > 285 && a.fmax < 315,
                 qPrintable(QStringLiteral("%1 %2").arg(a.fmin).arg(a.fmax)));
        const tones::Category *c = a.category(tone);
        // A failed QVERIFY returns from the test, so the pointer is not used when the tone has no
        // category.
        QVERIFY(c);
        QCOMPARE(c->contours.size(), 8);
        QCOMPARE(c->suggested, tone);
        // The lengths asked for run from 0.30 to 0.39 s and average 0.345 s.
        QVERIFY2(c->seconds > 0.30 && c->seconds < 0.45, qPrintable(QString::number(c->seconds)));
    }

    // A 51 written down as 35 is nearer the 51s than the other 35s.
    void plantedMistake() {
        Corpus c = Corpus::fourTones();
        // Added last, so the planted syllable is the final index of the input.
        c.add(QStringLiteral("35"), QStringLiteral("51"), 3);
        const Analysis a = tones::analyse(c.tones, c.pitches);
        QCOMPARE(a.suspects.size(), 1);
        const tones::Suspect &s = a.suspects.first();
        // A suspect names a contour, and the contour holds the index of the input. The two
        // numberings need not agree, since a recording that is left out has an index but joins no
        // category.
        QCOMPARE(a.contours[s.contour].index, c.tones.size() - 1);
        QCOMPARE(s.closer, QStringLiteral("51"));
        // Both are distances: the one to the closer tone must be smaller than the one to the tone
        // written down.
        QVERIFY(s.other < s.own);
        // The mistake does not change what the 35s read as.
        QCOMPARE(a.category(QStringLiteral("35"))->suggested, QStringLiteral("35"));
    }

    void leftOut_data() {
        // Selects the sound that leftOut builds; kind 3 matches none of its branches and leaves
        // the samples empty.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("silence") << 0 << QStringLiteral("录音里没有声音");
        QTest::newRow("noise") << 1 << QStringLiteral("找不到清楚的音高（噪音、清音或浊音太短）");
        QTest::newRow("voice of 30 ms") << 2 << QStringLiteral("找不到清楚的音高（噪音、清音或浊音太短）");
        QTest::newRow("empty") << 3 << QStringLiteral("录音里没有声音");
    }
    void leftOut() {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        audio::Sound s;
        s.rate = 16000;
        // One second of zeros at the rate set above.
        if (kind == 0) s.samples.assign(16000, 0.f);
        if (kind == 1) {
            // The fixed seed gives the same noise in every run. Its samples lie between -0.3 and
            // 0.3, so it is not silent and has to be refused for want of a pitch.
            QRandomGenerator random(7);
            s.samples.resize(16000);
            for (float &x : s.samples) x = float(0.3 * (random.generateDouble() * 2 - 1));
        }
        if (kind == 2) {
            voice::Options o;
            // A true voice, but too short for its pitch to be accepted, so it shares its reason
            // with the noise.
            o.seconds = 0.03;
            o.gap = false;
            s = voice::syllable(QStringLiteral("55"), o);
        }
        Corpus c = Corpus::fourTones();
        c.tones << QStringLiteral("55");
        // The failed pitch is added all the same, which keeps the two vectors parallel; analyse is
        // the one to set it aside.
        c.pitches << tones::pitch(s);
        const Analysis a = tones::analyse(c.tones, c.pitches);
        QCOMPARE(a.leftOut.size(), 1);
        QCOMPARE(a.leftOut.first().index, c.tones.size() - 1);
        QCOMPARE(a.leftOut.first().reason, reason);
        // Nine syllables are now written 55, but only the eight measured ones are in the category.
        QCOMPARE(a.category(QStringLiteral("55"))->contours.size(), 8);
        QCOMPARE(a.category(QStringLiteral("55"))->suggested, QStringLiteral("55"));
    }

    // Real speech from a synthesiser at three set pitches: each is measured
    // (none is left out) and the measured pitch follows the setting.
    void synthesisedSpeech() {
        const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
        // findExecutable returns an empty string when the program is not on the path.
        if (espeak.isEmpty()) QSKIP("espeak-ng is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        // Filled in the order of the settings, from low to high, which the comparison at the end
        // relies on. With the pitches noted there the steps are about 1.45 and 1.54, well above
        // the 1.2 asked for.
        QVector<double> medians;
        for (int setting : {10, 50, 90}) {
            const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(setting));
            QProcess speak;
            speak.start(espeak, {QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("-p"),
                                 QString::number(setting), QStringLiteral("-w"), wav, QStringLiteral("ma")});
            // Also false when the program could not be started, so the exit code below is read
            // only after a real run.
            QVERIFY(speak.waitForFinished(30000));
            QCOMPARE(speak.exitCode(), 0);
            const Pitch p = tones::pitch(audio::read(wav));
            QVERIFY2(p.ok(), qPrintable(p.reason));
            QVERIFY2(p.seconds > 0.08, qPrintable(QString::number(p.seconds)));
            // Copied because sorting would otherwise destroy the order in time, and p is const.
            std::vector<float> hz = p.hz;
            std::sort(hz.begin(), hz.end());
            // The median is hardly moved by a few stray frames at the edges of the voice.
            medians << hz[hz.size() / 2];
        }
        // About 67, 97 and 149 Hz: each setting a good step above the last.
        QVERIFY2(medians[1] > medians[0] * 1.2 && medians[2] > medians[1] * 1.2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(medians[0]).arg(medians[1]).arg(medians[2])));
    }

    void readValue_data() {
        // Ten points of a mean contour on a scale from 0 to 5. In these rows a height reads as the
        // digit of its band, counted upwards from 1: 2.5 reads 3, 4.6 reads 5 and 0.0 reads 1.
        QTest::addColumn<QVector<double>>("mean");
        QTest::addColumn<QString>("value");
        QTest::newRow("level") << QVector<double>{4.6, 4.8, 4.9, 4.9, 4.8, 4.7, 4.6, 4.6, 4.5, 4.4} << "55";
        QTest::newRow("rise") << QVector<double>{2.5, 2.4, 2.6, 3.0, 3.4, 3.8, 4.2, 4.5, 4.8, 5.0} << "35";
        // The start at 1.3 reads 2, the bottom at 0.1 reads 1 and the end at 3.7 reads 4. The drop
        // of 1.2 before the rise is deep enough to earn a digit of its own.
        QTest::newRow("dip") << QVector<double>{1.3, 0.8, 0.3, 0.1, 0.1, 0.2, 1.0, 2.0, 3.0, 3.7} << "214";
        // The turn can also be a high point: 1.5, 4.6 and 0.5 give 2, 5 and 1.
        QTest::newRow("peak") << QVector<double>{1.5, 2.5, 3.5, 4.5, 4.6, 3.5, 2.5, 1.5, 0.5, 0.5} << "251";
        // The contour sinks by only 0.4, from 2.2 to 1.8, so just its start and end are read,
        // although 1.8 alone would be a 2.
        QTest::newRow("a slight sag is no dip") << QVector<double>{2.2, 1.9, 1.8, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 4.8} << "35";
        QTest::newRow("fall") << QVector<double>{5.0, 4.6, 4.0, 3.4, 2.8, 2.2, 1.6, 1.0, 0.5, 0.0} << "51";
    }
    void readValue() {
        QFETCH(QVector<double>, mean);
        QFETCH(QString, value);
        QCOMPARE(tones::read_value(mean), value);
    }

    // The syllables analysed: one-syllable variants with a recording and a
    // citation tone, in number order.
    void whichRecordings() {
        TestProject p;
        // The full-width semicolon separates two variants of one word. Only the second gets a
        // recording below, so the first must not appear in the result.
        Word *a = p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55；tʰiɛ55"));
        Word *b = p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        // This word has a recording too, but two syllables and no marks to tell them apart, so it
        // is passed over.
        Word *c = p.add(QStringLiteral("3"), QStringLiteral("东西"), QStringLiteral("tuŋ55 ɕi0"));
        a->ipalist[1].audio = QStringLiteral("2-2.wav");
        b->ipalist[0].audio = QStringLiteral("1.wav");
        c->ipalist[0].audio = QStringLiteral("3.wav");
        // The caller supplies the path of each variant, so this test needs no files on disk.
        const auto recs = tones::recordings(*p.wl, [](const Word &w, int i) {
            return QStringLiteral("/x/") + w.ipalist[i].audio;
        });
        QCOMPARE(recs.size(), 2);
        // Word 1 comes first although it was added after word 2.
        QCOMPARE(recs[0].word, b);
        QCOMPARE(recs[0].tone, QStringLiteral("214"));
        QCOMPARE(recs[0].path, QStringLiteral("/x/1.wav"));
        QCOMPARE(recs[1].word, a);
        QCOMPARE(recs[1].i, 1);
        QCOMPARE(recs[1].tone, QStringLiteral("55"));
    }

    // A word of two syllables marked on its recording: each syllable is
    // measured on its own stretch and counts for its citation tone; one with
    // a sandhi tone written counts for nothing.
    void markedSyllables() {
        QTemporaryDir dir;
        const audio::Sound first = voice::syllable(QStringLiteral("51")), second = voice::syllable(QStringLiteral("214"));
        audio::Sound word = first;
        // The second syllable follows the first without a pause, so the border between them is
        // exactly first.seconds().
        word.samples.insert(word.samples.end(), second.samples.begin(), second.samples.end());
        audio::write_wav(dir.filePath(QStringLiteral("1-1.wav")), word);
        audio::write_wav(dir.filePath(QStringLiteral("2-1.wav")), word);
        TestProject p;
        Word *plain = p.add(QStringLiteral("1"), QStringLiteral("大水"), QStringLiteral("ta51 ʂuei214"));
        Word *sandhi = p.add(QStringLiteral("2"), QStringLiteral("大水"), QStringLiteral("ta51 ʂuei214₃₅"));
        Word *unmarked = p.add(QStringLiteral("3"), QStringLiteral("大水"), QStringLiteral("ta51 ʂuei214"));
        // Start and end of each syllable in seconds, in the order of the syllables in the word.
        const QVector<Span> spans{{0, first.seconds()}, {first.seconds(), word.seconds()}};
        // The third word gets a file name as well, but no such file is written: without spans it
        // must be dropped before anything is read.
        for (Word *w : {plain, sandhi, unmarked}) w->ipalist[0].audio = w->num->num + QStringLiteral("-1.wav");
        plain->ipalist[0].spans = spans;
        sandhi->ipalist[0].spans = spans;
        const auto recs = tones::recordings(*p.wl, [&dir](const Word &w, int i) { return dir.filePath(w.ipalist[i].audio); });
        // Two from the first word and one from the second, whose other syllable has a sandhi tone.
        QCOMPARE(recs.size(), 3);
        QCOMPARE(recs[0].tone, QStringLiteral("51"));
        QCOMPARE(recs[1].tone, QStringLiteral("214"));
        // j is the place of the syllable in its variant, counted from 0.
        QCOMPARE(recs[1].j, 1);
        QCOMPARE(recs[2].word, sandhi);
        QCOMPARE(recs[2].tone, QStringLiteral("51"));
        // The name joins the word's number, its text and the one syllable meant, not the whole
        // transcription.
        QCOMPARE(tones::recording_name(recs[1]), QStringLiteral("1 大水：ʂuei214"));
        QVector<QString> toneOf;
        QVector<Pitch> pitches;
        for (const tones::Recording &r : recs) {
            toneOf << r.tone;
            pitches << tones::measure_recording(r);
            QVERIFY2(pitches.last().ok(), qPrintable(pitches.last().reason));
            // The stretch alone: no longer than the syllable's own voice.
            QVERIFY(pitches.last().seconds < 0.5);
        }
        const Analysis a = tones::analyse(toneOf, pitches);
        QCOMPARE(a.category(QStringLiteral("51"))->suggested, QStringLiteral("51"));
        QCOMPARE(a.category(QStringLiteral("214"))->suggested, QStringLiteral("214"));
        // The cache tells the stretches of one file apart.
        tones::PitchCache cache(tones::PitchCache::fileIn(dir.path()));
        // The 51 starts high and the 214 low, though both come from one file. A cache keyed by the
        // file alone would return the first pitch twice.
        QVERIFY(tones::measure(recs[0], &cache).hz.front() > tones::measure(recs[1], &cache).hz.front());
        // One file, but an entry for each stretch.
        QCOMPARE(cache.size(), 2);
    }

    // A recording is measured once: its pitch is found again by its bytes,
    // under any name, in the cache file read back.
    void cache() {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("1.wav"));
        audio::write_wav(wav, voice::syllable(QStringLiteral("35")));
        const QString file = tones::PitchCache::fileIn(dir.path());
        Pitch measured;
        {
            // This cache is gone at the end of the block, so the one opened afterwards knows only
            // what was saved to disk.
            tones::PitchCache cache(file);
            measured = tones::measure(wav, &cache);
            QVERIFY(measured.ok());
            QCOMPARE(cache.size(), 1);
            QVERIFY(cache.save());
        }
        // A file the cache knows is not measured: a changed entry shows it is read from there.
        tones::PitchCache cache(file);
        QCOMPARE(cache.size(), 1);
        QFile f(wav);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray hash = tones::content_hash(f.readAll());
        // find gives a pointer, checked here before the next line dereferences it.
        QVERIFY(cache.find(hash));
        // The whole pitch must come back equal, so saving may not round its values.
        QCOMPARE(*cache.find(hash), measured);
        Pitch planted = measured;
        // Far longer than the recorded syllable, so a result of 9 can only come from the cache.
        planted.seconds = 9;
        cache.put(hash, planted);
        QVERIFY(QFile::copy(wav, dir.filePath(QStringLiteral("copy.wav"))));
        QCOMPARE(tones::measure(dir.filePath(QStringLiteral("copy.wav")), &cache).seconds, 9.0);
        // The recording made again under the same name, of the same length,
        // is measured again: its pitch falls.
        audio::write_wav(wav, voice::syllable(QStringLiteral("51")));
        const Pitch again = tones::measure(wav, &cache);
        // The 51 falls from about 300 to 150 Hz, a ratio near 2, while the 35 measured before
        // rises.
        QVERIFY(again.hz.front() > again.hz.back() * 1.5);
        QVERIFY(measured.hz.front() < measured.hz.back());
        // The entry for the old bytes stays beside the new one; the copy added none, as its bytes
        // were already known.
        QCOMPARE(cache.size(), 2);
        // A file that cannot be read gives its reason and is not cached.
        QCOMPARE(tones::measure(dir.filePath(QStringLiteral("gone.wav")), &cache).reason,
                 QStringLiteral("录音文件缺失"));
        // If the failure were kept, the missing file would raise this to 3.
        QCOMPARE(cache.size(), 2);
    }

    void damagedCache_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a cache\n");
        // Writes a cache of one entry with a single frame, so the rows using it differ only in the
        // pitch of that frame. The order of the fields follows the cache file, and a change of
        // that format has to be repeated here.
        const auto oneEntry = [](float time, float hz) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // Pins the encoding, so the bytes do not depend on the Qt version the test is built
            // with.
            out.setVersion(QDataStream::Qt_5_15);
            out << quint32(0x4a59544e) << quint32(2) << quint32(1) << QByteArray("ab") << QString() << 0.1
                << quint32(1) << time << hz << quint32(0);
            return bytes;
        };
        QTest::newRow("a pitch no voice has") << oneEntry(0, -5);
        // A NaN needs its own row because every ordered comparison with it is false, so a check
        // that only refuses values too low or too high would let it pass.
        QTest::newRow("not a number") << oneEntry(0, std::nanf(""));
        // The count is far larger than so short a file can hold; a loader that reserved memory by
        // it would ask for gigabytes.
        QTest::newRow("huge frame count") << QByteArray::fromHex("4a59544e000000020000000100000004abcdabcd"
                                                                  "ffffffff0000000000000000ffffffff");
    }
    void damagedCache() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("1.wav"));
        audio::write_wav(wav, voice::syllable(QStringLiteral("51")));
        const QString file = tones::PitchCache::fileIn(dir.path());
        QVERIFY(writeAged(file, content, 0));
        // Created before the cache, so that it is in place when loading the damaged file writes to
        // the log.
        LogLines log;
        tones::PitchCache cache(file);
        // Bad content counts as an empty cache, not as an error that stops the work.
        QCOMPARE(cache.size(), 0);
        QVERIFY(tones::measure(wav, &cache).ok());
        QVERIFY(cache.save());
        // A fresh object reads the file again, which shows that saving replaced the damaged
        // content with a valid cache.
        QCOMPARE(tones::PitchCache(file).size(), 1);
    }

    void truncatedCache() {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("1.wav"));
        audio::write_wav(wav, voice::syllable(QStringLiteral("51")));
        const QString file = tones::PitchCache::fileIn(dir.path());
        {
            tones::PitchCache cache(file);
            tones::measure(wav, &cache);
            QVERIFY(cache.save());
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        // Closed before the loop writes shortened copies over the same file.
        f.close();
        LogLines log;
        // The cuts fall early in the file, further in, and three bytes before its end. Even an
        // entry that is almost complete must be dropped.
        for (int cut : {4, 12, 30, int(whole.size()) - 3}) {
            QVERIFY(writeAged(file, whole.left(cut), 0));
            QCOMPARE(tones::PitchCache(file).size(), 0);
        }
        // Loading a broken cache leaves a trace in the log instead of passing silently.
        QVERIFY(!log.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestToneAnalysis)
#include "tst_toneanalysis.moc"

// Attaching a folder of recordings by the numbers at the start of the file
// names: what is matched, what is not and why, and what carrying it out does.

#include "Fixtures.h"
#include "exchange/Audio.h"
#include "exchange/AudioAttach.h"
#include "model/Recordings.h"

#include <QDir>
#include <QtTest>

using Kind = audio_attach::Item::Kind;

namespace {

// 800 samples at 8000 Hz are a tenth of a second. Each file gets its own length, so a test can
// tell by duration which recording ended up where.
audio::Sound tone(int tenths) {
    audio::Sound s;
    s.rate = 8000;
    s.samples.assign(size_t(800 * tenths), 0.2f);
    return s;
}

// The switch has no default, so a compiler can warn when a kind is added without a name here. The
// last return serves values outside the enumeration.
QString kindName(Kind k) {
    switch (k) {
    case Kind::Attach: return "attach";
    case Kind::Replace: return "replace";
    case Kind::Kept: return "kept";
    case Kind::NoMatch: return "no match";
    case Kind::Ambiguous: return "ambiguous";
    case Kind::Failed: return "failed";
    }
    return "?";
}

// "file: kind num/variant (reason)" for each item.
QStringList describe(const audio_attach::Plan &p) {
    // Keeps the order of the plan's items, so the expected lists check the sorting too. Variants
    // count from 0 in the model and from 1 in file names and reports, hence the + 1; an item
    // without an entry shows only its kind and reason.
    QStringList out;
    for (const audio_attach::Item &i : p.items) {
        QString line = i.file + ": " + kindName(i.kind);
        if (i.word) line += QStringLiteral(" %1/%2").arg(i.word->num->num).arg(i.variant + 1);
        if (i.kind == Kind::NoMatch) line += " (" + i.reason + ")";
        out << line;
    }
    return out;
}

} // namespace

// The tests follow one path: fill makes the entries, plan pairs files with them, report puts the
// plan into words, and carry_out does the copying. The matching table covers the rules for names;
// carriedOut covers the effects on files, entries and undo.
class TestAudioAttach : public QObject {
    Q_OBJECT

    // Entries 1, 12 (two variants), 12a, 3-1 and 7, which has a recording.
    static void fill(TestProject &p) {
        p.add("1", "一", "i55");
        p.add("12", "太阳", "tʰai35；tʰɛ33");
        p.add("12a", "月亮", "ye51");
        // The number itself looks like "variant 1 of entry 3", which the matching must not take it
        // for.
        p.add("3-1", "水", "ʂuei214");
        Word *seven = p.add("7", "七", "tɕʰi55");
        // Stored in the project as 7-1.wav, the only file in its recordings folder before anything
        // is attached.
        recordings::keep(*p.wl, *seven, 0, tone(1));
    }

private slots:
    void matching_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number") << QStringList{"12.wav"} << QStringList{"12.wav: attach 12/1"};
        QTest::newRow("leading zeros and a gloss")
            << QStringList{"012_太阳.wav"} << QStringList{"012_太阳.wav: attach 12/1"};
        // The number ends where the digits give way to a Chinese character, so no separator is
        // needed.
        QTest::newRow("gloss without a separator") << QStringList{"1太阳.flac"} << QStringList{"1太阳.flac: attach 1/1"};
        QTest::newRow("number with a letter") << QStringList{"12a.wav"} << QStringList{"12a.wav: attach 12a/1"};
        QTest::newRow("letter in upper case") << QStringList{"12A.WAV"} << QStringList{"12A.WAV: attach 12a/1"};
        QTest::newRow("second variant") << QStringList{"12-2.wav"} << QStringList{"12-2.wav: attach 12/2"};
        QTest::newRow("variant with a zero") << QStringList{"12-02.ogg"} << QStringList{"12-02.ogg: attach 12/2"};
        QTest::newRow("both variants") << QStringList{"12-1.wav", "12-2.wav"}
                                       << QStringList{"12-1.wav: attach 12/1", "12-2.wav: attach 12/2"};
        QTest::newRow("no such variant")
            << QStringList{"12-3.wav"} << QStringList{"12-3.wav: no match (编号12没有第3个读音)"};
        // Variants are counted from 1 in file names, so 0 is reported as a variant that does not
        // exist and is not taken for the first.
        QTest::newRow("variant 0") << QStringList{"1-0.wav"} << QStringList{"1-0.wav: no match (编号1没有第0个读音)"};
        QTest::newRow("no such entry") << QStringList{"99.wav"} << QStringList{"99.wav: no match (没有编号为99的条目)"};
        // The letter belongs to the number: 12b does not fall back to entry 12.
        QTest::newRow("letter of no entry") << QStringList{"12b.wav"} << QStringList{"12b.wav: no match (没有编号为12b的条目)"};
        QTest::newRow("no number") << QStringList{"太阳.wav"} << QStringList{"太阳.wav: no match (文件名不以编号开头)"};
        QTest::newRow("number running into letters and digits")
            << QStringList{"12abc1.wav"} << QStringList{"12abc1.wav: no match (文件名不以编号开头)"};
        // Entry 3-1 exists and entry 3 does not, so the whole of "3-1" is the number and the file
        // goes to its first variant.
        QTest::newRow("a number that ends in -1") << QStringList{"3-1.wav"} << QStringList{"3-1.wav: attach 3-1/1"};
        // A bare 12 means variant 1, so both files claim the same reading and neither is chosen.
        // 12-1.wav is listed first because "-" sorts before "." in the file names.
        QTest::newRow("two files for one variant")
            << QStringList{"12.wav", "12-1.wav"} << QStringList{"12-1.wav: ambiguous 12/1", "12.wav: ambiguous 12/1"};
        // Only the files that clash are held back; 12-2.wav is still attached to its own variant.
        QTest::newRow("leading zeros for the same entry")
            << QStringList{"012.flac", "12.wav", "12-2.wav"}
            << QStringList{"012.flac: ambiguous 12/1", "12-2.wav: attach 12/2", "12.wav: ambiguous 12/1"};
        QTest::newRow("variant already recorded") << QStringList{"7.wav"} << QStringList{"7.wav: replace 7/1"};
        // Files of other types give no item at all and are only counted as ignored.
        QTest::newRow("not a sound file") << QStringList{"12.txt", "notes.doc"} << QStringList{};
    }
    void matching() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        TestProject p;
        fill(p);
        QTemporaryDir dir;
        for (const QString &f : files) {
            // Empty files are enough here: planning goes by the name, and the content matters only
            // when the plan is carried out.
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const audio_attach::Plan plan = audio_attach::plan(*p.wl, dir.path());
        QCOMPARE(describe(plan), expected);
        // Each sound file gives exactly one item, so the rest must be the ignored ones: two files
        // and no items make 2.
        QCOMPARE(plan.ignored, files.size() - expected.size());
        // Planning moves nothing.
        QCOMPARE(QDir(recordings::folder(*p.wl)).entryList(QDir::Files), QStringList{"7-1.wav"});
    }

    // Carried out: the matched files copied in, one undo step for all, the
    // existing recording replaced only when asked; the report says it all.
    void carriedOut_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("keeping recordings") << false;
        QTest::newRow("replacing recordings") << true;
    }
    // Five files cover the outcomes: two are attached, 7.wav meets an existing recording, 99.wav
    // has no entry, and 1.wav matches entry 1 but holds no sound.
    void carriedOut() {
        QFETCH(bool, replace);
        TestProject p;
        fill(p);
        p.wl->save();
        QTemporaryDir dir;
        audio::write_wav(dir.filePath("012_太阳.wav"), tone(2));
        audio::write_wav(dir.filePath("12-2.wav"), tone(3));
        audio::write_wav(dir.filePath("7.wav"), tone(4));
        audio::write_wav(dir.filePath("99.wav"), tone(5));
        QFile text(dir.filePath("1.wav"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not sound");
        text.close();

        audio_attach::Plan plan = audio_attach::plan(*p.wl, dir.path());
        const QString before = audio_attach::report(plan);
        // Three, because the plan still counts 1.wav. Its content is found unreadable only during
        // the work, after which the report says two added and one that failed.
        QVERIFY2(before.contains(QStringLiteral("将添加3个录音")), qPrintable(before));
        QVERIFY2(before.contains(QStringLiteral("1个读音已有录音，将被替换：\n  7.wav → 编号7（七）第1个读音")), qPrintable(before));
        {
            // The command groups all changes made during its lifetime, so the block must end
            // before the project is saved and the single undo below can take everything back.
            History::Command c(p.wl->history, QStringLiteral("导入录音文件夹"));
            // Updates the plan with what really happened, which is why the plan is not const and
            // the second report differs from the first.
            audio_attach::carry_out(*p.wl, plan, replace);
        }
        p.wl->save();
        const QString after = audio_attach::report(plan);
        QVERIFY2(after.contains(QStringLiteral("添加了2个录音：\n  012_太阳.wav → 编号12（太阳）第1个读音\n"
                                               "  12-2.wav → 编号12（太阳）第2个读音")),
                 qPrintable(after));
        QVERIFY2(after.contains(QStringLiteral("1个文件无法添加：\n  1.wav → 编号1（一）第1个读音（不是可以读取的录音文件")),
                 qPrintable(after));
        QVERIFY2(after.contains(QStringLiteral("1个文件没有对应的读音：\n  99.wav（没有编号为99的条目）")), qPrintable(after));
        QVERIFY2(after.contains(replace ? QStringLiteral("替换了1个原有的录音") : QStringLiteral("1个读音已有录音，没有替换")),
                 qPrintable(after));

        // Opened afresh from disk, so the checks see what was saved and not the state in memory.
        const std::unique_ptr<Wordlist> saved = Wordlist::open(p.wl->path, &p.prompter);
        // The copy is named after the entry's number and variant: 012_太阳.wav has become 12-1.wav.
        QCOMPARE(saved->get_word("12")->ipalist[0].audio, QStringLiteral("12-1.wav"));
        QCOMPARE(saved->get_word("12")->ipalist[1].audio, QStringLiteral("12-2.wav"));
        QVERIFY(saved->get_word("1")->ipalist[0].audio.isEmpty());
        const QString seven = recordings::path_of(*saved, *saved->get_word("7"), 0);
        // The lengths tell the recordings apart: the new file lasts 0.4 s and the one kept by fill
        // 0.1 s.
        QCOMPARE(audio::read(seven).seconds(), replace ? 0.4 : 0.1);

        // One step takes it all back.
        p.wl->history.undo();
        p.wl->save();
        // Checked after another save: the copies 12-1.wav and 12-2.wav must be gone from the
        // folder, not just from the entries.
        QCOMPARE(QDir(recordings::folder(*p.wl)).entryList(QDir::Files), QStringList{"7-1.wav"});
        // The name 7-1.wav is the same before and after a replacement, so only the length shows
        // that the old sound is back.
        QCOMPARE(audio::read(recordings::path_of(*p.wl, *p.wl->get_word("7"), 0)).seconds(), 0.1);
        QVERIFY(p.wl->get_word("12")->ipalist[0].audio.isEmpty());
    }

    void folderRefused_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "/no/such/folder" << "文件夹/no/such/folder不存在";
        // Relies on a Linux system where this file exists; it is never opened as sound.
        QTest::newRow("a file") << "/etc/hostname" << "/etc/hostname不是文件夹";
    }
    // The message must match in full, including the path as it was given.
    void folderRefused() {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        TestProject p;
        try {
            audio_attach::plan(*p.wl, folder);
            QFAIL("planned");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromStdString(e.what()), reason);
        }
    }

    void emptyFolder() {
        TestProject p;
        QTemporaryDir dir;
        const audio_attach::Plan plan = audio_attach::plan(*p.wl, dir.path());
        // With nothing to list, the report must still say that the folder holds no recordings.
        QVERIFY(audio_attach::report(plan).endsWith(QStringLiteral("文件夹里没有录音文件。")));
    }
};

QTEST_GUILESS_MAIN(TestAudioAttach)
#include "tst_audioattach.moc"

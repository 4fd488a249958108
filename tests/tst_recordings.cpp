// A project's recordings: the files in its audio folder follow the commands
// (attach, record, delete, renumber, delete a variant or an entry), come back
// with undo and go again with redo, and no sound file is ever lost.

#include "Fixtures.h"
#include "exchange/Audio.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "model/Recordings.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>
#include <cmath>

namespace {

// A sound whose length names it: `tenths` tenths of a second at 8 kHz.
audio::Sound tagged(int tenths) {
    audio::Sound s;
    s.rate = 8000;
    s.samples.resize(size_t(800 * tenths));
    for (size_t k = 0; k < s.samples.size(); ++k) s.samples[k] = float(0.3 * std::sin(double(k) / 5));
    return s;
}

// The audio folder as "relative/path=tenths" lines, sorted: which file
// holds which recording.
QStringList listing(const Wordlist &wl) {
    QStringList out;
    const QString root = recordings::folder(wl);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QString what;
        try {
            what = QString::number(std::lround(audio::read(file).seconds() * 10));
        } catch (const audio::AudioError &e) {
            what = e.reason;
        }
        out << QDir(root).relativeFilePath(file) + QLatin1Char('=') + what;
    }
    out.sort();
    return out;
}

// The recordings' names of an entry, one per variant ("" for none).
QStringList names(const Word *w) {
    QStringList out;
    for (const Variant &v : w->ipalist) out << v.audio;
    return out;
}

} // namespace

class TestRecordings : public QObject {
    Q_OBJECT

    // Entry 12a of three variants, recorded 1, 2 and 3 tenths long, saved.
    static Word *threeRecorded(TestProject &p) {
        Word *w = p.add(QStringLiteral("12a"), QStringLiteral("太阳"), QStringLiteral("tʰai35；tʰɛ33；tʰa55"));
        for (int i = 0; i < 3; ++i) recordings::keep(*p.wl, *w, i, tagged(i + 1));
        p.wl->save();
        return w;
    }

private slots:
    void fileNames_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "12" << 0 << "12-1.wav";
        QTest::newRow("letter, second variant") << "12a" << 1 << "12a-2.wav";
        QTest::newRow("full-width number") << "３-1" << 0 << "３-1-1.wav";
        QTest::newRow("a slash") << "3/4" << 2 << "3_4-3.wav";
        QTest::newRow("dots") << "..1" << 0 << "__1-1.wav";
        // A long number keeps its first 200 bytes, cut between characters.
        const QString ext = QStringLiteral("𠀀"); // 4 bytes, two UTF-16 units
        QTest::newRow("long, exactly 200 bytes") << ext.repeated(50) << 0 << ext.repeated(50) + "-1.wav";
        QTest::newRow("long, cut inside a pair") << "1" + ext.repeated(50) << 0 << "1" + ext.repeated(49) + "-1.wav";
        QTest::newRow("long, three-byte characters") << QString(67, QChar(0x4E00)) << 0 << QString(66, QChar(0x4E00)) + "-1.wav";
    }
    // A recording is named after its entry and variant, as a plain file
    // name that the project file's reader accepts.
    void fileNames() {
        QFETCH(QString, num);
        QFETCH(int, variant);
        QFETCH(QString, name);
        TestProject p;
        Word *w = p.add(num, QStringLiteral("太阳"), QStringLiteral("tʰai35；tʰɛ33；tʰa55"));
        QVERIFY(w);
        const QString made = recordings::name_for(*w, variant, QStringLiteral("wav"));
        QCOMPARE(QString::fromUtf8(made.toUtf8()), made); // no character split
        QCOMPARE(made, name);
        QCOMPARE(recordings::name_problem(name), QString());
    }

    // Record, replace, delete: each a step; undo puts the files back as they
    // were and redo again, and the saved project names what the folder holds.
    void keepReplaceRemoveUndoRedo() {
        TestProject p;
        Word *w = p.add(QStringLiteral("12a"), QStringLiteral("太阳"), QStringLiteral("tʰai35；tʰɛ33"));
        p.wl->save();
        {
            History::Command c(p.wl->history, QStringLiteral("录音"));
            recordings::keep(*p.wl, *w, 1, tagged(4));
        }
        QCOMPARE(names(w), (QStringList{"", "12a-2.wav"}));
        QCOMPARE(listing(*p.wl), QStringList{"12a-2.wav=4"});
        QCOMPARE(recordings::path_of(*p.wl, *w, 1), p.dir.filePath("test.audio/12a-2.wav"));
        QVERIFY(recordings::path_of(*p.wl, *w, 0).isEmpty());
        {
            History::Command c(p.wl->history, QStringLiteral("录音"));
            recordings::keep(*p.wl, *w, 1, tagged(7));
        }
        QCOMPARE(listing(*p.wl), (QStringList{"12a-2.wav=7", "deleted/12a-2.wav=4"}));
        {
            History::Command c(p.wl->history, QStringLiteral("删除录音"));
            recordings::remove(*p.wl, *w, 1);
        }
        QCOMPARE(names(w), (QStringList{"", ""}));
        QCOMPARE(listing(*p.wl), (QStringList{"deleted/12a-2.wav=4", "deleted/12a-2_2.wav=7"}));
        // Undone, a recording goes back where it waited before it took its place.
        QCOMPARE(p.wl->history.undoCount(), 3);

        const QStringList states[] = {{"12a-2.wav=7", "deleted/12a-2.wav=4"},
                                      {"12a-2.wav=4", "deleted/new-12a-2=7"},
                                      {"deleted/new-12a-2=4", "deleted/new-12a-2=7"}};
        for (const QStringList &state : states) {
            p.wl->history.undo();
            p.wl->save();
            // The waiting names carry the time: compared without it.
            QStringList now = listing(*p.wl);
            for (QString &line : now) line.replace(QRegularExpression("(new-12a-2)-[-0-9]+\\.wav"), "\\1");
            now.sort();
            QCOMPARE(now, state);
        }
        QVERIFY(names(w) == (QStringList{"", ""}));
        p.wl->history.redo();
        p.wl->history.redo();
        p.wl->save();
        QCOMPARE(listing(*p.wl), (QStringList{"12a-2.wav=7", "deleted/12a-2.wav=4"}));
        const std::unique_ptr<Wordlist> back = Wordlist::open(p.wl->path, &p.prompter);
        QCOMPARE(names(back->get_word("12a")), (QStringList{"", "12a-2.wav"}));
    }

    // Marking the syllables is a command that undoes and redoes and is saved;
    // a new recording, or the variant cut into another number of syllables,
    // drops the marks (and undo brings them back).
    void spansUndoAndDrop() {
        TestProject p;
        Word *w = p.add(QStringLiteral("5"), QStringLiteral("太阳"), QStringLiteral("tʰai35 iaŋ0"));
        recordings::keep(*p.wl, *w, 0, tagged(6));
        p.wl->save();
        const QVector<Span> marks{{0.05, 0.3}, {0.3, 0.55}};
        {
            History::Command c(p.wl->history, QStringLiteral("标记音节"));
            recordings::set_spans(*w, 0, marks);
        }
        p.wl->save();
        QCOMPARE(Wordlist::open(p.wl->path, &p.prompter)->get_word("5")->ipalist[0].spans, marks);
        p.wl->history.undo();
        QVERIFY(w->ipalist[0].spans.isEmpty());
        p.wl->history.redo();
        QCOMPARE(w->ipalist[0].spans, marks);
        // Transcribed again with as many syllables: kept; with one more: dropped.
        w->replace_variants({{QString(), QStringLiteral("tʰai35 iaŋ55")}});
        QCOMPARE(w->ipalist[0].spans, marks);
        {
            History::Command c(p.wl->history, QStringLiteral("修改记音"));
            w->replace_variants({{QString(), QStringLiteral("tʰai35 iaŋ55 ti0")}});
        }
        QVERIFY(w->ipalist[0].spans.isEmpty());
        p.wl->history.undo();
        QCOMPARE(w->ipalist[0].spans, marks);
        {
            History::Command c(p.wl->history, QStringLiteral("录音"));
            recordings::keep(*p.wl, *w, 0, tagged(7));
        }
        QVERIFY(w->ipalist[0].spans.isEmpty());
        p.wl->save();
        QVERIFY(Wordlist::open(p.wl->path, &p.prompter)->get_word("5")->ipalist[0].spans.isEmpty());
        p.wl->history.undo();
        QCOMPARE(w->ipalist[0].spans, marks);
    }

    // The commands that move an entry's recordings, each undone and redone.
    void commandsMoveFiles_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("files");  // the folder after
        QTest::addColumn<QStringList>("fields"); // the variants' names after
        QTest::newRow("renumber") << "renumber"
                                  << QStringList{"13-1.wav=1", "13-2.wav=2", "13-3.wav=3"}
                                  << QStringList{"13-1.wav", "13-2.wav", "13-3.wav"};
        // The later variants take the names of their new places.
        QTest::newRow("delete the first variant")
            << "delete variant 0" << QStringList{"12a-1.wav=2", "12a-2.wav=3", "deleted/12a-1.wav=1"}
            << QStringList{"12a-1.wav", "12a-2.wav"};
        QTest::newRow("delete the last variant")
            << "delete variant 2" << QStringList{"12a-1.wav=1", "12a-2.wav=2", "deleted/12a-3.wav=3"}
            << QStringList{"12a-1.wav", "12a-2.wav"};
        QTest::newRow("delete the entry")
            << "delete entry" << QStringList{"deleted/12a-1.wav=1", "deleted/12a-2.wav=2", "deleted/12a-3.wav=3"}
            << QStringList{"", "", ""};
        QTest::newRow("transcription edited to one variant")
            << "edit" << QStringList{"12a-1.wav=1", "deleted/12a-2.wav=2", "deleted/12a-3.wav=3"}
            << QStringList{"12a-1.wav"};
    }
    void commandsMoveFiles() {
        QFETCH(QString, command);
        QFETCH(QStringList, files);
        QFETCH(QStringList, fields);
        TestProject p;
        Word *w = threeRecorded(p);
        const QStringList before = listing(*p.wl);
        QCOMPARE(before, (QStringList{"12a-1.wav=1", "12a-2.wav=2", "12a-3.wav=3"}));
        {
            History::Command c(p.wl->history, command);
            if (command == "renumber")
                QCOMPARE(w->change_num(QStringLiteral("13")).kind, Word::NumChange::Kind::Done);
            else if (command.startsWith("delete variant"))
                w->delete_variant(command.section(' ', 2).toInt());
            else if (command == "delete entry")
                p.wl->delete_word(w);
            else
                w->replace_variants(p.wl->cut_sep(QStringLiteral("tʰai35")).variants);
        }
        p.wl->save();
        QCOMPARE(listing(*p.wl), files);
        QCOMPARE(names(w), fields);
        if (command != "delete entry") {
            const std::unique_ptr<Wordlist> saved = Wordlist::open(p.wl->path, &p.prompter);
            QCOMPARE(names(saved->get_word(w->num->num)), fields);
        }

        p.wl->history.undo();
        p.wl->save();
        QCOMPARE(listing(*p.wl), before);
        QCOMPARE(names(w), (QStringList{"12a-1.wav", "12a-2.wav", "12a-3.wav"}));
        QCOMPARE(names(Wordlist::open(p.wl->path, &p.prompter)->get_word("12a")), names(w));

        p.wl->history.redo();
        p.wl->save();
        QCOMPARE(listing(*p.wl), files);
        QCOMPARE(names(w), fields);
    }

    // A file attached: copied under the variant's name, the source left as
    // it is; a format the project does not keep is kept as WAV.
    void attachCopies_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("kept");
        QTest::newRow("WAV") << "take 3.wav" << "12-1.wav";
        QTest::newRow("upper-case suffix") << "TAKE.WAV" << "12-1.wav";
        QTest::newRow("FLAC") << "take.flac" << "12-1.flac";
        QTest::newRow("AIFF, kept as WAV") << "take.aiff" << "12-1.wav";
    }
    void attachCopies() {
        QFETCH(QString, source);
        QFETCH(QString, kept);
        TestProject p;
        Word *w = p.add(QStringLiteral("12"), QStringLiteral("太阳"), QStringLiteral("tʰai35"));
        const QString wav = p.dir.filePath("made.wav");
        audio::write_wav(wav, tagged(5));
        const QString from = p.dir.filePath(source);
        if (source.endsWith(".flac") || source.endsWith(".aiff")) {
            QProcess sox;
            sox.start("sox", {wav, from});
            QVERIFY(sox.waitForFinished() && sox.exitCode() == 0);
        } else {
            QVERIFY(QFile::copy(wav, from));
        }
        const QByteArray original = [&] {
            QFile f(from);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        recordings::attach(*p.wl, *w, 0, from);
        QCOMPARE(names(w), QStringList{kept});
        QCOMPARE(listing(*p.wl), QStringList{kept + "=5"});
        QFile f(from);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
    }

    // A file that is no recording changes nothing: no file, no name, no step.
    void attachRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << QByteArray("1\t太阳\n") << "不是可以读取的录音文件";
        QTest::newRow("empty") << QByteArray() << "录音文件是空的";
    }
    void attachRefused() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        TestProject p;
        Word *w = threeRecorded(p);
        const QString bad = p.dir.filePath("bad.wav");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const int steps = p.wl->history.undoCount();
        try {
            History::Command c(p.wl->history, QStringLiteral("添加录音文件"));
            recordings::attach(*p.wl, *w, 1, bad);
            QFAIL("attached");
        } catch (const audio::AudioError &e) {
            QVERIFY2(e.reason.contains(reason), qPrintable(e.reason));
        }
        QCOMPARE(p.wl->history.undoCount(), steps);
        QCOMPARE(names(w), (QStringList{"12a-1.wav", "12a-2.wav", "12a-3.wav"}));
        QCOMPARE(listing(*p.wl), (QStringList{"12a-1.wav=1", "12a-2.wav=2", "12a-3.wav=3"}));
    }

    // Names already taken are never overwritten: in deleted/ and in the
    // folder, the newcomer gets a suffix.
    void clashesGetASuffix() {
        TestProject p;
        Word *w = p.add(QStringLiteral("12"), QStringLiteral("太阳"), QStringLiteral("tʰai35"));
        for (int k = 1; k <= 3; ++k) {
            recordings::keep(*p.wl, *w, 0, tagged(k));
            recordings::remove(*p.wl, *w, 0);
        }
        QCOMPARE(listing(*p.wl), (QStringList{"deleted/12-1.wav=1", "deleted/12-1_2.wav=2", "deleted/12-1_3.wav=3"}));
        // A stray file where a renumbered recording would go.
        recordings::keep(*p.wl, *w, 0, tagged(4));
        audio::write_wav(recordings::folder(*p.wl) + "/13-1.wav", tagged(9));
        QCOMPARE(w->change_num(QStringLiteral("13")).kind, Word::NumChange::Kind::Done);
        QCOMPARE(names(w), QStringList{"13-1_2.wav"});
        QVERIFY(listing(*p.wl).contains("13-1.wav=9"));
        QVERIFY(listing(*p.wl).contains("13-1_2.wav=4"));
    }

    // A move whose file is gone by then is skipped and logged; undo goes on.
    void missingFileSkippedOnUndo() {
        TestProject p;
        Word *w = threeRecorded(p);
        {
            History::Command c(p.wl->history, QStringLiteral("删除录音"));
            recordings::remove(*p.wl, *w, 0);
        }
        QVERIFY(QFile::remove(recordings::deleted_folder(*p.wl) + "/12a-1.wav"));
        LogLines log;
        p.wl->history.undo();
        QCOMPARE(names(w), (QStringList{"12a-1.wav", "12a-2.wav", "12a-3.wav"}));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].contains("12a-1.wav") && log.lines[0].contains(QStringLiteral("录音文件缺失")),
                 qPrintable(log.lines[0]));
        // The variant names a file that is not there: its row says so.
        try {
            audio::read(recordings::path_of(*p.wl, *w, 0));
            QFAIL("read a missing file");
        } catch (const audio::AudioError &e) {
            QCOMPARE(e.reason, QStringLiteral("录音文件缺失"));
        }
        // Deleting the entry now moves the others and clears the missing one.
        p.wl->delete_word(w);
        QCOMPARE(listing(*p.wl), (QStringList{"deleted/12a-2.wav=2", "deleted/12a-3.wav=3"}));
    }

    // A command taken back before it ends puts the files back too.
    void takenBackCommandMovesBack() {
        TestProject p;
        Word *w = threeRecorded(p);
        History::Command c(p.wl->history, QStringLiteral("删除项目"));
        p.wl->delete_word(w);
        QVERIFY(p.wl->history.take_back());
        QCOMPARE(listing(*p.wl), (QStringList{"12a-1.wav=1", "12a-2.wav=2", "12a-3.wav=3"}));
    }

    // A copy of the project under another name ("将我的版本另存为副本")
    // takes its recordings along, deleted ones included; the original keeps
    // its own.
    void copyTakesTheRecordings() {
        TestProject p;
        p.wl->access.ask_when_changed = true;
        Word *w = threeRecorded(p);
        recordings::remove(*p.wl, *w, 2);
        p.wl->save();
        const QStringList files = listing(*p.wl);
        // Another program saves the file meanwhile.
        {
            ScriptedPrompter other;
            const std::unique_ptr<Wordlist> wl = Wordlist::open(p.wl->path, &other);
            wl->add_word(wl->make_num(QStringLiteral("9")), QStringLiteral("别人的"), {}, QString());
            wl->save();
        }
        // A file already where a copy goes is moved aside, not overwritten.
        const QString copy = p.dir.filePath("mine.cb");
        QVERIFY(QDir().mkpath(p.dir.filePath("mine.audio")));
        audio::write_wav(p.dir.filePath("mine.audio/12a-1.wav"), tagged(8));
        p.prompter.answers << QStringLiteral("将我的版本另存为副本");
        p.prompter.fileAnswers << copy;
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();
        QCOMPARE(p.wl->path, copy);
        QStringList expected = files;
        expected << "deleted/12a-1.wav=8";
        expected.sort();
        QCOMPARE(listing(*p.wl), expected);
        ScriptedPrompter prompter;
        const std::unique_ptr<Wordlist> original = Wordlist::open(p.dir.filePath("test.cb"), &prompter);
        QCOMPARE(listing(*original), files);
        // Later recordings go to the copy's folder.
        recordings::attach(*p.wl, *p.wl->get_word("2"), 0, p.dir.filePath("test.audio/12a-1.wav"));
        QVERIFY(listing(*p.wl).contains("2-1.wav=1"));
        QCOMPARE(listing(*original), files);
    }
};

QTEST_GUILESS_MAIN(TestRecordings)
#include "tst_recordings.moc"

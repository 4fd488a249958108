#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "ScriptedSound.h"
#include "app/MainWindow.h"
#include "app/Pages.h"
#include "model/Recordings.h"
#include "ui/Basics.h"
#include "ui/LazyWidget.h"
#include "ui/Master.h"
#include "ui/RecordingRow.h"
#include "ui/Waveform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The main window on a project of two entries, 天 with two variants, with
// scripted questions, editors and sound devices.
struct Window {
    ScriptedSound sound;
    ScriptedPrompter prompter;
    ScriptedEditors editors;
    TestProject p;
    MainWindow w{&prompter, &editors};
    QString path;

    Window() {
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55;tʰi55"));
        path = p.wl->path;
        w.sound = &sound;
        w.set_wl(std::move(p.wl));
        // Shown, so that a variant's tab is built when it comes to the front.
        w.show();
    }
    Wordlist &wl() { return *w.wordlist; }
    Word *word(const char *num) { return wl().get_word(QString::fromUtf8(num)); }
    std::unique_ptr<Wordlist> reopen() {
        ScriptedPrompter quiet;
        return Wordlist::open(path, &quiet);
    }
    void show(const char *num, int page = 0) { w.master->set_left(Item(word(num)), page); }
    // The row of variant i, brought to the front (a variant's tab is built
    // when first shown).
    RecordingRow *row(int i) {
        QWidget *scope = w.master->leftWidget;
        if (auto *tabs = scope->findChild<QTabWidget *>(QStringLiteral("variants"))) {
            tabs->setCurrentIndex(i);
            scope = tabs->widget(i);
            if (auto *lazy = qobject_cast<LazyWidget *>(scope)) lazy->content();
        }
        for (RecordingRow *r : scope->findChildren<RecordingRow *>())
            if (r->property("variant").toInt() == i) return r;
        return nullptr;
    }
    QString file(const char *num, int i) { return recordings::path_of(wl(), *word(num), i); }
    // Records variant i of the entry shown: the button, then the button again.
    void record(int i) {
        RecordingRow *r = row(i);
        QVERIFY(r);
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QVERIFY(sound.recording());
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
    }
};

// Samples as a 16-bit file keeps them.
std::vector<float> quantised(const audio::Sound &s) {
    std::vector<float> out;
    for (float v : s.samples) out.push_back(float(std::lround(v * 32767.0f)) / 32767.0f);
    return out;
}

bool sameSound(const audio::Sound &a, const audio::Sound &b) {
    if (a.rate != b.rate || a.samples.size() != b.samples.size()) return false;
    const std::vector<float> qa = quantised(a);
    for (size_t k = 0; k < qa.size(); ++k)
        if (std::abs(qa[k] - b.samples[k]) > 1.0f / 16384) return false;
    return true;
}

QString writeTone(const QString &path, double seconds) {
    audio::write_wav(path, tone(seconds, 44100, 220));
    return path;
}

} // namespace

class TestRecordings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { basics::start(); }

    // The word page's row records through the microphone; the sound is saved
    // as a file of the project, and a project opened again plays that file.
    void recordSaveReopenPlay() {
        Window x;
        x.sound.heard = tone(0.8, 48000);
        x.show("2");
        RecordingRow *r = x.row(1);
        QVERIFY(r);
        QCOMPARE(r->message(), QStringLiteral("（无录音）"));
        QVERIFY(!r->playButton()->isEnabled());

        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QVERIFY(x.sound.recording());
        QCOMPARE(r->recordButton()->text(), QStringLiteral("■ 停止"));
        QTRY_VERIFY(r->meter()->isVisibleTo(r) && r->meter()->value() == 40);
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QVERIFY(!x.sound.recording());

        QTRY_VERIFY(!x.file("2", 1).isEmpty());
        QCOMPARE(x.wl().history.undoStep().name, QStringLiteral("录音"));
        QVERIFY(x.file("2", 0).isEmpty());
        QCOMPARE(QFileInfo(x.file("2", 1)).dir().absolutePath(),
                 QFileInfo(recordings::folder(x.wl())).absoluteFilePath());

        std::unique_ptr<Wordlist> back = x.reopen();
        QVERIFY(back);
        Word *w = back->get_word(QStringLiteral("2"));
        const QString kept = recordings::path_of(*back, *w, 1);
        QVERIFY(!kept.isEmpty());
        QVERIFY(sameSound(x.sound.heard, audio::read(kept)));

        // The reopened project's page plays that file.
        ScriptedSound speaker;
        ScriptedEditors editors;
        Master m(back.get(), &editors, page_builders());
        m.sound = &speaker;
        m.set_left(Item(w), 1);
        RecordingRow *again = nullptr;
        for (RecordingRow *row : m.leftWidget->findChildren<RecordingRow *>())
            if (row->property("variant").toInt() == 1) again = row;
        QVERIFY(again);
        QVERIFY(again->waveform());
        QVERIFY(qAbs(again->waveform()->seconds() - 0.8) < 0.01);
        QTest::mouseClick(again->playButton(), Qt::LeftButton);
        QCOMPARE(speaker.plays.size(), 1);
        QCOMPARE(speaker.plays[0].path, kept);
        QVERIFY(sameSound(x.sound.heard, speaker.plays[0].sound));
        QCOMPARE(again->playButton()->text(), QStringLiteral("■ 停止"));
        speaker.end();
        QTRY_COMPARE(again->playButton()->text(), QStringLiteral("▶ 播放"));
    }

    // A second recording of a variant asks first; "替换" keeps the new one
    // and moves the first to deleted/, "取消" does not start recording.
    void secondRecordingAsks_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replace") << QStringLiteral("替换") << true;
        QTest::newRow("cancel") << QStringLiteral("取消") << false;
    }
    void secondRecordingAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        Window x;
        x.sound.heard = tone(0.3);
        x.show("1");
        x.record(0);
        QTRY_VERIFY(!x.file("1", 0).isEmpty());
        const QString first = x.file("1", 0);
        const QByteArray firstBytes = [&] { QFile f(first); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QVERIFY(x.prompter.asked.isEmpty());

        x.sound.heard = tone(0.6);
        x.prompter.answers << answer;
        RecordingRow *r = x.row(0);
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QCOMPARE(x.prompter.texts(QStringLiteral("ask")),
                 QStringList{QStringLiteral("这个读音已经有录音。用新的录音替换它吗？")});
        QCOMPARE(x.sound.recording(), replaced);
        QCOMPARE(x.sound.recordings, replaced ? 2 : 1);
        if (!replaced) {
            QCOMPARE(x.file("1", 0), first);
            QCOMPARE(x.wl().history.undoCount(), 1);
            return;
        }
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QTRY_COMPARE(x.wl().history.undoCount(), 2);
        std::unique_ptr<Wordlist> back = x.reopen();
        const QString now = recordings::path_of(*back, *back->get_word(QStringLiteral("1")), 0);
        QVERIFY(qAbs(audio::read(now).seconds() - 0.6) < 0.01);
        // The first is kept aside, not lost.
        bool found = false;
        for (const QFileInfo &f : QDir(recordings::folder(x.wl()) + QStringLiteral("/deleted")).entryInfoList(QDir::Files)) {
            QFile g(f.absoluteFilePath());
            g.open(QIODevice::ReadOnly);
            found = found || g.readAll() == firstBytes;
        }
        QVERIFY(found);
    }

    // "删除录音" is a command: the file goes aside, and undo brings it back.
    void deleteAndUndo() {
        Window x;
        x.show("2");
        x.record(0);
        QTRY_VERIFY(!x.file("2", 0).isEmpty());
        const QString kept = x.file("2", 0);
        RecordingRow *r = x.row(0);
        QVERIFY(r->deleteButton()->isEnabled());
        QTest::mouseClick(r->deleteButton(), Qt::LeftButton);
        QVERIFY(x.file("2", 0).isEmpty());
        QVERIFY(!QFile::exists(kept));
        QCOMPARE(x.wl().history.undoStep().name, QStringLiteral("删除录音"));
        QVERIFY(recordings::path_of(*x.reopen(), *x.reopen()->get_word(QStringLiteral("2")), 0).isEmpty());
        QCOMPARE(x.row(0)->message(), QStringLiteral("（无录音）"));

        x.w.undo();
        QCOMPARE(x.file("2", 0), kept);
        QVERIFY(QFile::exists(kept));
        {
            std::unique_ptr<Wordlist> back = x.reopen();
            QCOMPARE(recordings::path_of(*back, *back->get_word(QStringLiteral("2")), 0), kept);
        }
        QVERIFY(x.row(0)->waveform());
        x.w.redo();
        QVERIFY(x.file("2", 0).isEmpty());
        QVERIFY(!QFile::exists(kept));
    }

    // A recording whose file is missing or cannot be read says so on its row,
    // never in a box; the rest of the page works.
    void unreadableFileOnItsRow_data() {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray("<none>") << QStringLiteral("录音文件缺失");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("录音文件是空的");
        QTest::newRow("not sound") << QByteArray("这不是录音，只是一些文字。\n").repeated(20)
                                   << QStringLiteral("不是可以读取的录音文件");
        QTest::newRow("damaged header") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20).append(200, '\x7f')
                                        << QStringLiteral("不是可以读取的录音文件");
    }
    void unreadableFileOnItsRow() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        Window x;
        Word *w = x.word("2");
        const QString name = QStringLiteral("2-1.wav");
        QDir().mkpath(recordings::folder(x.wl()));
        if (content != "<none>") {
            QFile f(recordings::folder(x.wl()) + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        w->ipalist[0].audio = name;
        x.wl().save();
        x.show("2");
        RecordingRow *r = x.row(0);
        QVERIFY(r);
        QVERIFY2(r->message().startsWith(message), qPrintable(r->message()));
        QVERIFY(!r->waveform());
        QVERIFY(!r->playButton()->isEnabled());
        QVERIFY(x.prompter.asked.isEmpty());
        // The page works: the other variant records, and this one can be
        // recorded again.
        x.record(1);
        QTRY_VERIFY(!x.file("2", 1).isEmpty());
        QVERIFY(x.prompter.asked.isEmpty());
        QVERIFY(x.row(0)->message().startsWith(message));
        QVERIFY(x.row(0)->deleteButton()->isEnabled());
    }

    // Playing that fails is said on the row, not in a box: a file that went
    // after the page was built takes the waveform's place; without a
    // loudspeaker the waveform stays.
    void playingFails_data() {
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<QString>("message");
        QTest::newRow("file gone") << true << QStringLiteral("录音文件缺失");
        QTest::newRow("no loudspeaker") << false << QStringLiteral("没有找到放音设备");
    }
    void playingFails() {
        QFETCH(bool, fileGone);
        QFETCH(QString, message);
        Window x;
        x.show("1");
        x.record(0);
        QTRY_VERIFY(!x.file("1", 0).isEmpty());
        RecordingRow *r = x.row(0);
        QVERIFY(r->waveform());
        if (fileGone) QVERIFY(QFile::remove(x.file("1", 0)));
        else x.sound.loudspeaker = false;
        QTest::mouseClick(r->playButton(), Qt::LeftButton);
        QCOMPARE(r->message(), message);
        QCOMPARE(r->waveform()->isHidden(), fileGone);
        QCOMPARE(r->playButton()->isEnabled(), !fileGone);
        QCOMPARE(r->playButton()->text(), QStringLiteral("▶ 播放"));
        QVERIFY(x.prompter.asked.isEmpty());
    }

    // A project opened read-only is listened to, not changed.
    void readOnlyListens() {
        Window x;
        x.show("1");
        x.record(0);
        QTRY_VERIFY(!x.file("1", 0).isEmpty());
        x.w.master->read_only = true;
        x.show("2");
        x.show("1");
        RecordingRow *r = x.row(0);
        QVERIFY(!r->recordButton()->isEnabled());
        QVERIFY(!r->deleteButton()->isEnabled());
        QVERIFY(!r->attachButton()->isEnabled());
        QVERIFY(r->playButton()->isEnabled());
        QTest::mouseClick(r->playButton(), Qt::LeftButton);
        QCOMPARE(x.sound.plays.size(), 1);
    }

    // Without a microphone the row says so; nothing is asked or changed.
    void noMicrophone() {
        Window x;
        x.sound.microphone = false;
        x.show("1");
        RecordingRow *r = x.row(0);
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QCOMPARE(r->message(), QStringLiteral("没有找到录音设备"));
        QCOMPARE(r->recordButton()->text(), QStringLiteral("● 录音"));
        QVERIFY(x.prompter.asked.isEmpty());
        QCOMPARE(x.wl().history.undoCount(), 0);
        QVERIFY(r->attachButton()->isEnabled());
    }

    // Recording also stops by Esc and by itself after the longest time; what
    // was heard is kept either way.
    void recordingStops_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Esc") << true;
        QTest::newRow("time") << false;
    }
    void recordingStops() {
        QFETCH(bool, byEscape);
        Window x;
        x.w.show();
        x.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&x.w));
        const int longest = RecordingRow::longest_ms;
        if (!byEscape) RecordingRow::longest_ms = 300;
        x.show("1");
        RecordingRow *r = x.row(0);
        QTest::mouseClick(r->recordButton(), Qt::LeftButton);
        QVERIFY(x.sound.recording());
        if (byEscape) QTest::keyClick(r->recordButton(), Qt::Key_Escape);
        QTRY_VERIFY(!x.sound.recording());
        RecordingRow::longest_ms = longest;
        QTRY_VERIFY(!x.file("1", 0).isEmpty());
    }

    // The space bar plays the variant on screen, unless a text field has the
    // focus; playing stops when the page changes.
    void spaceBarPlays() {
        Window x;
        x.w.show();
        x.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&x.w));
        x.show("2");
        x.record(1);
        QTRY_VERIFY(!x.file("2", 1).isEmpty());
        x.show("2", 1);
        QTRY_VERIFY(x.row(1) && x.row(1)->waveform());
        RecordingRow *r = x.row(1);
        r->setFocus();
        QTest::keyClick(r, Qt::Key_Space);
        QCOMPARE(x.sound.plays.size(), 1);
        QCOMPARE(x.sound.plays[0].path, x.file("2", 1));
        QVERIFY(x.sound.playing());

        x.show("1");
        QVERIFY(!x.sound.playing());

        auto *search = x.w.findChild<QLineEdit *>();
        QVERIFY(search);
        x.show("2", 1);
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Space);
        QCOMPARE(x.sound.plays.size(), 1);
        QCOMPARE(search->text(), QStringLiteral(" "));
    }

    // A click on the waveform plays from there; a drag plays the stretch.
    void waveformPlaysFromThere() {
        Window x;
        x.sound.heard = tone(2.0);
        x.show("1");
        x.record(0);
        QTRY_VERIFY(!x.file("1", 0).isEmpty());
        Waveform *wave = x.row(0)->waveform();
        QVERIFY(wave);
        QTRY_VERIFY(wave->width() > 100);
        const int w = wave->width() - 1;
        const int y = wave->height() / 2;
        QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(w / 2, y));
        QCOMPARE(x.sound.plays.size(), 1);
        QVERIFY(qAbs(x.sound.plays[0].from - 1.0) < 0.02);
        QCOMPARE(x.sound.plays[0].to, 0.0);

        QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(w / 4, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(3 * w / 4, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wave, &move);
        QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(3 * w / 4, y));
        QCOMPARE(x.sound.plays.size(), 2);
        QVERIFY(qAbs(x.sound.plays[1].from - 0.5) < 0.02);
        QVERIFY(qAbs(x.sound.plays[1].to - 1.5) < 0.02);
    }

    // On a word of two syllables, "标记音节" turns the waveform's drags into
    // the syllables' stretches, one after the other; the last one keeps them
    // as one command, saved. "清除音节" takes them away, undo brings them back.
    void markSyllables() {
        Window x;
        x.sound.heard = tone(2.0);
        const ParseResult parsed = x.wl().cut_sep(QStringLiteral("tʰai35 iaŋ0"));
        x.wl().add_word(x.wl().make_num(QStringLiteral("3")), QStringLiteral("太阳"), parsed.variants, QString());
        x.show("1");
        x.record(0);
        QTRY_VERIFY(!x.file("1", 0).isEmpty());
        QVERIFY(x.row(0)->waveform());
        QVERIFY(!x.row(0)->markButton()); // one syllable: nothing to mark
        x.show("3");
        x.record(0);
        QTRY_VERIFY(!x.file("3", 0).isEmpty());
        RecordingRow *r = x.row(0);
        QVERIFY(r->markButton());
        QVERIFY(!r->clearSpansButton()->isEnabled());
        Waveform *wave = r->waveform();
        QTRY_VERIFY(wave->width() > 100);
        const int w = wave->width() - 1, y = wave->height() / 2;
        auto drag = [&wave, y](int from, int to) {
            QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(from, y));
            QMouseEvent move(QEvent::MouseMove, QPointF(to, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(wave, &move);
            QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(to, y));
        };

        QTest::mouseClick(r->markButton(), Qt::LeftButton);
        QVERIFY(wave->marking());
        QCOMPARE(r->markButton()->text(), QStringLiteral("取消标记"));
        QCOMPARE(wave->hint(), QStringLiteral("拖动标出第1个音节（tʰai35）"));
        drag(w / 10, 4 * w / 10);
        QCOMPARE(wave->spans().size(), 1);
        QCOMPARE(wave->hint(), QStringLiteral("拖动标出第2个音节（iaŋ0）"));
        QCOMPARE(wave->width() - 1, w); // the waveform keeps its width while marking
        // While marking a click plays nothing and marks nothing.
        QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(w / 2, y));
        QVERIFY(x.sound.plays.isEmpty());
        QCOMPARE(wave->spans().size(), 1);
        // A drag wholly inside the first syllable's stretch marks nothing.
        drag(w / 10, 3 * w / 10);
        QCOMPARE(wave->spans().size(), 1);
        QCOMPARE(wave->hint(), QStringLiteral("第2个音节要在第1个之后，请重新拖动"));
        // A drag over the first syllable's stretch starts where it ended.
        drag(3 * w / 10, 8 * w / 10);
        QVERIFY(x.sound.plays.isEmpty());
        QCOMPARE(x.wl().history.undoStep().name, QStringLiteral("标记音节"));
        const QVector<Span> marks = x.word("3")->ipalist[0].spans;
        QCOMPARE(marks.size(), 2);
        QVERIFY(qAbs(marks[0].start - 0.2) < 0.02);
        QVERIFY(qAbs(marks[0].end - 0.8) < 0.02);
        QCOMPARE(marks[1].start, marks[0].end);
        QVERIFY(qAbs(marks[1].end - 1.6) < 0.02);
        QCOMPARE(x.reopen()->get_word(QStringLiteral("3"))->ipalist[0].spans, marks);

        // The row shows them and plays again on a click.
        r = x.row(0);
        wave = r->waveform();
        QTRY_COMPARE(wave->width() - 1, w);
        QCOMPARE(wave->spans(), marks);
        QVERIFY(!wave->marking());
        QVERIFY(wave->hint().isEmpty());
        QCOMPARE(r->markButton()->text(), QStringLiteral("标记音节"));
        QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(w / 2, y));
        QCOMPARE(x.sound.plays.size(), 1);

        // Marking given up keeps the marks there were.
        QTest::mouseClick(r->markButton(), Qt::LeftButton);
        QVERIFY(wave->spans().isEmpty());
        drag(w / 10, 2 * w / 10);
        QTest::mouseClick(r->markButton(), Qt::LeftButton);
        QVERIFY(!wave->marking());
        QCOMPARE(wave->spans(), marks);
        QCOMPARE(x.word("3")->ipalist[0].spans, marks);

        QVERIFY(r->clearSpansButton()->isEnabled());
        QTest::mouseClick(r->clearSpansButton(), Qt::LeftButton);
        QVERIFY(x.word("3")->ipalist[0].spans.isEmpty());
        QVERIFY(x.reopen()->get_word(QStringLiteral("3"))->ipalist[0].spans.isEmpty());
        QVERIFY(x.row(0)->waveform()->spans().isEmpty());
        x.w.undo();
        QCOMPARE(x.word("3")->ipalist[0].spans, marks);
        QCOMPARE(x.reopen()->get_word(QStringLiteral("3"))->ipalist[0].spans, marks);
        QCOMPARE(x.row(0)->waveform()->spans(), marks);
    }

    // "添加录音文件…" attaches a sound file; a file that is not sound is
    // refused with its reason and changes nothing.
    void attachFile() {
        Window x;
        QTemporaryDir elsewhere;
        const QString good = writeTone(elsewhere.filePath(QStringLiteral("take.wav")), 1.5);
        const QString bad = elsewhere.filePath(QStringLiteral("notes.wav"));
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("not a sound at all\n").repeated(50));
        }
        x.show("1");
        x.prompter.fileAnswers << bad;
        QTest::mouseClick(x.row(0)->attachButton(), Qt::LeftButton);
        QVERIFY(x.file("1", 0).isEmpty());
        QCOMPARE(x.wl().history.undoCount(), 0);
        const auto tells = x.prompter.asked;
        QCOMPARE(tells.last().kind, QStringLiteral("tell"));
        QVERIFY(tells.last().text.startsWith(QStringLiteral("无法添加录音文件")));
        QVERIFY(!tells.last().detail.isEmpty());

        x.prompter.fileAnswers << good;
        QTest::mouseClick(x.row(0)->attachButton(), Qt::LeftButton);
        QVERIFY(!x.file("1", 0).isEmpty());
        QVERIFY(QFile::exists(good));
        std::unique_ptr<Wordlist> back = x.reopen();
        QVERIFY(qAbs(audio::read(recordings::path_of(*back, *back->get_word(QStringLiteral("1")), 0)).seconds() - 1.5) <
                0.01);
        QVERIFY(x.row(0)->waveform());
    }

    // "导入录音文件夹…" attaches the files by their numbers, says what it did,
    // and asks before replacing recordings the variants have.
    void attachFolderThroughMenu_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("first"); // entry 1's recording afterwards, in seconds
        QTest::newRow("replace") << QStringLiteral("替换") << 2.0;
        QTest::newRow("keep") << QStringLiteral("不替换") << 1.0;
        QTest::newRow("cancel") << QStringLiteral("取消") << 1.0;
    }
    void attachFolderThroughMenu() {
        QFETCH(QString, answer);
        QFETCH(double, first);
        Window x;
        QAction *menu = nullptr;
        for (QAction *a : x.w.findChildren<QAction *>())
            if (a->text() == QStringLiteral("导入录音文件夹…")) menu = a;
        QVERIFY(menu && menu->isEnabled());
        QTemporaryDir folder;
        writeTone(folder.filePath(QStringLiteral("1.wav")), 1.0);
        writeTone(folder.filePath(QStringLiteral("002-2.wav")), 1.2);
        writeTone(folder.filePath(QStringLiteral("7.wav")), 0.5);
        QFile text(folder.filePath(QStringLiteral("readme.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();

        x.prompter.fileAnswers << folder.path();
        menu->trigger();
        QCOMPARE(x.prompter.texts(QStringLiteral("ask")), QStringList());
        QCOMPARE(x.prompter.asked.last().title, QStringLiteral("导入录音文件夹"));
        QVERIFY(x.prompter.asked.last().detail.contains(QStringLiteral("7.wav")));
        QCOMPARE(x.wl().history.undoCount(), 1);
        {
            std::unique_ptr<Wordlist> back = x.reopen();
            auto seconds = [&](const char *num, int i) {
                return audio::read(recordings::path_of(*back, *back->get_word(QString::fromUtf8(num)), i)).seconds();
            };
            QVERIFY(qAbs(seconds("1", 0) - 1.0) < 0.01);
            QVERIFY(qAbs(seconds("2", 1) - 1.2) < 0.01);
            QVERIFY(recordings::path_of(*back, *back->get_word(QStringLiteral("2")), 0).isEmpty());
        }

        writeTone(folder.filePath(QStringLiteral("1.wav")), 2.0);
        x.prompter.clear();
        x.prompter.fileAnswers << folder.path();
        x.prompter.answers << answer;
        menu->trigger();
        QCOMPARE(x.prompter.texts(QStringLiteral("ask")),
                 QStringList{QStringLiteral("有2个读音已经有录音。用文件夹里的录音替换它们吗？")});
        QCOMPARE(x.prompter.texts(QStringLiteral("tell")).size(), answer == QStringLiteral("取消") ? 0 : 1);
        std::unique_ptr<Wordlist> back = x.reopen();
        QVERIFY(qAbs(audio::read(recordings::path_of(*back, *back->get_word(QStringLiteral("1")), 0)).seconds() - first) <
                0.01);
        QCOMPARE(x.wl().history.undoCount(), first == 2.0 ? 2 : 1);
        if (first != 2.0) return;
        // One step takes the whole folder back.
        x.w.undo();
        QVERIFY(qAbs(audio::read(x.file("1", 0)).seconds() - 1.0) < 0.01);
    }
};

QTEST_MAIN(TestRecordings)
#include "tst_ui_recordings.moc"

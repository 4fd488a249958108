#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "ScriptedSound.h"
#include "app/MainWindow.h"
#include "app/Pages.h"
#include "model/Recordings.h"
#include "ui/Basics.h"
#include "ui/Master.h"
#include "ui/RecordingRow.h"
#include "ui/Waveform.h"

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
    }
    Wordlist &wl() { return *w.wordlist; }
    Word *word(const char *num) { return wl().get_word(QString::fromUtf8(num)); }
    std::unique_ptr<Wordlist> reopen() {
        ScriptedPrompter quiet;
        return Wordlist::open(path, &quiet);
    }
    void show(const char *num, int page = 0) { w.master->set_left(Item(word(num)), page); }
    // The recording rows of the page shown, by variant.
    QList<RecordingRow *> rows() const {
        QList<RecordingRow *> out = w.master->leftWidget->findChildren<RecordingRow *>();
        std::sort(out.begin(), out.end(), [](RecordingRow *a, RecordingRow *b) {
            return a->property("variant").toInt() < b->property("variant").toInt();
        });
        return out;
    }
    // The row of variant i, built (a variant's tab is built when first shown).
    RecordingRow *row(int i) {
        if (auto *tabs = w.master->leftWidget->findChild<QTabWidget *>(QStringLiteral("variants")))
            tabs->setCurrentIndex(i);
        for (RecordingRow *r : w.master->leftWidget->findChildren<RecordingRow *>())
            if (r->property("variant").toInt() == i && r->isVisibleTo(w.master->leftWidget)) return r;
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
                                        << QStringLiteral("录音文件");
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
        x.w.show();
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
};

QTEST_MAIN(TestRecordings)
#include "tst_ui_recordings.moc"

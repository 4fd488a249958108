// The tone analysis as the user meets it: "声调分析" in the menu measures the
// recordings on a thread with a progress bar, then shows a plot per tone
// with its suggested value, the syllable written down wrong and the silent
// recording as links to their entries; clicking a line plays its recording;
// a second visit reads the pitch from the cache at once; "取消" stops the
// measuring; the figure and contours export. Set JIYIN_SCREENSHOT_DIR to
// keep a picture of the page.
#include "MenuWindow.h"
#include "ScriptedSound.h"
#include "VoiceProject.h"
#include "model/ProjectLock.h"
#include "ui/Basics.h"
#include "ui/TonesPage.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

namespace {

struct Window : MenuWindow {
    ScriptedSound sound;
    QString path;
    Window()
        : MenuWindow([](TestProject &p) {
              voice::fillTones(p, 6, true, true);
              p.wl->save();
          }) {
        path = w.wordlist->path;
        w.sound = &sound;
        w.master->sound = &sound;
    }
    tones_page::Page *show() {
        trigger(QStringLiteral("声调分析"));
        return w.master->leftWidget->findChild<tones_page::Page *>();
    }
    QString cacheFile() const { return QFileInfo(path).dir().filePath(QStringLiteral("test.audio/tones.cache")); }
};

QStringList suggested(const tones_page::Page *page) {
    QStringList out;
    for (const tones::Category &c : page->result().analysis.categories) out << c.tone + QLatin1Char('>') + c.suggested;
    return out;
}

} // namespace

class TestUiTones : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void measuresThenShows() {
        Window x;
        x.w.resize(1280, 900);
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        tones_page::Page *page = x.show();
        QVERIFY(page);
        QCOMPARE(x.w.master->item.kind, Item::Kind::Tones);
        QProgressBar *bar = page->findChild<QProgressBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 26);
        QTRY_VERIFY_WITH_TIMEOUT(page->figure(), 20000);
        QVERIFY(!bar->isVisibleTo(page));
        QCOMPARE(suggested(page), QStringList({"214>214", "35>35", "51>51", "55>55"}));
        QVERIFY(x.link(QStringLiteral("90 错：记为35，更接近51")));
        QVERIFY(x.link(QStringLiteral("91 静：录音里没有声音")));
        QVERIFY(QFileInfo::exists(x.cacheFile()));
        if (const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR"); !dir.isEmpty())
            x.w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("tones.png")));

        // The syllable written down wrong opens its entry.
        QTest::mouseClick(x.link(QStringLiteral("90 错：记为35，更接近51")), Qt::LeftButton);
        QCOMPARE(x.w.master->item.kind, Item::Kind::Word);
        QCOMPARE(x.w.master->item.word->num->num, QStringLiteral("90"));
    }

    // Clicking a line plays its recording and names its entry.
    void clickPlays() {
        Window x;
        x.w.resize(1280, 900);
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        tones_page::Page *page = x.show();
        QTRY_VERIFY_WITH_TIMEOUT(page->figure(), 20000);
        const tones::ProjectTones &r = page->result();
        // The first contour of 51: the seventh... found by its tone.
        int c = 0;
        while (r.analysis.contours[c].tone != QLatin1String("51")) ++c;
        const tones::Recording &rec = r.recordings[r.analysis.contours[c].index];
        QTest::mouseClick(page->figure(), Qt::LeftButton, {}, page->figure()->pointOf(c, 7).toPoint());
        QCOMPARE(page->figure()->picked(), c);
        QCOMPARE(x.sound.plays.size(), 1);
        QCOMPARE(x.sound.plays[0].path, rec.path);
        QLabel *picked = page->findChild<QLabel *>(QStringLiteral("picked"));
        QCOMPARE(picked->text(), tones::recording_name(rec) + QStringLiteral(" ta51"));
        QVERIFY(x.sound.playing());
        // Away from every line, nothing is picked again.
        QTest::mouseClick(page->figure(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(x.sound.plays.size(), 1);
        // Playing stops when the page changes.
        x.w.master->set_left(Item(x.w.wordlist->get_word(QStringLiteral("1"))));
        QVERIFY(!x.sound.playing());
    }

    // The second visit measures nothing: the cache knows every recording.
    void cachedAtOnce() {
        Window x;
        QTRY_VERIFY_WITH_TIMEOUT(x.show()->figure(), 20000);
        x.w.master->set_left(Item(x.w.wordlist->get_word(QStringLiteral("1"))));
        x.w.wordlist->save(); // drops the pages built
        int measured = 0;
        const auto previous = tones_page::Page::measure;
        tones_page::Page::measure = [&measured](const tones::Recording &r) {
            ++measured;
            return tones::measure_recording(r);
        };
        tones_page::Page *page = x.show();
        tones_page::Page::measure = previous;
        QVERIFY(page->figure());
        QVERIFY(!page->busy());
        QCOMPARE(measured, 0);
        QCOMPARE(suggested(page), QStringList({"214>214", "35>35", "51>51", "55>55"}));
    }

    // "取消" stops the measuring: what was measured is shown, the rest said.
    void cancel() {
        Window x;
        QSemaphore go;
        const auto previous = tones_page::Page::measure;
        tones_page::Page::measure = [&go](const tones::Recording &r) {
            go.acquire();
            return tones::measure_recording(r);
        };
        tones_page::Page *page = x.show();
        go.release(20);
        QTRY_COMPARE(page->findChild<QProgressBar *>()->value(), 20);
        page->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        go.release(1); // the measuring under way ends
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 20000);
        tones_page::Page::measure = previous;
        QLabel *status = page->findChild<QLabel *>(QStringLiteral("status"));
        const int done = page->result().recordings.size();
        QVERIFY(done == 20 || done == 21);
        QCOMPARE(status->text(), QStringLiteral("已取消：%1个录音没有分析。").arg(26 - done));
        QVERIFY(page->figure());
        // What was measured is kept for the next visit.
        QCOMPARE(tones::PitchCache(x.cacheFile()).size(), done);
    }

    void exports_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "png" << "图.png";
        QTest::newRow("svg") << "svg" << "图";
        QTest::newRow("csv") << "csv" << "曲线.csv";
    }
    void exports() {
        QFETCH(QString, button);
        QFETCH(QString, name);
        Window x;
        tones_page::Page *page = x.show();
        QTRY_VERIFY_WITH_TIMEOUT(page->figure(), 20000);
        QTemporaryDir out;
        x.prompter.fileAnswers << out.filePath(name);
        page->findChild<QPushButton *>(button)->click();
        const QString written = out.filePath(name.endsWith(button) ? name : name + '.' + button);
        QFile f(written);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(written));
        const QByteArray bytes = f.readAll();
        if (button == "png") {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "PNG"));
            QCOMPARE(image.size(), page->figure()->sizeHint() * 2);
        } else if (button == "svg") {
            QVERIFY(bytes.contains("<svg"));
            QVERIFY(bytes.contains("<path"));
        } else {
            const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1 + 25 + 4);
            QVERIFY(lines[0].startsWith(QStringLiteral("编号,汉语,读音,声调,更接近,时长（秒）,T1,")));
            QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^90,错,1,35,51,"))).size() == 1);
        }
        QCOMPARE(x.prompter.asked.last().text, QStringLiteral("保存成功！"));
    }

    // A project opened read-only (another program holds it) is measured and
    // shown, but nothing of it is written: not even the pitch cache.
    void readOnlyWritesNoCache() {
        Window x;
        ProjectLock other(x.path);
        QCOMPARE(other.lock(), ProjectLock::Result::Locked);
        const QDir audio = QFileInfo(x.cacheFile()).dir();
        const QStringList files = audio.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray project = fileBytes(x.path);
        ScriptedPrompter prompter;
        prompter.answers << QStringLiteral("只读打开");
        MainWindow second(&prompter);
        second.open_path(x.path);
        QVERIFY(second.wordlist && second.wordlist->access.read_only);
        QAction *tones = findAction(second, QStringLiteral("声调分析"));
        QVERIFY(tones && tones->isEnabled());
        tones->trigger();
        auto *page = second.master->leftWidget->findChild<tones_page::Page *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->figure(), 20000);
        QCOMPARE(suggested(page), QStringList({"214>214", "35>35", "51>51", "55>55"}));
        QVERIFY(!QFileInfo::exists(x.cacheFile()));
        QCOMPARE(audio.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
        QCOMPARE(fileBytes(x.path), project);
    }

    void noRecordings() {
        MenuWindow x([](TestProject &p) { p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214")); });
        x.trigger(QStringLiteral("声调分析"));
        QVERIFY(x.w.master->leftWidget->findChildren<QLabel *>().size() >= 2);
        bool said = false;
        for (QLabel *l : x.w.master->leftWidget->findChildren<QLabel *>())
            said |= l->text() == QStringLiteral("没有可分析的录音（单音节读音的录音，或标记了音节的多音节录音）。");
        QVERIFY(said);
    }
};

QTEST_MAIN(TestUiTones)
#include "tst_ui_tones.moc"

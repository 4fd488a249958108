// The main window with an open project, as a user sees it: Chinese menu
// titles and IPA must render with real glyphs. Set JIYIN_SCREENSHOT_DIR to
// keep the picture.
#include "Fixtures.h"
#include "app/MainWindow.h"
#include "ui/Basics.h"
#include "ui/Master.h"

#include <QMenuBar>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

class TestScreenshot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void mainWindowRenders() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        Word *word = p.add("12", "天", "tʰiɛn⁵⁵；tʰi̯e\u0303⁵⁵（老）");
        w.set_wl(std::move(p.wl));
        w.master->set_left(Item(word));
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Every character of the menu titles and of the transcription has a
        // glyph in the font the widgets resolve to.
        QString sample;
        for (QAction *a : w.menuBar()->actions()) sample += a->text();
        sample += word->one_line();
        QTextLayout layout(sample, w.menuBar()->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes()) QVERIFY2(glyph != 0, "a character renders as a box");

        const QImage shot = w.grab().toImage();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/mainwindow.png"));
    }
};

QTEST_MAIN(TestScreenshot)
#include "tst_ui_screenshot.moc"

// The tone-sandhi table as the user meets it: "连读变调" in the menu shows the
// grid in the frame, an example opens its entry on its variant, the page
// scrolls inside a window no wider than the screen, and "导出连读变调表"
// writes the grid through the save dialog. Set JIYIN_SCREENSHOT_DIR to keep a
// picture of the page.
#include "Fixtures.h"
#include "MenuWindow.h"
#include "Perl.h"
#include "analysis/SandhiTable.h"
#include "app/MainWindow.h"
#include "model/Chars.h"
#include "support/ScriptedEditors.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

void add(TestProject &p, const QString &num, const QString &gloss, const QString &ipa) {
    p.add(num, gloss, chars::standardize(ipa));
}

// Two cells: 214+214 (35+214 twice, 21+214 once, in another variant of
// entry 1) and 214+55.
void fill(TestProject &p) {
    add(p, "1", "买米", "mai214₂₁ mi214；mai214₃₅ mi214");
    add(p, "2", "水果", "ʂuei214₃₅ kuo214");
    add(p, "3", "火车", "xuo²¹⁴⁻³⁵ tʂʰɤ⁵⁵");
    add(p, "4", "东西", "tuŋ55 ɕi55");
}

// A main window on the word list, the page shown through the menu.
struct Window : MenuWindow {
    explicit Window(void (*fillWith)(TestProject &) = fill) : MenuWindow(fillWith) {}
    void showTable() { trigger(QStringLiteral("连读变调")); }
    QGridLayout *grid() const {
        auto *scroll = w.master->leftWidget->findChild<QScrollArea *>(QStringLiteral("table"));
        return scroll && scroll->widget() ? qobject_cast<QGridLayout *>(scroll->widget()->layout()) : nullptr;
    }
    ClickLabel *example(const QString &text) const { return link(text); }
};

QString at(QGridLayout *g, int r, int c) {
    QLayoutItem *item = g->itemAtPosition(r, c);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

// The texts of a cell's labels, in order.
QStringList cellTexts(QGridLayout *g, int r, int c) {
    QLayoutItem *item = g->itemAtPosition(r, c);
    QStringList out;
    if (!item || !item->widget()) return out;
    for (QLabel *l : item->widget()->findChildren<QLabel *>()) out << l->text();
    return out;
}

} // namespace

class TestUiSandhi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    // The grid: row and column tones, a line per pattern with its examples.
    void pageShowsTheGrid() {
        Window x;
        x.showTable();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Sandhi);
        QGridLayout *g = x.grid();
        QVERIFY(g);
        QCOMPARE(at(g, 0, 0), SandhiTable::corner());
        QCOMPARE(at(g, 0, 1), QString("214"));
        QCOMPARE(at(g, 0, 2), QString("55"));
        QCOMPARE(at(g, 1, 0), QString("214"));
        QCOMPARE(cellTexts(g, 1, 1), (QStringList{"35+214 ×2", "1 买米", "2 水果", "21+214 ×1", "1 买米"}));
        QCOMPARE(cellTexts(g, 1, 2), (QStringList{"35+55 ×1", "3 火车"}));
    }

    // An example opens its entry on the variant the pair was found in; back
    // returns to the table.
    void exampleOpensItsEntry_data() {
        QTest::addColumn<int>("line");  // which "1 买米": of 35+214 (0) or 21+214 (1)
        QTest::addColumn<int>("variant");
        QTest::newRow("second variant") << 0 << 1;
        QTest::newRow("first variant") << 1 << 0;
    }
    void exampleOpensItsEntry() {
        QFETCH(int, line);
        QFETCH(int, variant);
        Window x;
        x.w.resize(1280, 800);
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        x.showTable();
        QList<ClickLabel *> found;
        for (ClickLabel *l : x.w.master->leftWidget->findChildren<ClickLabel *>())
            if (l->text() == "1 买米") found << l;
        QCOMPARE(found.size(), 2);
        QVERIFY(found[line]->isVisible());
        QTest::mouseClick(found[line], Qt::LeftButton);
        QCOMPARE(x.w.master->item.kind, Item::Kind::Word);
        QCOMPARE(x.w.master->item.word->num->num, QString("1"));
        QCOMPARE(x.w.master->item.word->page, variant);
        x.w.master->backButton()->click();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Sandhi);
        QVERIFY(x.example("2 水果"));
    }

    // A change saved while the table shows: the table is counted again; its
    // undo comes back to the table as it was, and to the file as it was.
    void rebuiltAfterAChangeAndItsUndo() {
        Window x;
        x.showTable();
        {
            History::Command command(x.w.wordlist->history, QStringLiteral("修改汉语"));
            x.w.wordlist->get_word("2")->change_gloss(QStringLiteral("水菓"));
            x.w.wordlist->save();
        }
        QCOMPARE(x.w.master->item.kind, Item::Kind::Sandhi);
        QVERIFY(!x.example("2 水果"));
        QVERIFY(x.example("2 水菓"));

        x.w.undo();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Sandhi);
        QVERIFY(x.example("2 水果"));
        ScriptedPrompter reader;
        const std::unique_ptr<Wordlist> saved = Wordlist::open(x.w.wordlist->path, &reader);
        QCOMPARE(saved->get_word("2")->gloss, QStringLiteral("水果"));
    }

    void noSandhi() {
        Window x([](TestProject &p) { p.add("1", "东西", "tuŋ55 ɕi55"); });
        x.showTable();
        QVERIFY(!x.grid());
        QStringList texts;
        for (QLabel *l : x.w.master->leftWidget->findChildren<QLabel *>()) texts << l->text();
        QVERIFY2(texts.contains("没有带连读变调的音节。"), qPrintable(texts.join('|')));
    }

    // Ten tones with examples in every cell: far wider than the screen, and
    // the window stays on it, the grid scrolling inside.
    void scrollsInsideTheWindow() {
        Window x([](TestProject &p) {
            const QStringList tones{"11", "13", "21", "24", "31", "33", "35", "42", "44", "53", "55"};
            int n = 0;
            for (const QString &a : tones)
                for (const QString &b : tones) {
                    ++n;
                    p.add(QString::number(n), QStringLiteral("很长的例词%1").arg(n),
                          QStringLiteral("ta%1₅₅ ka%2").arg(a, b));
                }
        });
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        x.showTable();
        QApplication::processEvents();
        auto *scroll = x.w.master->leftWidget->findChild<QScrollArea *>(QStringLiteral("table"));
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        const QRect room = x.w.screen()->availableGeometry();
        QVERIFY2(x.w.frameGeometry().width() <= room.width(),
                 qPrintable(QStringLiteral("window %1 wide, screen %2").arg(x.w.frameGeometry().width()).arg(room.width())));
        QCOMPARE(x.grid()->columnCount() - 1, 12); // eleven tones, and the stretch
        // Every example shows its whole text.
        for (ClickLabel *l : scroll->widget()->findChildren<ClickLabel *>())
            QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));

        const QImage shot = x.w.grab().toImage();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/sandhi.png"));
    }

    // "导出连读变调表": the save dialog, the file read back, the message.
    void exportThroughTheMenu() {
        Window x;
        const QString file = x.p.dir.filePath("sandhi.xlsx");
        x.prompter.fileAnswers << file;
        findAction(x.w, QStringLiteral("导出连读变调表"))->trigger();
        QCOMPARE(x.prompter.asked.first().title, QStringLiteral("导出位置"));
        QCOMPARE(x.prompter.asked.last().text, QStringLiteral("保存成功！"));
        QCOMPARE(perl::readBack(file),
                 (QStringList{"sheet 连读变调", "0:0=前字＼后字", "0:1=214", "0:2=55", "1:0=214",
                              "1:1=35+214 ×2：1 买米、2 水果\n21+214 ×1：1 买米", "1:2=35+55 ×1：3 火车"}));
    }

    // Nothing to export: said before any dialog.
    void exportNothing() {
        Window x([](TestProject &p) { p.add("1", "东西", "tuŋ55 ɕi55"); });
        findAction(x.w, QStringLiteral("导出连读变调表"))->trigger();
        QCOMPARE(x.prompter.asked.size(), 1);
        QCOMPARE(x.prompter.asked.first().text, QStringLiteral("没有带连读变调的音节。"));
    }
};

QTEST_MAIN(TestUiSandhi)
#include "tst_ui_sandhi.moc"

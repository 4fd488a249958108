// The new-entry page, the bar and the search pane in the real main window,
// with the real keyboard. Set JIYIN_SCREENSHOT_DIR to keep the picture of an
// entry page with its bar and search results.
#include "Fixtures.h"
#include "ModalDriver.h"
#include "Typing.h"
#include "app/MainWindow.h"
#include "model/Morpheme.h"
#include "ui/Basics.h"
#include "ui/BottomButtons.h"
#include "ui/Keyboard.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Search.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QPushButton *buttonIn(QWidget *w, const QString &text) {
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

} // namespace

class TestNewEntryWindow : public QObject {
    Q_OBJECT

    ScriptedPrompter prompter;

private slots:
    void initTestCase() { basics::start(); }

    void recordAndSearchInTheWindow() {
        MainWindow w(&prompter);
        TestProject p;
        p.add("1", "水", "ʂuei214");
        Word *two = p.add("2", "喝水", "xɤ55 ʂuei214");
        Morpheme::create(p.wl.get(), QString("喝"), {p.ref(two, 0, 0)});
        p.add("3", "火");
        const QString path = p.wl->path;
        w.set_wl(std::move(p.wl));
        w.resize(1000, 700);
        QVERIFY(showActive(&w));

        // "查看下个" from the entry 1 has no target; "下一条目" leads to 2,
        // then Ctrl+Right to the entry 3 still to record.
        w.master->set_left(Item(w.wordlist->get_word("1")));
        w.master->setFocus();
        QTest::keyClick(&w, Qt::Key_Right);
        QTRY_COMPARE(w.master->item.word->gloss, QString("喝水"));
        QTest::keyClick(&w, Qt::Key_Right, Qt::ControlModifier);
        QTRY_COMPARE(w.master->item.word->gloss, QString("火"));

        // A new number: gloss typed, the real keyboard confirmed.
        w.master->set_left(Item(w.wordlist->make_num("4")));
        auto *gloss = w.master->leftWidget->findChild<QLineEdit *>();
        QVERIFY(gloss);
        gloss->setFocus();
        typeText(gloss, "冷水");
        ModalDriver driver;
        driver.on<Keyboard>([](Keyboard *k) {
            QVERIFY(k->check);
            QVERIFY(k->edit->text().isEmpty());
            k->edit->setText("lɤŋ214 ʂuei214");
            QTest::mouseClick(k->ok, Qt::LeftButton);
        });
        QTest::keyClick(gloss, Qt::Key_J, Qt::ControlModifier);
        QTRY_VERIFY(driver.finished());
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join('\n')));
        QTRY_COMPARE(w.master->item.kind, Item::Kind::Word);
        QCOMPARE(w.master->item.word->gloss, QString("冷水"));
        QCOMPARE(w.master->items.last().word, w.master->item.word);

        // The search pane, typed into and searched with Return: the
        // morpheme with its member, then the entries in the order found.
        auto *pane = qobject_cast<Search *>(w.master->right);
        QVERIFY(pane);
        pane->line->setFocus();
        typeText(pane->line, "水");
        QTest::keyClick(pane->line, Qt::Key_Return);
        auto *list = qobject_cast<ResultList *>(pane->result);
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 3);
        // A click on a found gloss opens its page.
        list->buildAll();
        QLabel *found = nullptr;
        for (QLabel *l : list->row(2)->findChildren<QLabel *>())
            if (qobject_cast<ClickLabel *>(l) && l->text().contains("冷")) found = l;
        QVERIFY(found);
        w.master->set_left(Item(w.wordlist->get_word("1")));
        QTest::mousePress(found, Qt::LeftButton);
        QTRY_COMPARE(w.master->item.word->gloss, QString("冷水"));

        // The bar's search button hides the pane; the menu's mark follows.
        QVERIFY(w.search_pane_action->isChecked());
        BottomButtons *bar = w.master->leftWidget->findChild<BottomButtons *>();
        bar->searchButton->click();
        QVERIFY(!pane->isVisible());
        QVERIFY(!w.search_pane_action->isChecked());
        bar->searchButton->click();
        QVERIFY(pane->isVisible());

        // What the user sees: the entry page, its bar, the results.
        bar->memoButton->click();
        bar->memoBox->setPlainText("又读 lɤŋ55");
        QCoreApplication::processEvents(); // the layout takes the memo box in
        const QImage shot = w.grab().toImage();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/entry-bar-search.png"));

        const auto reopened = Wordlist::open(path, &prompter);
        QCOMPARE(reopened->get_word("4")->one_line(), QString("lɤŋ214ʂuei214"));
    }
};

QTEST_MAIN(TestNewEntryWindow)
#include "tst_ui_newentrywindow.moc"

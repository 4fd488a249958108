// The window on a laptop screen of 1280 × 800: whatever page it shows, it
// stays within the screen and keeps the size the user gave it; lists show
// their rows whole, buttons included; the IPA keyboard fits.
//
// The offscreen platform of Qt 5.15 has a fixed screen of 800 × 600 (a
// screen of another size through "-platform offscreen:configfile=…" came
// with Qt 6), so the tests give the program the laptop's sizes themselves:
// basics::set_desktop for the scaled sizes and basics::set_room for the
// screen's available area, which the window and its dialogs fit into.
//
// Set JIYIN_SCREENSHOT_DIR to keep pictures of the pages and the keyboard,
// and JIYIN_FIT_PROJECT to a file name to keep the project they show.
#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "Typing.h"
#include "app/MainWindow.h"
#include "model/Morpheme.h"
#include "ui/Basics.h"
#include "ui/Keyboard.h"
#include "ui/Master.h"
#include "ui/ResultList.h"

#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// A 1280 × 800 screen less a 28-pixel panel and the 30-pixel title bar a
// window manager would add (the offscreen platform draws no frame).
const QRect kRoom(0, 58, 1280, 742);

const QStringList kSyllables{QStringLiteral("tʰa55"), QStringLiteral("pa33"),  QStringLiteral("ka21"),
                             QStringLiteral("ma55"),  QStringLiteral("la33"), QStringLiteral("sa21"),
                             QStringLiteral("na55")};

// An entry of seven syllables, each with homophones in long entries (a long
// gloss, three variants, one named), some of them in morphemes; the
// morpheme 他 has twenty-four members.
void fill(TestProject &p) {
    p.add(QStringLiteral("1"), QStringLiteral("七个音节的一句话"), kSyllables.join(QLatin1Char(' ')));
    int n = 2;
    QStringList members;
    for (const QString &s : kSyllables) {
        for (int k = 0; k < 6; ++k) {
            const QString num = QString::number(n++);
            p.add(num, QStringLiteral("很长很长的词语（第%1个）").arg(k),
                  s + QStringLiteral(" tʰiaŋ214 kʷuaŋ35 ɕiɛn51；") + s + QStringLiteral(" tʰiaŋ214（文读）"));
            if (s == kSyllables.first()) members << num + QStringLiteral(".0.0");
        }
    }
    for (int k = 0; k < 18; ++k) {
        const QString num = QString::number(n++);
        p.add(num, QStringLiteral("他们的东西"), QStringLiteral("tʰa55 mən21 tuŋ55 ɕi21"));
        members << num + QStringLiteral(".0.0");
    }
    p.makeMorphemes({QStringLiteral("他:") + members.join(QLatin1Char(',')),
                     QStringLiteral("巴:2.0.1,3.0.1")});
}

// Every button of a shown list lies within what the list shows across.
QStringList clippedButtons(QWidget *page) {
    QStringList out;
    for (ResultList *list : page->findChildren<ResultList *>()) {
        if (!list->isVisible()) continue;
        QWidget *view = list->viewport();
        for (QPushButton *b : list->findChildren<QPushButton *>()) {
            if (!b->isVisible()) continue;
            const QRect r(b->mapTo(view, QPoint(0, 0)), b->size());
            if (r.left() < 0 || r.right() >= view->width())
                out << QStringLiteral("%1 at %2..%3 in a list %4 wide")
                           .arg(b->text())
                           .arg(r.left())
                           .arg(r.right())
                           .arg(view->width());
        }
    }
    return out;
}

// Every tab title of the page shows whole.
QStringList cutTabs(QWidget *page) {
    QStringList out;
    for (QTabBar *bar : page->findChildren<QTabBar *>()) {
        if (!bar->isVisible()) continue;
        const QFontMetrics fm(bar->font());
        for (int k = 0; k < bar->count(); ++k)
            if (bar->tabRect(k).width() < fm.horizontalAdvance(bar->tabText(k)) ||
                bar->tabRect(k).right() >= bar->width())
                out << bar->tabText(k);
    }
    return out;
}

void keep(QWidget *w, const QString &name) {
    const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class TestFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        basics::start();
        basics::set_desktop(1280, 800);
        basics::set_room(kRoom);
    }
    void cleanupTestCase() {
        basics::set_room(QRect());
        basics::set_desktop(1080, 720);
    }

    void everyPageFits_data() {
        QTest::addColumn<bool>("mp");
        QTest::newRow("homophones") << false;
        QTest::newRow("with near-minimal pairs") << true;
    }

    // Every page of the list: the window stays within the screen at the size
    // it had, the lists show their buttons, the tab titles show whole.
    void everyPageFits() {
        QFETCH(bool, mp);
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        TestProject p;
        fill(p);
        p.wl->settings.see_mp = mp;
        w.set_wl(std::move(p.wl));
        QVERIFY(showActive(&w));
        QVERIFY2(kRoom.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                                   .arg(w.x()).arg(w.y())
                                                                   .arg(w.width()).arg(w.height())));
        const QSize given = w.size();
        Wordlist &wl = *w.wordlist;

        QVector<Item> pages;
        for (const auto &entry : wl.words) pages << Item(entry.second);
        for (Morpheme *m : wl.morphemes) pages << Item(m);
        Word *seven = wl.get_word(QStringLiteral("1"));
        for (int j = 0; j < seven->ipalist[0].syllables.size(); ++j) pages << Item(seven->get_syl(0, j));
        pages << Item(wl.make_num(QStringLiteral("9999")));
        for (const Item &item : pages) {
            w.master->set_left(item);
            QApplication::processEvents();
            const QString where = item.describe();
            QVERIFY2(kRoom.contains(w.frameGeometry()), qPrintable(where));
            QCOMPARE(w.size(), given);
            // Rows are built as they come into view, and a list widens to a
            // wider row once the layout has run again.
            QTRY_VERIFY2_WITH_TIMEOUT(clippedButtons(w.master->leftWidget).isEmpty(),
                                      qPrintable(where + QStringLiteral(": ") +
                                                 clippedButtons(w.master->leftWidget).join(QStringLiteral("; "))),
                                      2000);
            const QStringList cut = cutTabs(w.master->leftWidget);
            QVERIFY2(cut.isEmpty(), qPrintable(where + QStringLiteral(": cut tabs ") + cut.join(QLatin1Char(','))));
        }

        // The seven columns of the word page share the width, each showing
        // its rows whole; the page scrolls sideways within the window.
        w.master->set_left(Item(seven));
        QApplication::processEvents();
        auto *columns = w.master->leftWidget->findChild<QSplitter *>(QStringLiteral("syllables"));
        QVERIFY(columns);
        QCOMPARE(columns->count(), 7);
        for (int j = 0; j < columns->count(); ++j) {
            auto *list = columns->widget(j)->findChild<ResultList *>();
            QVERIFY(list);
            QVERIFY2(list->viewport()->width() >= list->contentWidth(), qPrintable(QString::number(j)));
        }
        keep(&w, mp ? QStringLiteral("fit-word-mp") : QStringLiteral("fit-word"));
        w.master->set_left(Item(wl.morphemes.first()));
        QApplication::processEvents();
        keep(&w, QStringLiteral("fit-morpheme"));

        // The user's size stays whatever the pages need.
        w.resize(900, 600);
        for (const Item &item : {Item(seven), Item(wl.morphemes.first())}) {
            w.master->set_left(item);
            QApplication::processEvents();
            QCOMPARE(w.size(), QSize(900, 600));
            QVERIFY(clippedButtons(w.master->leftWidget).isEmpty());
        }
        const QByteArray keepAt = qgetenv("JIYIN_FIT_PROJECT");
        if (!keepAt.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keepAt));
            QVERIFY(QFile::copy(wl.path, QString::fromLocal8Bit(keepAt)));
        }
    }

    // A word list with 34 tones besides the digits: the keyboard fits the
    // screen, every key in view, and its command buttons within it.
    void keyboardFits() {
        TestProject p;
        QStringList tones;
        for (int a = 1; a <= 5; ++a)
            for (int b = 1; b <= 5; ++b) tones << QStringLiteral("%1%2").arg(a).arg(b);
        tones << QStringLiteral("214") << QStringLiteral("213") << QStringLiteral("312") << QStringLiteral("324")
              << QStringLiteral("435") << QStringLiteral("523") << QStringLiteral("131") << QStringLiteral("242")
              << QStringLiteral("353");
        QCOMPARE(tones.size(), 34);
        int n = 1;
        for (const QString &t : tones) p.add(QString::number(n++), QStringLiteral("字"), QStringLiteral("ta") + t);
        p.add(QString::number(n++), QStringLiteral("词"), QStringLiteral("ta55₃₃ pa21₅₅ ka33₂₁"));
        p.wl->compute_inventories();
        Keyboard board(p.wl.get(), QStringLiteral("ta55"));
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QVERIFY2(kRoom.contains(board.frameGeometry()),
                 qPrintable(QStringLiteral("%1×%2").arg(board.width()).arg(board.height())));
        keep(&board, QStringLiteral("fit-keyboard"));
        int toneKeys = 0;
        auto *keys = board.findChild<QScrollArea *>(QStringLiteral("keys"));
        QVERIFY(keys);
        for (QPushButton *b : {board.ok, board.up, board.backspace}) {
            const QRect inDialog(b->mapTo(&board, QPoint(0, 0)), b->size());
            QVERIFY2(board.rect().contains(inDialog), qPrintable(b->text()));
        }
        // The keys wrap within the width: none lies beyond the right edge.
        // Should they need more height than the screen has, they scroll
        // (the line and the command buttons stay).
        const QRect view = keys->viewport()->rect();
        for (QPushButton *b : keys->widget()->findChildren<QPushButton *>()) {
            if (tones.contains(b->text())) ++toneKeys;
            const QRect inView(b->mapTo(keys->viewport(), QPoint(0, 0)), b->size());
            QVERIFY2(inView.left() >= 0 && inView.right() <= view.right(),
                     qPrintable(b->text() + QStringLiteral(" beyond the width")));
        }
        // The last keys come into view by scrolling.
        keys->ensureWidgetVisible(keys->widget()->findChildren<QPushButton *>().last());
        QPushButton *last = keys->widget()->findChildren<QPushButton *>().last();
        QVERIFY(view.contains(QRect(last->mapTo(keys->viewport(), QPoint(0, 0)), last->size())));
        QCOMPARE(toneKeys, 34);
        board.close();
    }
};

QTEST_MAIN(TestFit)
#include "tst_ui_fit.moc"

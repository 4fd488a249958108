#include "Fixtures.h"
#include "ui/Basics.h"
#include "ui/Master.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

namespace {
// Counts the pages built per kind, and fails on demand.
struct Builders {
    int built = 0;
    bool failWord = false;
    PageBuilders make() {
        PageBuilders b = PageBuilders::defaults();
        b.word = [this](Master &, Word *w) -> QWidget * {
            if (failWord) throw std::runtime_error("cannot build");
            ++built;
            auto *l = new QLabel(w->gloss);
            l->setObjectName(QStringLiteral("page"));
            return l;
        };
        b.syllable = [this](Master &, Syllable *s) -> QWidget * {
            ++built;
            return new QLabel(s->phoneme);
        };
        return b;
    }
};

QString shown(Master &m) {
    auto *l = m.leftWidget->findChild<QLabel *>(QStringLiteral("page"));
    return l ? l->text() : QString();
}
} // namespace

class TestMaster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void startsEmpty() {
        TestProject p;
        Master m(p.wl.get());
        m.refresh();
        QVERIFY(m.item.isNone());
        QVERIFY(!m.backButton()->isEnabled());
        QVERIFY(!m.forwardButton()->isEnabled());
        QCOMPARE(m.backButton()->text(), QStringLiteral("◀ 返回"));
        QCOMPARE(m.forwardButton()->text(), QStringLiteral("▶ 前进"));
        QCOMPARE(m.backButton()->geometry(), QRect(0, 0, 60, 30));
        QCOMPARE(m.forwardButton()->geometry(), QRect(0, 30, 60, 30));
    }

    void history() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Word *b = p.add("2", "B", "ka55");
        Word *c = p.add("3", "C", "ka55");
        Builders builders;
        Master m(p.wl.get(), builders.make());
        m.set_left(Item(a));
        m.set_left(Item(b));
        QWidget *pageA = nullptr;
        m.set_left(Master::Command::Rewind);
        QCOMPARE(m.item.word, a);
        QCOMPARE(builders.built, 2); // A came from the cache
        pageA = m.leftWidget;
        QVERIFY(m.forwardButton()->isEnabled());
        QVERIFY(!m.backButton()->isEnabled());
        m.set_left(Item(c));
        QCOMPARE(m.items.size(), 2);
        QCOMPARE(m.items[1].word, c);
        QVERIFY(!m.forwardButton()->isEnabled());
        QVERIFY(m.backButton()->isEnabled());
        m.backButton()->click();
        QCOMPARE(m.leftWidget, pageA);

        // The same item twice makes two history entries.
        m.set_left(Item(c));
        m.set_left(Item(c));
        QCOMPARE(m.items.size(), 3);
        m.backButton()->click();
        QCOMPARE(m.item.word, c);
    }

    void redirectionAfterDeletion() {
        TestProject p;
        Word *a = p.add("7", "A", "ka55");
        Builders builders;
        Master m(p.wl.get(), builders.make());
        m.set_left(Item(a));
        // Deleting the entry leaves a new number object in its place.
        Num *n = p.wl->make_num("7");
        p.wl->words.remove(a->num);
        a->point = Point::to(n);
        p.wl->dump();
        QCOMPARE(m.item.kind, Item::Kind::Num);
        QCOMPARE(m.item.num, n);
        QCOMPARE(m.items.last().num, n); // the history remembers where it led
    }

    void redirectionToNowhere() {
        TestProject p;
        Num *n = p.wl->make_num("9");
        n->point = Point::none();
        Master m(p.wl.get());
        m.set_left(Item(n));
        QVERIFY(m.item.isNone());
        QCOMPARE(m.items.last().num, n);
    }

    void pairOpensVariant() {
        TestProject p;
        Word *w = p.add("7", "A", "ka55；ta33；pa21");
        Builders builders;
        Master m(p.wl.get(), builders.make());
        m.set_left(Item(w));
        QCOMPARE(w->page, 0);
        m.set_left(Item(w), 2);
        QCOMPARE(w->page, 2);
        QCOMPARE(builders.built, 2); // built afresh although cached
        Morpheme *dissolved = Morpheme::create(p.wl.get(), QStringLiteral("x"), {p.ref(w, 1, 0)});
        dissolved->delete_(0);
        m.set_left(Item(dissolved));
        QCOMPARE(m.item.word, w);
        QCOMPARE(w->page, 1);
    }

    void syllablePagesAreNotCached() {
        TestProject p;
        Word *w = p.add("1", "A", "ka55");
        Builders builders;
        Master m(p.wl.get(), builders.make());
        m.set_left(Item(w->get_syl(0, 0)));
        m.set_left(Item(w));
        m.set_left(Master::Command::Rewind);
        QCOMPARE(builders.built, 3);
    }

    void failingBuilderKeepsPage() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Word *b = p.add("2", "B", "ka55");
        Builders builders;
        Master m(p.wl.get(), builders.make());
        m.set_left(Item(a));
        QWidget *page = m.leftWidget;
        builders.failWord = true;
        m.set_left(Item(b));
        QCOMPARE(m.leftWidget, page);
        QCOMPARE(m.item.word, a);
        QVERIFY(p.wl->log.contains(QStringLiteral("in word<word 1 A")));
        QVERIFY(p.wl->log.contains(QStringLiteral("std::runtime_error: cannot build")));
        QCOMPARE(p.prompter.asked.last().title, QStringLiteral("警告"));
        QCOMPARE(p.prompter.asked.last().icon, Prompter::Icon::Critical);
        QCOMPARE(p.prompter.asked.last().parent, Prompter::Parent::Frame);
    }

    void failedRebuildAfterSaveShowsEmptyPage() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Builders builders;
        Master m(p.wl.get(), builders.make());
        m.set_left(Item(a));
        builders.failWord = true;
        p.wl->dump(); // schedules the page for destruction, then refreshes
        QVERIFY(m.item.isNone());
        QVERIFY(!m.leftWidget->property("doomed").toBool());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m.leftWidget->isVisible() || !m.isVisible());
    }

    void numberWithEntryIsRefused() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Master m(p.wl.get());
        a->num->point = Point::to(a->num); // a filed number shown as a number
        m.set_left(Item(a->num));
        QCOMPARE(p.prompter.asked.last().title, QStringLiteral("警告"));
    }

    void searchPaneToggle() {
        TestProject p;
        Master m(p.wl.get());
        m.show();
        m.refresh();
        QVERIFY(m.right->isVisible());
        m.hide_show_right();
        QVERIFY(!m.right->isVisible());
        QCOMPARE(m.items.size(), 0);
    }
};

QTEST_MAIN(TestMaster)
#include "tst_ui_master.moc"

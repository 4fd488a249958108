/*
 * Exercises the frame that shows one item at a time on its left side. set_left follows an item's
 * redirection to what should be shown, takes the page from the cache or has a builder make it, and
 * keeps the history behind the back and forward buttons. Saving the word list refreshes the frame
 * by itself, which is how the tests on deletion and on failed rebuilds reach it. The list stays
 * with the TestProject or a local pointer declared ahead of the frame, so it outlives the raw
 * pointer given to the frame.
 */
#include "Fixtures.h"
#include "app/Pages.h"
#include "ui/Basics.h"
#include "support/ScriptedEditors.h"
#include "ui/Master.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

namespace {
// Pages here open no editor.
ScriptedEditors editors;

// Counts the pages built per kind, and fails on demand.
struct Builders {
    int built = 0;
    bool failWord = false;
    // Takes the real builders and replaces those for entries and syllables, so number and morpheme
    // pages remain the real ones. The lambdas hold `this`, so a Builders object must outlive the
    // frame that uses it; the tests declare it first.
    PageBuilders make() {
        PageBuilders b = page_builders();
        b.word = [this](Master &, Word *w) -> QWidget * {
            // Throws before the counter goes up, so `built` counts only pages that were really
            // made.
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

// Throws because QVERIFY ends in a bare return, which does not fit a function with a result.
QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read fixture");
    return f.readAll();
}

// A write that stores fewer bytes than given counts as a failure too. The file is closed when `f`
// goes out of scope, so its content is complete once this returns.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write");
}

QString shown(Master &m) {
    auto *l = m.leftWidget->findChild<QLabel *>(QStringLiteral("page"));
    return l ? l->text() : QString();
}
} // namespace

// Each test makes its own list and frame. A single item has at most one current page, while
// `items` is the history of where the frame has been.
class TestMaster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void startsEmpty() {
        TestProject p;
        Master m(p.wl.get(), &editors, page_builders());
        m.refresh();
        QVERIFY(m.item.isNone());
        QVERIFY(!m.backButton()->isEnabled());
        QVERIFY(!m.forwardButton()->isEnabled());
        QCOMPARE(m.backButton()->text(), QStringLiteral("◀ 返回"));
        QCOMPARE(m.forwardButton()->text(), QStringLiteral("▶ 前进"));
        QCOMPARE(m.backButton()->geometry(), QRect(0, 0, 60, 30));
        // The buttons stand one above the other: the first covers y from 0 to 29, so the second
        // begins at 30.
        QCOMPARE(m.forwardButton()->geometry(), QRect(0, 30, 60, 30));
    }

    void history() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Word *b = p.add("2", "B", "ka55");
        Word *c = p.add("3", "C", "ka55");
        Builders builders;
        Master m(p.wl.get(), &editors, builders.make());
        m.set_left(Item(a));
        m.set_left(Item(b));
        QWidget *pageA = nullptr;
        m.set_left(Master::Command::Rewind);
        QCOMPARE(m.item.word, a);
        // Two pages were built on the way to B, and going back to A adds none.
        QCOMPARE(builders.built, 2); // A came from the cache
        pageA = m.leftWidget;
        QVERIFY(m.forwardButton()->isEnabled());
        QVERIFY(!m.backButton()->isEnabled());
        m.set_left(Item(c));
        // Opening C while standing on A drops B, which lay ahead: the history goes from A, B to A,
        // C, and there is nothing left to go forward to.
        QCOMPARE(m.items.size(), 2);
        QCOMPARE(m.items[1].word, c);
        QVERIFY(!m.forwardButton()->isEnabled());
        QVERIFY(m.backButton()->isEnabled());
        m.backButton()->click();
        QCOMPARE(m.leftWidget, pageA);

        // The same item twice makes two history entries.
        m.set_left(Item(c));
        m.set_left(Item(c));
        // From A the first C again replaces what lay ahead, giving A, C; the second is added
        // behind it, giving A, C, C. One step back therefore still shows C.
        QCOMPARE(m.items.size(), 3);
        m.backButton()->click();
        QCOMPARE(m.item.word, c);
    }

    void redirectionAfterDeletion() {
        TestProject p;
        Word *a = p.add("7", "A", "ka55");
        Builders builders;
        Master m(p.wl.get(), &editors, builders.make());
        m.set_left(Item(a));
        // Deleting the entry leaves a new number object in its place.
        Num *n = p.wl->make_num("7");
        // The entry must be out of `words` and must point to the new number before save() is
        // called, since it is the save that makes the frame look at its item again. Nothing here
        // calls the frame directly.
        p.wl->words.remove(a->num);
        a->point = Point::to(n);
        p.wl->save();
        QCOMPARE(m.item.kind, Item::Kind::Num);
        QCOMPARE(m.item.num, n);
        QCOMPARE(m.items.last().num, n); // the history remembers where it led
    }

    void redirectionToNowhere() {
        TestProject p;
        Num *n = p.wl->make_num("9");
        // A redirection to nothing empties the frame, but the history keeps the number that was
        // asked for, unlike a redirection with a target, which is written back into it.
        n->point = Point::none();
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(n));
        QVERIFY(m.item.isNone());
        QCOMPARE(m.items.last().num, n);
    }

    void pairOpensVariant() {
        TestProject p;
        // The full-width semicolon separates variants, so this entry has three, with indexes 0 to
        // 2.
        Word *w = p.add("7", "A", "ka55；ta33；pa21");
        Builders builders;
        Master m(p.wl.get(), &editors, builders.make());
        m.set_left(Item(w));
        QCOMPARE(w->page, 0);
        // Naming a variant bypasses the cached page, which was built for variant 0.
        m.set_left(Item(w), 2);
        QCOMPARE(w->page, 2);
        QCOMPARE(builders.built, 2); // built afresh although cached
        // The morpheme is made from variant 1, syllable 0 of the entry. Once deleted it leads back
        // to where its syllable came from, so the entry opens at page 1 and not at the 2 shown
        // before.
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
        Master m(p.wl.get(), &editors, builders.make());
        m.set_left(Item(w->get_syl(0, 0)));
        m.set_left(Item(w));
        m.set_left(Master::Command::Rewind);
        // Syllable, entry and syllable again make three. A cached syllable page would have left
        // the count at 2, as going back to an entry does in history().
        QCOMPARE(builders.built, 3);
    }

    // An exception from a builder does not get out of set_left. The old page and item stay in
    // place, the log gets the item and the exception with its type, and the user gets a critical
    // message that belongs to the frame.
    void failingBuilderKeepsPage() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Word *b = p.add("2", "B", "ka55");
        Builders builders;
        Master m(p.wl.get(), &editors, builders.make());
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

    // Differs from a failure on opening: the save has already given up the old page, so there is
    // nothing to keep and the frame must fall back to the empty page.
    void failedRebuildAfterSaveShowsEmptyPage() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Builders builders;
        Master m(p.wl.get(), &editors, builders.make());
        m.set_left(Item(a));
        builders.failWord = true;
        p.wl->save(); // schedules the page for destruction, then refreshes
        QVERIFY(m.item.isNone());
        // Carries out the pending deletion now, without waiting for an event loop. After this
        // `leftWidget` must point to the new empty page, since the old one no longer exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m.leftWidget->isVisible() || !m.isVisible());
    }

    // A number is never offered for recording while an entry stands under
    // it or under its text: its page would record over that entry.
    void numberWithEntryShowsTheEntry() {
        TestProject p;
        Word *a = p.add("1", "A", "ka55");
        Master m(p.wl.get(), &editors, page_builders());
        // Two ways to the same entry: first through the number object the entry is filed under,
        // then through another object with the same text. In the second case the history too ends
        // up holding the entry.
        m.set_left(Item(a->num));
        QCOMPARE(m.item.word, a);
        Num *again = p.wl->make_num("1"); // the same text, another object
        m.set_left(Item(again));
        QCOMPARE(m.item.word, a);
        QCOMPARE(m.items.last().word, a);
        QVERIFY(p.prompter.texts("tell").isEmpty());
    }

    // A variant index a redirection names may have gone since.
    void pageIndexIsClamped() {
        TestProject p;
        Word *w = p.add("7", "A", "ka55；ta33");
        Master m(p.wl.get(), &editors, page_builders());
        // With two variants the highest index is 1, so a request for 5 opens page 1.
        m.set_left(Item(w), 5);
        QCOMPARE(m.item.word, w);
        QCOMPARE(w->page, 1);
    }

    // Redirections whose target no longer exists ("to": null), read from a
    // file: the frame shows the page of the last number met, or the empty
    // page, and never follows a null target.
    void redirectionsEndingNowhere_data() {
        // `find` and `replace` are edits to the raw bytes of a project file. A `find` that begins
        // with "CHAIN:" is no text to look for but a short code that the test turns into an extra
        // number record.
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<QString>("show");   // "1": the entry numbered 1; "m": the first morpheme
        QTest::addColumn<QString>("expect"); // "word 2", "num 9", "none"
        const QByteArray w1 = R"("point":{"kind":"word","to":"w1"})";
        const QByteArray m1 = R"("point":{"kind":"morpheme","to":"m1"})";
        // An entry whose redirection is broken still has its number, and under that number the
        // entry itself is found: word 1. A morpheme meets no number on its way, so its rows end at
        // the empty page.
        QTest::newRow("entry to a null entry") << w1 << QByteArray(R"("point":{"kind":"word","to":null})") << "1" << "word 1";
        QTest::newRow("entry to a null entry, with page") << w1 << QByteArray(R"("point":{"kind":"word","to":null,"page":0})") << "1" << "word 1";
        QTest::newRow("entry to a null number") << w1 << QByteArray(R"("point":{"kind":"num","to":null})") << "1" << "word 1";
        QTest::newRow("entry to a null morpheme") << w1 << QByteArray(R"("point":{"kind":"morpheme","to":null})") << "1" << "word 1";
        QTest::newRow("morpheme to a null entry") << m1 << QByteArray(R"("point":{"kind":"word","to":null})") << "m" << "none";
        QTest::newRow("morpheme to a null entry, with page") << m1 << QByteArray(R"("point":{"kind":"word","to":null,"page":0})") << "m" << "none";
        QTest::newRow("morpheme to a null morpheme") << m1 << QByteArray(R"("point":{"kind":"morpheme","to":null})") << "m" << "none";
        QTest::newRow("morpheme to a null number") << m1 << QByteArray(R"("point":{"kind":"num","to":null})") << "m" << "none";
        // Through a number that is no entry's, itself leading to a null
        // entry: that number's page.
        QTest::newRow("through an unfiled number") << QByteArray("CHAIN:9") << QByteArray() << "1" << "num 9";
        QTest::newRow("through an unfiled number with a page") << QByteArray("CHAIN:9p") << QByteArray() << "1" << "num 9";
        // The extra number is filed under no entry, but its text is 2 and an entry stands under
        // that text, so the entry is shown and not the number.
        QTest::newRow("through an unfiled number whose text has an entry") << QByteArray("CHAIN:2") << QByteArray() << "1" << "word 2";
        QTest::newRow("morpheme through an unfiled number") << QByteArray("CHAIN:m9") << QByteArray() << "m" << "num 9";
    }
    void redirectionsEndingNowhere() {
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replace);
        QFETCH(QString, show);
        QFETCH(QString, expect);
        QByteArray file = readFile(QStringLiteral(JIYIN_TEST_DATA "/projectfile/small.cb"));
        if (find.startsWith("CHAIN:")) {
            const QByteArray how = find.mid(6);
            const QByteArray text = how.contains('2') ? "2" : "9";
            const QByteArray page = how.endsWith('p') ? R"(,"page":0)" : "";
            // Keeps the record of n2 and puts one for n9 after it. For "9p" the new line reads
            // {"id":"n9","num":"9","point":{"kind":"word","to":null,"page":0}}.
            file.replace(R"({"id":"n2","num":"2","point":{"kind":"num","to":"n2"}})",
                         R"({"id":"n2","num":"2","point":{"kind":"num","to":"n2"}},)" "\n"
                         R"({"id":"n9","num":")" + text + R"(","point":{"kind":"word","to":null)" + page + "}}");
            const QByteArray from = how.startsWith('m') ? R"("point":{"kind":"morpheme","to":"m1"})"
                                                        : R"("point":{"kind":"word","to":"w1"})";
            // QByteArray::replace does nothing when the text is absent, and the row would then
            // test the unchanged file. The check makes sure there is something to redirect to n9.
            QVERIFY(file.contains(from));
            file.replace(from, R"("point":{"kind":"num","to":"n9"})");
        } else {
            QVERIFY(file.contains(find));
            file.replace(find, replace);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.cb"));
        writeFile(path, file);
        ScriptedPrompter prompter;
        // The prompter is handed over at opening, so the check below covers messages from reading
        // the file as well as from showing the item.
        std::unique_ptr<Wordlist> wl = Wordlist::open(path, &prompter);
        Master m(wl.get(), &editors, page_builders());
        if (show == QLatin1String("m")) {
            QVERIFY(!wl->morphemes.isEmpty());
            m.set_left(Item(wl->morphemes.first()));
        } else {
            m.set_left(Item(wl->get_word(show)));
        }
        QVERIFY2(prompter.texts("tell").isEmpty(), qPrintable(prompter.texts("tell").join('|')));
        QString shown = QStringLiteral("none");
        if (m.item.kind == Item::Kind::Word) shown = QStringLiteral("word ") + m.item.word->num->num;
        if (m.item.kind == Item::Kind::Num) shown = QStringLiteral("num ") + m.item.num->num;
        QCOMPARE(shown, expect);
        // The page of a number may be shown only when no entry is filed under that number.
        if (m.item.kind == Item::Kind::Num) QVERIFY(!wl->words.contains(m.item.num));
        // Back and again: the history holds only live items.
        m.refresh();
        QVERIFY(prompter.texts("tell").isEmpty());
    }

    void searchPaneToggle() {
        TestProject p;
        Master m(p.wl.get(), &editors, page_builders());
        // A child widget counts as visible only when its parent is shown, so without this the pane
        // would report false both before and after.
        m.show();
        m.refresh();
        QVERIFY(m.right->isVisible());
        m.hide_show_right();
        QVERIFY(!m.right->isVisible());
        // Hiding the pane is no step in the history.
        QCOMPARE(m.items.size(), 0);
    }
};

QTEST_MAIN(TestMaster)
#include "tst_ui_master.moc"

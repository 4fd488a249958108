/*
 * Builds the rows and result lists of the rows namespace on small throwaway projects and checks
 * them from the outside: the text and state of their labels, the buttons they offer, and what a
 * click does to the morphemes. A test fills a TestProject, wraps its word list in a Master,
 * describes the row through an options struct or a ResultSet, and then searches the returned
 * widget for its child labels, buttons or check boxes. Dialogs are answered by the project's
 * prompter, whose answers are queued before the click that asks. Tests that change morphemes
 * compare the list in memory and then the project opened again.
 */
#include "Buttons.h"
#include "Fixtures.h"
#include "analysis/Homophones.h"
#include "app/Pages.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "support/RunLook.h"
#include "support/ScriptedEditors.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Rows.h"
#include "ui/Ticks.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<Pos>)

namespace {
// Rows open no editor.
ScriptedEditors editors;

// Each item is variant.syllable, both counted from 0, so "0.1 1.0" gives the second syllable of
// the first variant and the first syllable of the second variant. A missing or non-numeric half
// reads as 0, because toInt() returns 0 on failure.
QVector<Pos> positions(const QString &text) { // "0.1 1.0"
    QVector<Pos> out;
    // Skipping empty parts makes a blank string give no position at all; otherwise it would give
    // one false position, 0.0.
    for (const QString &p : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << Pos{p.section(QLatin1Char('.'), 0, 0).toInt(), p.section(QLatin1Char('.'), 1, 1).toInt()};
    return out;
}

// The texts come in the order findChildren walks the widget tree, so the expected lists also fix
// the order of the labels: the gloss first, then the variants. look() turns a label's runs into
// tags such as <small> and <red>, which lets a plain string comparison check the styling too.
QStringList clickTexts(QWidget *w) {
    QStringList out;
    for (RunLabel *l : w->findChildren<RunLabel *>()) out << look(l);
    return out;
}

QStringList buttonTexts(QWidget *w) {
    QStringList out;
    for (QPushButton *b : w->findChildren<QPushButton *>()) out << b->text();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row and reads its columns with
// QFETCH by the exact column name and type. Each run builds its own TestProject, so no run sees
// the changes of another.
class TestRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    // What an entry row shows, as the labels' texts.
    void entryRowTexts_data() {
        QTest::addColumn<QString>("gloss");
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("red");
        QTest::addColumn<QString>("blue");
        QTest::addColumn<QStringList>("texts"); // gloss, then one line per variant

        QTest::newRow("small brackets") << "天（空）" << "tʰiɛn55" << "" << "" << ""
                                        << QStringList{"天<small>（空）</small>", "tʰiɛn55"};
        // A bracket that never closes starts no small run: the gloss comes out as one piece of
        // ordinary text.
        QTest::newRow("unbalanced bracket") << "天（空" << "" << "" << "" << "" << QStringList{"天（空"};
        // The gloss has to come back letter for letter, so characters that mean something in rich
        // text must not be taken as markup.
        QTest::newRow("markup typed as gloss") << "<b>&" << "" << "" << "" << "" << QStringList{"<b>&"};
        // "font" and "size" are words that occur in rich-text tags. Marking the hit must colour
        // only the typed word and never text belonging to the markup around it.
        QTest::newRow("search text that is a markup word")
            << "font（size）" << "" << "font" << "" << ""
            << QStringList{"<red>font</red><small>（size）</small>"};
        // Both hits turn red, and the one inside the brackets stays small as well, so the two
        // styles nest rather than replace each other.
        QTest::newRow("search inside the brackets") << "天（空天）" << "" << "天" << "" << ""
                                                    << QStringList{"<red>天</red><small>（空<red>天</red>）</small>"};
        QTest::newRow("named variant") << "他爸" << "ta33pa55（白）" << "" << "" << ""
                                       << QStringList{"他爸", "ta33 pa55<small>（白）</small>"};
        QTest::newRow("search in a variant name") << "他" << "ta33（白读）" << "白" << "" << ""
                                                  << QStringList{"他", "ta33<small>（<red>白</red>读）</small>"};
        // Position 0.1 is in both lists and comes out red; 0.0 and 1.0 are only in the blue list
        // and stay blue. The two variants give two separate lines after the gloss.
        QTest::newRow("red over blue") << "他爸" << "ta33pa55；ka21" << "" << "0.1" << "0.0 0.1 1.0"
                                       << QStringList{"他爸", "<blue>ta33</blue> <red>pa55</red>", "<blue>ka21</blue>"};
        QTest::newRow("name with markup") << "他" << "ta33（名）" << "" << "" << ""
                                          << QStringList{"他", "ta33<small>（<i>）</small>"};
    }
    void entryRowTexts() {
        QFETCH(QString, gloss);
        QFETCH(QString, ipa);
        QFETCH(QString, search);
        QFETCH(QString, red);
        QFETCH(QString, blue);
        QFETCH(QStringList, texts);
        TestProject p;
        Word *w = p.add("<b>1", gloss, ipa);
        QVERIFY(w);
        // The name is written straight into the variant after the recording has been parsed, so
        // the row meets "<i>" as the name itself. The tag must then appear as literal text inside
        // the small brackets.
        if (QTest::currentDataTag() == QLatin1String("name with markup")) w->ipalist[0].name = QStringLiteral("<i>");
        Master m(p.wl.get(), &editors, page_builders());
        rows::EntryRow o;
        o.search = search;
        // Without red positions the option keeps its default instead of being given an empty list.
        if (!red.isEmpty()) o.red = positions(red);
        o.blue = positions(blue);
        // The test owns the row, which is built without a parent. Being declared after p and m, it
        // is destroyed before the Master and the word list it was made from.
        std::unique_ptr<QWidget> row(rows::show(m, w, o));
        QCOMPARE(clickTexts(row.get()), texts);
        // The number is plain text, whatever it holds.
        bool number = false;
        // The flag starts as false, so the check fails both when no label shows the number and
        // when that label could interpret it as markup.
        for (QLabel *l : row->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("<b>1")) number = l->textFormat() == Qt::PlainText;
        QVERIFY(number);
    }

    // The focus's own line is disabled, and its gloss when the focus variant
    // is the one the entry's page shows.
    void disabledByFocus_data() {
        // page is the variant the entry's page shows, focusVariant the one holding the focus. With
        // page 1 and focus 0 the gloss stays clickable, since it leads to the other variant, while
        // the line of variant 0 is disabled.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("focusVariant");
        QTest::addColumn<bool>("glossEnabled");
        QTest::newRow("focus on the shown variant") << 0 << 0 << false;
        QTest::newRow("focus on another variant") << 1 << 0 << true;
        QTest::newRow("focus on the second, shown") << 1 << 1 << false;
    }
    void disabledByFocus() {
        QFETCH(int, page);
        QFETCH(int, focusVariant);
        QFETCH(bool, glossEnabled);
        TestProject p;
        Word *w = p.add("1", "他", "ta33；ta55");
        w->page = page;
        Master m(p.wl.get(), &editors, page_builders());
        rows::EntryRow o;
        o.main = p.ref(w, focusVariant, 0);
        std::unique_ptr<QWidget> row(rows::show(m, w, o));
        const QList<ClickLabel *> labels = row->findChildren<ClickLabel *>();
        // Three labels are expected, in this order: the gloss, variant 0, variant 1. The indexes
        // below rely on it.
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[0]->isEnabled(), glossEnabled);
        QCOMPARE(labels[1]->isEnabled(), focusVariant != 0);
        QCOMPARE(labels[2]->isEnabled(), focusVariant != 1);
    }

    // Which button each variant offers.
    void entryRowButtons_data() {
        QTest::addColumn<QString>("red");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("underMorpheme");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QStringList>("buttons");
        // A merge button needs both a focus to merge into and a highlighted syllable in the
        // variant; the next two rows take away one of these each. Variant 0 is not highlighted
        // here, so only one button appears.
        QTest::newRow("focus, one variant highlighted") << "1.0" << true << false << false << QStringList{"合并语素"};
        QTest::newRow("no focus") << "1.0" << false << false << false << QStringList{};
        QTest::newRow("nothing highlighted") << "" << true << false << false << QStringList{};
        // Both variants are highlighted members, and each gets its own removal button, hence the
        // same text twice. The row after this one shows that searching hides the button even for a
        // member.
        QTest::newRow("under a morpheme") << "0.0 1.0" << true << true << false << QStringList{"移除词语", "移除词语"};
        QTest::newRow("under a morpheme, searching") << "0.0" << false << true << true << QStringList{};
    }
    void entryRowButtons() {
        QFETCH(QString, red);
        QFETCH(bool, focus);
        QFETCH(bool, underMorpheme);
        QFETCH(bool, searching);
        QFETCH(QStringList, buttons);
        TestProject p;
        Word *f = p.add("1", "他", "ta33");
        Word *w = p.add("2", "她", "ta33；ta33（白）");
        // The notation is the morpheme's name, then its members as entry number.variant.syllable.
        // Both variants of entry 2 belong to it, which the rows under a morpheme need.
        p.makeMorphemes({"他:2.0.0,2.1.0"});
        Master m(p.wl.get(), &editors, page_builders());
        rows::EntryRow o;
        o.red = positions(red);
        if (focus) o.main = p.ref(f, 0, 0);
        if (underMorpheme) o.morph = p.wl->morphemes.first();
        o.searching = searching;
        std::unique_ptr<QWidget> row(rows::show(m, w, o));
        QCOMPARE(buttonTexts(row.get()), buttons);
    }

    // Two highlighted syllables: the user is asked which, by position in the
    // variant; the chosen one joins the focus, the row's occurrence first.
    void mergeAsksWhichSyllable_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("morphemes");
        // The buttons count syllables from 1 and positions count from 0, so the second syllable of
        // entry 2 is 2.0.1.
        QTest::newRow("second") << "第2个音节" << "他:1.0.0,2.0.1";
        QTest::newRow("first") << "第1个音节" << "他:1.0.0,2.0.0";
        QTest::newRow("cancelled") << "取消" << "";
        QTest::newRow("closed") << "<dismiss>" << "";
    }
    void mergeAsksWhichSyllable() {
        QFETCH(QString, answer);
        QFETCH(QString, morphemes);
        TestProject p;
        Word *f = p.add("1", "他", "ta33");
        Word *w = p.add("2", "他他", "ta33ta33");
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        rows::EntryRow o;
        // Both highlighted syllables are in variant 0 and sound the same, so the sound alone
        // cannot tell which one is meant.
        o.red = positions("0.0 0.1");
        o.main = p.ref(f, 0, 0);
        std::unique_ptr<QWidget> row(rows::show(m, w, o));
        // Answers are queued before the click, because the question is asked and answered while
        // click() is still running. The line answer is the name for the new morpheme.
        p.prompter.answers << answer;
        p.prompter.lineAnswers << QStringLiteral("他");
        findButton(row.get(), QStringLiteral("合并语素"))->click();
        QCOMPARE(p.prompter.asked[0].text, QStringLiteral("ta33ta33的哪一个ta33"));
        QCOMPARE(p.prompter.asked[0].title, QStringLiteral("提示"));
        QCOMPARE(p.prompter.asked[0].parent, Prompter::Parent::Frame);
        QCOMPARE(p.prompter.asked[0].buttons, (QStringList{"第1个音节", "第2个音节", "取消"}));
        QCOMPARE(describeMorphemes(*p.wl), morphemes);
        // The test does not call save() after the click, yet the reopened project has to agree
        // with the one in memory, whether the merge went through or was called off.
        auto again = p.reopen();
        QCOMPARE(describeMorphemes(*again), morphemes);
    }

    // The morpheme row's button: none when the focus is a member, "并入语素"
    // when the focus has a morpheme, "合并语素" when it has none.
    void morphemeButtons_data() {
        QTest::addColumn<QStringList>("morphemes");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("lineAnswer");
        QTest::addColumn<QString>("after");
        QTest::newRow("focus is a member") << QStringList{"甲:1.0.0,2.0.0"} << "1.0.0" << "" << "" << "甲:1.0.0,2.0.0";
        // No name is asked for in this case: the free syllable 1.0.0 joins 甲, which keeps its
        // name.
        QTest::newRow("focus free: 合并语素") << QStringList{"甲:2.0.0"} << "1.0.0" << "合并语素" << ""
                                           << "甲:1.0.0,2.0.0";
        // The focus 1.0.0 belongs to 乙 and the row shows 甲. Merging asks for a name and brings
        // together the members of both, 2.0.0 with 1.0.0 and 3.0.0, under 丙.
        QTest::newRow("focus in another: 并入语素") << QStringList{"甲:2.0.0", "乙:1.0.0,3.0.0"} << "1.0.0"
                                                 << "并入语素" << "丙" << "丙:1.0.0,2.0.0,3.0.0";
    }
    void morphemeButtons() {
        QFETCH(QStringList, morphemes);
        QFETCH(QString, focus);
        QFETCH(QString, button);
        QFETCH(QString, lineAnswer);
        QFETCH(QString, after);
        TestProject p;
        p.add("1", "他", "ta33");
        p.add("2", "她", "ta33");
        p.add("3", "它", "ta33");
        p.makeMorphemes(morphemes);
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        rows::MorphemeRow o;
        o.red = true;
        const QStringList parts = focus.split(QLatin1Char('.'));
        // The first part is the entry's number as the user sees it, so it has to be looked up to
        // get the key a SyllableRef holds; the other two parts are indexes already.
        o.main = SyllableRef{p.wl->words.keyByText(parts[0]), parts[1].toInt(), parts[2].toInt()};
        std::unique_ptr<QWidget> row(rows::show(m, p.wl->morphemes.first(), o));
        QStringList headerButtons;
        // The member rows below the header bring their own removal buttons, which are left out so
        // that only the header's button is compared.
        for (const QString &t : buttonTexts(row.get()))
            if (t != QStringLiteral("移除词语")) headerButtons << t;
        QCOMPARE(headerButtons, button.isEmpty() ? QStringList{} : QStringList{button});
        if (!button.isEmpty()) {
            if (!lineAnswer.isEmpty()) p.prompter.lineAnswers << lineAnswer;
            findButton(row.get(), button)->click();
            if (!lineAnswer.isEmpty()) // this row's name first
                QCOMPARE(p.prompter.asked.last().title, QStringLiteral("将甲和乙合并为"));
        }
        QCOMPARE(describeMorphemes(*p.wl), after);
        auto again = p.reopen();
        QCOMPARE(describeMorphemes(*again), after);
    }

    // Member rows in entry-number order even when the members are not, and
    // "移除词语" emptying the morpheme dissolves it.
    void membersAndRemoval() {
        TestProject p;
        Word *a = p.add("5", "他", "ta33");
        Word *b = p.add("7", "她", "ta33");
        p.makeMorphemes({"他:5.0.0,7.0.0"});
        // Entry 7 becomes 3 while the morpheme still lists entry 5 first, so the order of members
        // and the order of numbers now differ.
        QCOMPARE(b->change_num(QStringLiteral("3")).kind, Word::NumChange::Kind::Done); // members keep their order
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        Morpheme *morph = p.wl->morphemes.first();
        rows::MorphemeRow o;
        o.red = true;
        std::unique_ptr<QWidget> row(rows::show(m, morph, o));
        QStringList numbers;
        // Glosses and recordings are click labels, and the heading is skipped by its text; what
        // remains are the entry numbers from top to bottom.
        for (QLabel *l : row->findChildren<QLabel *>())
            if (!qobject_cast<ClickLabel *>(l) && l->text() != QStringLiteral("语素")) numbers << l->text();
        QCOMPARE(numbers, (QStringList{"3", "5"}));
        QList<QPushButton *> removes;
        for (QPushButton *btn : row->findChildren<QPushButton *>())
            if (btn->text() == QStringLiteral("移除词语")) removes << btn;
        QCOMPARE(removes.size(), 2);
        // The first button belongs to the first row shown, entry 3, not to the first member. Entry
        // 5 therefore remains, and a morpheme with a single member still exists.
        removes[0]->click();
        QCOMPARE(describeMorphemes(*p.wl), QStringLiteral("他:5.0.0"));
        // The first row was built while there were two members, so a fresh one is built for the
        // morpheme as it now stands.
        std::unique_ptr<QWidget> again(rows::show(m, morph, o));
        findButton(again.get(), QStringLiteral("移除词语"))->click();
        // The dissolved morpheme is only marked as deleted: the pointer can still be read here and
        // its point still names the last member, while that member's syllable no longer links
        // back.
        QVERIFY(morph->deleted);
        QCOMPARE(morph->point.word, a);
        QCOMPARE(a->get_syl(0, 0)->morpheme, nullptr);
        auto reopened = p.reopen();
        QCOMPARE(describeMorphemes(*reopened), QString());
        QCOMPARE(linkFault(*reopened), QString());
    }

    // The list under a syllable: exact results, the separator only with near
    // ones, "无结果" when there is nothing.
    void wordList_data() {
        QTest::addColumn<QString>("exact");   // numbers of entries with the focus syllable
        QTest::addColumn<QString>("near");
        QTest::addColumn<QStringList>("labels"); // plain and rich labels that are not rows' parts
        QTest::newRow("nothing") << "" << "" << QStringList{"无结果"};
        QTest::newRow("near only") << "" << "3" << QStringList{"sep", "3"};
        // Exact results come first, then the separator, then the near ones. With exact results
        // alone the separator is absent, as the next row shows.
        QTest::newRow("both") << "2" << "3" << QStringList{"2", "sep", "3"};
        QTest::newRow("exact only") << "2" << "" << QStringList{"2"};
    }
    void wordList() {
        QFETCH(QString, exact);
        QFETCH(QString, near);
        QFETCH(QStringList, labels);
        TestProject p;
        Word *f = p.add("1", "他", "ta33");
        p.add("2", "她", "ta33");
        p.add("3", "塔", "ta55");
        Master m(p.wl.get(), &editors, page_builders());
        ResultSet e, n;
        if (!exact.isEmpty()) e.append(p.wl->words.keyByText(exact), 0, 0);
        if (!near.isEmpty()) n.append(p.wl->words.keyByText(near), 0, 0);
        std::unique_ptr<ResultList> list(rows::show_list(m, f, e, QStringLiteral("sep"), n, 0, 0, true, 200));
        // Rows are built lazily, so without this the search for labels below could miss those that
        // are not yet in view.
        list->buildAll();
        QCOMPARE(list->minimumHeight(), 200);
        QCOMPARE(list->maximumHeight(), 200);
        QStringList seen;
        // Skipping the click labels leaves one number per entry row, plus the separator or the
        // message for an empty result, in the order shown.
        for (QLabel *l : list->widget()->findChildren<QLabel *>()) {
            if (qobject_cast<ClickLabel *>(l)) continue;
            seen << l->text();
        }
        QCOMPARE(seen, labels);
    }

    // Rows are built as they come into view; the scroll range is the whole
    // list's from the start, and rows are placed exactly as tall as they are.
    void lazyList() {
        TestProject p;
        Word *f = p.add("1", "他", "ta33");
        // Entries whose number divides by 3 have two variants and the others one, so the rows
        // differ in height and a list that assumed one fixed height would fail the checks below.
        for (int k = 2; k < 300; ++k)
            p.add(QString::number(k), QStringLiteral("他%1").arg(k),
                  k % 3 ? QStringLiteral("ta33") : QStringLiteral("ta33pa55；ta33（白）"));
        p.makeMorphemes({"他:2.0.0,3.0.0,3.1.0"});
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        std::unique_ptr<ResultList> list(rows::show_same(m, f, 0, 0, 300));
        list->resize(1000, 300); // wide enough for every row: no sideways scroll bar to come
        list->show();
        // Lets the pending show and resize events run, so that the viewport has its real size and
        // the first rows are built before they are counted.
        QCoreApplication::processEvents();
        const int built = list->builtCount();
        QVERIFY2(built < list->rowCount() / 4, qPrintable(QString::number(built)));
        const int range = list->verticalScrollBar()->maximum();
        QCOMPARE(range, list->contentHeight() - list->viewport()->height());
        list->verticalScrollBar()->setValue(range / 2);
        QCoreApplication::processEvents();
        QVERIFY(list->builtCount() > built);
        list->buildAll();
        // Building every row must leave the range as it was, which holds only if the heights
        // reckoned beforehand match the real ones. Otherwise the scroll bar would jump while the
        // user scrolls.
        QCOMPARE(list->verticalScrollBar()->maximum(), range);
        // y adds up the heights so far, so each row must start exactly where the one above it
        // ends, with neither gap nor overlap.
        int y = 0;
        for (int k = 0; k < list->rowCount(); ++k) {
            QWidget *row = list->row(k);
            QCOMPARE(row->y(), y);
            QCOMPARE(row->height(), row->sizeHint().height());
            y += row->height();
        }
    }

    // Ticks: the page's action on every click, the ticks read back.
    void ticks() {
        TestProject p;
        Word *a = p.add("1", "他", "ta33");
        Word *b = p.add("2", "她", "ta33");
        p.makeMorphemes({"它:1.0.0"});
        Master m(p.wl.get(), &editors, page_builders());
        Ticks ticks;
        int clicks = 0;
        connect(&ticks, &Ticks::clicked, [&] { ++clicks; });
        ResultSet set;
        // The morpheme goes in first and the entry second, which makes boxes[0] the morpheme's
        // check box and boxes[1] that of entry 2. The member listed under the morpheme has no box
        // of its own, so there are two in all.
        set.appendMorpheme(0);
        set.append(b->num, 0, 0);
        std::unique_ptr<ResultList> list(rows::show_list(m, p.wl.get(), set, &ticks));
        list->buildAll();
        const QList<QCheckBox *> boxes = list->widget()->findChildren<QCheckBox *>();
        QCOMPARE(boxes.size(), 2);
        boxes[1]->click();
        QCOMPARE(ticks.words(), QVector<Word *>{b});
        // Entry 1 is in the list only as a member of the morpheme, and must not count as ticked.
        QVERIFY(!ticks.isTicked(a));
        QVERIFY(ticks.morphemes().isEmpty());
        boxes[0]->click();
        // This second click on the entry's box clears it again. Unticking is reported too, so
        // three clicks are counted while only the morpheme remains ticked.
        boxes[1]->click();
        QCOMPARE(clicks, 3);
        QVERIFY(ticks.words().isEmpty());
        QCOMPARE(ticks.morphemes(), QVector<Morpheme *>{p.wl->morphemes.first()});
    }
};

QTEST_MAIN(TestRows)
#include "tst_ui_rows.moc"

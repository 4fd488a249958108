/*
 * Drives the page of a single word inside the real frame: transcribing, deleting, editing number
 * and gloss, making morphemes and browsing minimal pairs. A test fills a project, shows a word,
 * queues the answers and clicks; clicks run to completion, so an answer has to be queued before
 * the click that asks for it. Results are checked in the word objects, in the widgets, and often
 * in a reopened project, which shows what was really saved. Saving replaces the whole page, so
 * widget pointers fetched earlier must not be used after a change that saves. The last tests use
 * real dialogs and a visible window in place of the scripted parts.
 */
#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "app/Pages.h"
#include "support/ModalDriver.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/LazyWidget.h"
#include "ui/Editors.h"
#include "ui/Master.h"
#include "ui/QtPrompter.h"
#include "ui/ResultList.h"
#include "ui/WordPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// A project shown through the frame with the real page builders, scripted
// questions and a scripted keyboard.
struct Frame {
    // Declared ahead of master, so the project and the editors are destroyed after the frame that
    // holds pointers to them.
    TestProject p;
    ScriptedEditors editors;
    std::unique_ptr<Master> master;

    Frame() { master = std::make_unique<Master>(p.wl.get(), &editors, page_builders()); }
    void show(Word *w) { master->set_left(Item(w)); }
    // Looked up anew on each call, because the frame puts another widget here whenever the page is
    // rebuilt.
    QWidget *page() const { return master->leftWidget; }

    // The search covers all nested children, including those on tabs that are not showing, so the
    // size of the result tells whether a button is repeated per variant.
    QList<QPushButton *> buttons(const QString &text) const {
        QList<QPushButton *> out;
        for (QPushButton *b : page()->findChildren<QPushButton *>())
            if (b->text() == text) out << b;
        return out;
    }
    // Null when no button has this caption, which tests use to show that an action is not offered.
    QPushButton *button(const QString &text) const {
        const auto all = buttons(text);
        return all.isEmpty() ? nullptr : all.first();
    }
    // The tab widget of the variants: the one whose tabs are the variants'.
    QTabWidget *variantTabs() const {
        // Several tab widgets can be nested in the page. Those for homophones and minimal pairs
        // are ruled out by their first title, side tabs by their position, and the remaining inner
        // ones by their font; only the family is compared, so the 10 has no bearing.
        for (QTabWidget *t : page()->findChildren<QTabWidget *>())
            if (t->tabText(0) != QStringLiteral("同音字") && t->tabText(0) != QStringLiteral("声母对立") &&
                t->tabPosition() == QTabWidget::North && t->font().family() == basics::st(10).family())
                return t;
        // A word with fewer than two variants has no such tabs. tabTexts() accepts the null and
        // turns it into an empty list.
        return nullptr;
    }
    QStringList plainLabels() const {
        QStringList out;
        // ClickLabel is itself a QLabel, so the search returns both kinds and the clickable ones
        // have to be filtered out.
        for (QLabel *l : page()->findChildren<QLabel *>())
            if (!qobject_cast<ClickLabel *>(l)) out << l->text();
        return out;
    }
    // Saves and rebuilds replace the page area: whether that happened since `before`.
    bool rebuiltSince(QWidget *before) const { return page() != before; }
};

// Counts lists that are on screen and already have at least one built row. A list on a hidden tab,
// or one still waiting to be filled, is left out, so the number can be polled until the page has
// settled.
int visibleLists(QWidget *page) {
    int n = 0;
    for (ResultList *l : page->findChildren<ResultList *>())
        if (l->isVisible() && l->builtCount() > 0) ++n;
    return n;
}

QStringList tabTexts(QTabWidget *t) {
    QStringList out;
    // The test for null comes first in the condition, so a missing tab widget gives an empty list.
    for (int k = 0; t && k < t->count(); ++k) out << t->tabText(k);
    return out;
}

} // namespace

// Each test builds its own Frame, so projects, queued answers and recorded questions do not carry
// over from one to the next.
class TestWordPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        basics::start();
        // At this size the scaling functions return lengths unchanged, so the pixel sizes checked
        // below do not depend on the screen of the machine running the tests.
        basics::set_desktop(1080, 720);
    }

    void tabsAndCount_data() {
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("count");
        QTest::newRow("one variant") << "ka55" << 0 << QStringList{} << "";
        QTest::newRow("three unnamed") << "ka55；ka33；ka21" << 2 << QStringList{"甲", "乙", "丙"} << "（共3种说法）";
        // A named variant does not use up a letter: the third variant is the second unnamed one
        // and so gets 乙, not 丙.
        QTest::newRow("a named one between") << "ka55；ka33（文）；ka21" << 1 << QStringList{"甲", "文", "乙"}
                                             << "（共3种说法）";
        // Qt reads a single & in a tab title as the mark of a shortcut key, so the page has to
        // double it for the name to appear as written.
        QTest::newRow("ampersand in a name") << "ka55（文）；ka33" << 0 << QStringList{"a&&b", "甲"} << "（共2种说法）";
    }
    void tabsAndCount() {
        QFETCH(QString, ipa);
        QFETCH(int, page);
        QFETCH(QStringList, tabs);
        QFETCH(QString, count);
        Frame f;
        Word *w = f.p.add("1", "天", ipa);
        // The name is put straight into the variant, replacing the 文 that came with the row's
        // transcription. It must happen before the page is shown, as the tabs are titled then.
        if (QTest::currentDataTag() == QLatin1String("ampersand in a name")) w->ipalist[0].name = QStringLiteral("a&b");
        w->page = page;
        f.show(w);
        QTabWidget *t = f.variantTabs();
        QCOMPARE(tabTexts(t), tabs);
        // For a single variant the count is an empty string, so this also demands that no plain
        // label on the page is blank.
        QCOMPARE(f.plainLabels().contains(count), !count.isEmpty());
        // Any label that begins like a count must be the expected one, which catches a wrong or
        // second count.
        for (const QString &l : f.plainLabels()) QVERIFY(!l.startsWith(QStringLiteral("（共")) || l == count);
        // One button of each kind serves all variants, acting on the current one, so three
        // variants must not give three buttons.
        QCOMPARE(f.buttons(QStringLiteral("修改记音")).size(), 1);
        QCOMPARE(f.buttons(QStringLiteral("删除记音")).size(), 1);
        if (!t) return;
        QCOMPARE(t->currentIndex(), page);
        // Changing the tab writes the index into the word at once. That index decides which
        // variant the transcription buttons work on.
        t->setCurrentIndex(0);
        QCOMPARE(w->page, 0);
        t->setCurrentIndex(1);
        QCOMPARE(w->page, 1);
    }

    // Without a variant only the big "记音" holds Ctrl+J.
    void noVariant() {
        Frame f;
        Word *w = f.p.add("1", "天");
        f.show(w);
        QVERIFY(!f.button(QStringLiteral("修改记音")));
        QVERIFY(!f.button(QStringLiteral("删除记音")));
        QPushButton *record = f.button(QStringLiteral("记音"));
        QVERIFY(record);
        QCOMPARE(record->font().pointSize(), 200);
        // Qt does not click a button when its key is shared by several active ones, so a second
        // holder of Ctrl+J would disable both.
        int withKey = 0;
        for (QPushButton *b : f.page()->findChildren<QPushButton *>())
            if (b->shortcut() == QKeySequence(QStringLiteral("Ctrl+J"))) ++withKey;
        QCOMPARE(withKey, 1);
        f.master->resize(1000, 700);
        f.master->show();
        // Shortcuts respond only in the active window, hence the real window and the wait before
        // the key is sent.
        QApplication::setActiveWindow(f.master.get());
        QVERIFY(QTest::qWaitForWindowActive(f.master.get()));
        // Queued ahead of the key, since the scripted keyboard takes its answer the moment it is
        // opened.
        f.editors.keyboardAnswers << QStringLiteral("tʰiɛn55");
        QTest::keyClick(f.master.get(), Qt::Key_J, Qt::ControlModifier);
        QTRY_COMPARE(f.editors.opened.size(), 1); // a shortcut clicks the button after a short delay
        QCOMPARE(f.editors.opened[0].text, QString());
        QCOMPARE(w->one_line(), QStringLiteral("tʰiɛn55"));
        // With the first variant in place the page has been rebuilt, and the large button has
        // given way to the usual pair.
        QVERIFY(f.button(QStringLiteral("修改记音")));
    }

    // Re-transcription keeps a morpheme where the same syllable stays and drops
    // it where it changed.
    void retranscription() {
        Frame f;
        Word *w = f.p.add("1", "他爸", "ta33pa55");
        f.p.add("2", "他", "ta33");
        f.p.add("3", "八", "pa55");
        // Positions read as entry, variant, syllable, the last two counted from 0: 1.0.1 is the
        // second syllable of the first variant of entry 1, here pa55.
        f.p.makeMorphemes({"他:1.0.0,2.0.0", "八:1.0.1,3.0.0"});
        f.p.wl->save();
        f.show(w);
        // The first syllable stays ta33, so 他 keeps 1.0.0. The second goes from pa55 to ka55, so 八
        // loses 1.0.1 and is left with 3.0.0.
        f.editors.keyboardAnswers << QStringLiteral("ta33ka55；ta21（白）");
        f.button(QStringLiteral("修改记音"))->click();
        QCOMPARE(f.editors.opened[0].text, QStringLiteral("ta33pa55"));
        QVERIFY(f.editors.opened[0].flag);
        QCOMPARE(describeMorphemes(*f.p.wl), QStringLiteral("他:1.0.0,2.0.0 | 八:3.0.0"));
        QCOMPARE(tabTexts(f.variantTabs()), (QStringList{"甲", "白"}));
        // A second project read from what was saved; comparing it with the one in memory shows
        // that the morphemes and the word were both written.
        auto again = f.p.reopen();
        QCOMPARE(describeMorphemes(*again), describeMorphemes(*f.p.wl));
        QCOMPARE(again->get_word("1")->one_line(), QStringLiteral("ta33ka55；ta21（白）"));

        // Discarded: nothing changes, nothing saved.
        QWidget *before = f.page();
        // An empty optional stands for a keyboard left without confirming, as opposed to one
        // confirmed with empty text.
        f.editors.keyboardAnswers << std::nullopt;
        f.button(QStringLiteral("修改记音"))->click();
        QVERIFY(!f.rebuiltSince(before));
    }

    void deleteVariant_data() {
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("pageAfter");
        // Deleting index 2 of three variants leaves 0 and 1, so the page moves back to 1; keeping
        // 2 would point past the end.
        QTest::newRow("last tab shows the one before") << "ka55；ka33；ka21" << 2 << "确定删除" << "ka55；ka33" << 1;
        // At index 0 there is nothing before it, so the index stays and now means the variant that
        // used to be second.
        QTest::newRow("first tab") << "ka55；ka33" << 0 << "确定删除" << "ka33" << 0;
        QTest::newRow("the only variant") << "ka55" << 0 << "确定删除" << "" << 0;
        QTest::newRow("cancelled") << "ka55；ka33" << 1 << "取消" << "ka55；ka33" << 1;
        // Closing the box without choosing must count as a refusal, exactly like the cancel
        // button.
        QTest::newRow("closed") << "ka55；ka33" << 1 << "<dismiss>" << "ka55；ka33" << 1;
    }
    void deleteVariant() {
        QFETCH(QString, ipa);
        QFETCH(int, page);
        QFETCH(QString, answer);
        QFETCH(QString, after);
        QFETCH(int, pageAfter);
        Frame f;
        Word *w = f.p.add("1", "天", ipa);
        w->page = page;
        // Saved before the click, so the rows that refuse also have a stored state, with its tab
        // index, to compare after reopening.
        f.p.wl->save();
        f.show(w);
        f.p.prompter.answers << answer;
        f.button(QStringLiteral("删除记音"))->click();
        const auto &q = f.p.prompter.asked.last();
        QCOMPARE(q.text, QStringLiteral("确定删除当前记音？"));
        QCOMPARE(q.buttons, (QStringList{"确定删除", "取消"}));
        QCOMPARE(q.parent, Prompter::Parent::Frame);
        QCOMPARE(w->one_line(), after);
        QCOMPARE(w->page, pageAfter);
        // U+FF1B is the full-width semicolon that separates variants. Finding it means at least
        // two remain and tabs exist; a single remaining variant has none, so there the index is
        // checked on the word alone.
        if (after.isEmpty()) QVERIFY(f.button(QStringLiteral("记音")));
        else if (after.contains(QChar(0xFF1B))) QCOMPARE(f.variantTabs()->currentIndex(), pageAfter);
        auto again = f.p.reopen();
        QCOMPARE(again->get_word("1")->one_line(), after);
        QCOMPARE(again->get_word("1")->page, pageAfter);
    }

    // Deleting the entry leads to the new-entry page of the same number; its
    // own morpheme goes with it.
    void deleteEntry() {
        Frame f;
        Word *w = f.p.add("7", "天", "ta33；ta33（白）");
        f.p.add("8", "他", "pa55");
        // Both occurrences lie in entry 7, so deleting that entry leaves the morpheme with none
        // and it has to disappear as well. Entry 8 does not belong to it.
        f.p.makeMorphemes({"他:7.0.0,7.1.0"});
        f.p.wl->save();
        f.show(w);
        // The refusal comes first and must leave the entry in place, so the second click starts
        // from the same state.
        f.p.prompter.answers << QStringLiteral("取消");
        f.button(QStringLiteral("删除项目"))->click();
        QVERIFY(f.p.wl->get_word("7"));
        f.p.prompter.answers << QStringLiteral("确定删除");
        f.button(QStringLiteral("删除项目"))->click();
        QCOMPARE(f.p.prompter.asked.last().text, QStringLiteral("确定删除整个项目（包括汉语和记音）？"));
        QCOMPARE(f.p.prompter.asked.last().buttons, (QStringList{"确定删除", "取消"}));
        QVERIFY(!f.p.wl->get_word("7"));
        QVERIFY(f.p.wl->morphemes.isEmpty());
        QCOMPARE(f.master->item.kind, Item::Kind::Num);
        QCOMPARE(f.master->item.num->num, QStringLiteral("7"));
        // The list the frame keeps must change along with the current item, or its place at this
        // index would still refer to the deleted word.
        QCOMPARE(f.master->items[f.master->index].kind, Item::Kind::Num);
        auto again = f.p.reopen();
        QVERIFY(!again->get_word("7"));
        QVERIFY(again->morphemes.isEmpty());
    }

    // "修改汉语" ⇄ "保存修改": what is saved, what is said.
    void numberAndGloss_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("gloss");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("numAfter");
        QTest::addColumn<QString>("glossAfter");
        // Pressing save without a change must neither save nor rebuild; the page just returns to
        // display mode.
        QTest::newRow("nothing changed") << "1" << "天" << false << false << "" << "1" << "天";
        QTest::newRow("gloss only, by Enter") << "1" << "地" << true << true << "" << "1" << "地";
        QTest::newRow("number only") << "5" << "天" << false << true << "" << "5" << "天";
        QTest::newRow("number taken") << "2" << "天" << false << false << "已有编号2。未更改成功。" << "1" << "天";
        // The two fields are judged separately: the taken number is refused with a warning, yet
        // the new gloss is saved.
        QTest::newRow("number taken, gloss changed") << "2" << "地" << false << true << "已有编号2。未更改成功。"
                                                     << "1" << "地";
        // An emptied number falls back to the old one without a warning, although the page is
        // still saved and rebuilt.
        QTest::newRow("number emptied") << "" << "天" << false << true << "" << "1" << "天";
        // Unlike the number, the gloss may be empty and is stored that way.
        QTest::newRow("gloss emptied") << "1" << "" << false << true << "" << "1" << "";
        QTest::newRow("markup as gloss") << "1" << "<b>x" << false << true << "" << "1" << "<b>x";
    }
    void numberAndGloss() {
        QFETCH(QString, num);
        QFETCH(QString, gloss);
        QFETCH(bool, byEnter);
        QFETCH(bool, saved);
        QFETCH(QString, warning);
        QFETCH(QString, numAfter);
        QFETCH(QString, glossAfter);
        Frame f;
        Word *w = f.p.add("1", "天", "ta33");
        f.p.add("2", "地", "ti21");
        f.p.wl->save();
        f.show(w);
        QWidget *before = f.page();
        QPushButton *change = f.button(QStringLiteral("修改汉语"));
        // The first field is the number and the second the gloss; the rest of the test relies on
        // this order, and the size check guards against further fields.
        const QList<QLineEdit *> edits = f.page()->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 2);
        for (QLineEdit *e : edits) QVERIFY(!e->isEnabled());
        QCOMPARE(edits[1]->width(), 60);
        // The same button switches between the two modes, so it is fetched once and its caption is
        // checked after the click.
        change->click();
        QCOMPARE(change->text(), QStringLiteral("保存修改"));
        for (QLineEdit *e : edits) QVERIFY(e->isEnabled());
        edits[0]->setText(num);
        edits[1]->setText(gloss);
        if (byEnter) QTest::keyClick(edits[1], Qt::Key_Return);
        else change->click();
        QCOMPARE(f.rebuiltSince(before), saved);
        QStringList warnings;
        // The prompter records questions and messages together; entries of kind "tell" are the
        // messages that merely inform.
        for (const auto &r : f.p.prompter.asked)
            if (r.kind == QLatin1String("tell")) warnings << r.text;
        QCOMPARE(warnings, warning.isEmpty() ? QStringList{} : QStringList{warning});
        QCOMPARE(w->num->num, numAfter);
        QCOMPARE(w->gloss, glossAfter);
        // The old widgets may be inspected only in this branch, since without a save the page was
        // not replaced. After a save the button is looked up again.
        if (!saved) { // display mode again, in place
            QCOMPARE(change->text(), QStringLiteral("修改汉语"));
            QCOMPARE(change->styleSheet(), QString());
            for (QLineEdit *e : edits) QVERIFY(!e->isEnabled());
            QCOMPARE(edits[0]->text(), numAfter);
            QCOMPARE(edits[1]->text(), glossAfter);
        } else {
            QCOMPARE(f.button(QStringLiteral("修改汉语"))->text(), QStringLiteral("修改汉语"));
        }
        // The entry is looked up under the expected number, so a changed number must also have
        // been stored as the key to find it by.
        auto again = f.p.reopen();
        QVERIFY(again->get_word(numAfter));
        QCOMPARE(again->get_word(numAfter)->gloss, glossAfter);
    }

    // "设为语素": a one-occurrence morpheme, its name asked; none when cancelled.
    void makeMorpheme_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("named") << true;
        QTest::newRow("cancelled") << false;
    }
    void makeMorpheme() {
        QFETCH(bool, named);
        Frame f;
        Word *w = f.p.add("1", "水", "ʂuei214");
        f.p.wl->save();
        f.show(w);
        QWidget *before = f.page();
        QPushButton *make = f.button(QStringLiteral("设为语素"));
        QVERIFY(make);
        QCOMPARE(make->size(), QSize(75, 25));
        // An empty optional plays the user cancelling the name question, after which no morpheme
        // may be created.
        f.p.prompter.lineAnswers << (named ? std::optional<QString>(QStringLiteral("水")) : std::nullopt);
        make->click();
        // The title is built around the gloss 水, so the user sees what is being named.
        QCOMPARE(f.p.prompter.asked.last().title, QStringLiteral("将水设置为"));
        QCOMPARE(f.rebuiltSince(before), named);
        // The new morpheme has a single position, the syllable whose button was pressed: entry 1,
        // variant 0, syllable 0.
        QCOMPARE(describeMorphemes(*f.p.wl), named ? QStringLiteral("水:1.0.0") : QString());
        if (named) {
            // A syllable that already belongs to a morpheme no longer offers the button; the
            // morpheme's name appears as a clickable label instead.
            QVERIFY(!f.button(QStringLiteral("设为语素")));
            QStringList heads;
            for (ClickLabel *l : f.page()->findChildren<ClickLabel *>()) heads << l->text();
            QVERIFY(heads.contains(QStringLiteral("（水）")));
        }
        auto again = f.p.reopen();
        QCOMPARE(describeMorphemes(*again), describeMorphemes(*f.p.wl));
    }

    // A morpheme dissolved with a deleted last variant leads to (entry, that
    // index); the frame keeps the index within the variants, so "删除记音"
    // then deletes a variant that exists.
    void clampedVariant() {
        Frame f;
        Word *w = f.p.add("1", "天", "ta33；pa55");
        f.p.add("2", "他", "ta33");
        f.p.makeMorphemes({"八:1.1.0"});
        // Taken before the deletion, because the morpheme is reached through this pointer after it
        // has been dissolved.
        Morpheme *gone = f.p.wl->morphemes.first();
        w->page = 1;
        f.p.wl->save();
        f.show(w);
        f.p.prompter.answers << QStringLiteral("确定删除");
        f.button(QStringLiteral("删除记音"))->click();
        QVERIFY(gone->deleted);
        // The dissolved morpheme remembers where it stood, variant 1, though the word now has just
        // variant 0.
        QCOMPARE(gone->point.page, 1);
        // Showing the dissolved morpheme leads to the word it came from. The remembered 1 would be
        // out of range there, so the frame lowers it to 0.
        f.master->set_left(Item(gone));
        QCOMPARE(f.master->item.word, w);
        QCOMPARE(w->page, 0);
        f.p.prompter.answers << QStringLiteral("确定删除");
        // This delete acts on w->page. With the index still at 1 it would reach past the one
        // variant left.
        f.button(QStringLiteral("删除记音"))->click();
        QCOMPARE(w->one_line(), QString());
        QVERIFY(f.button(QStringLiteral("记音")));
        auto again = f.p.reopen();
        QCOMPARE(again->get_word("1")->one_line(), QString());
    }

    // With "查看词时的最小对立" on, every syllable has "同音字" and "最小对立".
    void seeMp() {
        Frame f;
        Word *w = f.p.add("1", "天", "pan33ta33");
        f.p.add("2", "他", "ta33");
        // The setting is read when a page is built, so it is switched on before the word is shown.
        f.p.wl->settings.see_mp = true;
        f.p.wl->save();
        f.show(w);
        int pairs = 0;
        for (QTabWidget *t : f.page()->findChildren<QTabWidget *>())
            if (tabTexts(t) == QStringList{"同音字", "最小对立"}) ++pairs;
        // One pair of tabs for each of the two syllables, pan33 and ta33.
        QCOMPARE(pairs, 2);
        f.p.wl->settings.see_mp = false;
        // Saving is enough to rebuild the page with the new setting; the word is not shown again
        // by hand. The loop below fetches the new page for that reason.
        f.p.wl->save();
        for (QTabWidget *t : f.page()->findChildren<QTabWidget *>())
            QVERIFY(tabTexts(t) != (QStringList{"同音字", "最小对立"}));
    }

    // The near-minimal pairs of pan33: with medials cut, a tab of medial
    // contrasts between the initial's and the nucleus's.
    void minimalPairs_data() {
        QTest::addColumn<bool>("medials");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("kinds"); // per kind: inner tab titles joined by ",", or 无结果
        QTest::addColumn<QString>("nucleusList"); // the first nucleus tab's labels
        // Compared with pan33, an33 differs in the initial, the pon forms in the nucleus and pa33
        // in the coda. pan55 differs in tone alone and pɔŋ33 in two parts, so neither gets a tab.
        QTest::newRow("the example")
            << false << QStringList{"pon33", "pon55", "pa33", "an33", "pan55", "pɔŋ33"}
            << QStringList{"an", "pon", "pa"} << "3|———以下是近似最小对立———|4";
        // With one contrasting word, two kinds show the no-result page, and the nucleus list has
        // no divider because nothing follows it.
        QTest::newRow("a kind without results") << false << QStringList{"pon33"}
                                                << QStringList{"无结果", "pon", "无结果"} << "3";
        QTest::newRow("the example, medials cut")
            << true << QStringList{"pon33", "pon55", "pa33", "an33", "pan55", "pɔŋ33"}
            << QStringList{"an", "无结果", "pon", "pa"} << "3|———以下是近似最小对立———|4";
        // Cutting medials reads the i of pian and the u of puan as medials before the same
        // nucleus, so both become medial contrasts; puan55 counts despite its other tone.
        QTest::newRow("a medial contrast") << true << QStringList{"pian33", "puan55"}
                                           << QStringList{"无结果", "pian,puan", "无结果", "无结果"} << "";
    }
    void minimalPairs() {
        QFETCH(bool, medials);
        QFETCH(QStringList, others);
        QFETCH(QStringList, kinds);
        QFETCH(QString, nucleusList);
        Frame f;
        f.p.wl->settings.cut_medials = medials;
        Word *w = f.p.add("1", "盘", "pan33");
        // Numbers start at 3, so in the example pon33 is entry 3 and pon55 entry 4. Those are the
        // numbers in the expected list, where 4 stands below the divider because its tone differs
        // too.
        for (int k = 0; k < others.size(); ++k) f.p.add(QString::number(k + 3), QStringLiteral("字"), others[k]);
        f.p.wl->save();
        f.show(w);
        // The test owns the returned widget. It is declared after the frame and so is deleted
        // before it.
        std::unique_ptr<QTabWidget> mp(word_page::show_mp(*f.master, w, 0, 0, 200));
        const QStringList titles = medials ? QStringList{"声母对立", "介音对立", "韵腹对立", "韵尾对立"}
                                           : QStringList{"声母对立", "韵腹对立", "韵尾对立"};
        QCOMPARE(tabTexts(mp.get()), titles);
        QCOMPARE(mp->tabPosition(), QTabWidget::West);
        for (int k = 0; k < titles.size(); ++k) {
            // A kind with results is itself a tab widget, one tab per contrasting syllable;
            // otherwise the cast gives null and a plain page with a label is expected.
            auto *inner = qobject_cast<QTabWidget *>(mp->widget(k));
            if (kinds[k] == QStringLiteral("无结果")) {
                QVERIFY(!inner);
                QCOMPARE(mp->widget(k)->findChild<QLabel *>()->text(), QStringLiteral("无结果"));
                continue;
            }
            QVERIFY(inner);
            QCOMPARE(inner->tabPosition(), QTabWidget::North);
            QCOMPARE(tabTexts(inner).join(','), kinds[k]);
        }
        if (nucleusList.isEmpty()) return;
        // Found by title, because the nucleus tab moves from index 1 to 2 when the medial tab is
        // present.
        auto *nucleus = qobject_cast<QTabWidget *>(mp->widget(titles.indexOf("韵腹对立")));
        // The tab holds a wrapper that delays making the list, so the list is reached through
        // content().
        auto *lazy = qobject_cast<LazyWidget *>(nucleus->widget(0));
        QVERIFY(lazy);
        auto *list = qobject_cast<ResultList *>(lazy->content());
        QVERIFY(list);
        // Rows are built bit by bit as they are needed, so they must all be forced before the
        // labels are read.
        list->buildAll();
        QStringList labels;
        for (QLabel *l : list->widget()->findChildren<QLabel *>())
            if (!qobject_cast<ClickLabel *>(l)) labels << l->text();
        QCOMPARE(labels.join('|'), nucleusList);
        // No focus: nothing to merge from here.
        for (QPushButton *b : list->widget()->findChildren<QPushButton *>())
            QVERIFY(b->text() != QStringLiteral("合并语素"));
    }

    // The real question box and the real keyboard, driven as a user would.
    void realDialogs() {
        Frame f;
        QtPrompter real;
        // Gives the prompter the window its boxes belong to; the parent check further down depends
        // on it.
        real.setFrame(f.master.get());
        f.p.wl->prompter = &real;
        QtEditors editors(nullptr, &real);
        f.master->editors = &editors;
        // The number looks like markup on purpose, to show that the warning displays it letter by
        // letter.
        Word *w = f.p.add("<b>1", "天", "ta33；ka55");
        f.p.add("<b>2", "地", "ti21");
        f.p.wl->save();
        f.show(w);

        // A taken number, shown literally in the warning.
        ModalDriver driver;
        QString warned;
        // Starts at a value other than the expected one, so the later comparison can succeed only
        // if the handler ran and found plain text.
        Qt::TextFormat format = Qt::AutoText;
        // Registered before the click, because the click does not return until the box has been
        // closed.
        driver.on<QMessageBox>([&](QMessageBox *box) {
            warned = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
        });
        f.button(QStringLiteral("修改汉语"))->click();
        f.page()->findChildren<QLineEdit *>()[0]->setText(QStringLiteral("<b>2"));
        // The button pressed above, now found under its other caption; the first field still holds
        // the taken number.
        f.button(QStringLiteral("保存修改"))->click();
        // Problems met by the driver are gathered in a list, and joining them puts the reason into
        // the failure message.
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(warned, QStringLiteral("已有编号<b>2。未更改成功。"));
        QCOMPARE(format, Qt::PlainText);

        // "删除记音" answered in the real box.
        QWidget *parent = nullptr;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            parent = box->parentWidget();
            ModalDriver::button(box, QStringLiteral("确定删除"))->click();
        });
        f.button(QStringLiteral("删除记音"))->click();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(parent, f.master.get());
        QCOMPARE(w->one_line(), QStringLiteral("ka55"));

        // The real keyboard, typed into and confirmed.
        driver.on<Keyboard>([](Keyboard *k) {
            // The keyboard opens with the variant that the deletion just left, ta33 having gone.
            QCOMPARE(k->edit->text(), QStringLiteral("ka55"));
            // Typed forms are normalised on the way in: the ligature ʦ becomes ts and the raised
            // digits become plain ones, so ʦa⁵⁵ is stored as tsa55.
            k->edit->setText(QStringLiteral("ʦa⁵⁵；ka21（老）"));
            QTest::keyClick(k->edit, Qt::Key_Return);
        });
        f.button(QStringLiteral("修改记音"))->click();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(w->one_line(), QStringLiteral("tsa55；ka21（老）"));
        // The local prompter is destroyed before the project, so the project gets its scripted one
        // back first.
        f.p.wl->prompter = &f.p.prompter;
        auto again = f.p.reopen();
        QCOMPARE(again->get_word("<b>1")->one_line(), QStringLiteral("tsa55；ka21（老）"));
    }

    // A two-variant entry with morphemes and near-minimal pairs, as a user
    // sees it. Set JIYIN_SCREENSHOT_DIR to keep the picture.
    void screenshot() {
        Frame f;
        Word *w = f.p.add("12", "他爸（老）", "ta33pa55；tʰa21pa55（白）");
        f.p.add("13", "他", "ta33");
        f.p.add("14", "八", "pa55");
        f.p.add("15", "大", "ta55");
        f.p.add("16", "爸爸", "pa55pa21");
        f.p.add("17", "盘", "pan55");
        // 八 occurs in both variants of entry 12, as the second syllable each time, and in entry
        // 14, so the picture shows a shared morpheme on either tab.
        f.p.makeMorphemes({"他:12.0.0,13.0.0", "八:12.0.1,12.1.1,14.0.0"});
        f.p.wl->settings.see_mp = true;
        f.p.wl->save();
        f.show(w);
        f.master->resize(1080, 700);
        f.master->show();
        // Visibility decides which tabs are opened next, so the window must be on screen by then.
        QVERIFY(QTest::qWaitForWindowExposed(f.master.get()));
        // The second syllable's "最小对立" opened, as a user would.
        for (QTabWidget *t : f.page()->findChildren<QTabWidget *>())
            if (tabTexts(t) == QStringList{"同音字", "最小对立"} && t->isVisible()) t->setCurrentIndex(1);
        // Tabs shown for the first time build their lists then.
        QTRY_COMPARE(visibleLists(f.page()), 2);
        // Taken after the wait for two filled lists, so the picture does not catch the page half
        // built.
        const QImage shot = f.master->grab().toImage();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        // The directory has to exist already: save() does not create it, and a failed save fails
        // the test. When the variable is unset nothing is written.
        if (!dir.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/wordpage.png"));
    }
};

// Provides main() with a QApplication for the widgets; the moc output has to follow because the
// test class is declared in this source file.
QTEST_MAIN(TestWordPage)
#include "tst_ui_wordpage.moc"

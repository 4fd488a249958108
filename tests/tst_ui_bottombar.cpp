// The new-entry page and the bar under every page, driven through the frame.
#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "Typing.h"
#include "app/Pages.h"
#include "model/Morpheme.h"
#include "ui/Basics.h"
#include "ui/BottomButtons.h"
#include "ui/Master.h"

#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Returns the first button whose whole caption equals text, line breaks included, or null.
// isVisibleTo(w) asks whether the button would show if w were shown, so the search also works in
// the tests that never show the frame.
QPushButton *buttonIn(QWidget *w, const QString &text) {
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(w)) return b;
    return nullptr;
}

// Looked up afresh from leftWidget on each call, because opening another page or saving a memo
// puts another bar there. A pointer kept from an earlier call goes on naming the earlier bar.
BottomButtons *barOf(Master &m) { return m.leftWidget->findChild<BottomButtons *>(); }

// Whether a button of the bar is still down: a shortcut presses its button
// and clicks it only when the press has been shown for a moment.
bool pressing(BottomButtons *bar) {
    for (QAbstractButton *b : bar->findChildren<QAbstractButton *>())
        if (b->isDown()) return true;
    return false;
}

// The buttons of the bar's row, left to right, a disabled one in brackets.
QString rowText(BottomButtons *bar) {
    // Reads the buttons' texts and enabled state only, so the frame need not be shown. memoButton
    // and searchButton may be null and navigation may be empty: a syllable's page gives just
    // "隐藏搜索", and the first entry's row has "[上一条目]" because nothing precedes it.
    QStringList out;
    QVector<QPushButton *> row;
    if (bar->memoButton) row << bar->memoButton;
    row << bar->navigation;
    if (bar->searchButton) row << bar->searchButton;
    for (QPushButton *b : row) out << (b->isEnabled() ? b->text() : "[" + b->text() + "]");
    return out.join(' ');
}

// What the frame shows: an entry's gloss, "#" and a number's text, or "-".
QString shown(const Master &m) {
    // The default branch takes morphemes, syllables and the empty page alike, so "-" does not tell
    // those apart. The tests that compare with shown() stay on entries and numbers.
    switch (m.item.kind) {
    case Item::Kind::Word: return m.item.word->gloss;
    case Item::Kind::Num: return "#" + m.item.num->num;
    default: return "-";
    }
}

// Entries 1 a (recorded), 2 b, 3 c (recorded), 5 e.
struct FourEntries : TestProject {
    ScriptedEditors editors;
    Word *a, *b, *c, *e;
    FourEntries() {
        a = add("1", "a", "ta55");
        b = add("2", "b");
        c = add("3", "c", "ka33");
        e = add("5", "e");
    }
};

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// fills a table. Each test builds its own FourEntries and Master, so no page, history or file
// carries over. p is declared before m so that the frame, which is handed plain pointers to the
// word list and the editors, is destroyed first.
class TestBottomBar : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the other tests, so basics::start() has run before the
    // first widget is built.
    void initTestCase() { basics::start(); }

    void recordNewEntry() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        // make_num gives a number without adding an entry: the list still counts four words until
        // something is recorded for it.
        Num *four = p.wl->make_num("4");
        m.set_left(Item(four));
        QCOMPARE(shown(m), QString("#4"));
        auto *gloss = m.leftWidget->findChild<QLineEdit *>();
        QVERIFY(gloss);
        QVERIFY(gloss->text().isEmpty());
        QCOMPARE(gloss->width(), 200);
        typeText(gloss, "水（白）");
        // The answer has to be queued before the click, since the keyboard is opened and answered
        // inside click() and the results are checked straight after it.
        p.editors.keyboardAnswers << QString("ʂuei214；suei21（文）");
        QPushButton *record = buttonIn(m.leftWidget, "保存汉语\n并记录");
        QVERIFY(record);
        QCOMPARE(record->shortcut(), QKeySequence("Ctrl+J"));
        record->click();

        QCOMPARE(p.editors.opened.size(), 1);
        QCOMPARE(p.editors.opened[0].text, QString());
        QVERIFY(p.editors.opened[0].flag); // transcription mode
        QCOMPARE(shown(m), QString("水（白）"));
        // The history still has one item: the new entry took the place of the number's page
        // instead of being added after it, so going back cannot land on a new-entry page for a
        // number that is now recorded.
        QCOMPARE(m.items.size(), 1);
        QCOMPARE(m.items[0].kind, Item::Kind::Word);
        QCOMPARE(m.items[0].word, m.item.word);

        // Opening the file again shows that recording also saved. Checking p.wl alone would only
        // prove the change in memory.
        auto reopened = Wordlist::open(p.wl->path, &p.prompter);
        const Word *w = reopened->get_word("4");
        QVERIFY(w);
        QCOMPARE(w->gloss, QString("水（白）"));
        QCOMPARE(w->one_line(), QString("ʂuei214；suei21（文）"));
        QVERIFY(w->memo.isEmpty());
    }

    void discardedKeyboardKeepsTheGloss() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.wl->make_num("4")));
        auto *gloss = m.leftWidget->findChild<QLineEdit *>();
        typeText(gloss, "火");
        // std::nullopt stands for a keyboard closed without a result, as opposed to an empty
        // string, which would be an answer.
        p.editors.keyboardAnswers << std::nullopt;
        buttonIn(m.leftWidget, "保存汉语\n并记录")->click();
        QCOMPARE(gloss->text(), QString("火"));
        QCOMPARE(shown(m), QString("#4"));
        // Neither an entry nor a file may come of it. The fixture has written nothing to wl->path
        // so far, so a file there would mean that something was saved.
        QCOMPARE(p.wl->words.size(), 4);
        QVERIFY(!QFile::exists(p.wl->path));
    }

    // The number's text got an entry (as an import adds one) while its
    // new-entry page was in the history: the frame shows the entry, and a
    // button of a page built before never records over it.
    void numberWhoseTextGotAnEntry() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        Num *four = p.wl->make_num("4");
        m.set_left(Item(four));
        QWidget *page = m.leftWidget;
        // Fetched before d is added, so the click below comes from a page built while 4 still had
        // no entry.
        QPushButton *record = buttonIn(page, "保存汉语\n并记录");
        Word *d = p.add("4", "d", "pa55");
        record->click();
        // No keyboard was opened: the click found the entry d and led to it, leaving its form
        // "pa55" alone.
        QVERIFY(p.editors.opened.isEmpty());
        QCOMPARE(shown(m), QString("d"));
        QCOMPARE(m.items.last().word, d);

        // Leaves for another page and then asks for the old Num again. The same object that first
        // gave a new-entry page now has to lead to d.
        m.set_left(Item(p.a));
        m.set_left(Item(four));
        QCOMPARE(shown(m), QString("d"));
        // After a save, one step back and one forward return to the same place in the history,
        // which must still be shown as d and not as the number it began as.
        p.wl->save();
        m.set_left(Master::Command::Rewind);
        m.set_left(Master::Command::Redo);
        QCOMPARE(shown(m), QString("d"));
    }

    void barByKindOfPage_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("memoBox");
        // For entry 3 the only "查看" target is 1, because 2 has no form and nothing after 3 is
        // recorded, so 查看下个 is disabled. 记录下个 stays enabled because 5 has no form. The button says
        // 修改备注 and not 添加备注 because the test gives c a memo.
        QTest::newRow("entry 3") << "c" << "修改备注 上一条目 查看上个 记录上个 记录下个 [查看下个] 下一条目 隐藏搜索" << true;
        QTest::newRow("first entry") << "a" << "添加备注 [上一条目] [查看上个] [记录上个] 记录下个 查看下个 下一条目 隐藏搜索" << true;
        QTest::newRow("last entry") << "e" << "添加备注 上一条目 查看上个 记录上个 [记录下个] [查看下个] [下一条目] 隐藏搜索" << true;
        QTest::newRow("new-entry page") << "#4" << "[添加备注] 上一条目 查看上个 记录上个 记录下个 [查看下个] 下一条目 隐藏搜索" << true;
        QTest::newRow("morpheme") << "morpheme" << "添加备注 隐藏搜索" << true;
        QTest::newRow("syllable") << "syllable" << "隐藏搜索" << false;
    }
    void barByKindOfPage() {
        QFETCH(QString, page);
        QFETCH(QString, row);
        QFETCH(bool, memoBox);
        FourEntries p;
        // Set before the page is built, as the button's caption and the box's text are checked on
        // the page as it first appears.
        p.c->memo = "多音";
        // A morpheme is made from a reference to a syllable, here the first one of "ta55". It is
        // created for every row, though only the morpheme row opens it.
        Morpheme *mo = Morpheme::create(p.wl.get(), QString("他"), {p.ref(p.a, 0, 0)});
        QVERIFY(mo);
        Master m(p.wl.get(), &p.editors, page_builders());
        // The two named kinds are tested first, then "#4" is cut to "4" for make_num. The rest are
        // entries, with "a", "c" and "e" mapped to numbers 1, 3 and 5.
        if (page == "morpheme") m.set_left(Item(mo));
        else if (page == "syllable") m.set_left(Item(p.c->get_syl(0, 0)));
        else if (page.startsWith('#')) m.set_left(Item(p.wl->make_num(page.mid(1))));
        else m.set_left(Item(p.wl->get_word(page == "a" ? "1" : page == "c" ? "3" : "5")));
        BottomButtons *bar = barOf(m);
        QVERIFY(bar);
        QCOMPARE(rowText(bar), row);
        QCOMPARE(bar->memoBox != nullptr, memoBox);
        for (QPushButton *b : bar->findChildren<QPushButton *>()) {
            // The IPA button has its own size, 40 by 40, checked further down. On a page without
            // one the pointer is null and matches no button.
            if (b == bar->ipaButton) continue;
            QCOMPARE(b->size(), QSize(60, 20));
            QCOMPARE(b->font().pointSize(), 10);
        }
        if (!bar->memoBox) return;
        QVERIFY(!bar->memoBox->isEnabled());
        QCOMPARE(bar->memoBox->size(), QSize(basics::width(675.0), 40));
        QCOMPARE(bar->memoBox->styleSheet(), QString("background-color:rgb(240,240,240);color:black;border:0px;"));
        // A number without an entry has nothing to keep a memo in: the box is there but empty,
        // with no IPA button, and the disabled memo button carries no shortcut.
        if (page.startsWith('#')) {
            QVERIFY(bar->memoBox->toPlainText().isEmpty());
            QVERIFY(!bar->ipaButton);
            QVERIFY(bar->memoButton->shortcut().isEmpty());
        } else {
            QCOMPARE(bar->memoBox->toPlainText(), page == "c" ? QString("多音") : QString());
            QCOMPARE(bar->memoButton->shortcut(), QKeySequence("Ctrl+B"));
            // The IPA button inserts into the memo box, so it stays disabled until the memo is
            // opened for editing.
            QVERIFY(!bar->ipaButton->isEnabled());
            QCOMPARE(bar->ipaButton->size(), QSize(40, 40));
        }
    }

    void emptyPageHasAnEmptyBar() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        // No item was set before the refresh, so this is the page of a frame that shows nothing.
        // The bar itself still exists, just without children.
        m.refresh();
        BottomButtons *bar = barOf(m);
        QVERIFY(bar);
        QVERIFY(bar->findChildren<QWidget *>().isEmpty());
    }

    // The Part's example: every button of the page of 3 and of the
    // new-entry page of 4 leads where it says.
    void navigationClicks_data() {
        // "to" is what shown() gives for the target. From 3, 查看上个 passes over the unrecorded b to
        // a. From 4, 记录上个 passes over the recorded c to b. 查看下个 has no row because it is disabled
        // on both pages.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("to");
        QTest::newRow("3 上一条目") << "3" << "上一条目" << "b";
        QTest::newRow("3 查看上个") << "3" << "查看上个" << "a";
        QTest::newRow("3 记录上个") << "3" << "记录上个" << "b";
        QTest::newRow("3 记录下个") << "3" << "记录下个" << "e";
        QTest::newRow("3 下一条目") << "3" << "下一条目" << "e";
        QTest::newRow("#4 上一条目") << "#4" << "上一条目" << "c";
        QTest::newRow("#4 查看上个") << "#4" << "查看上个" << "c";
        QTest::newRow("#4 记录上个") << "#4" << "记录上个" << "b";
        QTest::newRow("#4 下一条目") << "#4" << "下一条目" << "e";
    }
    void navigationClicks() {
        QFETCH(QString, from);
        QFETCH(QString, button);
        QFETCH(QString, to);
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        if (from.startsWith('#')) m.set_left(Item(p.wl->make_num(from.mid(1))));
        else m.set_left(Item(p.wl->get_word(from)));
        buttonIn(barOf(m), button)->click();
        QCOMPARE(shown(m), to);
        // The starting page and the target: a click adds exactly one step to the history.
        QCOMPARE(m.items.size(), 2);
    }

    // The arrows work window-wide, except that a focused text field keeps
    // the plain arrows.
    void arrowShortcuts_data() {
        QTest::addColumn<QString>("focus");
        // Keys and modifiers travel through the table as int and are cast back to their Qt types
        // when the key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("Left") << "" << int(Qt::Key_Left) << none << "b";
        QTest::newRow("Up") << "" << int(Qt::Key_Up) << none << "a";
        QTest::newRow("Ctrl+Left") << "" << int(Qt::Key_Left) << ctrl << "b";
        QTest::newRow("Ctrl+Right") << "" << int(Qt::Key_Right) << ctrl << "e";
        // A result of "c" means that the page did not change. Down has no target because no entry
        // after 3 is recorded, while Up reaches a, the nearest recorded one before it.
        QTest::newRow("Down, no target") << "" << int(Qt::Key_Down) << none << "c";
        QTest::newRow("Right") << "" << int(Qt::Key_Right) << none << "e";
        QTest::newRow("Ctrl+Down is none") << "" << int(Qt::Key_Down) << ctrl << "c";
        QTest::newRow("memo box: Left") << "memo" << int(Qt::Key_Left) << none << "c";
        QTest::newRow("memo box: Up") << "memo" << int(Qt::Key_Up) << none << "c";
        QTest::newRow("memo box: Right") << "memo" << int(Qt::Key_Right) << none << "c";
    }
    void arrowShortcuts() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.c));
        // Qt delivers shortcuts only to the active window, so the frame has to be shown and active
        // before a key is sent.
        QVERIFY(showActive(&m));
        BottomButtons *bar = barOf(m);
        if (focus == "memo") {
            // The memo box starts out disabled, and a disabled widget cannot take the focus, so
            // the memo is opened first.
            bar->memoButton->click();
            bar->memoBox->setPlainText("abc");
            bar->memoBox->setFocus();
        } else {
            // Puts the focus on the frame itself, so that no text field takes the arrow before the
            // shortcut sees it.
            m.setFocus();
        }
        const QPointer<BottomButtons> before = bar; // the page it belongs to goes when one opens
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The click follows the key press after a delay, so shown() is read only once no button is
        // down or the old bar is gone. In the rows where nothing is pressed this holds at once.
        QTRY_VERIFY(!before || !pressing(before));
        QCOMPARE(shown(m), to);
    }

    // Both gloss fields of the new-entry page keep the plain arrows.
    void glossFieldKeepsArrows() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.wl->make_num("4")));
        QVERIFY(showActive(&m));
        auto *gloss = m.leftWidget->findChild<QLineEdit *>();
        gloss->setFocus();
        typeText(gloss, "水牛");
        // After typing, the cursor stands at 2. Left takes it to 1, Right back to 2 and the last
        // Left to 1, while Up and Down must not turn the page either.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left})
            QTest::keyClick(gloss, key);
        QCOMPARE(shown(m), QString("#4"));
        QCOMPARE(gloss->cursorPosition(), 1);
    }

    void memoRoundTrip() {
        FourEntries p;
        p.c->memo = "旧";
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.c));
        BottomButtons *bar = barOf(m);
        QCOMPARE(bar->memoButton->text(), QString("修改备注"));
        bar->memoButton->click();
        QVERIFY(bar->editing());
        QVERIFY(bar->memoBox->isEnabled());
        QCOMPARE(bar->memoBox->styleSheet(), QString("border:0px;"));
        QCOMPARE(bar->memoButton->text(), QString("保存修改"));
        QCOMPARE(bar->memoButton->shortcut(), QKeySequence("Ctrl+B"));
        // simplified() and remove(' ') take out all the white space, so the comparison does not
        // depend on how the style sheet is laid out. This is why the expected text reads
        // "1pxgroovegray".
        QCOMPARE(bar->memoButton->styleSheet().simplified().remove(' '),
                 QString("QPushButton{background-color:rgb(193,210,240);border-radius:2px;border:1pxgroovegray;border-style:outset}"));
        QVERIFY(bar->ipaButton->isEnabled());
        QVERIFY(bar->ipaButton->styleSheet().isEmpty());

        // The typed IPA replaces the selection ("旧" selected after "备注").
        bar->memoBox->setPlainText("备注旧");
        QTextCursor cursor = bar->memoBox->textCursor();
        // The first call moves both anchor and position to 2. The second moves only the position,
        // which selects the one character between 2 and 3, "旧".
        cursor.setPosition(2);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        bar->memoBox->setTextCursor(cursor);
        p.editors.keyboardAnswers << QString("ŋ̍");
        bar->ipaButton->click();
        // Here the keyboard is opened with the flag off, not in the transcription mode used for
        // recording an entry.
        QCOMPARE(p.editors.opened.last().flag, false);
        QCOMPARE(bar->memoBox->toPlainText(), QString("备注ŋ̍"));
        // A discarded keyboard changes nothing.
        p.editors.keyboardAnswers << std::nullopt;
        bar->ipaButton->click();
        QCOMPARE(bar->memoBox->toPlainText(), QString("备注ŋ̍"));
        QVERIFY(!QFile::exists(p.wl->path)); // nothing saved yet

        // The second click on the same button saves. It also replaces the page, so from here on
        // bar is only compared as an address and the new bar is looked up.
        bar->memoButton->click();
        QCOMPARE(p.c->memo, QString("备注ŋ̍"));
        BottomButtons *rebuilt = barOf(m);
        QVERIFY(rebuilt != bar);
        QVERIFY(!rebuilt->editing());
        QCOMPARE(rebuilt->memoBox->toPlainText(), QString("备注ŋ̍"));
        // The third place to check: the entry in memory and the rebuilt box have the text already,
        // and this reads it from the file.
        QCOMPARE(Wordlist::open(p.wl->path, &p.prompter)->get_word("3")->memo, QString("备注ŋ̍"));
    }

    // Ctrl+B starts editing and saves, also from inside the memo box.
    void ctrlB() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.c));
        QVERIFY(showActive(&m));
        BottomButtons *bar = barOf(m);
        m.setFocus();
        QTest::keyClick(&m, Qt::Key_B, Qt::ControlModifier);
        // The shortcut's click comes a moment after the key, so the state is polled instead of
        // checked at once. The same goes for the save below.
        QTRY_VERIFY(bar->editing());
        bar->memoBox->setFocus();
        typeText(bar->memoBox, "借词");
        // Sent to the box itself, which has the focus: the text field must let Ctrl+B through to
        // the button.
        QTest::keyClick(bar->memoBox, Qt::Key_B, Qt::ControlModifier);
        QTRY_COMPARE(p.c->memo, QString("借词"));
        QVERIFY(barOf(m) != bar);
    }

    // Saving an unchanged memo still saves and rebuilds the page.
    void unchangedMemoStillSaves() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.b));
        BottomButtons *bar = barOf(m);
        QCOMPARE(bar->memoButton->text(), QString("添加备注"));
        // Opens the memo and saves it with nothing typed in between. The file that appears is the
        // proof of the save, and an empty memo leaves the caption at 添加备注.
        bar->memoButton->click();
        bar->memoButton->click();
        QVERIFY(QFile::exists(p.wl->path));
        QVERIFY(barOf(m) != bar);
        QCOMPARE(barOf(m)->memoButton->text(), QString("添加备注"));
    }

    // A morpheme's memo is edited the same way.
    void morphemeMemo() {
        FourEntries p;
        Morpheme *mo = Morpheme::create(p.wl.get(), QString("他"), {p.ref(p.a, 0, 0)});
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(mo));
        // The bar is fetched again for each step, so the test holds no pointer across the save
        // that replaces the page.
        barOf(m)->memoButton->click();
        barOf(m)->memoBox->setPlainText("代词");
        barOf(m)->memoButton->click();
        QCOMPARE(Wordlist::open(p.wl->path, &p.prompter)->morphemes.value(0)->memo, QString("代词"));
    }

    // A cached page keeps its bar editing, with the text typed, until a
    // save anywhere drops it.
    // Leaving a page whose memo is open with unsaved typing asks first:
    // "取消" stays, "不保存" leaves and drops the typing, "保存" saves it.
    void leavingAnOpenMemoAsks() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.c));
        BottomButtons *bar = barOf(m);
        bar->memoButton->click();
        bar->memoBox->setPlainText("未存");
        // Answers are queued before set_left because the question is asked and answered inside
        // that call.
        p.prompter.answers << "取消";
        m.set_left(Item(p.a));
        // 取消 undoes the whole move: the same item, the same bar object and the memo still open.
        QCOMPARE(m.item.word, p.c);
        QCOMPARE(barOf(m), bar);
        QVERIFY(bar->editing());
        QCOMPARE(p.prompter.asked.last().text, QString("备注尚未保存。是否保存？"));
        QCOMPARE(p.prompter.asked.last().buttons, (QStringList{"保存", "不保存", "取消"}));

        p.prompter.answers << "不保存";
        m.set_left(Item(p.a));
        QCOMPARE(m.item.word, p.a);
        // The page of c was cached when it was left, so going back gives the same bar. 不保存 has
        // closed its memo and put back the stored text, which is empty.
        m.set_left(Master::Command::Rewind);
        QCOMPARE(barOf(m), bar);
        QVERIFY(!bar->editing());
        QVERIFY(bar->memoBox->toPlainText().isEmpty());
        QVERIFY(p.c->memo.isEmpty());

        // Open but unchanged: no question.
        bar->memoButton->click();
        // The memo is open but equal to the stored one, so the count of questions must stay as it
        // is across the move.
        const int asked = p.prompter.asked.size();
        m.set_left(Item(p.a));
        QCOMPARE(p.prompter.asked.size(), asked);
        m.set_left(Master::Command::Rewind);
        QVERIFY(barOf(m)->editing()); // still open, as it was left

        barOf(m)->memoBox->setPlainText("存了");
        p.prompter.answers << "保存";
        // Moving through the history asks as well. The answer saves the memo first and then the
        // step goes on to a, and the checks cover both memory and file.
        m.set_left(Master::Command::Redo);
        QCOMPARE(m.item.word, p.a);
        QCOMPARE(p.c->memo, QString("存了"));
        QCOMPARE(p.reopen()->get_word("3")->memo, QString("存了"));
    }

    // The search button says what it will do: "隐藏搜索" while the pane
    // shows, "显示搜索" while it is hidden, however it was toggled.
    void searchButton() {
        FourEntries p;
        Master m(p.wl.get(), &p.editors, page_builders());
        m.set_left(Item(p.c));
        // Kept to prove later that going back shows this very page and not a newly built one.
        QWidget *pageOfC = m.leftWidget;
        QPushButton *button = barOf(m)->searchButton;
        QCOMPARE(button->text(), QString("隐藏搜索"));
        button->click();
        QVERIFY(!m.show_right);
        // The frame is never shown in this test, so isVisible() would be false in any case.
        // isHidden() tells that the pane itself was hidden.
        QVERIFY(m.right->isHidden());
        QCOMPARE(button->text(), QString("显示搜索"));
        button->click();
        QVERIFY(m.show_right);
        QCOMPARE(button->text(), QString("隐藏搜索"));

        // Hidden from elsewhere (the menu, Ctrl+F) while the page of 3 stays
        // cached: its button says what it will do next.
        m.set_left(Item(p.a));
        // Toggled while the page of a is in front. The button of c's cached page gets no click and
        // still has to change its caption.
        m.hide_show_right();
        m.set_left(Master::Command::Rewind);
        QCOMPARE(m.leftWidget, pageOfC);
        QCOMPARE(button->text(), QString("显示搜索"));
        button->click();
        QVERIFY(m.show_right);
        QCOMPARE(button->text(), QString("隐藏搜索"));
        // A page built only now takes its caption from the present state of the pane.
        m.set_left(Item(p.e));
        QCOMPARE(barOf(m)->searchButton->text(), QString("隐藏搜索"));
    }
};

// Makes the QApplication and runs the slots. The class is declared in a .cpp file, so its .moc has
// to be included after it.
QTEST_MAIN(TestBottomBar)
#include "tst_ui_bottombar.moc"

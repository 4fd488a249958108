/*
 * Checks undo and redo from the user's side: commands are given through buttons, menu actions and
 * keys, and the outcome is read from the saved file, the action texts and the page shown. Each
 * test that needs a project builds a fresh Window, whose constructor fills a small word list and
 * hands it to a real MainWindow. Answers to questions are queued in the scripted prompter or
 * editors before the command that asks them. The main test takes the saved content before and
 * after a command, then expects undo to bring back the first and redo the second. The others cover
 * page navigation, dropped redo steps, cancelled commands and which text fields keep Ctrl+Z for
 * themselves.
 */
#include "Buttons.h"
#include "Fixtures.h"
#include "Perl.h"
#include "ScriptedEditors.h"
#include "Typing.h"
#include "app/MainWindow.h"
#include "model/Morpheme.h"
#include "ui/Basics.h"
#include "ui/Master.h"
#include "ui/Search.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QtTest>
#include <functional>

namespace {

// The main window on a small project: two variants of 天, and the morpheme
// 地 of 地 and 弟.
struct Window {
    // The order of these members matters: w takes the addresses of prompter and editors when it is
    // built, so both come before it. Members are destroyed in reverse, so the window is gone
    // before the objects it points to.
    ScriptedPrompter prompter;
    ScriptedEditors editors;
    TestProject p;
    MainWindow w{&prompter, &editors};
    QString path;

    Window() {
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55;tʰi55"));
        Word *di = p.add(QStringLiteral("3"), QStringLiteral("地"), QStringLiteral("ti51"));
        Word *di2 = p.add(QStringLiteral("4"), QStringLiteral("弟"), QStringLiteral("ti51"));
        Morpheme::create(p.wl.get(), QStringLiteral("地"), {p.ref(di, 0, 0), p.ref(di2, 0, 0)});
        // Read before the next line, which moves the word list out of p. From then on p.wl is
        // empty and the list is reached through wl().
        path = p.wl->path;
        w.set_wl(std::move(p.wl));
    }
    // Asks the window anew at each call. Tests likewise fetch entries by number after an undo or
    // redo instead of keeping Word pointers from before it.
    Wordlist &wl() { return *w.wordlist; }
    // Loads the file into a second Wordlist, so that a check sees what was saved and not what the
    // window holds in memory. A prompter of its own keeps questions about opening out of the
    // answers and records of the test.
    std::unique_ptr<Wordlist> reopen() {
        ScriptedPrompter quiet;
        return Wordlist::open(path, &quiet);
    }
    void show(const char *num) { w.master->set_left(Item(wl().get_word(QString::fromUtf8(num)))); }
    // Both helpers search the left page only, so the item whose button is wanted has to be shown
    // first.
    QPushButton *button(const QString &text) const { return findButton(w.master->leftWidget, text); }
    bool click(const QString &text) { return clickButton(w.master->leftWidget, text); }
};

using Command = std::function<bool(Window &)>;

QStringList menuTitles(MainWindow &w) {
    QStringList titles;
    for (QAction *a : w.menuBar()->actions()) titles << a->text();
    return titles;
}

} // namespace

// Lets a Command travel through the test data table as a QVariant. The macro has to stand at
// global scope, outside the unnamed namespace, and ahead of the first addColumn<Command>().
Q_DECLARE_METATYPE(Command)

class TestUndo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString fixture(const QString &name) const { return m_dir.filePath(QStringLiteral("fixtures/") + name); }

private slots:
    void initTestCase() {
        basics::start();
        // Returns an error text, empty on success, which becomes the message of the failure. The
        // fixtures are written once and stay in m_dir for the life of the test object; the Excel
        // import reads one of them.
        const QString fixtures = perl::writeWordlistFixtures(m_dir.filePath(QStringLiteral("fixtures")));
        QVERIFY2(fixtures.isEmpty(), qPrintable(fixtures));
    }

    void editMenu() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        const QStringList titles = menuTitles(w);
        const int at = titles.indexOf(QStringLiteral("编辑 (&E)"));
        // The exact position is checked first, as indexOf() gives -1 for a missing menu and the
        // next check reads the title after this one.
        QVERIFY2(at == 1, qPrintable(titles.join(QLatin1Char(','))));
        QVERIFY(titles[2].startsWith(QStringLiteral("查看")));
        QCOMPARE(w.undo_action->text(), QStringLiteral("撤销"));
        QCOMPARE(w.redo_action->text(), QStringLiteral("重做"));
        QCOMPARE(w.undo_action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(w.redo_action->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                                             QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
        // No word list: nothing to take back, by menu or shortcut.
        QVERIFY(!w.edit_menu->isEnabled());
        QVERIFY(!w.undo_action->isEnabled());
        QVERIFY(!w.redo_action->isEnabled());
        // Shortcuts work only in an active window. Without this the key press would do nothing for
        // the wrong reason, and the check below would prove little.
        QVERIFY(showActive(&w));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(prompter.asked.isEmpty());
    }

    void commands_data() {
        // The name must be the text the command leaves after "撤销 " in the menu; it need not be the
        // text of the button. Each command returns whether it got through, so a missing button
        // fails the test at once.
        QTest::addColumn<QString>("name");
        QTest::addColumn<Command>("command");
        QTest::newRow("删除记音") << QStringLiteral("删除记音") << Command([](Window &x) {
            x.show("2");
            // Queued before the click, because the question is asked while the click is being
            // handled.
            x.prompter.answers << QStringLiteral("确定删除");
            return x.click(QStringLiteral("删除记音"));
        });
        QTest::newRow("删除项目") << QStringLiteral("删除项目") << Command([](Window &x) {
            x.show("3");
            x.prompter.answers << QStringLiteral("确定删除");
            return x.click(QStringLiteral("删除项目"));
        });
        QTest::newRow("修改记音") << QStringLiteral("修改记音") << Command([](Window &x) {
            x.show("1");
            x.editors.keyboardAnswers << QStringLiteral("ʂui214");
            return x.click(QStringLiteral("修改记音"));
        });
        QTest::newRow("设为语素") << QStringLiteral("设为语素") << Command([](Window &x) {
            x.show("1");
            x.prompter.lineAnswers << QStringLiteral("水");
            return x.click(QStringLiteral("设为语素"));
        });
        // Entry 1 has no note yet, so the button that opens the editor reads "添加备注", while the
        // step in the history is named "修改备注".
        QTest::newRow("修改备注") << QStringLiteral("修改备注") << Command([](Window &x) {
            x.show("1");
            if (!x.click(QStringLiteral("添加备注"))) return false;
            auto *memo = x.w.master->leftWidget->findChild<QPlainTextEdit *>();
            if (!memo) return false;
            memo->setPlainText(QStringLiteral("口语"));
            return x.click(QStringLiteral("保存修改"));
        });
        QTest::newRow("删除语素") << QStringLiteral("删除语素") << Command([](Window &x) {
            x.w.master->set_left(Item(x.wl().morphemes.first()));
            x.prompter.answers << QStringLiteral("确定删除");
            return x.click(QStringLiteral("删除语素"));
        });
        // A setting and not a change to an entry: it is saved in the project and taken back like
        // other commands. Entry 4 is shown first so that there is a page to come back to.
        QTest::newRow("查看词时的最小对立") << QStringLiteral("查看词时的最小对立") << Command([](Window &x) {
            x.show("4");
            x.w.see_mp->trigger();
            return x.w.see_mp->isChecked();
        });
        // Captures the test object for fixture(). The answer "全部选是" accepts the conflicting rows
        // together, and the new gloss "z" of entry 3 shows that the import really overwrote it.
        QTest::newRow("从Excel文件导入") << QStringLiteral("从Excel文件导入") << Command([this](Window &x) {
            x.show("3");
            x.prompter.fileAnswers << fixture(QStringLiteral("conflicts.xls"));
            x.editors.columnAnswers << defaultColumns;
            x.prompter.answers << QStringLiteral("全部选是");
            x.w.import_action->trigger();
            return x.wl().get_word(QStringLiteral("3"))->gloss == QStringLiteral("z");
        });
    }

    // Each command is taken back by Ctrl+Z and done again by Ctrl+Y, with
    // the file as it was before and after; the page it was made from shows.
    void commands() {
        QFETCH(QString, name);
        QFETCH(Command, command);
        Window x;
        QVERIFY(showActive(&x.w));
        QVERIFY(!x.w.undo_action->isEnabled());
        const QByteArray before = savedContent(x.path);
        QStringList place;
        // Puts in a callback that reports the current page to the history and also keeps a copy.
        // The copy shows that the history asked for the place, and later gives the page that undo
        // must return to.
        x.wl().history.place = [&] { return place = Master::place_of(x.w.master->item); };
        QVERIFY(command(x));
        QVERIFY(!place.isEmpty());
        const QByteArray after = savedContent(x.path);
        // Guards the rest of the test: had the command written nothing, comparing the file after
        // undo with the earlier content would pass without any undo.
        QVERIFY(before != after);
        QVERIFY(x.w.undo_action->isEnabled());
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销 ") + name);
        QVERIFY(!x.w.redo_action->isEnabled());

        // Moves the focus off any text field the command left behind, so that the shortcut reaches
        // the window and not the field's own undo.
        x.w.master->setFocus();
        QTest::keyClick(&x.w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(savedContent(x.path), before);
        // An empty string means that no broken link was found between the items of the restored
        // list.
        QCOMPARE(linkFault(x.wl()), QString());
        // The command was the single step in the history, so undo is disabled again and its text
        // loses the command name.
        QVERIFY(!x.w.undo_action->isEnabled());
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销"));
        QCOMPARE(x.w.redo_action->text(), QStringLiteral("重做 ") + name);
        // The menu's check mark has to follow the restored setting, which matters for the row that
        // toggles it.
        QCOMPARE(x.w.see_mp->isChecked(), x.wl().settings.see_mp);
        QCOMPARE(Master::place_of(x.w.master->item), place);

        QTest::keyClick(&x.w, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(savedContent(x.path), after);
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销 ") + name);
        QVERIFY(!x.w.redo_action->isEnabled());
        QTest::keyClick(&x.w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing to redo
        QCOMPARE(savedContent(x.path), after);
        // A second round, now with the other redo shortcut. It also shows that a step can be
        // undone again after it has been redone.
        QTest::keyClick(&x.w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(savedContent(x.path), before);
        QTest::keyClick(&x.w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(savedContent(x.path), after);
        // The history of pages leads to live items only.
        while (x.w.master->backButton()->isEnabled()) x.w.master->backButton()->click();
        QCOMPARE(linkFault(*x.reopen()), QString());
    }

    // The page the command was made from comes back with the undo; the one
    // that stands in its place with the redo.
    void pageOfTheCommand() {
        Window x;
        x.show("1");
        x.show("3");
        x.prompter.answers << QStringLiteral("确定删除");
        QVERIFY(x.click(QStringLiteral("删除项目")));
        // With its entry deleted, number 3 still has a page, which takes the place of the entry's
        // page.
        QCOMPARE(x.w.master->item.kind, Item::Kind::Num);
        // Leaves the page of the command, so that the undo below has to navigate and cannot pass
        // by staying where it is.
        x.show("1");
        x.w.undo();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Word);
        QCOMPARE(x.w.master->item.word, x.wl().get_word(QStringLiteral("3")));
        QVERIFY(x.button(QStringLiteral("删除项目")));
        x.w.redo();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Num);
        QCOMPARE(x.w.master->item.num->num, QStringLiteral("3"));
        // Back through the pages of before: the history leads to what
        // stands in their places now.
        x.w.master->backButton()->click();
        // Entry 3 is deleted again by the redo, so going back leads to its number and not to a
        // page of an entry that no longer exists.
        QCOMPARE(x.w.master->item.kind, Item::Kind::Num);
        x.w.master->backButton()->click();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Word);
        QCOMPARE(x.w.master->item.word, x.wl().get_word(QStringLiteral("1")));
    }

    // A morpheme dissolved from its own page: undo shows the morpheme again.
    void morphemePage() {
        Window x;
        x.w.master->set_left(Item(x.wl().morphemes.first()));
        x.prompter.answers << QStringLiteral("确定删除");
        QVERIFY(x.click(QStringLiteral("删除语素")));
        QVERIFY(x.wl().morphemes.isEmpty());
        x.w.undo();
        QCOMPARE(x.w.master->item.kind, Item::Kind::Morpheme);
        // Compared with the first morpheme as the list holds it after the undo, not with a pointer
        // taken before the morpheme was dissolved.
        QCOMPARE(x.w.master->item.morpheme, x.wl().morphemes.first());
    }

    void newChangeDropsRedo() {
        Window x;
        x.show("2");
        // Two answers, one for each of the deletions below, taken in order.
        x.prompter.answers << QStringLiteral("确定删除") << QStringLiteral("确定删除");
        QVERIFY(x.click(QStringLiteral("删除记音")));
        x.w.undo();
        QVERIFY(x.w.redo_action->isEnabled());
        x.show("1");
        QVERIFY(x.click(QStringLiteral("删除项目")));
        QVERIFY(!x.w.redo_action->isEnabled());
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销 删除项目"));
        // The first deletion was undone and its redo step dropped, so 天 keeps both variants after
        // the second command.
        QCOMPARE(x.wl().get_word(QStringLiteral("2"))->ipalist.size(), 2);
    }

    // A command that changed nothing leaves no step: a morpheme command with
    // its name question cancelled, then with the question answered.
    void cancelledCommandLeavesNoStep_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Command>("show");
        QTest::addColumn<int>("after"); // morphemes once the question is answered
        QTest::newRow("并入语素") << QStringLiteral("并入语素") << Command([](Window &x) {
            // Adds 低, which sounds like 地, as a second morpheme for 地 to be merged with. This goes
            // straight to the model and leaves no undo step, which the test checks before it
            // starts. The project then holds two morphemes, and merging leaves 1; in the other row
            // 水 joins the single 地, giving 2.
            Word *low = x.wl().add_word(x.wl().make_num(QStringLiteral("5")), QStringLiteral("低"),
                                        x.wl().cut_sep(QStringLiteral("ti51")).variants, QString());
            if (!low || !Morpheme::create(&x.wl(), QStringLiteral("低"), {SyllableRef{low->num, 0, 0}})) return false;
            // Saved here so that the content taken as the baseline already includes the added
            // entry and morpheme.
            x.wl().save();
            x.show("3");
            return true;
        }) << 1;
        QTest::newRow("设为语素") << QStringLiteral("设为语素") << Command([](Window &x) {
            x.show("1");
            return true;
        }) << 2;
    }
    void cancelledCommandLeavesNoStep() {
        QFETCH(QString, name);
        QFETCH(Command, show);
        QFETCH(int, after);
        Window x;
        QVERIFY(show(x));
        QVERIFY(!x.w.undo_action->isEnabled());
        const QByteArray saved = savedContent(x.path);
        const int before = x.wl().morphemes.size();
        // An empty optional stands for a cancelled name question, as opposed to an answer with
        // text.
        x.prompter.lineAnswers << std::nullopt;
        QVERIFY(x.click(name));
        // Exactly one name question was asked, so the command did start and was stopped there.
        // Without this, a click that did nothing would pass as well.
        QCOMPARE(x.prompter.texts(QStringLiteral("line")).size(), 1);
        QVERIFY(!x.wl().history.canUndo());
        QVERIFY(!x.w.undo_action->isEnabled());
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销"));
        QCOMPARE(savedContent(x.path), saved);
        QCOMPARE(x.reopen()->morphemes.size(), before);

        // The same click with a real answer must leave a step, which shows that the cancelled try
        // did not block the command.
        x.prompter.lineAnswers << QStringLiteral("低");
        QVERIFY(x.click(name));
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销 ") + name);
        QCOMPARE(x.reopen()->morphemes.size(), after);
        x.w.undo();
        QCOMPARE(x.reopen()->morphemes.size(), before);
        QCOMPARE(savedContent(x.path), saved);
        QVERIFY(!x.wl().history.canUndo());
    }

    // While the gloss is being edited, Ctrl+Z and Ctrl+Y take back and redo
    // its typing; the menu's "撤销" still takes back the command it names,
    // after asking about the unsaved gloss.
    void editedFieldKeepsItsKeys() {
        Window x;
        QVERIFY(showActive(&x.w));
        x.show("2");
        x.prompter.answers << QStringLiteral("确定删除");
        QVERIFY(x.click(QStringLiteral("删除记音")));
        // The content after the deletion is the mark to hold: if a key press in the field undid
        // the command, the file would differ from it.
        const QByteArray deleted = savedContent(x.path);
        x.show("1");
        QVERIFY(x.click(QStringLiteral("修改汉语")));
        // The page can hold several line edits; the wanted one is recognised by the gloss it
        // shows.
        QLineEdit *gloss = nullptr;
        for (QLineEdit *e : x.w.master->leftWidget->findChildren<QLineEdit *>())
            if (e->text() == QStringLiteral("水")) gloss = e;
        QVERIFY(gloss && gloss->isEnabled());
        QTRY_VERIFY(gloss->hasFocus()); // the cursor is where the user types
        gloss->selectAll();
        typeText(gloss, QStringLiteral("河"));
        QCOMPARE(gloss->text(), QStringLiteral("河"));
        // One Ctrl+Z brings back 水, since the typed character replaced the selected text. The file
        // and the undo text are compared afterwards to show that the keys stayed inside the field.
        QTest::keyClick(gloss, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(gloss->text(), QStringLiteral("水"));
        QTest::keyClick(gloss, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(gloss->text(), QStringLiteral("河"));
        QCOMPARE(savedContent(x.path), deleted);
        QCOMPARE(x.w.undo_action->text(), QStringLiteral("撤销 删除记音"));
        // The menu entry does what it names.
        x.prompter.answers << QStringLiteral("不保存");
        x.w.undo_action->trigger();
        QCOMPARE(x.prompter.asked.last().text, QStringLiteral("汉语尚未保存。是否保存？"));
        QCOMPARE(x.wl().get_word(QStringLiteral("2"))->ipalist.size(), 2);
        QCOMPARE(x.reopen()->get_word(QStringLiteral("2"))->ipalist.size(), 2);
        // The unsaved 河 was given up by the answer "不保存", so the file still has the old gloss
        // although the undo went ahead.
        QCOMPARE(x.reopen()->get_word(QStringLiteral("1"))->gloss, QStringLiteral("水"));
    }

    // The search field never takes Ctrl+Z or Ctrl+Y, even with typing of
    // its own: after "删除项目" with the search field focused, the keys and
    // the menu take the command back and do it again.
    void searchFieldNeverTakesTheKeys() {
        Window x;
        QVERIFY(showActive(&x.w));
        x.show("3");
        x.prompter.answers << QStringLiteral("确定删除");
        QVERIFY(x.click(QStringLiteral("删除项目")));
        QVERIFY(!x.reopen()->get_word(QStringLiteral("3")));
        // The right side of the window must be the search at this point; the cast gives null for
        // any other widget.
        auto *search = qobject_cast<Search *>(x.w.master->right);
        QVERIFY(search);
        QLineEdit *field = search->line;
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        // Gives the field typing of its own that it could undo. If it took Ctrl+Z, 老 would vanish
        // and entry 3 would stay deleted.
        typeText(field, QStringLiteral("老"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("老"));
        QVERIFY(x.reopen()->get_word(QStringLiteral("3")));
        // The focus is set again before each further step, so that each starts in the search field
        // whatever the step before did to it.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("老"));
        QVERIFY(!x.reopen()->get_word(QStringLiteral("3")));
        field->setFocus();
        // The same result through the menu action, which does not depend on how key presses are
        // routed; the typed text must survive this too.
        x.w.undo_action->trigger();
        QCOMPARE(field->text(), QStringLiteral("老"));
        QVERIFY(x.reopen()->get_word(QStringLiteral("3")));
    }
};

QTEST_MAIN(TestUndo)
#include "tst_ui_undo.moc"

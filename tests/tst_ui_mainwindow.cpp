/*
 * Drives the main window as a whole: menus and their enabled states, keyboard access, placement on
 * the screen, jumps between entries, closing, the help text and the merge settings. Most tests
 * hand the window a ScriptedPrompter, which records each question in `asked` and replies from
 * answers queued beforehand, so no real dialog blocks the run. The two tests with real dialogs
 * register their replies with a ModalDriver before making the call that blocks. A TestProject
 * prepares the word list; set_wl takes it over by move, so from then on the tests reach the list
 * through `w.wordlist`.
 */
#include "Fixtures.h"
#include "app/MainWindow.h"
#include "ui/Failure.h"
#include "support/ScriptedEditors.h"
#include "support/ModalDriver.h"
#include "ui/Basics.h"
#include "ui/LineDialog.h"
#include "ui/Master.h"
#include "ui/QtPrompter.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {
// Searches every action below the window for exactly this text, including dots and brackets. The
// menus' own actions carry titles such as "关于 (&A)", so asking for "关于" finds the entry and not
// the menu. Gives null when nothing matches.
QAction *findAction(MainWindow &w, const QString &text) {
    for (QAction *a : w.findChildren<QAction *>())
        if (a->text() == text) return a;
    return nullptr;
}

// The letter in parentheses is the menu's mnemonic (Alt and the letter).
const QStringList kMenus{"文件 (&F)", "编辑 (&E)", "查看 (&V)", "显示 (&D)", "设置 (&S)", "同音字表 (&T)", "日志 (&L)", "关于 (&A)"};
} // namespace

// QtTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the slot of the same name. Each test builds its own window and prompter, so the tests do not
// lean on one another's state.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test, so the start-up has been done by the time any
    // window is built.
    void initTestCase() { basics::start(); }

    // Goes through one table of entries twice: first with no word list, where the `before` column
    // tells what is enabled, then after set_wl, where the expected state is worked out from the
    // text.
    void menusBeforeAndAfter() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        QCOMPARE(w.windowTitle(), QStringLiteral("记音"));
        QStringList titles;
        for (QAction *a : w.menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, kMenus);

        // An empty shortcut stands for an action without one, as an empty QKeySequence turns into
        // an empty string.
        struct Entry { const char *text; const char *shortcut; bool before; };
        const Entry entries[] = {
            {"新建词表", "Ctrl+N", true}, {"打开词表文件 (*.cb)", "Ctrl+O", true},
            {"从Excel文件导入", "", false}, {"导出为Excel文件", "Ctrl+S", false},
            {"查看编号...", "", false}, {"查看第一个", "", false},
            {"查看第一个未记录的", "Ctrl+R", false}, {"查看第一个已记录的", "Ctrl+K", false},
            {"查看最后一个", "", false}, {"查看最后一个未记录的", "", false},
            {"查看最后一个已记录的", "", false}, {"搜索栏", "Ctrl+F", false},
            {"查看词时的最小对立", "Ctrl+M", false}, {"切分到韵母的辅音", "", false},
            {"切分到韵尾的元音", "", false}, {"声韵母归并 (未完成)", "", false},
            {"查看同音字表", "", false}, {"导出同音字表", "", false},
            {"连读变调", "", false}, {"导出连读变调表", "", false}, {"查看日志", "", false},
            {"关于", "", true}, {"帮助", "", true},
        };
        for (const Entry &e : entries) {
            QAction *a = findAction(w, QString::fromUtf8(e.text));
            // Has to come before the pointer is used: a failing QVERIFY2 leaves the test and
            // prints the text that was not found.
            QVERIFY2(a, e.text);
            QCOMPARE(a->shortcut().toString(), QString::fromLatin1(e.shortcut));
            QCOMPARE(a->isEnabled(), e.before);
        }
        // Ticked from the start, although the table has the same entry as disabled until there is
        // a list.
        QVERIFY(findAction(w, "搜索栏")->isChecked());

        // The settings are filled in before set_wl, because the tick of `see_mp` is expected to
        // follow what the list brings with it. The list has a prompter pointer of its own, aimed
        // here at the window's, so that questions from both end up in one record.
        TestProject p;
        p.wl->name = QStringLiteral("A");
        p.wl->settings.see_mp = true;
        p.wl->prompter = &prompter;
        w.set_wl(std::move(p.wl));
        QCOMPARE(w.windowTitle(), QStringLiteral("词表A"));
        for (const Entry &e : entries) {
            const QString text = QString::fromUtf8(e.text);
            // Of the whole table only the two entries that create or open a list go off once there
            // is one; all the others are on.
            const bool after = !(text == "新建词表" || text == "打开词表文件 (*.cb)");
            QCOMPARE(findAction(w, text)->isEnabled(), after);
        }
        QVERIFY(w.see_mp->isCheckable());
        QVERIFY(w.see_mp->isChecked());
        QVERIFY(QFile::exists(w.wordlist->path)); // set_wl saves
        // One call turns both the tick on the action and the stored setting from true to false, so
        // the two must change together.
        w.mp();
        QVERIFY(!w.see_mp->isChecked());
        QVERIFY(!w.wordlist->settings.see_mp);
    }

    // Alt and the letter in a menu's title open that menu.
    void menusOpenFromTheKeyboard_data() {
        // The key travels as an int and is cast back to Qt::Key in the test. The titles must equal
        // those in kMenus to the letter, mnemonic included.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "文件 (&F)";
        QTest::newRow("Alt+V") << int(Qt::Key_V) << "查看 (&V)";
        QTest::newRow("Alt+D") << int(Qt::Key_D) << "显示 (&D)";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << "设置 (&S)";
        QTest::newRow("Alt+T") << int(Qt::Key_T) << "同音字表 (&T)";
        QTest::newRow("Alt+L") << int(Qt::Key_L) << "日志 (&L)";
        QTest::newRow("Alt+A") << int(Qt::Key_A) << "关于 (&A)";
    }
    // A mnemonic works only in the active window, hence the wait before the key is sent. Which
    // menu came up is told from the title of the active popup.
    void menusOpenFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(QString, title);
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        w.set_wl(std::move(p.wl));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key(key), Qt::AltModifier);
        // Polls instead of checking once, since the popup may come up only after keyClick has
        // returned.
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), title);
        menu->close();
        QVERIFY(prompter.asked.isEmpty()); // opened, nothing triggered
    }

    // The frame is known only after the window system has placed the window, so everything is
    // measured after the wait for exposure.
    void windowOpensCentred() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint centre = w.screen()->availableGeometry().center();
        const QRect frame = w.frameGeometry();
        // Allows 4 pixels in both directions together: 2 across and 2 down passes, 3 across and 2
        // down does not.
        QVERIFY2((frame.center() - centre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("window %1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                .arg(frame.width()).arg(frame.height())));
        // As tall as the screen lets it be, never larger than the screen.
        const QRect room = w.screen()->availableGeometry();
        QVERIFY(room.contains(frame));
        const int frameWidth = frame.width() - w.width();
        // Supposing basics::width(800) gives 800 and the frame adds 2: in a room 1920 wide,
        // min(1280, 1920) is 1280, more than 800 and less than 1918, so 1280 is expected. In a
        // room 1000 wide the inner value is 1000, and the outer limit cuts it to 998 so that the
        // frame still fits.
        QCOMPARE(w.width(),
                 std::min(std::max(basics::width(800), std::min(1280, room.width())), room.width() - frameWidth));
        const int frameHeight = frame.height() - w.height();
        // The height has one preferred value and one limit. If basics::height(720) gives 720, a
        // room 700 high with 30 of frame leaves 670.
        QCOMPARE(w.height(), std::min(basics::height(720), room.height() - frameHeight));

        // A project's pages scroll inside the window: it keeps its size
        // and stays on the screen.
        w.resize(500, 400);
        // Sets the frame's last row on the room's last row. QRect::bottom() is top + height - 1,
        // hence the + 1: with a room from 0 to 999 and a frame 430 high, y is 570 and the frame
        // covers 570 to 999. If the window then grew by a single row, it would leave the room.
        w.move(w.x(), room.bottom() - w.frameGeometry().height() + 1);
        TestProject p;
        // Seven syllables in one entry make a page wide enough to press on a window of 500 by 400.
        p.add("1", "天", "tʰiɛn55 ti35 ɕia51 tʰai55 pʰiŋ35 ʂʐ51 tɕiɛ55");
        w.set_wl(std::move(p.wl));
        w.master->set_left(Item(w.wordlist->get_word("1")));
        QCOMPARE(w.size(), QSize(500, 400));
        QVERIFY(room.contains(w.frameGeometry()));
    }

    // Presses the same shortcuts with and without a list. Ctrl+N and Ctrl+O work only without one,
    // Ctrl+F only with one, so a key press must have no effect while its action is disabled.
    void shortcutsFollowEnabledState() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(prompter.asked.isEmpty());
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier); // asks for the file, answered with none
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked[0].kind, QStringLiteral("save"));
        QCOMPARE(prompter.asked[0].title, QStringLiteral("选择新建词表保存位置"));
        QCOMPARE(prompter.asked[0].text, QStringLiteral("词表文件 (*.cb)"));
        // Still works at this point, because the save question answered with none left the window
        // without a list.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(prompter.asked.size(), 2);
        QCOMPARE(prompter.asked[1].title, QStringLiteral("打开文件"));

        QTemporaryDir dir;
        // The answer has no extension; from "abc" come the list's name abc and the file abc.cb.
        prompter.fileAnswers << dir.filePath("abc");
        w.new_wordlist();
        QCOMPARE(w.wordlist->name, QStringLiteral("abc"));
        QVERIFY(QFile::exists(dir.filePath("abc.cb")));
        // Drops the questions recorded so far, so that the check for emptiness below speaks only
        // of the two key presses after it.
        prompter.clear();
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(prompter.asked.isEmpty());
        QVERIFY(w.master->show_right);
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!w.master->show_right);
        QVERIFY(!w.search_pane_action->isChecked());
    }

    // Begins with an empty list, where each jump ends in a warning, then adds entries to the list
    // the window already holds and repeats the jumps.
    void navigationWarnings() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        w.set_wl(std::move(p.wl));
        w.see_first();
        w.see_last();
        w.see_first_recorded();
        w.record_first();
        QCOMPARE(prompter.texts("tell"),
                 (QStringList{"词表为空。", "词表为空。", "没有记录的。", "没有未记录的词。"}));
        QCOMPARE(prompter.asked[0].icon, Prompter::Icon::Warning);
        QCOMPARE(prompter.asked[0].title, QStringLiteral("提示"));

        // Adds to the live list of the window. An empty `ipa` leaves `raw` empty, which makes an
        // entry that counts as not recorded; otherwise cut_sep splits the text into variants.
        auto add = [&](const char *num, const char *gloss, const char *ipa) {
            RawVariants raw;
            if (*ipa) raw = w.wordlist->cut_sep(QString::fromUtf8(ipa)).variants;
            return w.wordlist->add_word(w.wordlist->make_num(num), gloss, raw, QString());
        };
        // Added in the order 3, 1, 2, 4 so that the jumps must go by number and not by time of
        // adding. 1 and 4 are recorded, 2 and 3 are not.
        Word *w3 = add("3", "三", "");
        Word *w1 = add("1", "一", "ka55");
        Word *w2 = add("2", "二", "");
        Word *w4 = add("4", "四", "ta33");
        // Each jump from here on expects another entry than the one just shown (1, 4, 2, 3, 4, 1),
        // so a jump that did nothing would be noticed.
        w.see_first();
        QCOMPARE(w.master->item.word, w1);
        w.see_last();
        QCOMPARE(w.master->item.word, w4);
        w.record_first();
        QCOMPARE(w.master->item.word, w2);
        w.record_last();
        QCOMPARE(w.master->item.word, w3);
        w.see_last_recorded();
        QCOMPARE(w.master->item.word, w4);
        w.see_first_recorded();
        QCOMPARE(w.master->item.word, w1);
    }

    // Through the prompter: a text that is no number is refused with the
    // warning, and the question asked on.
    void seeNumScripted() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        Word *twelve = p.add("12", "十二", "ka55");
        w.set_wl(std::move(p.wl));
        prompter.clear();
        // An empty string is an answer, and a refused one; the nullopt further down means that the
        // dialog was closed. Two answers are used up but only one "line" question is recorded, so
        // the retry after the warning belongs to the same question.
        prompter.lineAnswers << QString() << QStringLiteral("12");
        w.see_num();
        QCOMPARE(prompter.asked.size(), 2);
        QCOMPARE(prompter.asked[0].kind, QStringLiteral("line"));
        QCOMPARE(prompter.asked[0].title, QStringLiteral("查看编号"));
        QCOMPARE(prompter.asked[1].kind, QStringLiteral("tell"));
        QCOMPARE(prompter.asked[1].icon, Prompter::Icon::Warning);
        QCOMPARE(prompter.asked[1].text, QStringLiteral("错误，请重新输入！"));
        QCOMPARE(w.master->item.word, twelve);
        prompter.lineAnswers << std::nullopt; // closed: nothing shown
        w.see_num();
        QCOMPARE(w.master->item.word, twelve);
        // The closed dialog added nothing to the history either.
        QCOMPARE(w.master->items.size(), 1);
    }

    void seeNumDrivenForReal() {
        MainWindow w; // its own real dialogs
        TestProject p;
        Word *twelve = p.add("12", "十二", "ka55");
        w.set_wl(std::move(p.wl));

        // All three replies must be registered before see_num, which does not return until its
        // dialogs are done. The third meets the dialog that stayed open after the warning.
        ModalDriver driver;
        // Empty: refused with the error text and the dialog stays.
        driver.on<LineDialog>([](LineDialog *d) {
            d->findChild<QLineEdit *>()->setText(QString());
            QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Return);
        });
        // This form takes a matcher first: the cast gives null for a modal widget of another type.
        // The static casts in the reply rely on that match.
        driver.on([](QWidget *m) { return qobject_cast<QMessageBox *>(m); }, [](QWidget *m) {
            QVERIFY(static_cast<QMessageBox *>(m)->text().contains(QStringLiteral("错误，请重新输入！")));
            static_cast<QMessageBox *>(m)->accept();
        });
        driver.on<LineDialog>([](LineDialog *d) {
            d->findChild<QLineEdit *>()->setText(QStringLiteral("12"));
            QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Return);
        });
        w.see_num();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(w.master->item.word, twelve);

        driver.on<LineDialog>([](LineDialog *d) {
            // A number may contain letters. No entry stands under 12a, so the page of the number
            // itself is shown, where 12 led to its entry.
            d->findChild<QLineEdit *>()->setText(QStringLiteral("12a"));
            QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Return);
        });
        w.see_num();
        QCOMPARE(w.master->item.kind, Item::Kind::Num);
        QCOMPARE(w.master->item.num->num, QStringLiteral("12a"));
    }

    void closeDrivenForReal() {
        QtPrompter prompter;
        {
            MainWindow w(&prompter);
            w.show();
            QVERIFY(w.close()); // no word list: closes at once, nothing asked
        }
        MainWindow w(&prompter);
        TestProject p;
        w.set_wl(std::move(p.wl));
        w.show();
        QStringList seen;
        ModalDriver driver;
        // `button` is captured by value because the reply runs only later, inside close(), when
        // this lambda has long returned. `seen` outlives the driver and can be captured by
        // reference.
        auto answer = [&](const QString &button) {
            driver.on<QMessageBox>([&seen, button](QMessageBox *box) {
                seen << box->windowTitle() + "|" + box->text();
                ModalDriver::button(box, button)->click();
            });
        };
        // One reply is queued for each close(): the first keeps the window open, the second lets
        // it go. Both questions read the same, so `seen` holds the same text twice.
        answer(QStringLiteral("返回"));
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        answer(QStringLiteral("确定退出"));
        QVERIFY(w.close());
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(seen, (QStringList{"提示|修改已保存。是否退出？", "提示|修改已保存。是否退出？"}));
    }

    void closeAfterFailedSave() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        w.set_wl(std::move(p.wl));
        // set_wl has already saved to the old path, so the new one uses an existing file as if it
        // were a folder and cannot be written. The failed save is what changes the wording of the
        // closing question.
        w.wordlist->path = w.wordlist->path + "/missing-dir/x.cb";
        QVERIFY_EXCEPTION_THROWN(w.wordlist->save(), SaveError);
        prompter.answers << QStringLiteral("返回");
        QVERIFY(!w.close());
        QCOMPARE(prompter.asked.last().text, QStringLiteral("有修改未能保存。是否退出？"));
        QCOMPARE(prompter.asked.last().buttons, (QStringList{"确定退出", "返回"}));
    }

    // split() gives one more, empty element for the final line break: indexes 0 to 9 hold text and
    // 10 is empty, which makes 11. With an address there are two more, the address line at 11 and
    // the empty one at 12.
    void helpText() {
        const QStringList lines = MainWindow::help_text().split('\n');
        QCOMPARE(lines[3], QStringLiteral("    -Ctrl+J记音/修改记音"));
        QCOMPARE(lines[9], QStringLiteral("    -↑/↓查看上/下个"));
        QVERIFY(lines.last().isEmpty()); // the final line break
        // The support address only where the program was built with a real one.
        if (support_address().isEmpty()) {
            QCOMPARE(lines.size(), 11);
        } else {
            QCOMPARE(lines.size(), 13);
            QVERIFY(lines[11].startsWith(QStringLiteral("对本程序有疑问或可以联系")));
            QVERIFY(lines[11].endsWith(QStringLiteral("，邮件主题请标明“【记音程序相关】”。谢谢！")));
        }
    }

    void mergeSettingsLoop() {
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        TestProject p;
        w.set_wl(std::move(p.wl));
        const QString before = Wordlist::variants_text(w.wordlist->settings.variants);
        // The first text has a full-width colon and brings the plain error; the second is readable
        // but puts 'x' under both 'h' and 'k', which brings the message about a shared sound. The
        // third round finds no text left, returns nullopt and so gives up.
        QStringList edits{"'h'：['h']", "'h': ['h', 'x'], 'k': ['k', 'x']"};
        QStringList shown;
        // Holds `edits` and `shown` by reference, so giving `edits` new content further down is
        // enough to script the next call of merge_sy.
        editors.typeIn = [&](const QString &text, bool) -> std::optional<QString> {
            shown << text;
            if (edits.isEmpty()) return std::nullopt;
            return edits.takeFirst();
        };
        w.merge_sy();
        QCOMPARE(prompter.texts("tell"),
                 (QStringList{"还没有写完UI，但可以仿照着直接改。注意使用半角逗号、引号。", "错误！",
                              "有相同音值的片段并入了不同的声韵母（或有空片段）！"}));
        // Back to the keyboard with the user's own text each time.
        QCOMPARE(shown, (QStringList{before, "'h'：['h']", "'h': ['h', 'x'], 'k': ['k', 'x']"}));
        QCOMPARE(Wordlist::variants_text(w.wordlist->settings.variants), before);

        // Written differently but normalising to the mapping in use: applied
        // and saved; exactly the mapping in use: nothing saved.
        int saves = 0;
        // The list has a single `saved` callback. The counter wraps the one already there and
        // still calls it, so the window goes on refreshing after a save.
        const auto refresh = w.wordlist->saved;
        w.wordlist->saved = [&] { ++saves; refresh(); };
        edits = QStringList{"'v': ['ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']"};
        w.merge_sy();
        QCOMPARE(saves, 1);
        QCOMPARE(Wordlist::variants_text(w.wordlist->settings.variants), before);
        edits = QStringList{before};
        w.merge_sy();
        QCOMPARE(saves, 1);
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this .cpp and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_ui_mainwindow.moc"

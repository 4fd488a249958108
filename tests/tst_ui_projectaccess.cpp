// The window and other programs on one project: a second window only looks,
// and a file changed behind the window is never overwritten without asking.
#include "Buttons.h"
#include "Fixtures.h"
#include "ModalDriver.h"
#include "ScriptedEditors.h"
#include "app/MainWindow.h"
#include "model/ProjectLock.h"
#include "ui/Basics.h"
#include "ui/Master.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {


QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

std::unique_ptr<Wordlist> reopen(const QString &path) {
    static ScriptedPrompter prompter;
    return Wordlist::open(path, &prompter);
}

// Another program's change: an entry added and saved.
void changeBehind(const QString &path) {
    const std::unique_ptr<Wordlist> other = reopen(path);
    other->add_word(other->make_num(QStringLiteral("9")), QStringLiteral("别人的"), {}, QString());
    other->save();
}

// A window that has opened a saved project of two entries.
struct OpenWindow {
    SavedProject s;
    ScriptedPrompter prompter;
    ScriptedEditors editors;
    MainWindow w{&prompter, &editors};
    OpenWindow() { w.open_path(s.path); }
};

} // namespace

class TestUiProjectAccess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { basics::start(); }

    // A second window on a project another holds: read-only or not at all.
    void secondWindow_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("read-only") << "只读打开";
        QTest::newRow("not at all") << "不打开";
    }
    void secondWindow() {
        QFETCH(QString, answer);
        SavedProject s;
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow first(&prompter, &editors);
        first.open_path(s.path);
        QVERIFY(first.wordlist);
        const QByteArray stood = bytes(s.path);

        MainWindow second(&prompter, &editors);
        prompter.clear();
        prompter.answers << answer;
        second.open_path(s.path);
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked[0].text,
                 QStringLiteral("词表文件%1正被另一个程序使用（%2，进程号%3）。只读打开时可以查看，不能修改。")
                     .arg(s.path, QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                     .arg(QCoreApplication::applicationPid()));
        QCOMPARE(prompter.asked[0].buttons, (QStringList{"只读打开", "不打开"}));
        if (answer == QStringLiteral("不打开")) {
            QVERIFY(!second.wordlist);
            QCOMPARE(second.windowTitle(), QStringLiteral("记音"));
            return;
        }
        QCOMPARE(second.windowTitle(), QStringLiteral("词表test（只读）"));
        // Nothing written, no copy made.
        QCOMPARE(bytes(s.path), stood);
        // Its commands disabled; looking around is not.
        QVERIFY(!second.import_action->isEnabled());
        QVERIFY(!second.undo_action->isEnabled());
        QVERIFY(!second.see_mp->isEnabled());
        QVERIFY(!second.settings_menu->isEnabled());
        for (QAction *a : second.settings_menu->actions()) QVERIFY(!a->isEnabled());
        QVERIFY(second.export_action->isEnabled());
        QVERIFY(second.view_menu->isEnabled());
        second.master->set_left(Item(second.wordlist->get_word(QStringLiteral("1"))));
        QWidget *page = second.master->leftWidget;
        QVERIFY(findButton(page, QStringLiteral("删除项目")));
        QVERIFY(!findButton(page, QStringLiteral("删除项目"))->isEnabled());
        QVERIFY(!findButton(page, QStringLiteral("修改记音"))->isEnabled());
        QVERIFY(findButton(page, QStringLiteral("下一条目"))->isEnabled());
        findButton(page, QStringLiteral("下一条目"))->click();
        QCOMPARE(second.master->item.word->gloss, QStringLiteral("天"));
        // Should a change get through all the same, it is never written.
        second.wordlist->settings.see_mp = true;
        QVERIFY_EXCEPTION_THROWN(second.wordlist->save(), SaveError);
        QCOMPARE(bytes(s.path), stood);
        // The first window saves as before.
        first.mp();
        QVERIFY(reopen(s.path)->settings.see_mp);
    }

    // The same through the window's own question box, clicked for real.
    void secondWindowAskedForReal() {
        SavedProject s;
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow first(&prompter, &editors);
        first.open_path(s.path);
        MainWindow second;
        second.show();
        QStringList seen;
        ModalDriver driver;
        driver.on<QMessageBox>([&seen](QMessageBox *box) {
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            ModalDriver::button(box, QStringLiteral("只读打开"))->click();
        });
        second.open_path(s.path);
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].startsWith(QStringLiteral("提示|词表文件%1正被另一个程序使用（").arg(s.path)), qPrintable(seen[0]));
        QCOMPARE(second.windowTitle(), QStringLiteral("词表test（只读）"));
    }

    // A window's project changed on disk by another program: at the next
    // save the user is asked, and both versions are kept.
    void changedBehindTheWindow_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("save mine as a copy") << "将我的版本另存为副本";
        QTest::newRow("reload") << "重新载入（放弃我的上一个操作）";
        QTest::newRow("cancel") << "取消";
    }
    void changedBehindTheWindow() {
        QFETCH(QString, answer);
        OpenWindow o;
        SavedProject &s = o.s;
        ScriptedPrompter &prompter = o.prompter;
        MainWindow &w = o.w;
        QVERIFY(w.wordlist);
        changeBehind(s.path);
        const QByteArray theirs = bytes(s.path);

        prompter.clear();
        prompter.answers << answer;
        const QString copy = s.file(QStringLiteral("mine.cb"));
        prompter.fileAnswers << copy;
        if (answer == QStringLiteral("将我的版本另存为副本")) w.mp();
        else QVERIFY_EXCEPTION_THROWN(w.mp(), SaveCancelled);
        QCOMPARE(prompter.texts(QStringLiteral("ask")),
                 QStringList{QStringLiteral("词表文件%1在本程序上次读取或保存之后被别的程序改动过，直接保存会覆盖那些改动。")
                                 .arg(s.path)});
        // The other program's version stays, whatever the answer.
        QCOMPARE(bytes(s.path), theirs);

        if (answer == QStringLiteral("将我的版本另存为副本")) {
            QCOMPARE(w.windowTitle(), QStringLiteral("词表mine"));
            const std::unique_ptr<Wordlist> mine = reopen(copy);
            QVERIFY(mine->settings.see_mp);
            QVERIFY(!mine->get_word(QStringLiteral("9")));
            QCOMPARE(mine->words.size(), 2);
            QVERIFY(!reopen(s.path)->settings.see_mp);
            // The window works on the copy from now on.
            w.mp();
            QVERIFY(!reopen(copy)->settings.see_mp);
            QCOMPARE(bytes(s.path), theirs);
        } else if (answer == QStringLiteral("取消")) {
            // The command is taken back: nothing shown is held nowhere.
            QVERIFY(w.wordlist->save_failed);
            QVERIFY(!w.wordlist->settings.see_mp);
            QVERIFY(!w.see_mp->isChecked());
            QVERIFY(!w.wordlist->history.canUndo());
            QVERIFY(reopen(s.path)->get_word(QStringLiteral("9")));
        } else {
            // Once the command has ended the window shows the file as it is.
            QTRY_VERIFY(w.wordlist->get_word(QStringLiteral("9")));
            QVERIFY(!w.wordlist->settings.see_mp);
            QVERIFY(!w.see_mp->isChecked());
            QCOMPARE(w.windowTitle(), QStringLiteral("词表test"));
            QVERIFY(w.wordlist->log.contains(QStringLiteral("文件被别的程序改动过，重新载入。")));
            // Still the one writer, saving without a question.
            QCOMPARE(ProjectLock(s.path).lock(), ProjectLock::Result::Held);
            w.mp();
            QCOMPARE(prompter.texts(QStringLiteral("ask")).size(), 1);
            const std::unique_ptr<Wordlist> after = reopen(s.path);
            QVERIFY(after->settings.see_mp);
            QVERIFY(after->get_word(QStringLiteral("9")));
        }
    }

    // An edit on a page whose file changed behind the window, answered
    // "取消": the page shows the value the window read, and the file keeps
    // the other program's version.
    void cancelledEditTakenBack() {
        OpenWindow o;
        SavedProject &s = o.s;
        ScriptedPrompter &prompter = o.prompter;
        MainWindow &w = o.w;
        QVERIFY(w.wordlist);
        w.master->set_left(Item(w.wordlist->get_word(QStringLiteral("1"))));
        changeBehind(s.path);
        const QByteArray theirs = bytes(s.path);

        QPushButton *edit = findButton(w.master->leftWidget, QStringLiteral("修改汉语"));
        QVERIFY(edit);
        edit->click();
        QLineEdit *gloss = nullptr;
        for (QLineEdit *e : w.master->leftWidget->findChildren<QLineEdit *>())
            if (e->text() == QStringLiteral("水")) gloss = e;
        QVERIFY(gloss);
        gloss->setText(QStringLiteral("冷水"));
        prompter.clear();
        prompter.answers << QStringLiteral("取消");
        QVERIFY_EXCEPTION_THROWN(findButton(w.master->leftWidget, QStringLiteral("保存修改"))->click(), SaveCancelled);
        QCOMPARE(prompter.texts(QStringLiteral("ask")).size(), 1);

        QCOMPARE(w.wordlist->get_word(QStringLiteral("1"))->gloss, QStringLiteral("水"));
        QCOMPARE(w.master->item.word->gloss, QStringLiteral("水"));
        QStringList shown;
        for (QLineEdit *e : w.master->leftWidget->findChildren<QLineEdit *>()) shown << e->text();
        QVERIFY2(shown.contains(QStringLiteral("水")) && !shown.contains(QStringLiteral("冷水")),
                 qPrintable(shown.join(QLatin1Char(','))));
        QVERIFY(!w.wordlist->history.canUndo());
        QVERIFY(w.wordlist->log.contains(QStringLiteral("撤回 修改汉语")));
        QCOMPARE(bytes(s.path), theirs);
        const std::unique_ptr<Wordlist> again = reopen(s.path);
        QCOMPARE(again->get_word(QStringLiteral("1"))->gloss, QStringLiteral("水"));
        QVERIFY(again->get_word(QStringLiteral("9")));
    }
};

QTEST_MAIN(TestUiProjectAccess)
#include "tst_ui_projectaccess.moc"

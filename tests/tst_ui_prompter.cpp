/*
 * Drives QtPrompter's message boxes, line dialog and file dialogs the way a user would and checks
 * what comes back. A prompter call blocks while its window is open, so a test first registers
 * handlers with a ModalDriver; these run against the open window, copy what it shows into captured
 * locals and then click, type or dismiss. The comparisons follow once the call has returned.
 * Answers of ask() are positions in the question's button list, and -1 means dismissed. The _data
 * functions supply the rows for the test of the same name.
 */
#include "support/ModalDriver.h"
#include "ui/Basics.h"
#include "ui/QtPrompter.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Escape, as pressed on the box.
void pressEscape(QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); }

// What the window's close button sends.
void closeWindow(QWidget *box) {
    // Sent to the QWindow rather than the widget, so the request takes the route of one from the
    // window system. The window handle exists only once the box has been shown. sendEvent()
    // delivers at once and does not take ownership, so the event can live on the stack.
    QCloseEvent close;
    QCoreApplication::sendEvent(box->windowHandle(), &close);
}

// The order of buttons matters to callers: ask() answers with a position in this list.
Prompter::Question question(const QVector<Prompter::Button> &buttons) {
    Prompter::Question q;
    q.title = QStringLiteral("提示");
    q.text = QStringLiteral("修改已保存。是否退出？");
    q.buttons = buttons;
    return q;
}

// Yes confirms; No and Reject each count as a way back, which is what makes a box dismissable in
// dismissableBox().
const Prompter::Button confirm{QStringLiteral("确定退出"), Prompter::Role::Yes};
const Prompter::Button back{QStringLiteral("返回"), Prompter::Role::No};
const Prompter::Button cancel{QStringLiteral("取消"), Prompter::Role::Reject};

} // namespace

// addColumn and QFETCH carry values by metatype, so the vector type has to be declared, at global
// scope and ahead of its first use below.
Q_DECLARE_METATYPE(QVector<Prompter::Button>)

class TestUiPrompter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void askShowsTheQuestion() {
        QtPrompter prompter;
        Prompter::Question q = question({confirm, back});
        q.icon = Prompter::Icon::Warning;
        ModalDriver driver;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        // Everything of interest is copied out here, while the box is certain to exist.
        driver.on<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            QTest::mouseClick(ModalDriver::button(box, QStringLiteral("确定退出")), Qt::LeftButton);
        });
        // 确定退出 is first in {confirm, back}, hence 0.
        QCOMPARE(prompter.ask(q), 0);
        QVERIFY(driver.finished());
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(text, QStringLiteral("修改已保存。是否退出？"));
        QCOMPARE(icon, QMessageBox::Warning);
        // The order of a box's buttons is not under test. Sorting goes by code unit, which puts 确
        // (U+786E) before 返 (U+8FD4), so the expected list is written in that order.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"确定退出", "返回"}));
    }

    // Both enums travel as int, which needs no metatype of its own.
    void askRoles_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes") << int(Prompter::Role::Yes) << int(QMessageBox::YesRole);
        QTest::newRow("no") << int(Prompter::Role::No) << int(QMessageBox::NoRole);
        QTest::newRow("accept") << int(Prompter::Role::Accept) << int(QMessageBox::AcceptRole);
        QTest::newRow("reject") << int(Prompter::Role::Reject) << int(QMessageBox::RejectRole);
    }
    void askRoles() {
        QFETCH(int, role);
        QFETCH(int, expected);
        QtPrompter prompter;
        ModalDriver driver;
        // No row expects -1, so a handler that never ran fails the comparison.
        int seen = -1;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            QAbstractButton *b = ModalDriver::button(box, QStringLiteral("其他"));
            seen = box->buttonRole(b);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        // The button under test stands second, so the answer is 1 for every role. That includes
        // Reject: clicking such a button gives its position, not the -1 of a dismissal.
        const int answer = prompter.ask(
            question({confirm, {QStringLiteral("其他"), Prompter::Role(role)}}));
        QCOMPARE(seen, expected);
        QCOMPARE(answer, 1);
    }

    // A box of confirming buttons only is left through a button: Escape and
    // the close button do nothing, the click gives the button's index.
    void yesOnlyBoxIgnoresEscapeAndClose_data() {
        // The number is both the position clicked and the answer expected. 否 in the second row is
        // only a label: buttonsOnlyQuestion() is given no roles, so the word does not open a way
        // out.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("clicked");
        QTest::newRow("one button") << QStringList({"确定"}) << 0;
        QTest::newRow("two buttons") << QStringList({"是", "否"}) << 1;
        QTest::newRow("three buttons") << QStringList({"覆盖", "保留", "都保留"}) << 2;
    }
    void yesOnlyBoxIgnoresEscapeAndClose() {
        QFETCH(QStringList, buttons);
        QFETCH(int, clicked);
        QtPrompter prompter;
        ModalDriver driver;
        // Both start false, so they also fail the test when the handler does not run.
        bool openAfterEscape = false, openAfterClose = false;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            pressEscape(box);
            // Lets anything Escape has queued take effect before the visibility is read.
            QCoreApplication::processEvents();
            openAfterEscape = box->isVisible();
            // Three different ways out: the window's close event, QWidget::close(), and
            // QDialog::reject(), which hides a dialog without any close event. Blocking just one
            // of them would still let the box go.
            closeWindow(box);
            box->close();
            box->reject();
            QCoreApplication::processEvents();
            openAfterClose = box->isVisible();
            QTest::mouseClick(ModalDriver::button(box, buttons.at(clicked)), Qt::LeftButton);
        });
        const int answer = prompter.ask(
            buttonsOnlyQuestion(Prompter::Parent::None, QStringLiteral("提示"),
                                QStringLiteral("编号重复。"), buttons));
        QVERIFY(driver.failures.isEmpty());
        QVERIFY(openAfterEscape);
        QVERIFY(openAfterClose);
        QCOMPARE(answer, clicked);
    }

    // A box with a way back may be dismissed; dismissal is -1, not a click
    // on the way-back button.
    void dismissableBox_data() {
        QTest::addColumn<QVector<Prompter::Button>>("buttons");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        const QVector<Prompter::Button> withBack{confirm, back};
        const QVector<Prompter::Button> withCancel{confirm, cancel};
        // QMessageBox by itself takes a lone button, or a lone Reject or No button, as the one
        // Escape stands for. These rows need the two told apart: with only 返回, Escape gives -1 and
        // a click gives 0.
        const QVector<Prompter::Button> onlyBack{back};
        QTest::newRow("返回: escape") << withBack << "escape" << -1;
        QTest::newRow("返回: close") << withBack << "close" << -1;
        QTest::newRow("返回: click 返回") << withBack << "返回" << 1;
        QTest::newRow("返回: click 确定退出") << withBack << "确定退出" << 0;
        QTest::newRow("取消: escape") << withCancel << "escape" << -1;
        QTest::newRow("取消: close") << withCancel << "close" << -1;
        QTest::newRow("only 返回: escape") << onlyBack << "escape" << -1;
        QTest::newRow("only 返回: click") << onlyBack << "返回" << 0;
    }
    void dismissableBox() {
        QFETCH(QVector<Prompter::Button>, buttons);
        QFETCH(QString, how);
        QFETCH(int, expected);
        QtPrompter prompter;
        ModalDriver driver;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            // "escape" and "close" are the two special values of the column; anything else is the
            // label of the button to click.
            if (how == QLatin1String("escape"))
                pressEscape(box);
            else if (how == QLatin1String("close"))
                closeWindow(box);
            else
                QTest::mouseClick(ModalDriver::button(box, how), Qt::LeftButton);
        });
        QCOMPARE(prompter.ask(question(buttons)), expected);
        QVERIFY(driver.finished());
        QVERIFY(driver.failures.isEmpty());
    }

    void tell_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        QTest::newRow("information") << int(Prompter::Icon::Information) << int(QMessageBox::Information);
        QTest::newRow("warning") << int(Prompter::Icon::Warning) << int(QMessageBox::Warning);
        QTest::newRow("critical") << int(Prompter::Icon::Critical) << int(QMessageBox::Critical);
    }
    void tell() {
        QFETCH(int, icon);
        QFETCH(int, expected);
        QtPrompter prompter;
        ModalDriver driver;
        QString seen;
        // No QMessageBox::Icon has the value -1, so an unset icon cannot pass for an expected one.
        int seenIcon = -1;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            // Title and text are joined by a bar so that one comparison covers both, as in 警告|出错了.
            seen = box->windowTitle() + QLatin1Char('|') + box->text();
            seenIcon = box->icon();
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButton(box->buttons().value(0)), QMessageBox::Ok);
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
        });
        prompter.tell(Prompter::Icon(icon), Prompter::Parent::None, QStringLiteral("警告"),
                      QStringLiteral("出错了"));
        QVERIFY(driver.finished());
        QCOMPARE(seen, QStringLiteral("警告|出错了"));
        QCOMPARE(seenIcon, expected);
    }

    // warn() is given only a text; the title 提示 has to come from the prompter. Escape must be
    // enough to leave the box.
    void warnIsATipBox() {
        QtPrompter prompter;
        ModalDriver driver;
        QString seen;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            seen = box->windowTitle() + QLatin1Char('|') + box->text();
            pressEscape(box);
        });
        prompter.warn(QStringLiteral("词表为空。"));
        QVERIFY(driver.finished());
        QCOMPARE(seen, QStringLiteral("提示|词表为空。"));
    }

    void parents() {
        QWidget mainWindow;
        // Declared after mainWindow so that it is destroyed first and leaves its parent's list of
        // children. The other way round, mainWindow would delete an object that lives on the
        // stack.
        QWidget frame(&mainWindow);
        QtPrompter prompter;
        QCOMPARE(prompter.parentWidget(Prompter::Parent::None), nullptr);
        // Before setMainWindow() there is nothing to belong to, and the answer is null.
        QCOMPARE(prompter.parentWidget(Prompter::Parent::MainWindow), nullptr);
        prompter.setMainWindow(&mainWindow);
        QCOMPARE(prompter.parentWidget(Prompter::Parent::MainWindow), &mainWindow);
        // No frame yet: its boxes belong to the main window.
        QCOMPARE(prompter.parentWidget(Prompter::Parent::Frame), &mainWindow);
        {
            // Destroyed at the end of this block without the prompter being told. The check after
            // it needs the prompter to notice and fall back to the main window instead of keeping
            // a dangling pointer.
            QWidget gone;
            prompter.setFrame(&gone);
            QCOMPARE(prompter.parentWidget(Prompter::Parent::Frame), &gone);
        }
        QCOMPARE(prompter.parentWidget(Prompter::Parent::Frame), &mainWindow);
        prompter.setFrame(&frame);
        QCOMPARE(prompter.parentWidget(Prompter::Parent::Frame), &frame);
        QCOMPARE(prompter.parentWidget(Prompter::Parent::None), nullptr);

        mainWindow.show();
        ModalDriver driver;
        QWidget *boxParent = nullptr;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            boxParent = box->parentWidget();
            box->buttons().value(0)->click();
        });
        // The same choice of parent has to reach a real box, not just parentWidget().
        prompter.info(QStringLiteral("设置成功。"), Prompter::Parent::Frame);
        QCOMPARE(boxParent, &frame);
    }

    void line_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirm");
        // An invalid QVariant stands for no answer at all. So "empty" expects the fallback N/A,
        // while "closed" expects nothing even though ta had been typed.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("typed") << QStringLiteral("ta") << true << QVariant(QStringLiteral("ta"));
        QTest::newRow("empty") << QString() << true << QVariant(QStringLiteral("N/A"));
        QTest::newRow("closed") << QStringLiteral("ta") << false << QVariant();
    }
    void line() {
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(QVariant, expected);
        QtPrompter prompter;
        ModalDriver driver;
        QString prompt, initial;
        // Matched by content, any window holding a QLineEdit, so the test does not depend on the
        // dialog's class.
        driver.on([](QWidget *w) { return w->findChild<QLineEdit *>() != nullptr; },
                  [&](QWidget *dialog) {
                      auto *edit = dialog->findChild<QLineEdit *>();
                      prompt = dialog->findChild<QLabel *>()->text();
                      initial = edit->text();
                      // Replaces the initial 水; in the "empty" row this clears the field.
                      edit->setText(typed);
                      if (confirm)
                          QTest::keyClick(edit, Qt::Key_Return);
                      else
                          closeWindow(dialog);
                  });
        const std::optional<QString> answer =
            prompter.line(QStringLiteral("语素名"), QStringLiteral("水"), QStringLiteral("N/A"));
        QVERIFY(driver.finished());
        QCOMPARE(prompt, QStringLiteral("语素名"));
        QCOMPARE(initial, QStringLiteral("水"));
        // Checked before the text, to keep a closed dialog apart from an answer that happens to be
        // empty.
        QCOMPARE(answer.has_value(), expected.isValid());
        if (answer)
            QCOMPARE(*answer, expected.toString());
    }

    void openFileName() {
        QTemporaryDir dir;
        // A dialog for opening accepts only a file that exists; its content does not matter here.
        QFile file(dir.filePath(QStringLiteral("词表.cb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QtPrompter prompter;
        ModalDriver driver;
        QString caption;
        QStringList filters;
        driver.on<QFileDialog>([&](QFileDialog *d) {
            caption = d->windowTitle();
            filters = d->nameFilters();
            ModalDriver::chooseFile(d, file.fileName());
        });
        const QString chosen = prompter.openFileName(Prompter::Parent::None,
                                                     QStringLiteral("打开词表文件"), dir.path(),
                                                     QStringLiteral("词表文件 (*.cb)"));
        QVERIFY(driver.finished());
        QCOMPARE(caption, QStringLiteral("打开词表文件"));
        QCOMPARE(filters, QStringList({"词表文件 (*.cb)"}));
        // Compared in canonical form, since the temporary directory may be reached through a
        // symbolic link and the two paths may be spelled differently.
        QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    }

    void saveFileNameCancelled() {
        QTemporaryDir dir;
        QtPrompter prompter;
        ModalDriver driver;
        bool saving = false;
        driver.on<QFileDialog>([&](QFileDialog *d) {
            // Read before rejecting: an empty result alone would not show that the dialog was one
            // for saving.
            saving = d->acceptMode() == QFileDialog::AcceptSave;
            d->reject();
        });
        const QString chosen = prompter.saveFileName(Prompter::Parent::None,
                                                     QStringLiteral("导出为Excel文件"), dir.path(),
                                                     QStringLiteral("Excel (*.xls)"));
        QVERIFY(driver.finished());
        QVERIFY(saving);
        QVERIFY(chosen.isEmpty());
    }

    // A name typed without ending gets the chosen filter's, and a file that
    // already has the whole name is replaced only when the user says so.
    void saveFileNameEnding_data() {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<int>("filter");   // which one the user picks
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a file already there, or none
        QTest::addColumn<int>("answer");   // to the question whether to replace it; 0: none asked
        QTest::addColumn<QString>("chosen"); // empty: nothing chosen
        const QString project = QStringLiteral("词表文件 (*.cb)");
        const QString workbooks = QStringLiteral("Excel文件 (*.xlsx);;Excel 97-2003 文件 (*.xls)");
        QTest::newRow("ending added") << project << 0 << "新词表" << "" << 0 << "新词表.cb";
        // Filter 1 is the second one after splitting at ";;", so 导出 becomes 导出.xls.
        QTest::newRow("second filter's ending") << workbooks << 1 << "导出" << "" << 0 << "导出.xls";
        // An ending the user typed wins over the picked filter's .xlsx and is not doubled.
        QTest::newRow("ending typed") << workbooks << 0 << "导出.xls" << "" << 0 << "导出.xls";
        // 词表 as typed matches no file; only the completed name 词表.cb does. The question must
        // therefore be about the name after its ending is added.
        QTest::newRow("a project of that name, replaced when asked")
            << project << 0 << "词表" << "词表.cb" << int(QMessageBox::Yes) << "词表.cb";
        QTest::newRow("a project of that name, kept")
            << project << 0 << "词表" << "词表.cb" << int(QMessageBox::No) << "";
    }
    void saveFileNameEnding() {
        QFETCH(QString, filters);
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(int, answer);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        if (!existing.isEmpty()) {
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Known content, compared again at the end. The file is closed when this block ends,
            // before the dialog opens.
            file.write("{}");
        }
        QtPrompter prompter;
        ModalDriver driver;
        // Becomes null if the dialog is deleted, so the later comparison cannot match a new dialog
        // at the old address.
        QPointer<QFileDialog> dialog;
        driver.on<QFileDialog>([&](QFileDialog *d) {
            dialog = d;
            d->selectNameFilter(d->nameFilters().value(filter));
            // selectNameFilter() does not emit filterSelected, which a user's pick in the list
            // does, so the signal is sent by hand.
            emit d->filterSelected(d->nameFilters().value(filter));
            ModalDriver::chooseFile(d, dir.filePath(typed));
        });
        bool asked = false, stayed = false;
        // Handlers are registered in the order the windows come up: file dialog, question, then
        // the file dialog again if the answer was No.
        if (answer != 0) {
            driver.on<QMessageBox>([&](QMessageBox *box) {
                // The box must name the file with its ending, as 词表.cb, not as it was typed.
                asked = box->text().contains(existing);
                box->button(QMessageBox::StandardButton(answer))->click();
            });
        }
        // Told no, the dialog stays for another name; the user gives up.
        if (answer == QMessageBox::No)
            driver.on<QFileDialog>([&](QFileDialog *d) {
                // The very same dialog must still be open, not a second one put up in its place.
                stayed = d == dialog && d->isVisible();
                d->reject();
            });
        const QString result = prompter.saveFileName(Prompter::Parent::None, QStringLiteral("导出位置"),
                                                     dir.path(), filters);
        // First, with the driver's own messages, because they explain the mismatches that would
        // follow.
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join('\n')));
        QVERIFY(driver.finished());
        QCOMPARE(asked, answer != 0);
        QCOMPARE(stayed, answer == QMessageBox::No);
        // An empty name is mapped to an empty string by hand, because filePath() of it would still
        // give the directory's path.
        QCOMPARE(result, chosen.isEmpty() ? QString() : dir.filePath(chosen));
        // Holds after Yes as well: saveFileName() only chooses a name and leaves the old file as
        // it is.
        if (!existing.isEmpty()) {
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("{}")); // asking changes nothing
        }
    }

    // With no buttons there is no position to answer with. No driver is set up because the
    // exception has to come before any box opens.
    void askWithoutButtonsIsAnError() {
        QtPrompter prompter;
        QVERIFY_EXCEPTION_THROWN(prompter.ask(question({})), std::invalid_argument);
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestUiPrompter)
#include "tst_ui_prompter.moc"

/*
 * Drives NumsDialog, which asks for four column numbers, and checks its look, its option, its
 * validation and the value it returns. The user counts columns from 1 while the result counts from
 * 0, with -1 first when row numbers serve as entry numbers. Most tests show the dialog without a
 * loop of its own, act on its fields and buttons, then read its result; the last one runs it
 * modally with a real message box. The helpers find the fields by position, so the tests depend on
 * their order: number, gloss, pronunciation, remark.
 */
#include "support/ModalDriver.h"
#include "support/ScriptedPrompter.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/NumsDialog.h"
#include "ui/QtPrompter.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

namespace {

// findChildren also returns hidden fields, so there are four entries and the indexes hold even
// while the number field is hidden.
QList<QLineEdit *> fields(QWidget *d) { return d->findChildren<QLineEdit *>(); }

QStringList texts(QWidget *d) {
    QStringList out;
    for (QLineEdit *e : fields(d)) out << e->text();
    return out;
}

// Types into a field as a user does: select everything, erase it, then the
// new text, through the input method when the keyboard has no such keys.
void type(QLineEdit *e, const QString &text) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    bool ascii = true;
    // QTest::keyClicks cannot type characters such as the full-width "４", so one character of that
    // kind sends the whole text through the input method.
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(e, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers at once, so the field holds the text when this returns.
    QApplication::sendEvent(e, &commit);
}

QAbstractButton *button(QWidget *d, const QString &text) { return ModalDriver::button(d, text); }

// No result becomes an empty list, which no confirmed answer can equal, since that has four
// numbers.
QList<int> toList(const std::optional<Columns> &c) {
    return c ? QList<int>{(*c)[0], (*c)[1], (*c)[2], (*c)[3]} : QList<int>{};
}

} // namespace

class TestNumsDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the basics are started before a dialog is
    // built.
    void initTestCase() { basics::start(); }

    void layout_data() {
        QTest::addColumn<bool>("offer");
        QTest::addColumn<bool>("load");
        QTest::addColumn<QString>("option"); // empty: none shown
        QTest::newRow("import") << true << true << "以行号为编号";
        QTest::newRow("export") << true << false << "以编号为行号";
        QTest::newRow("export, numbers with suffixes") << false << false << "";
    }
    void layout() {
        QFETCH(bool, offer);
        QFETCH(bool, load);
        QFETCH(QString, option);
        QtPrompter prompter;
        NumsDialog d(nullptr, &prompter, offer, load);
        d.show();
        QStringList labels;
        for (QLabel *l : d.findChildren<QLabel *>()) labels << l->text();
        // The comparison is ordered: the option's label must come after the four captions.
        QStringList expected{"编号列号", "汉语列号", "记音列号", "备注列号"};
        if (!option.isEmpty()) expected << option;
        QCOMPARE(labels, expected);
        QCOMPARE(texts(&d), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(d.findChildren<QCheckBox *>().size(), option.isEmpty() ? 0 : 1);
        QVERIFY(d.windowTitle().isEmpty());
        QCOMPARE(d.font().family(), basics::st(10).family());
        QCOMPARE(fields(&d).first()->font().pointSize(), 10);
        QCOMPARE(fields(&d).first()->maximumWidth(), 100);
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
        d.reject();
        QVERIFY(!d.isVisible());
        QVERIFY(!d.get); // closed without confirming
    }

    // The option hides the number field and proposes the first three
    // columns, unless the user has typed in a field.
    void optionTogglesFields() {
        QtPrompter prompter;
        NumsDialog d(nullptr, &prompter, true, true);
        d.show();
        auto *check = d.findChild<QCheckBox *>();
        auto *label = d.findChild<ClickLabel *>();
        QTest::mouseClick(label, Qt::LeftButton); // the label ticks the box
        QVERIFY(check->isChecked());
        // The hidden number field takes 0, and the other three proposals move down by one.
        QCOMPARE(texts(&d), (QStringList{"0", "1", "2", "3"}));
        QVERIFY(fields(&d)[0]->isHidden());
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(texts(&d), (QStringList{"1", "2", "3", "4"}));
        QVERIFY(!fields(&d)[0]->isHidden());
        type(fields(&d)[3], QStringLiteral("7"));
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(texts(&d), (QStringList{"1", "2", "3", "7"})); // edited: left alone
        QVERIFY(d.edited);
        QTest::mouseClick(button(&d, QStringLiteral("确定")), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        // The number field still reads "1" but is hidden, so it gives -1. The others lose one
        // each: 2, 3, 7 become 1, 2, 6.
        QCOMPARE(toList(d.get), (QList<int>{-1, 1, 2, 6}));
    }

    void confirm_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QStringList>("typed"); // one per field; empty keeps the proposal
        QTest::addColumn<QString>("warning");   // empty: accepted
        QTest::addColumn<QList<int>>("result");
        const QStringList keep{"", "", "", ""};
        QTest::newRow("proposed columns") << false << keep << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("row numbers") << true << keep << "" << QList<int>{-1, 0, 1, 2};
        // Typing 0 gives the same result as ticking the option: 0 less one is -1.
        QTest::newRow("number column 0 means row numbers") << false << QStringList{"0", "1", "2", "3"} << ""
                                                           << QList<int>{-1, 0, 1, 2};
        QTest::newRow("blanks around the digits") << false << QStringList{" 2 ", "1", "3 ", " 5"} << ""
                                                  << QList<int>{1, 0, 2, 4};
        QTest::newRow("full-width digits") << false << QStringList{"４", "３", "２", "１"} << ""
                                           << QList<int>{3, 2, 1, 0};
        // The "x" would be refused in a visible field; here the box is ticked, so the number field
        // is not read.
        QTest::newRow("hidden number field ignored") << true << QStringList{"x", "", "", ""} << ""
                                                     << QList<int>{-1, 0, 1, 2};
        QTest::newRow("a letter") << false << QStringList{"", "a", "", ""} << "错误，请重新输入！" << QList<int>{};
        // A single blank stands for the empty field, because an empty string here means that the
        // proposal is kept.
        QTest::newRow("an empty field") << false << QStringList{"", "", "", " "} << "错误，请重新输入！"
                                        << QList<int>{};
        // 0 is the lowest value the number field takes; the gloss field starts at 1, as the next
        // row shows.
        QTest::newRow("number column below row numbers") << false << QStringList{"-1", "", "", ""}
                                                         << "错误，请重新输入！" << QList<int>{};
        QTest::newRow("gloss column 0") << false << QStringList{"", "0", "", ""} << "错误，请重新输入！"
                                        << QList<int>{};
        // With the proposals kept elsewhere the fields read 1, 2, 2, 4.
        QTest::newRow("same column twice") << false << QStringList{"", "", "2", ""}
                                           << "不能有相同的行号，请重新输入！" << QList<int>{};
        // Ticking proposes 0, 1, 2, 3, so the typed 1 meets the gloss column's 1.
        QTest::newRow("row numbers, gloss on the first column twice") << true << QStringList{"", "", "1", ""}
                                                                      << "不能有相同的行号，请重新输入！"
                                                                      << QList<int>{};
    }
    void confirm() {
        QFETCH(bool, tick);
        QFETCH(QStringList, typed);
        QFETCH(QString, warning);
        QFETCH(QList<int>, result);
        ScriptedPrompter prompter;
        NumsDialog d(nullptr, &prompter, true, true);
        d.show();
        // The box is ticked before anything is typed, since a typed field stops the option from
        // changing the proposals.
        if (tick) QTest::mouseClick(d.findChild<QCheckBox *>(), Qt::LeftButton);
        for (int k = 0; k < 4; ++k)
            if (!typed[k].isEmpty()) type(fields(&d)[k], typed[k]);
        QTest::mouseClick(button(&d, QStringLiteral("确定")), Qt::LeftButton);
        // The whole list is compared, so a second warning would fail the test as well.
        QCOMPARE(prompter.texts("tell"), warning.isEmpty() ? QStringList() : QStringList{warning});
        // After a warning the dialog stays open; the user then gives up.
        QCOMPARE(d.isVisible(), !warning.isEmpty());
        if (!warning.isEmpty()) {
            QCOMPARE(prompter.asked[0].icon, Prompter::Icon::Warning);
            QCOMPARE(prompter.asked[0].title, QStringLiteral("提示"));
            QCOMPARE(prompter.asked[0].parent, Prompter::Parent::Dialog);
            d.close();
        }
        // After a warning and a close the result must still be empty, so a refused answer leaves
        // nothing behind.
        QCOMPARE(toList(d.get), result);
    }

    // The warning in Qt's real message box, over the dialog run by its own
    // loop, answered once it shows; the dialog stays until a valid answer.
    void askedForReal() {
        QtPrompter prompter;
        ModalDriver driver;
        QStringList seen;
        // ask() returns only once the dialog has closed, so the steps are registered beforehand.
        // This one makes the fields 1, 2, 2, 4, which brings up the warning.
        driver.on<NumsDialog>([](NumsDialog *d) {
            type(fields(d)[2], QStringLiteral("2"));
            QTest::mouseClick(button(d, QStringLiteral("确定")), Qt::LeftButton);
        });
        driver.on<QMessageBox>([&](QMessageBox *box) {
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        driver.on<NumsDialog>([&](NumsDialog *d) {
            // Records "1" if the dialog is still showing after the warning was answered.
            seen << QString::number(d->isVisible());
            type(fields(d)[2], QStringLiteral("5"));
            QTest::mouseClick(button(d, QStringLiteral("确定")), Qt::LeftButton);
        });
        const std::optional<Columns> columns = NumsDialog::ask(nullptr, &prompter, true, true);
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(' ')));
        QVERIFY(driver.finished());
        QCOMPARE(seen, (QStringList{"提示|不能有相同的行号，请重新输入！", "1"}));
        // The second answer reads 1, 2, 5, 4, hence 0, 1, 4, 3.
        QCOMPARE(toList(columns), (QList<int>{0, 1, 4, 3}));
    }
};

// Supplies a main with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestNumsDialog)
#include "tst_ui_numsdialog.moc"

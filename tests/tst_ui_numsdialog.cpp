#include "support/ModalDriver.h"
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
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(e, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(e, &commit);
}

QList<int> toList(const std::optional<Columns> &c) {
    return c ? QList<int>{(*c)[0], (*c)[1], (*c)[2], (*c)[3]} : QList<int>{};
}

} // namespace

class TestNumsDialog : public QObject {
    Q_OBJECT
private slots:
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
        ModalDriver driver;
        QStringList labels, values;
        QString title, family;
        int pointSize = 0, maxWidth = 0, checks = -1;
        bool modal = false;
        driver.on<NumsDialog>([&](NumsDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>()) labels << l->text();
            values = texts(d);
            title = d->windowTitle();
            family = d->font().family();
            pointSize = fields(d).first()->font().pointSize();
            maxWidth = fields(d).first()->maximumWidth();
            checks = d->findChildren<QCheckBox *>().size();
            modal = d->windowModality() == Qt::ApplicationModal;
            d->reject();
        });
        QtPrompter prompter;
        NumsDialog d(nullptr, &prompter, offer, load);
        QVERIFY(driver.failures.isEmpty());
        QStringList expected{"编号列号", "汉语列号", "记音列号", "备注列号"};
        if (!option.isEmpty()) expected << option;
        QCOMPARE(labels, expected);
        QCOMPARE(values, (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(checks, option.isEmpty() ? 0 : 1);
        QVERIFY(title.isEmpty());
        QCOMPARE(family, basics::st(10).family());
        QCOMPARE(pointSize, 10);
        QCOMPARE(maxWidth, 100);
        QVERIFY(modal);
        QVERIFY(!d.get); // closed without confirming
    }

    // The option hides the number field and proposes the first three
    // columns, unless the user has typed in a field.
    void optionTogglesFields() {
        ModalDriver driver;
        QStringList ticked, unticked, afterEdit;
        bool hiddenWhenTicked = false, shownWhenUnticked = false, labelTicks = false;
        driver.on<NumsDialog>([&](NumsDialog *d) {
            auto *check = d->findChild<QCheckBox *>();
            auto *label = d->findChild<ClickLabel *>();
            QTest::mouseClick(label, Qt::LeftButton); // the label ticks the box
            labelTicks = check->isChecked();
            ticked = texts(d);
            hiddenWhenTicked = fields(d)[0]->isHidden();
            QTest::mouseClick(check, Qt::LeftButton);
            unticked = texts(d);
            shownWhenUnticked = !fields(d)[0]->isHidden();
            type(fields(d)[3], QStringLiteral("7"));
            QTest::mouseClick(label, Qt::LeftButton);
            afterEdit = texts(d);
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("确定")), Qt::LeftButton);
        });
        QtPrompter prompter;
        NumsDialog d(nullptr, &prompter, true, true);
        QVERIFY(driver.failures.isEmpty());
        QVERIFY(labelTicks);
        QCOMPARE(ticked, (QStringList{"0", "1", "2", "3"}));
        QVERIFY(hiddenWhenTicked);
        QCOMPARE(unticked, (QStringList{"1", "2", "3", "4"}));
        QVERIFY(shownWhenUnticked);
        QCOMPARE(afterEdit, (QStringList{"1", "2", "3", "7"})); // edited: left alone
        QVERIFY(d.edited);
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
        QTest::newRow("number column 0 means row numbers") << false << QStringList{"0", "1", "2", "3"} << ""
                                                           << QList<int>{-1, 0, 1, 2};
        QTest::newRow("blanks around the digits") << false << QStringList{" 2 ", "1", "3 ", " 5"} << ""
                                                  << QList<int>{1, 0, 2, 4};
        QTest::newRow("full-width digits") << false << QStringList{"４", "３", "２", "１"} << ""
                                           << QList<int>{3, 2, 1, 0};
        QTest::newRow("hidden number field ignored") << true << QStringList{"x", "", "", ""} << ""
                                                     << QList<int>{-1, 0, 1, 2};
        QTest::newRow("a letter") << false << QStringList{"", "a", "", ""} << "错误，请重新输入！" << QList<int>{};
        QTest::newRow("an empty field") << false << QStringList{"", "", "", " "} << "错误，请重新输入！"
                                        << QList<int>{};
        QTest::newRow("number column below row numbers") << false << QStringList{"-1", "", "", ""}
                                                         << "错误，请重新输入！" << QList<int>{};
        QTest::newRow("gloss column 0") << false << QStringList{"", "0", "", ""} << "错误，请重新输入！"
                                        << QList<int>{};
        QTest::newRow("same column twice") << false << QStringList{"", "", "2", ""}
                                           << "不能有相同的行号，请重新输入！" << QList<int>{};
        QTest::newRow("row numbers, gloss on the first column twice") << true << QStringList{"", "", "1", ""}
                                                                      << "不能有相同的行号，请重新输入！"
                                                                      << QList<int>{};
    }
    void confirm() {
        QFETCH(bool, tick);
        QFETCH(QStringList, typed);
        QFETCH(QString, warning);
        QFETCH(QList<int>, result);
        ModalDriver driver;
        QString shown, boxTitle;
        bool stillOpen = false;
        driver.on<NumsDialog>([&](NumsDialog *d) {
            if (tick) QTest::mouseClick(d->findChild<QCheckBox *>(), Qt::LeftButton);
            for (int k = 0; k < 4; ++k)
                if (!typed[k].isEmpty()) type(fields(d)[k], typed[k]);
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("确定")), Qt::LeftButton);
        });
        if (!warning.isEmpty()) {
            driver.on<QMessageBox>([&](QMessageBox *box) {
                shown = box->text();
                boxTitle = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            });
            // The dialog stays open after the warning; the user then gives up.
            driver.on<NumsDialog>([&](NumsDialog *d) {
                stillOpen = d->isVisible();
                d->close();
            });
        }
        QtPrompter prompter;
        NumsDialog d(nullptr, &prompter, true, true);
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(' ')));
        QCOMPARE(shown, warning);
        if (!warning.isEmpty()) {
            QCOMPARE(boxTitle, QStringLiteral("提示"));
            QVERIFY(stillOpen);
        }
        QCOMPARE(toList(d.get), result);
    }
};

QTEST_MAIN(TestNumsDialog)
#include "tst_ui_numsdialog.moc"

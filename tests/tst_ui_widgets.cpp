/*
 * Tests the shared screen-size and font helpers, the clickable label and the one-line question
 * dialog, with real Qt widgets and simulated input. Slots ending in _data fill tables, and the
 * slot of the same name then runs once per row. The desktop size behind the scaling functions is
 * shared state: a test may overwrite it, and it is read afresh from the screen after each run. The
 * dialog tests type, leave the dialog in some way, and then read its optional result, which stays
 * unset unless a text was confirmed. One test sends the question through the prompter instead, so
 * its answers must be queued before the call that blocks.
 */
#include "support/ModalDriver.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/LineDialog.h"
#include "ui/QtPrompter.h"

#include <QDesktopWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// QTest stores table cells by their meta type, so a type used in addColumn and QFETCH has to be
// declared here, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(basics::FontMaker)
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// Types into the dialog's field, replacing what is there.
void retype(QWidget *dialog, const QString &text) {
    // A failing QVERIFY returns from this helper alone; the test that called it is marked as
    // failed but carries on with its next statement.
    auto *edit = dialog->findChild<QLineEdit *>();
    QVERIFY(edit);
    // Selecting first lets one Backspace clear text of whatever length. With an empty text the
    // loop below does not run, and the field stays empty, which the rows for an empty answer rely
    // on.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key by key, as a keyboard or input method delivers them; QTest's own
    // typing knows Latin-1 only.
    for (uint cp : text.toUcs4()) {
        // Working by code point keeps a character outside the basic plane in one key event, where
        // stepping by QChar would split its surrogate pair.
        const QString ch = QString::fromUcs4(&cp, 1);
        // The line edit inserts the text carried by the event, so the key code can stay unknown
        // for characters that have no key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
    }
}

// Finds the button by its caption, so a dialog whose confirming button is worded differently fails
// here and not at some later check.
void clickOk(QWidget *dialog) {
    QAbstractButton *ok = ModalDriver::button(dialog, QStringLiteral("确定"));
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
}

} // namespace

class TestUiWidgets : public QObject {
    Q_OBJECT
private slots:
    // The font and size helpers are set up before the first test, since the tables already refer
    // to them.
    void initTestCase() { basics::start(); }
    // Runs after each test and each table row, so a desktop size set by scaling cannot leak into
    // the next one.
    void cleanup() { basics::start(); }

    void scaling_data() {
        QTest::addColumn<int>("desktopW");
        QTest::addColumn<int>("desktopH");
        QTest::addColumn<bool>("isWidth");
        QTest::addColumn<double>("n");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<int>("expected");

        // Proportional widths grow with the desktop over a base of 1080, and the fraction is
        // dropped, not rounded: 675 * 1366 / 1080 is 853.75, which gives 853.
        QTest::newRow("1366 width 675.0") << 1366 << 768 << true << 675.0 << true << 853;
        QTest::newRow("1366 width 60") << 1366 << 768 << true << 60.0 << true << 75;
        // Without proportion the difference from the base size is added instead: 768 - 720 is 48,
        // and 620 + 48 gives 668.
        QTest::newRow("768 height 620 offset") << 1366 << 768 << false << 620.0 << false << 668;
        QTest::newRow("768 height 600") << 1366 << 768 << false << 600.0 << true << 640;
        QTest::newRow("1440 width 700") << 1440 << 900 << true << 700.0 << true << 933;
        QTest::newRow("900 height 600") << 1440 << 900 << false << 600.0 << true << 750;
        QTest::newRow("900 height 620 offset") << 1440 << 900 << false << 620.0 << false << 800;
        QTest::newRow("1920 width 800") << 1920 << 1080 << true << 800.0 << true << 1422;
        QTest::newRow("1080 height 600") << 1920 << 1080 << false << 600.0 << true << 900;
        QTest::newRow("1920 width 800 offset") << 1920 << 1080 << true << 800.0 << false << 1640;
        // On a desktop of the base size, 1080 by 720, both modes must hand the length back
        // unchanged.
        QTest::newRow("base width") << 1080 << 720 << true << 675.0 << true << 675;
        QTest::newRow("base width offset") << 1080 << 720 << true << 675.0 << false << 675;
        QTest::newRow("base height") << 1080 << 720 << false << 620.0 << true << 620;
        QTest::newRow("base height offset") << 1080 << 720 << false << 620.0 << false << 620;
        // Desktops below the base size shrink lengths in both modes. The offset is then negative:
        // 600 - 720 is -120, so 620 becomes 500.
        QTest::newRow("600 height 620 offset") << 1024 << 600 << false << 620.0 << false << 500;
        QTest::newRow("1024 width 675 offset") << 1024 << 600 << true << 675.0 << false << 619;
        // The same width as in the row above, now scaled: 675 * 1024 / 1080 is exactly 640,
        // against 675 - 56 = 619 by offset.
        QTest::newRow("1024 width 675") << 1024 << 600 << true << 675.0 << true << 640;
    }
    void scaling() {
        QFETCH(int, desktopW);
        QFETCH(int, desktopH);
        QFETCH(bool, isWidth);
        QFETCH(double, n);
        QFETCH(bool, proportional);
        QFETCH(int, expected);
        basics::set_desktop(desktopW, desktopH);
        QCOMPARE(isWidth ? basics::width(n, proportional) : basics::height(n, proportional),
                 expected);
    }

    void startReadsTheDesktop() {
        // A size no real screen has, so the comparison below fails if start() leaves the old
        // values in place.
        basics::set_desktop(1, 1);
        basics::start();
        const QRect desktop = QApplication::desktop()->geometry();
        QCOMPARE(basics::desktop_w(), desktop.width());
        QCOMPARE(basics::desktop_h(), desktop.height());
    }

    void fontMakers_data() {
        QTest::addColumn<basics::FontMaker>("maker");
        QTest::addColumn<QString>("family");
        // The explicit FontMaker gives the cell the type its column was declared with; QTest
        // compares the two when a row is filled.
        QTest::newRow("tnr") << basics::FontMaker(basics::tnr) << QStringLiteral("Times New Roman");
        QTest::newRow("wryh") << basics::FontMaker(basics::wryh) << QStringLiteral("微软雅黑");
        QTest::newRow("st") << basics::FontMaker(basics::st) << QStringLiteral("宋体");
        QTest::newRow("ks") << basics::FontMaker(basics::ks) << QStringLiteral("楷体");
        QTest::newRow("fs") << basics::FontMaker(basics::fs) << QStringLiteral("仿宋");
    }
    void fontMakers() {
        QFETCH(basics::FontMaker, maker);
        QFETCH(QString, family);
        QCOMPARE(maker(12).family(), family);
        // Two sizes are tried because a maker that ignored its argument and used the default of 12
        // would pass the first.
        QCOMPARE(maker(12).pointSize(), 12);
        QCOMPARE(maker(14).pointSize(), 14);
    }

    void defaultSizeAndFont2() {
        QCOMPARE(basics::st().pointSize(), 12);
        QCOMPARE(basics::font2().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(basics::font2().pointSize(), 6);
        // Comparing addresses shows that font2() returns a reference to one lasting object and
        // does not build a font on each call.
        QCOMPARE(&basics::font2(), &basics::font2());
    }

    // The family names are Windows fonts; on this system they must land on
    // fonts that draw IPA with its diacritics and Chinese.
    void fontsResolve_data() {
        QTest::addColumn<basics::FontMaker>("maker");
        QTest::addColumn<QString>("resolved");
        const QString ipa = QStringLiteral("Charis SIL");
        const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
        QTest::newRow("tnr") << basics::FontMaker(basics::tnr) << ipa;
        QTest::newRow("wryh") << basics::FontMaker(basics::wryh) << cjk;
        QTest::newRow("st") << basics::FontMaker(basics::st) << cjk;
        QTest::newRow("ks") << basics::FontMaker(basics::ks) << cjk;
        QTest::newRow("fs") << basics::FontMaker(basics::fs) << cjk;
    }
    void fontsResolve() {
        QFETCH(basics::FontMaker, maker);
        QFETCH(QString, resolved);
        const QFont font = maker(12);
        // QFont::family() repeats the name that was asked for, whereas QFontInfo reports the font
        // actually matched, so this is what reveals the substitution.
        QCOMPARE(QFontInfo(font).family(), resolved);

        // Every sample is drawn, by one of the two fonts meant for it: a
        // combining mark after a base letter, the rest alone.
        const QFontMetrics metrics(font);
        const QStringList fonts{QStringLiteral("Charis SIL"), QStringLiteral("WenQuanYi Micro Hei")};
        const QString samples = QStringLiteral("ʈʂʰɕɿŋɑʔ\u0329\u030D\u0303˥˧˩˨˦ⁿʷʲ¹²³⁴⁵水汉字记音");
        for (uint cp : samples.toUcs4()) {
            // Four hex digits padded with zeros, so the syllabic mark is reported as U+0329 in a
            // failure message.
            const QString name = QStringLiteral("U+%1").arg(cp, 4, 16, QLatin1Char('0'));
            QVERIFY2(metrics.inFontUcs4(cp), qPrintable(name + " missing"));
            QString text = QString::fromUcs4(&cp, 1);
            if (QChar::category(cp) == QChar::Mark_NonSpacing)
                text.prepend(QLatin1Char('m'));
            // Glyph runs exist only for text laid out in a line, so the layout needs createLine()
            // between begin and end even for a single character.
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QVERIFY(!runs.isEmpty());
            for (const QGlyphRun &run : runs) {
                QVERIFY2(fonts.contains(run.rawFont().familyName(), Qt::CaseInsensitive),
                         qPrintable(name + " drawn by " + run.rawFont().familyName()));
                // Index 0 is the font's own missing-character glyph. A run can name the right font
                // and still contain it, hence this check after the one on the family.
                for (quint32 glyph : run.glyphIndexes())
                    QVERIFY2(glyph != 0, qPrintable(name + " has no glyph"));
            }
        }
    }

    void clickLabelEmitsForEveryButton_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    void clickLabelEmitsForEveryButton() {
        QFETCH(Qt::MouseButton, button);
        ClickLabel label(QStringLiteral("ta55"));
        label.show();
        // The signal belongs to the press. The second count, taken after the release, shows that
        // one full click does not report twice.
        QSignalSpy clicked(&label, &ClickLabel::clicked);
        QTest::mousePress(&label, button);
        QCOMPARE(clicked.count(), 1);
        QTest::mouseRelease(&label, button);
        QCOMPARE(clicked.count(), 1);
    }

    void lineDialogLayout() {
        // Every argument is given here: prompt, starting text, the answer for an empty field, then
        // the maximum field width and the font maker near the end.
        LineDialog dialog(QStringLiteral("查看编号"), QStringLiteral("12a"), QString(), nullptr,
                          LineDialog::Check(), 200, basics::st);
        dialog.show();
        const auto labels = dialog.findChildren<QLabel *>();
        QCOMPARE(labels.value(0)->text(), QStringLiteral("查看编号"));
        QCOMPARE(labels.value(0)->font().family(), QStringLiteral("宋体"));
        QCOMPARE(labels.value(0)->font().pointSize(), 14);
        auto *edit = dialog.findChild<QLineEdit *>();
        QCOMPARE(edit->text(), QStringLiteral("12a"));
        QCOMPARE(edit->font().family(), QStringLiteral("宋体"));
        QCOMPARE(edit->font().pointSize(), 14);
        QCOMPARE(edit->maximumWidth(), 200);
        QCOMPARE(dialog.findChild<QPushButton *>()->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.layout()->spacing(), 10);
    }

    void lineDialogDefaults() {
        LineDialog dialog(QStringLiteral("语素名"));
        dialog.show();
        auto *edit = dialog.findChild<QLineEdit *>();
        QCOMPARE(edit->font().family(), QStringLiteral("楷体"));
        // QWIDGETSIZE_MAX is Qt's value for a widget without a maximum, so leaving the width out
        // must not limit the field.
        QCOMPARE(edit->maximumWidth(), QWIDGETSIZE_MAX);
    }

    // How the user leaves the dialog, and what the caller reads afterwards.
    void lineDialogAnswer_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("button") << QStringLiteral("水") << "button" << true << QStringLiteral("水");
        QTest::newRow("enter") << QStringLiteral("12a") << "enter" << true << QStringLiteral("12a");
        // An empty field that is confirmed counts as an answer and yields the replacement text
        // given to the constructor, here N/A.
        QTest::newRow("empty gives no_text") << QString() << "button" << true << QStringLiteral("N/A");
        QTest::newRow("empty by enter") << QString() << "enter" << true << QStringLiteral("N/A");
        // Text left in the field does not count when the dialog is closed or escaped: the result
        // stays unset, which differs from an empty string.
        QTest::newRow("close with text") << QStringLiteral("水") << "close" << false << QString();
        QTest::newRow("escape with text") << QStringLiteral("水") << "escape" << false << QString();
    }
    void lineDialogAnswer() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, answered);
        QFETCH(QString, expected);
        // The field starts with "old", so a row whose typed text is empty really tests clearing it
        // and not an untouched field.
        LineDialog dialog(QStringLiteral("语素名"), QStringLiteral("old"), QStringLiteral("N/A"));
        dialog.show();
        retype(&dialog, typed);
        if (how == QLatin1String("button"))
            clickOk(&dialog);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(dialog.findChild<QLineEdit *>(), Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog.findChild<QLineEdit *>(), Qt::Key_Escape);
        else {
            // As the window's close button does it.
            QCloseEvent close;
            // The event goes to the native window object, which exists once show() has run, and
            // reaches the dialog from there.
            QCoreApplication::sendEvent(dialog.windowHandle(), &close);
        }
        QCOMPARE(dialog.get.has_value(), answered);
        // Reading through an unset optional is undefined, so the value is compared only in the
        // rows that expect an answer.
        if (answered)
            QCOMPARE(*dialog.get, expected);
        QVERIFY(!dialog.isVisible());
    }

    // A refused text gives the warning (through the prompter) on every
    // confirmation and leaves the dialog open with the text as typed, until a
    // text passes: the question asked for real, the dialog in its own loop
    // and the warnings in Qt's message boxes, each answered once it shows.
    void lineDialogCheckRefuses() {
        // The handlers have to be registered before prompter.line() is called, because that call
        // returns only when the dialog is finished.
        ModalDriver driver;
        QStringList warnings;
        QStringList fieldAfterWarning;
        QStringList checked;
        const auto answerWarning = [&](QMessageBox *box) {
            warnings << box->windowTitle() + QLatin1Char('|') + box->text();
            QCOMPARE(box->icon(), QMessageBox::Warning);
            // The warning must belong to the question dialog itself, not to some other window, so
            // that it appears over the field it is about.
            QVERIFY(qobject_cast<LineDialog *>(box->parentWidget()));
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
        };
        driver.on<LineDialog>([&](LineDialog *d) {
            retype(d, QStringLiteral("abc"));
            // The warning opens inside this click, and the driver answers it there; the field can
            // therefore be read directly afterwards.
            clickOk(d); // refused
            fieldAfterWarning << d->findChild<QLineEdit *>()->text();
            QVERIFY(d->isVisible());
            QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Return); // refused again
            fieldAfterWarning << d->findChild<QLineEdit *>()->text();
            QVERIFY(d->isVisible());
            retype(d, QStringLiteral("12"));
            clickOk(d);
        });
        // One registration for each expected warning; finished() further down is asked whether all
        // that was planned took place.
        driver.on<QMessageBox>(answerWarning);
        driver.on<QMessageBox>(answerWarning);
        QtPrompter prompter;
        // The check accepts whatever toInt() can read: "abc" sets ok to false and is refused,
        // while "12" passes and ends the dialog.
        Prompter::Line q{QStringLiteral("编号"), QString(), QString(), [&](const QString &s) {
                             checked << s;
                             bool ok = false;
                             s.toInt(&ok);
                             return ok;
                         }};
        const std::optional<QString> answer = prompter.line(q);
        QVERIFY(driver.finished());
        QVERIFY(driver.failures.isEmpty());
        const QString warning = QStringLiteral("提示|错误，请重新输入！");
        QCOMPARE(warnings, QStringList({warning, warning}));
        QCOMPARE(fieldAfterWarning, QStringList({"abc", "abc"}));
        // The check runs once per confirmation, by button or by Return, and not while typing: two
        // refusals and one pass give three entries.
        QCOMPARE(checked, QStringList({"abc", "abc", "12"}));
        QCOMPARE(answer, std::optional<QString>(QStringLiteral("12")));
    }

    void lineDialogCheckRefusedThenClosed() {
        QStringList checked;
        // This check refuses everything, so closing is the one way out of the dialog.
        LineDialog dialog(QStringLiteral("编号"), QString(), QString(), nullptr, [&](const QString &s) {
            checked << s;
            return false;
        });
        dialog.show();
        retype(&dialog, QStringLiteral("abc"));
        clickOk(&dialog);
        QVERIFY(dialog.isVisible());
        dialog.close();
        QVERIFY(!dialog.isVisible());
        // A single entry proves that closing did not run the check again; otherwise a refused text
        // could keep the user in the dialog.
        QCOMPARE(checked, QStringList{"abc"});
        QVERIFY(!dialog.get);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestUiWidgets)
#include "tst_ui_widgets.moc"

// The manual segmentation dialog driven as a user would: ticking, typing the
// counts, reading the previews, applying and cancelling.
#include "Fixtures.h"
#include "ModalDriver.h"
#include "model/Syllable.h"
#include "ui/Basics.h"
#include "ui/ManualCutDialog.h"
#include "ui/UpDownLineEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// The driver finds the buttons by their caption, so these must equal the dialog's texts exactly,
// line break included.
const QString toAll = QStringLiteral("对所有相同记音（不记声调）\n的音节应用");
const QString toThis = QStringLiteral("对这一个音节应用");

// The lookups go by object name, so a widget renamed in the dialog breaks them: findChild then
// gives null, and the callers use the result at once.
UpDownLineEdit *edit(QWidget *d, const char *name) { return d->findChild<UpDownLineEdit *>(name); }
QString label(QWidget *d, const char *name) { return d->findChild<QLabel *>(name)->text(); }

// Clicks the box itself: the check box is as wide as the dialog, and only
// its box and text take clicks.
void tick(QWidget *d) {
    auto *check = d->findChild<QCheckBox *>();
    // Without a position QTest clicks the middle of the widget, which can lie to the right of the
    // text and miss.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
}

// Types over the whole text of a count, as the user would; an empty text
// deletes it.
void type(UpDownLineEdit *e, const QString &text) {
    e->selectAll();
    // An empty string would send no key at all and leave the old text standing, so deleting needs
    // a key of its own.
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
    else QTest::keyClicks(e, text);
}

// Puts a syllable's cut into one line for comparing. A syllable without a coda has "0" in that
// place: ta33 gives "t a 0 33 auto".
QString cutOf(const Syllable *s) {
    return QStringList{s->sm, s->yf, s->yw, s->sd, s->manual ? "manual" : "auto"}.join(' ');
}

} // namespace

// Each test registers a handler, then calls manual_set_ui, which blocks until the handler has
// clicked a button. What the handler reads is copied to local variables and compared afterwards,
// because a QCOMPARE that fails inside a lambda leaves only the lambda and not the test.
class TestManualCutDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void looks() {
        TestProject p;
        Word *w = p.add("1", "坛", "tan33");
        ModalDriver driver;
        QStringList ruler, buttons;
        QString check, title;
        // `modal`, `ticked` and `height` start out with values that the checks refuse, so a
        // handler that never ran cannot pass for success.
        bool modal = false, ticked = true;
        int height = 0, narrowest = 1000;
        driver.on<ManualCutDialog>([&](ManualCutDialog *d) {
            // Only fixed captions are collected here: the labels that change, such as the
            // previews, have an object name. The comparison also relies on the order in which
            // findChildren returns the labels.
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->objectName().isEmpty()) ruler << l->text();
            for (QPushButton *b : d->findChildren<QPushButton *>()) {
                buttons << b->text();
                narrowest = qMin(narrowest, b->width());
            }
            check = d->findChild<QCheckBox *>()->text();
            ticked = d->findChild<QCheckBox *>()->isChecked();
            title = d->windowTitle();
            modal = d->windowModality() == Qt::ApplicationModal && !d->parent();
            height = d->height();
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("取消")), Qt::LeftButton);
        });
        ManualCutDialog::manual_set_ui(w->get_syl(0, 0));
        QVERIFY(driver.failures.isEmpty());
        QCOMPARE(check, QStringLiteral("手动切分音节"));
        QVERIFY(!ticked);
        QVERIFY(title.isEmpty());
        QVERIFY(modal);
        QVERIFY(height >= 300);
        QVERIFY(narrowest >= 200);
        QCOMPARE(buttons, (QStringList{toAll, toThis, "取消"}));
        // The text, the ruler of the characters before the tone, the grid.
        QCOMPARE(ruler.mid(0, 7), (QStringList{"tan33", "1", "t", "2", "a", "3", "n"}));
        // The start of the initial is a fixed 1 and so turns up among the captions. The starts of
        // the nucleus and the coda are computed, sit in named labels and are therefore absent.
        QCOMPARE(ruler.mid(7), (QStringList{"声母：从第", "1", "个字符开始", "个字符", "介音：从第", "个字符开始",
                                            "个字符", "韵腹：从第", "个字符开始", "个字符", "韵尾：从第",
                                            "个字符开始", "个字符"}));
        QVERIFY(!QFile::exists(p.wl->path)); // cancelled: nothing saved
    }

    // In tan33 three characters stand before the tone, and the medial takes none of them. The
    // nucleus then starts at A + 1, the coda at A + B + 1, and 3 - A - B characters remain for the
    // coda. With A = 2 and B = 1 that gives 3, 4 and 0.
    void counts_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("a"); // typed into A; "-" types nothing
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QStringList>("shown"); // A, B, starts, coda length, previews
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("applicable");
        // Untouched, the dialog shows the automatic cut with its counts locked, yet both apply
        // buttons are on.
        QTest::newRow("as opened") << false << "-" << false
                                   << QStringList{"1", "1", "2", "3", "1", "t", "a", "n"} << false << true;
        QTest::newRow("ticked and 2") << true << "2" << false
                                      << QStringList{"2", "1", "3", "4", "0", "ta", "n", ""} << true << true;
        // The counts ask for four characters out of three, so the coda length is -1 and applying
        // is barred. The initial can still be shown, as tan does have three characters.
        QTest::newRow("3") << true << "3" << false
                           << QStringList{"3", "1", "4", "5", "-1", "tan", "N/A", "N/A"} << true << false;
        // Now the initial alone is longer than the text, so its preview goes to N/A as well.
        QTest::newRow("past the text") << true << "4" << false
                                       << QStringList{"4", "1", "5", "6", "-2", "N/A", "N/A", "N/A"} << true << false;
        // An empty string here means that the count is deleted, unlike "-", which leaves it alone.
        // Without a number nothing can be computed, and the starts and the length show a dash.
        QTest::newRow("emptied") << true << "" << false
                                 << QStringList{"", "1", "-", "-", "-", "N/A", "N/A", "N/A"} << true << false;
        QTest::newRow("no number") << true << "x" << false
                                   << QStringList{"x", "1", "-", "-", "-", "N/A", "N/A", "N/A"} << true << false;
        // Taking the tick away throws out the typed 3, brings back the automatic counts and locks
        // them again.
        QTest::newRow("unticked again") << true << "3" << true
                                        << QStringList{"1", "1", "2", "3", "1", "t", "a", "n"} << false << true;
    }
    void counts() {
        QFETCH(bool, ticked);
        QFETCH(QString, a);
        QFETCH(bool, untick);
        QFETCH(QStringList, shown);
        QFETCH(bool, editable);
        QFETCH(bool, applicable);
        TestProject p;
        Word *w = p.add("1", "坛", "tan33");
        ModalDriver driver;
        QStringList seen;
        // Both start as the opposite of what the row expects, so the comparison fails if the
        // handler never runs.
        bool enabled = !editable, applyEnabled = !applicable;
        driver.on<ManualCutDialog>([&](ManualCutDialog *d) {
            if (ticked) tick(d);
            // Comes after the tick, because the counts are locked until the box is ticked.
            if (a != "-") type(edit(d, "a"), a);
            if (untick) tick(d);
            seen << edit(d, "a")->text() << edit(d, "b")->text();
            for (const char *name : {"nucleusStart", "codaStart", "codaLength", "initialPreview", "nucleusPreview",
                                     "codaPreview"})
                seen << label(d, name);
            enabled = edit(d, "a")->isEnabled() && edit(d, "b")->isEnabled();
            applyEnabled = ModalDriver::button(d, toThis)->isEnabled();
            // The two apply buttons must agree in every row, so one variable is enough for both.
            QCOMPARE(ModalDriver::button(d, toAll)->isEnabled(), applyEnabled);
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("取消")), Qt::LeftButton);
        });
        ManualCutDialog::manual_set_ui(w->get_syl(0, 0));
        QVERIFY(driver.failures.isEmpty());
        QCOMPARE(seen, shown);
        QCOMPARE(enabled, editable);
        QCOMPARE(applyEnabled, applicable);
        // Cancelling leaves the syllable automatic, even in the rows where a valid cut by hand had
        // been typed.
        QVERIFY(!w->get_syl(0, 0)->manual);
    }

    // Walks from a down to m and b and back up again, noting at each stop which edit has the
    // focus.
    void upDown() {
        TestProject p;
        Word *w = p.add("1", "坛", "tan33");
        ModalDriver driver;
        QStringList steps;
        driver.on<ManualCutDialog>([&](ManualCutDialog *d) {
            tick(d);
            UpDownLineEdit *a = edit(d, "a"), *m = edit(d, "m"), *b = edit(d, "b");
            a->setFocus();
            QTest::keyClick(a, Qt::Key_Up); // no neighbour above: as a plain edit
            steps << (QApplication::focusWidget() == a ? "a" : "?");
            QTest::keyClick(a, Qt::Key_Down);
            steps << (QApplication::focusWidget() == m ? "m" : "?");
            QTest::keyClick(m, Qt::Key_Down);
            // Arriving at an edit selects its whole text. That is why the 2 typed into a at the
            // end replaces the 1; without the selection the two digits would stand side by side.
            steps << (QApplication::focusWidget() == b ? "b" : "?") << b->selectedText();
            QTest::keyClick(b, Qt::Key_Up);
            QTest::keyClick(m, Qt::Key_Up);
            steps << (QApplication::focusWidget() == a ? "a" : "?") << a->selectedText();
            QTest::keyClick(a, Qt::Key_2); // a selected text is typed over
            steps << a->text() << label(d, "initialPreview");
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("取消")), Qt::LeftButton);
        });
        ManualCutDialog::manual_set_ui(w->get_syl(0, 0));
        QVERIFY(driver.failures.isEmpty());
        QCOMPARE(steps, (QStringList{"a", "m", "b", "1", "a", "1", "2", "ta"}));
    }

    // Applying to this syllable or to all alike before the tone; unticked,
    // applying gives a hand cut back to the automatic one.
    void apply_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("manualBefore");
        QTest::addColumn<QStringList>("after"); // tan33 tan55 tan33 ta33
        // With 2 typed into b the nucleus takes the n too: "an", and "0" for the coda. The tone is
        // filled in for each word.
        const QString cut = "t an 0 %1 manual";
        QTest::newRow("this one") << toThis << false
                                  << QStringList{cut.arg(33), "t a n 55 auto", "t a n 33 auto", "t a 0 33 auto"};
        // The tone does not count when syllables are compared, so tan55 is cut along with both
        // tan33. ta33 has other sounds and stays as it was.
        QTest::newRow("all alike") << toAll << false
                                   << QStringList{cut.arg(33), cut.arg(55), cut.arg(33), "t a 0 33 auto"};
        QTest::newRow("back to automatic") << toAll << true
                                           << QStringList{"t a n 33 auto", "t a n 55 auto", "t a n 33 auto",
                                                          "t a 0 33 auto"};
    }
    void apply() {
        QFETCH(QString, button);
        QFETCH(bool, manualBefore);
        QFETCH(QStringList, after);
        TestProject p;
        const QStringList ipas{"tan33", "tan55", "tan33", "ta33"};
        QVector<Word *> w;
        for (int k = 0; k < ipas.size(); ++k) w << p.add(QString::number(k + 1), "坛", ipas[k]);
        // Only the three tan syllables get a cut by hand; ta33 stays automatic in all rows.
        if (manualBefore)
            for (int k = 0; k < 3; ++k) w[k]->get_syl(0, 0)->manual_set(1, 3);
        ModalDriver driver;
        driver.on<ManualCutDialog>([&](ManualCutDialog *d) {
            // After a cut by hand the dialog opens with the box ticked, so the same click that
            // sets the tick in one case removes it in the other.
            if (!manualBefore) {
                tick(d);
                type(edit(d, "b"), "2");
            } else {
                tick(d); // untick
            }
            QTest::mouseClick(ModalDriver::button(d, button), Qt::LeftButton);
        });
        ManualCutDialog::manual_set_ui(w[0]->get_syl(0, 0));
        QVERIFY(driver.failures.isEmpty());
        // The cuts are read from a reopened list and not from the objects just edited, so they
        // must have been stored and not merely changed in memory.
        auto wl = p.reopen();
        QStringList reopened;
        for (int k = 0; k < ipas.size(); ++k) reopened << cutOf(wl->get_word(QString::number(k + 1))->get_syl(0, 0));
        QCOMPARE(reopened, after);
    }
};

QTEST_MAIN(TestManualCutDialog)
#include "tst_ui_manualcut.moc"

// The IPA keyboard driven as a user drives it (keys clicked with the mouse,
// the edit line typed into, the window closed), and the settings of the main
// window that edit their texts on it, through the keyboard's own modal loop.
// Set JIYIN_SCREENSHOT_DIR to keep pictures of the keyboard.
#include "Fixtures.h"
#include "model/Chars.h"
#include "app/MainWindow.h"
#include "support/ScriptedEditors.h"
#include "support/ModalDriver.h"
#include "ui/Basics.h"
#include "ui/Keyboard.h"
#include "ui/QtPrompter.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QtTest>

namespace {

const QString kUpOnStyle = QStringLiteral(
    "QPushButton{background-color:rgb(255,255,0);border-radius:4px; border: 1px groove gray;border-style: outset;}");

// The key showing `label`; fails the test when there is none.
QPushButton *key(Keyboard *k, const QString &label) {
    for (QPushButton *b : k->findChildren<QPushButton *>())
        if (b->text() == label) return b;
    qWarning("no key %s", qPrintable(label));
    return nullptr;
}

int keysShowing(Keyboard *k, const QString &label) {
    int n = 0;
    for (QPushButton *b : k->findChildren<QPushButton *>())
        if (b->text() == label) ++n;
    return n;
}

void click(QPushButton *b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Makes the keyboard the active window, so that clicks move the focus as
// they do on a desktop.
void activate(Keyboard *k) {
    QApplication::setActiveWindow(k);
    QVERIFY(QTest::qWaitForWindowActive(k));
    k->edit->setFocus();
    QTRY_VERIFY(k->edit->hasFocus());
}

// Shows a keyboard built by the test as running it does: modal, so that its
// questions stand over it.
Keyboard *shown(Keyboard &k) {
    k.setWindowModality(Qt::ApplicationModal);
    k.show();
    return &k;
}

// In a keyboard run by its own loop: closes it once the event loop is back
// at the keyboard's own level. A step may run while the box of the previous
// step is still unwinding inside an earlier close, and a widget that is
// closing ignores a second close.
void closeLater(Keyboard *k) {
    QTimer::singleShot(0, k, [k] { k->close(); });
}

void type(Keyboard *k, const QString &text) {
    k->edit->setText(text);
}

// Answers the keyboard's own question boxes with real clicks, remembering
// what each box said.
struct BoxLog {
    QStringList seen;
    void answer(ModalDriver &driver, const QString &button) {
        driver.on<QMessageBox>([this, button](QMessageBox *box) {
            QString roles;
            for (QAbstractButton *b : box->buttons())
                roles += QStringLiteral(" %1:%2").arg(b->text()).arg(int(box->buttonRole(b)));
            const QString parent = box->parentWidget() ? box->parentWidget()->metaObject()->className()
                                                       : QStringLiteral("none");
            seen << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(int(box->icon()))
                        .arg(box->windowTitle(), box->text(), parent, roles.trimmed());
            QAbstractButton *b = ModalDriver::button(box, button);
            QVERIFY2(b, qPrintable(button));
            b->click();
        });
    }
};

QString keyboardQuestion(const QString &buttonRoles) {
    return QStringLiteral("%1|提示|进行了更改，是否保存？|Keyboard|%2").arg(int(QMessageBox::Question)).arg(buttonRoles);
}
const QString kSaveRoles = QStringLiteral("保存:%1 不保存:%2 取消:%2").arg(int(QMessageBox::YesRole)).arg(int(QMessageBox::NoRole));

QString criticalBox(const QString &text) {
    return QStringLiteral("%1|提示|%2|none|OK:%3").arg(int(QMessageBox::Critical)).arg(text).arg(int(QMessageBox::AcceptRole));
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        basics::start();
        basics::set_desktop(1080, 720);
    }

    void superscriptModeLastsOneKey() {
        TestProject project;
        Keyboard board(project.wl.get(), QString(), false);
        Keyboard *k = shown(board);
        QPushButton *p = key(k, "p"), *ph = key(k, "pʰ"), *h = key(k, "h"), *ring = key(k, "m\u0325");
        QVERIFY(p && ph && h && ring);
        click(k->up);
        QVERIFY(k->shift);
        QCOMPARE(k->up->text(), QStringLiteral("上标模式"));
        QCOMPARE(k->up->styleSheet(), kUpOnStyle);
        // Keys without a superscript form are off and blank; the others
        // keep showing their base form.
        QVERIFY(!ph->isEnabled());
        QCOMPARE(ph->text(), QString());
        QVERIFY(!ring->isEnabled());
        QVERIFY(p->isEnabled());
        QCOMPARE(p->text(), QStringLiteral("p"));
        QVERIFY(k->backspace->isEnabled());

        click(p);
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖ"));
        QVERIFY(!k->shift);
        QCOMPARE(k->up->text(), QStringLiteral("转为上标"));
        QCOMPARE(k->up->styleSheet(), QStringLiteral("QPushButton{}"));
        QVERIFY(ph->isEnabled());
        QCOMPARE(ph->text(), QStringLiteral("pʰ"));
        click(p);
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖp"));

        // h goes up as the breathy ʱ; the click key types the ASCII "!".
        click(k->up);
        click(h);
        click(key(k, "!"));
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖp\u02B1!"));
        click(k->backspace);
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖp\u02B1"));
        click(k->ok);
        QVERIFY(!k->isVisible());
        QVERIFY(k->new_);
        QCOMPARE(k->new_->text, QStringLiteral("ᵖp\u02B1"));
        QVERIFY(project.prompter.asked.isEmpty());
    }

    void keyReplacesTheUserSelection() {
        TestProject p;
        Keyboard board(p.wl.get(), QStringLiteral("ka55"), false);
        Keyboard *k = shown(board);
        // Opened on a text: nothing selected, the cursor at the end.
        QVERIFY(!k->edit->hasSelectedText());
        QCOMPARE(k->edit->cursorPosition(), 4);
        activate(k);
        QVERIFY(!k->edit->hasSelectedText());
        click(key(k, "3"));
        QCOMPARE(k->edit->text(), QStringLiteral("ka553"));
        click(k->backspace);
        // Selected ka, then a key: the key takes the focus, which clears
        // the selection, and still replaces what was selected.
        k->edit->setSelection(0, 2);
        click(key(k, "t"));
        QCOMPARE(k->edit->text(), QStringLiteral("t55"));
        QVERIFY(k->edit->hasFocus());
        // After a replacement the next key types at the cursor.
        click(key(k, "ʰ"));
        QCOMPARE(k->edit->text(), QStringLiteral("tʰ55"));

        // Through superscript mode: the selection survives the mode key.
        k->edit->setSelection(0, 2);
        click(k->up);
        click(key(k, "p"));
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖ55"));

        // A selection the user gave up (clicking into the line) is not
        // replaced later.
        k->edit->setSelection(0, 1);
        QTest::mouseClick(k->edit, Qt::LeftButton, {}, QPoint(k->edit->width() - 5, k->edit->height() / 2));
        QVERIFY(!k->edit->hasSelectedText());
        click(key(k, "a"));
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖ55a"));

        // Backspace takes the selection, or else one character.
        k->edit->setSelection(1, 2);
        click(k->backspace);
        QCOMPARE(k->edit->text(), QStringLiteral("ᵖa"));
        click(k->backspace);
        QCOMPARE(k->edit->text(), QStringLiteral("a"));
        click(k->ok);
        QVERIFY(k->new_);
        QCOMPARE(k->new_->text, QStringLiteral("a"));
    }

    // The neutral tone gets a key of its own; a sandhi tone is no tone of
    // its own: the citation tone has its key, the sandhi tone one in the row
    // of sandhi tones, which types subscripts.
    void toneKeysOfDialectNotations() {
        TestProject p;
        p.add("1", "一", "ʂaŋ0");
        p.add("2", "二", "pʰian51₅₅");
        p.wl->compute_inventories();
        Keyboard board(p.wl.get(), QString(), false);
        Keyboard *k = shown(board);
        QCOMPARE(k->tones, (QStringList{"0", "51"}));
        QCOMPARE(keysShowing(k, "51₅₅"), 0);
        QPushButton *t0 = key(k, "0"), *t51 = key(k, "51"), *sandhi = key(k, "₅₅");
        QVERIFY(t0 && t51 && sandhi);
        click(k->up);
        click(t0);
        click(t51);
        click(sandhi);
        QCOMPARE(k->edit->text(), QStringLiteral("⁰51₅₅"));
        click(k->ok);
        QCOMPARE(k->new_->text, QStringLiteral("⁰51₅₅"));
    }

    // A Wu list with 34 pairs of citation and sandhi tone: six tone keys and
    // a row of six sandhi keys, and the keyboard fits a laptop's screen.
    void manySandhiPairsFitTheScreen() {
        TestProject p;
        const QStringList citation{"55", "35", "214", "51", "21", "33"}, sandhi{"44", "24", "13", "31", "22", "53"};
        int n = 0;
        for (const QString &c : citation)
            for (const QString &t : sandhi)
                if (n < 34) p.add(QString::number(++n), "字", "ta" + c + chars::subscriptDigits(t) + "pa55");
        p.wl->compute_inventories();
        Keyboard board(p.wl.get(), QString(), false);
        Keyboard *k = shown(board);
        QCOMPARE(k->tones.size(), 6);
        for (const QString &t : sandhi) QCOMPARE(keysShowing(k, chars::subscriptDigits(t)), 1);
        QVERIFY2(k->width() <= 1280, qPrintable(QString::number(k->width())));
        k->close();
    }

    void toneKeysFromRecordedTones() {
        TestProject p;
        p.add("1", "一", "ka55");
        p.add("2", "二", "ta3");
        p.add("3", "三", "pa214");
        p.wl->compute_inventories();
        Keyboard board(p.wl.get(), QString(), false);
        Keyboard *k = shown(board);
        QCOMPARE(k->tones, (QStringList{"214", "3", "55"}));
        for (const QString d : {"5", "4", "3", "2", "1"}) QCOMPARE(keysShowing(k, d), 1);
        QPushButton *t55 = key(k, "55"), *t214 = key(k, "214");
        QVERIFY(t55 && t214);
        QCOMPARE(t55->width(), basics::width(43));
        QCOMPARE(t214->width(), basics::width(59));
        click(t55);
        click(t214);
        click(k->up);
        QVERIFY(t55->isEnabled());
        click(t55);
        click(k->up);
        click(t214);
        click(k->up);
        click(key(k, "3"));
        QCOMPARE(k->edit->text(), QStringLiteral("55214⁵⁵²¹⁴³"));
        click(k->ok);
        QCOMPARE(k->new_->text, QStringLiteral("55214⁵⁵²¹⁴³"));

        // Without recorded tones: the five digit keys and nothing more.
        TestProject empty;
        Keyboard none(empty.wl.get());
        shown(none);
        QVERIFY(none.tones.isEmpty());
        for (const QString d : {"5", "4", "3", "2", "1"}) QCOMPARE(keysShowing(&none, d), 1);
        QCOMPARE(keysShowing(&none, "55"), 0);
        none.close();
        QVERIFY(!none.new_);
    }

    // Marks stand on a dotted circle; the tie bars join two.
    void keyLabels_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "pʰ" << "pʰ";
        QTest::newRow("letter with ring") << "m\u0325" << "m\u0325";
        QTest::newRow("ring below") << "\u0325" << "\u25CC\u0325";
        QTest::newRow("tone mark") << "\u1DC4" << "\u25CC\u1DC4";
        QTest::newRow("tie bar") << "\u0361" << "\u25CC\u0361\u25CC";
        QTest::newRow("modifier letter") << "\u02B0" << "\u02B0";
        QTest::newRow("ampersand") << "5&" << "5&&";
    }

    void keyLabels() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Keyboard::label(text), shown);
    }

    void closingWithoutChange_data() {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("standardize");
        QTest::addColumn<bool>("asked");
        QTest::newRow("same text") << "tsa55" << "tsa55" << true << true << false;
        QTest::newRow("ʦ normalises to ts") << "tsa55" << "ʦa55" << true << true << false;
        QTest::newRow("ts normalises to itself") << "ʦa55" << "tsa55" << true << true << false;
        QTest::newRow("superscript tone digits") << "ka55" << "ka⁵⁵" << false << true << false;
        QTest::newRow("no normalisation: a change") << "ts" << "ʦ" << false << false << true;
        QTest::newRow("real change") << "tsa55" << "tsa33" << true << true << true;
    }

    void closingWithoutChange() {
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(bool, check);
        QFETCH(bool, standardize);
        QFETCH(bool, asked);
        TestProject p;
        p.prompter.answers << QStringLiteral("不保存"); // if asked at all
        Keyboard k(p.wl.get(), old, check, nullptr, standardize);
        shown(k);
        type(&k, typed);
        k.close();
        QVERIFY(!k.new_);
        QVERIFY(!k.isVisible());
        QCOMPARE(p.prompter.asked.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(p.prompter.asked[0].text, QStringLiteral("进行了更改，是否保存？"));
            QCOMPARE(p.prompter.asked[0].parent, Prompter::Parent::Dialog);
            QCOMPARE(p.prompter.asked[0].buttons, (QStringList{"保存", "不保存", "取消"}));
        }
    }

    // The keyboard's questions in Qt's real message boxes, answered with
    // clicks once each box shows.
    void saveQuestionDrivenForReal() {
        TestProject p;
        QtPrompter real;
        p.wl->prompter = &real;
        ModalDriver driver;
        BoxLog boxes;

        // "取消" stays, "不保存" leaves with nothing.
        {
            Keyboard k(p.wl.get(), "a", false, nullptr, true);
            shown(k);
            type(&k, "ʦa:");
            boxes.answer(driver, "取消");
            k.close();
            QVERIFY(k.isVisible());
            QCOMPARE(k.edit->text(), QStringLiteral("ʦa:"));
            boxes.answer(driver, "不保存");
            k.close();
            QVERIFY(!k.isVisible());
            QVERIFY(!k.new_);
        }
        // "保存" hands back the text normalised, unlike confirming.
        {
            Keyboard k(p.wl.get(), "a", false, nullptr, true);
            shown(k);
            type(&k, "ʦa:");
            boxes.answer(driver, "保存");
            k.close();
            QVERIFY(k.new_);
            QCOMPARE(k.new_->text, QStringLiteral("tsaː"));
        }
        // With checking, "保存" parses: a refusal keeps the keyboard open.
        {
            Keyboard k(p.wl.get(), "ka55");
            shown(k);
            type(&k, "ka");
            boxes.answer(driver, "保存");
            boxes.answer(driver, "OK");
            k.close();
            QVERIFY(k.isVisible());
            type(&k, "ʦa55");
            boxes.answer(driver, "保存");
            k.close();
            QVERIFY(!k.isVisible());
            QVERIFY(k.new_);
            QCOMPARE(k.new_->variants, (RawVariants{{QString(), "tsa55"}}));
        }
        // With checking, confirming white space is refused like nothing.
        {
            Keyboard k(p.wl.get(), "ka55");
            shown(k);
            type(&k, " \u3000 ");
            boxes.answer(driver, "OK");
            QTest::keyClick(k.edit, Qt::Key_Return);
            QVERIFY(k.isVisible());
            boxes.answer(driver, "不保存");
            k.close();
            QVERIFY(!k.new_);
        }
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QVERIFY(driver.finished());
        const QString question = keyboardQuestion(kSaveRoles);
        QCOMPARE(boxes.seen, (QStringList{question, question, question, question,
                                          criticalBox("ka最后一位不是声调。"), question,
                                          criticalBox("不能为空。"), question}));
        QCOMPARE(p.wl->words.size(), 0);
    }

    void confirmingWithChecking_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("empty") << "" << QStringList{"不能为空。"};
        QTest::newRow("blanks") << "  " << QStringList{"不能为空。"};
        QTest::newRow("ideographic space") << "\u3000" << QStringList{"不能为空。"};
        QTest::newRow("no tone") << "ka" << QStringList{"ka最后一位不是声调。"};
        QTest::newRow("tone first") << "55ka33" << QStringList{"55ka33第一位是声调。"};
        QTest::newRow("empty variant") << "ka55;;kʰa33" << QStringList{"没有记音。"};
    }

    void confirmingWithChecking() {
        QFETCH(QString, text);
        QFETCH(QStringList, told);
        TestProject p;
        p.prompter.answers << QStringLiteral("不保存");
        Keyboard k(p.wl.get(), "ka55");
        shown(k);
        type(&k, text);
        click(k.ok);
        QVERIFY(k.isVisible());
        QCOMPARE(k.edit->text(), text); // left for the user to correct
        type(&k, "x");
        k.close();
        QVERIFY(!k.isVisible());
        QVERIFY(!k.new_);
        QCOMPARE(p.prompter.texts("tell"), told);
        for (const ScriptedPrompter::Record &r : p.prompter.asked) {
            if (r.kind != "tell") continue;
            QCOMPARE(r.icon, Prompter::Icon::Critical);
            QCOMPARE(r.parent, Prompter::Parent::None);
            QCOMPARE(r.title, QStringLiteral("提示"));
        }
    }

    void confirmingHandsBackVariants() {
        TestProject p;
        Keyboard k(p.wl.get(), "ka55");
        shown(k);
        type(&k, "ʦa⁵⁵；tʂʰa:²¹（老）");
        QTest::keyClick(k.edit, Qt::Key_Return);
        QVERIFY(!k.isVisible());
        QVERIFY(k.new_);
        QCOMPARE(k.new_->variants, (RawVariants{{QString(), "tsa55"}, {"老", "ʈʂʰaː21"}}));
        QVERIFY(p.prompter.asked.isEmpty());
    }

    void confirmingWithoutCheckingKeepsTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("standardize");
        QTest::newRow("mapping with ASCII colons") << "'h': ['h', 'x'], 'ʦ': ['ʦ']" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << "  " << true;
        QTest::newRow("memo text") << "ʦa: 天" << false;
    }

    void confirmingWithoutCheckingKeepsTheText() {
        QFETCH(QString, text);
        QFETCH(bool, standardize);
        TestProject p;
        Keyboard k(p.wl.get(), "old", false, nullptr, standardize);
        shown(k);
        type(&k, text);
        click(k.ok);
        QVERIFY(!k.isVisible());
        QVERIFY(k.new_);
        QCOMPARE(k.new_->text, text);
        QVERIFY(p.prompter.asked.isEmpty());
    }

    void unexpectedParserFailure() {
        TestProject p;
        Keyboard k(p.wl.get(), "ka55");
        shown(k);
        // The question about "!" has no scripted answer: the prompter
        // fails, as anything unforeseen inside the parser may.
        type(&k, "ka!55");
        click(k.ok);
        QVERIFY(k.isVisible());
        QCOMPARE(k.edit->text(), QStringLiteral("ka!55"));
        p.prompter.answers << QStringLiteral("不保存");
        k.close();
        QVERIFY(!k.isVisible());
        QVERIFY(!k.new_);
        QCOMPARE(p.prompter.texts("tell"), QStringList{"错误！"});
    }

    void unclassifiedKeyAskedOncePerWordlist() {
        TestProject p;
        auto typeWithClick = [](Keyboard *k) {
            shown(*k);
            type(k, "ka");
            click(key(k, "!"));
            k->edit->insert("55");
            click(k->ok);
        };
        p.prompter.answers << QStringLiteral("辅音字母");
        Keyboard first(p.wl.get());
        typeWithClick(&first);
        QCOMPARE(first.new_->variants, (RawVariants{{QString(), "ka!55"}}));
        QCOMPARE(p.prompter.asked.size(), 1);
        QCOMPARE(p.prompter.asked[0].text,
                 QStringLiteral("在 ka!55 中，字符 !（U+0021 EXCLAMATION MARK） 是否是IPA字母？\n选择后将所有字符!按所选处理。"));
        Keyboard second(p.wl.get());
        typeWithClick(&second);
        QCOMPARE(second.new_->variants, (RawVariants{{QString(), "ka!55"}}));
        QCOMPARE(p.prompter.asked.size(), 1);
    }

    // The settings of the main window, on the real keyboard: a consonant
    // that stops counting as a vowel splits a morpheme whose members were
    // equal only while it was part of the final.
    void settingSplitsMorpheme() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        Word *a = p.add("1", "花", "xwa55");
        Word *b = p.add("2", "华", "hwa55");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("花"), {p.ref(a, 0, 0), p.ref(b, 0, 0)});
        QVERIFY(m);
        w.set_wl(std::move(p.wl));
        const QString path = w.wordlist->path;
        QVERIFY(QFile::remove(path));
        prompter.clear();

        ModalDriver driver;
        driver.on<Keyboard>([](Keyboard *k) {
            QVERIFY(!k->check);
            QVERIFY(k->standardize);
            QCOMPARE(k->windowTitle(), QStringLiteral("键盘"));
            QCOMPARE(k->edit->text(), QStringLiteral("jwɥʋᶹ"));
            k->edit->setCursorPosition(1);
            click(k->backspace);
            click(k->backspace); // nothing before the cursor: no change
            k->edit->setCursorPosition(1);
            click(k->backspace);
            QCOMPARE(k->edit->text(), QStringLiteral("ɥʋᶹ"));
            click(key(k, "j"));
            click(k->ok);
        });
        w.as_vowels();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(w.wordlist->settings.as_vowels, QStringLiteral("jɥʋᶹ"));
        QCOMPARE(a->get_syl(0, 0)->sm, QStringLiteral("xw"));
        QCOMPARE(b->get_syl(0, 0)->sm, QStringLiteral("hw"));
        QVERIFY(a->get_syl(0, 0)->morpheme);
        QVERIFY(b->get_syl(0, 0)->morpheme);
        QVERIFY(a->get_syl(0, 0)->morpheme != b->get_syl(0, 0)->morpheme);
        QCOMPARE(prompter.texts("tell"), QStringList{"设置成功。语素花被拆为了2个。"});
        QVERIFY(QFile::exists(path));
    }

    void segmentationSettings_data() {
        QTest::addColumn<bool>("coda");       // yw_vowels, else as_vowels
        QTest::addColumn<QVariant>("answer"); // none: the user discarded
        QTest::addColumn<bool>("changed");
        QTest::newRow("coda vowels discarded") << true << QVariant() << false;
        QTest::newRow("coda vowels unchanged") << true << QVariant("iuy") << false;
        QTest::newRow("coda vowels changed") << true << QVariant("iy") << true;
        QTest::newRow("final consonants discarded") << false << QVariant() << false;
        QTest::newRow("final consonants unchanged") << false << QVariant("jwɥʋᶹ") << false;
        QTest::newRow("final consonants changed") << false << QVariant("ɥʋᶹ") << true;
    }

    void segmentationSettings() {
        QFETCH(bool, coda);
        QFETCH(QVariant, answer);
        QFETCH(bool, changed);
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        TestProject p;
        p.wl->settings.cut_medials = false; // the finals as cut before medials
        Word *a = p.add("1", "一", "tiau55");
        Word *b = p.add("2", "二", "tjau55");
        w.set_wl(std::move(p.wl));
        QVERIFY(QFile::remove(w.wordlist->path));
        prompter.clear();
        QStringList shown;
        editors.typeIn = [&](const QString &text, bool) -> std::optional<QString> {
            shown << text;
            if (answer.isNull()) return std::nullopt;
            return answer.toString();
        };
        if (coda) w.yw_vowels();
        else w.as_vowels();
        QCOMPARE(shown, QStringList{coda ? "iuy" : "jwɥʋᶹ"});
        QCOMPARE(QFile::exists(w.wordlist->path), changed);
        QCOMPARE(prompter.texts("tell"), changed ? QStringList{"设置成功。"} : QStringList{});
        if (!changed) {
            QCOMPARE(a->get_syl(0, 0)->yf, QStringLiteral("0"));
            QCOMPARE(b->get_syl(0, 0)->ym, QStringLiteral("jau"));
            QCOMPARE(b->get_syl(0, 0)->yf, QStringLiteral("ja"));
        } else if (coda) {
            QCOMPARE(w.wordlist->settings.yw_vowels, QStringLiteral("iy"));
            QCOMPARE(a->get_syl(0, 0)->yf, QStringLiteral("0")); // i still begins the coda
            QCOMPARE(b->get_syl(0, 0)->yf, QStringLiteral("jau"));
        } else {
            QCOMPARE(w.wordlist->settings.as_vowels, QStringLiteral("ɥʋᶹ"));
            QCOMPARE(b->get_syl(0, 0)->sm, QStringLiteral("tj"));
        }
    }

    // "切分介音" from the settings menu: the finals cut again with their
    // medial, the morphemes checked, the setting saved; again, cut as before.
    void cutMedialsFromTheMenu() {
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        TestProject p;
        p.wl->settings.cut_medials = false;
        Word *a = p.add("1", "一", "tiau55");
        w.set_wl(std::move(p.wl));
        QVERIFY(!w.cut_medials->isChecked());
        QCOMPARE(a->get_syl(0, 0)->yf, QStringLiteral("0"));
        w.cut_medials->trigger();
        QVERIFY(w.cut_medials->isChecked());
        QCOMPARE(prompter.texts("tell"), QStringList{"设置成功。"});
        QCOMPARE((QStringList{a->get_syl(0, 0)->jy, a->get_syl(0, 0)->yf, a->get_syl(0, 0)->yw}),
                 (QStringList{"i", "a", "u"}));
        {
            ScriptedPrompter again;
            auto reopened = Wordlist::open(w.wordlist->path, &again);
            QVERIFY(reopened->settings.cut_medials);
            QCOMPARE(reopened->get_word("1")->get_syl(0, 0)->jy, QStringLiteral("i"));
        }
        w.cut_medials->trigger();
        QVERIFY(!w.cut_medials->isChecked());
        QCOMPARE(a->get_syl(0, 0)->yf, QStringLiteral("0"));
        ScriptedPrompter again;
        QVERIFY(!Wordlist::open(w.wordlist->path, &again)->settings.cut_medials);
    }

    // The variant mapping on the real keyboard. Confirming keeps the ASCII
    // colons of the mapping's text form; saving through the close question
    // normalises them into length marks, which no mapping reads.
    void variantMappingOnTheKeyboard() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        Word *a = p.add("1", "一", "ka55");
        Word *b = p.add("2", "二", "qa55");
        w.set_wl(std::move(p.wl));
        QVERIFY(QFile::remove(w.wordlist->path));
        prompter.clear();
        const QString before = Wordlist::variants_text(w.wordlist->settings.variants);
        const QString edited = before + QStringLiteral(", 'k': ['k', 'q']");

        ModalDriver driver;
        driver.on<Keyboard>([&](Keyboard *k) {
            QCOMPARE(k->edit->text(), before);
            type(k, edited);
            prompter.answers << QStringLiteral("保存");
            closeLater(k);
        });
        driver.on<Keyboard>([&](Keyboard *k) {
            QCOMPARE(k->edit->text(), chars::standardize(edited));
            type(k, edited);
            click(k->ok);
        });
        w.merge_sy();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(';')));
        QCOMPARE(prompter.texts("tell"),
                 (QStringList{"还没有写完UI，但可以仿照着直接改。注意使用半角逗号、引号。", "错误！", "设置成功。"}));
        QCOMPARE(Wordlist::variants_text(w.wordlist->settings.variants), edited);
        QCOMPARE(b->get_syl(0, 0)->sm, QStringLiteral("k"));
        QVERIFY(a->get_syl(0, 0)->sameAs(*b->get_syl(0, 0)));
        QVERIFY(QFile::exists(w.wordlist->path));

        // Leaving the keyboard without a change keeps the mapping and saves nothing.
        QVERIFY(QFile::remove(w.wordlist->path));
        driver.on<Keyboard>([](Keyboard *k) { closeLater(k); });
        w.merge_sy();
        QCOMPARE(Wordlist::variants_text(w.wordlist->settings.variants), edited);
        QVERIFY(!QFile::exists(w.wordlist->path));
    }

    // Every key shows legible glyphs that fit inside it, on the design
    // desktop and on larger ones.
    void keysFitAndRender_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("1080x720") << 1080 << 720;
        QTest::newRow("1366x768") << 1366 << 768;
        QTest::newRow("1920x1080") << 1920 << 1080;
    }

    void keysFitAndRender() {
        QFETCH(int, w);
        QFETCH(int, h);
        basics::set_desktop(w, h);
        struct DesktopBack {
            ~DesktopBack() { basics::set_desktop(1080, 720); }
        } back; // whether the test passes or not
        TestProject p;
        p.add("1", "一", "ka55");
        p.add("2", "二", "pa214");
        p.wl->compute_inventories();
        Keyboard board(p.wl.get(), "tʰiɛn⁵⁵；tʰi̯e\u0303⁵⁵（老）");
        Keyboard *k = shown(board);
        for (QPushButton *b : k->findChildren<QPushButton *>()) {
            const QString text = b->text();
            QTextLayout layout(text, b->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun &run : layout.glyphRuns())
                for (quint32 glyph : run.glyphIndexes())
                    QVERIFY2(glyph != 0, qPrintable("a box instead of a glyph on key " + text));
            const QFontMetrics fm(b->font());
            QVERIFY2(fm.horizontalAdvance(text) <= b->width() - 2,
                     qPrintable(QStringLiteral("key %1 is %2 wide, its text %3")
                                    .arg(text).arg(b->width()).arg(fm.horizontalAdvance(text))));
            QVERIFY2(fm.height() <= b->height() + 4, qPrintable("key too low for " + text));
        }
        const QImage shot = k->grab().toImage();
        click(k->up);
        const QImage shotUp = k->grab().toImage();
        click(k->up);
        k->close();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
        {
            const QString base = QStringLiteral("%1/keyboard-%2x%3").arg(QString::fromLocal8Bit(dir)).arg(w).arg(h);
            QVERIFY(shot.save(base + ".png"));
            QVERIFY(shotUp.save(base + "-superscript.png"));
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_ui_keyboard.moc"

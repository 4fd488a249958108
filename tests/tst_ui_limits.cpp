// A gloss, memo or transcription typed or pasted in the window longer than a
// cell may hold is refused before anything changes, with the limit named;
// the typing stays where it was, to be shortened.
#include "Buttons.h"
#include "Fixtures.h"
#include "ModalDriver.h"
#include "app/MainWindow.h"
#include "model/Limits.h"
#include "model/Morpheme.h"
#include "ui/Basics.h"
#include "ui/Keyboard.h"
#include "ui/Master.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

// A failed open gives a marker text, so a file that was readable before and no longer is shows up
// as a difference, not as an empty file.
QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The main window, with the real keyboard, on a saved project: 水, and 地
// made a morpheme.
struct Window {
    // Declared before w, which receives its address: members are built from top to bottom and
    // destroyed in reverse, so the prompter exists for the window's whole life.
    ScriptedPrompter prompter;
    TestProject p;
    MainWindow w{&prompter};
    QString path;

    Window() {
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        Word *di = p.add(QStringLiteral("3"), QStringLiteral("地"), QStringLiteral("ti51"));
        Morpheme::create(p.wl.get(), QStringLiteral("地"), {p.ref(di, 0, 0)});
        // Saved before the window takes over, so the tests have a file to compare with. The path
        // is copied before the move, after which p.wl is null and the wordlist is reached through
        // wl().
        p.wl->save();
        path = p.wl->path;
        w.set_wl(std::move(p.wl));
    }
    Wordlist &wl() { return *w.wordlist; }
    // Loads a separate wordlist from disk. Its own prompter keeps messages from opening out of the
    // record the tests compare.
    std::unique_ptr<Wordlist> reopen() {
        ScriptedPrompter quiet;
        return Wordlist::open(path, &quiet);
    }
    QWidget *page() { return w.master->leftWidget; }
    // Goes through set_left(), so leaving a page with an unsaved draft raises the usual question,
    // which leavingWithTooLongDraft() relies on.
    void show(const char *num) { w.master->set_left(Item(wl().get_word(QString::fromUtf8(num)))); }
    QPushButton *button(const QString &text) { return findButton(page(), text); }
    bool click(const QString &text) { return clickButton(page(), text); }
    // Finds a field by its exact content, first match or null. It serves both to locate a field by
    // its old value and to check that a draft is still there.
    QLineEdit *lineHolding(const QString &text) {
        for (QLineEdit *e : page()->findChildren<QLineEdit *>())
            if (e->text() == text) return e;
        return nullptr;
    }
};

// Types `text` into one field and gives the command that stores it; false
// when a control was missing.
using Edit = std::function<bool(Window &, const QString &text)>;
// The field's value as a project holds it.
using Value = std::function<QString(Wordlist &)>;

// The gloss field of a page, opened with "修改汉语" and saved with "保存修改".
Edit inPlace(const char *num, const QString &old) {
    // The lambda runs long after this call, when its table row is tested. It keeps a copy of old
    // but just the pointer num, so num must be a string literal or null; null opens the first
    // morpheme's page.
    return [num, old](Window &x, const QString &text) {
        if (num) x.show(num);
        else x.w.master->set_left(Item(x.wl().morphemes.first()));
        if (!x.click(QStringLiteral("修改汉语"))) return false;
        QLineEdit *field = x.lineHolding(old);
        if (!field) return false;
        field->setText(text);
        // The result tells that the button was pressed, not that the text was stored: a refused
        // edit still gives true, and typedCell() checks the outcome.
        return x.click(QStringLiteral("保存修改"));
    };
}

} // namespace

// Qt Test stores table cells as QVariant, so both function types must be known to the meta-type
// system before addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Value)

class TestUiLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { basics::start(); }

    // Qt Test runs this first and then typedCell() once for each row. A row pairs an edit with the
    // reader of the value it touches, the text to enter and the expected message.
    void typedCell_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: stored

        // The shortest text to be refused and the longest to be accepted. Here one character is
        // one UTF-16 unit; the "𠮷" row has two units to a character, so its size() is twice the
        // limit and it must still be stored.
        const QString over(limits::cellCharacters + 1, QLatin1Char('x'));
        const QString atLimit(limits::cellCharacters, QLatin1Char('x'));
        const auto refused = [](const char *what, const char *after) {
            return QStringLiteral("%1有%2个字符，超过了一个单元格的上限%3个字符。%4")
                .arg(QString::fromUtf8(what))
                .arg(limits::cellCharacters + 1)
                .arg(limits::cellCharacters)
                .arg(QString::fromUtf8(after));
        };

        const Edit gloss = inPlace("1", QStringLiteral("水"));
        const Value glossValue = [](Wordlist &wl) { return wl.get_word(QStringLiteral("1"))->gloss; };
        QTest::newRow("修改汉语 over") << gloss << glossValue << over << refused("汉语", "未更改。");
        QTest::newRow("修改汉语 at the limit") << gloss << glossValue << atLimit << QString();
        // Characters beyond the first plane count once.
        QTest::newRow("修改汉语 non-BMP at the limit")
            << gloss << glossValue << QString(QStringLiteral("𠮷")).repeated(limits::cellCharacters) << QString();

        const Edit name = inPlace(nullptr, QStringLiteral("地"));
        const Value nameValue = [](Wordlist &wl) { return wl.morphemes.first()->name; };
        QTest::newRow("语素 修改汉语 over") << name << nameValue << over << refused("汉语", "未更改。");
        QTest::newRow("语素 修改汉语 at the limit") << name << nameValue << atLimit << QString();

        const Edit memo = [](Window &x, const QString &text) {
            x.show("1");
            if (!x.click(QStringLiteral("添加备注"))) return false;
            // Looked up after the click, because that is what opens the memo for editing.
            auto *box = x.page()->findChild<QPlainTextEdit *>();
            if (!box) return false;
            box->setPlainText(text);
            return x.click(QStringLiteral("保存修改"));
        };
        const Value memoValue = [](Wordlist &wl) { return wl.get_word(QStringLiteral("1"))->memo; };
        QTest::newRow("备注 over") << memo << memoValue << over << refused("备注", "未更改。");
        QTest::newRow("备注 at the limit") << memo << memoValue << atLimit << QString();

        // A new morpheme's name: the question stays open, and is closed.
        const Edit newMorpheme = [](Window &x, const QString &text) {
            x.show("1");
            // The first answer is the name; the nullopt closes the question when it is put again
            // after a refusal.
            x.prompter.lineAnswers << text << std::nullopt;
            return x.click(QStringLiteral("设为语素"));
        };
        const Value morphemeValue = [](Wordlist &wl) {
            const Morpheme *m = wl.get_word(QStringLiteral("1"))->ipalist[0].syllables[0]->morpheme;
            // The word starts without a morpheme, so the marker is the old value, and a morpheme
            // created in spite of the refusal would show as a change.
            return m ? m->name : QStringLiteral("<none>");
        };
        QTest::newRow("设为语素 over") << newMorpheme << morphemeValue << over
                                   << QStringLiteral("汉语超过了一个单元格的上限%1个字符，请缩短。").arg(limits::cellCharacters);
        QTest::newRow("设为语素 at the limit") << newMorpheme << morphemeValue << atLimit << QString();

        // The keyboard's edit line: refused there, the keyboard stays open
        // with the text, and is left unsaved.
        const Edit transcription = [](Window &x, const QString &text) {
            x.show("1");
            ModalDriver driver;
            bool stayed = false;
            // Registered before the click that opens the keyboard, since the handler has to act
            // while the keyboard is up.
            driver.on<Keyboard>([&](Keyboard *k) {
                k->edit->setText(text);
                QTest::keyClick(k->edit, Qt::Key_Return);
                // Must be read here, before the old text is put back and the keyboard closed.
                stayed = k->isVisible() && k->edit->text() == text;
                k->edit->setText(k->old);
                k->close();
            });
            if (!x.click(QStringLiteral("修改记音"))) return false;
            // False here also means that the keyboard closed or lost the text, so QVERIFY(edit(x,
            // text)) fails for that too.
            return driver.finished() && driver.failures.isEmpty() && stayed;
        };
        const Value ipaValue = [](Wordlist &wl) { return wl.get_word(QStringLiteral("1"))->one_line(); };
        QTest::newRow("修改记音 over") << transcription << ipaValue << QString(limits::cellCharacters + 1, QLatin1Char('a'))
                                   << refused("记音", "");

        // A new entry's gloss: refused before the keyboard opens.
        const Edit newEntry = [](Window &x, const QString &text) {
            x.w.master->set_left(Item(x.wl().make_num(QStringLiteral("7"))));
            auto *field = x.page()->findChild<QLineEdit *>();
            if (!field) return false;
            field->setText(text);
            return x.click(QStringLiteral("保存汉语\n并记录"));
        };
        const Value newValue = [](Wordlist &wl) {
            // Number 7 is not in the project at the start, so the value is the marker before the
            // edit and must still be so after the refusal.
            const Word *w = wl.get_word(QStringLiteral("7"));
            return w ? w->gloss : QStringLiteral("<none>");
        };
        QTest::newRow("新条目 汉语 over") << newEntry << newValue << over << refused("汉语", "未更改。");
    }
    void typedCell() {
        QFETCH(Edit, edit);
        QFETCH(Value, value);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        Window x;
        // File content and old value are taken before the edit, and the prompter is cleared, so
        // that what is compared below comes from the edit alone.
        const QByteArray before = bytes(x.path);
        const QString old = value(x.wl());
        x.prompter.clear();
        QVERIFY(edit(x, text));
        // No save is called in this test: a stored text can be in the reopened file just because
        // the edit itself wrote it.
        const std::unique_ptr<Wordlist> again = x.reopen();
        if (refusal.isEmpty()) {
            QVERIFY(x.prompter.texts(QStringLiteral("tell")).isEmpty());
            QCOMPARE(value(*again), text);
            return;
        }
        QCOMPARE(x.prompter.texts(QStringLiteral("tell")), QStringList{refusal});
        QCOMPARE(value(x.wl()), old);
        QVERIFY(!x.wl().history.canUndo());
        // Comparing the whole file also catches changes outside the edited field.
        QCOMPARE(bytes(x.path), before);
        QCOMPARE(value(*again), old);
        // In place, the typing stays in its field, to be shortened.
        if (!x.button(QStringLiteral("保存修改"))) return;
        // Rows with no in-place edit open have returned above. A gloss or name sits in a line edit
        // and a memo in a plain text box, so both kinds are searched.
        bool kept = x.lineHolding(text);
        for (QPlainTextEdit *e : x.page()->findChildren<QPlainTextEdit *>()) kept = kept || e->toPlainText() == text;
        QVERIFY(kept);
    }

    // Leaving a page whose draft is too long: "保存" is refused and the page
    // stays, the draft with it.
    void leavingWithTooLongDraft() {
        Window x;
        const QByteArray before = bytes(x.path);
        x.show("1");
        QVERIFY(x.click(QStringLiteral("修改汉语")));
        const QString over(limits::cellCharacters + 1, QLatin1Char('x'));
        x.lineHolding(QStringLiteral("水"))->setText(over);
        x.prompter.clear();
        // Queued before show(), which asks the question while it tries to change the page.
        x.prompter.answers << QStringLiteral("保存");
        x.show("3");
        QCOMPARE(x.prompter.texts(QStringLiteral("ask")), QStringList{QStringLiteral("汉语尚未保存。是否保存？")});
        QCOMPARE(x.prompter.texts(QStringLiteral("tell")).size(), 1);
        // Entry 3 holds "地", so finding "水" shows that the page did not change and that the draft
        // was not written into the entry.
        QCOMPARE(x.w.master->item.word->gloss, QStringLiteral("水"));
        QVERIFY(x.lineHolding(over));
        QCOMPARE(bytes(x.path), before);
        QCOMPARE(x.reopen()->get_word(QStringLiteral("1"))->gloss, QStringLiteral("水"));
    }
};

QTEST_MAIN(TestUiLimits)
#include "tst_ui_limits.moc"

// Where the cursor is, and what happens to typing left unsaved: each page
// and each edit puts the focus where the user types next, and a page is not
// left with an open edit's changes without asking.
#include "Buttons.h"
#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "Typing.h"
#include "app/MainWindow.h"
#include "ui/Basics.h"
#include "ui/BottomButtons.h"
#include "ui/Master.h"
#include "ui/Search.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The main window on entries 1 水, 2 天 (memo 老), 3 地, and the morpheme
// 地 of entry 3, shown and active.
struct Window {
    ScriptedPrompter prompter;
    ScriptedEditors editors;
    TestProject p;
    MainWindow w{&prompter, &editors};
    QString path;

    Window() {
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"), QStringLiteral("老"));
        Word *di = p.add(QStringLiteral("3"), QStringLiteral("地"), QStringLiteral("ti51"));
        Morpheme::create(p.wl.get(), QStringLiteral("地"), {p.ref(di, 0, 0)});
        path = p.wl->path;
        w.set_wl(std::move(p.wl));
    }
    Wordlist &wl() { return *w.wordlist; }
    void show(const char *num) { w.master->set_left(Item(wl().get_word(QString::fromUtf8(num)))); }
    QPushButton *button(const QString &text) const { return findButton(w.master->leftWidget, text); }
    QLineEdit *field(const QString &text) const {
        for (QLineEdit *e : w.master->leftWidget->findChildren<QLineEdit *>())
            if (e->text() == text) return e;
        return nullptr;
    }
    std::unique_ptr<Wordlist> reopen() {
        ScriptedPrompter quiet;
        return Wordlist::open(path, &quiet);
    }
};

// Opens an edit on the page shown and types into it: the field typed into.
using Edit = std::function<QWidget *(Window &)>;

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestFocus : public QObject {
    Q_OBJECT

    static void addEdits() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<Edit>("edit");
        QTest::newRow("gloss") << QStringLiteral("汉语") << Edit([](Window &x) -> QWidget * {
            x.show("1");
            x.button(QStringLiteral("修改汉语"))->click();
            return x.field(QStringLiteral("水"));
        });
        QTest::newRow("memo") << QStringLiteral("备注") << Edit([](Window &x) -> QWidget * {
            x.show("2");
            x.button(QStringLiteral("修改备注"))->click();
            return x.w.master->leftWidget->findChild<BottomButtons *>()->memoBox;
        });
        QTest::newRow("morpheme name") << QStringLiteral("汉语") << Edit([](Window &x) -> QWidget * {
            x.w.master->set_left(Item(x.wl().morphemes.first()));
            x.button(QStringLiteral("修改汉语"))->click();
            return x.field(QStringLiteral("地"));
        });
    }

private slots:
    void initTestCase() { basics::start(); }

    // After "查看编号…" the page has the focus, not the search line: the
    // arrow keys move through the list.
    void pageTakesTheKeys() {
        Window x;
        QVERIFY(showActive(&x.w));
        auto *pane = qobject_cast<Search *>(x.w.master->right);
        pane->line->setFocus();
        QTRY_VERIFY(pane->line->hasFocus());
        x.prompter.lineAnswers << QStringLiteral("2");
        x.w.see_num();
        QCOMPARE(x.w.master->item.word->num->num, QStringLiteral("2"));
        QVERIFY(!pane->line->hasFocus());
        // A shortcut clicks its button as a user sees it, after a moment.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTRY_COMPARE(x.w.master->item.word->num->num, QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTRY_COMPARE(x.w.master->item.word->num->num, QStringLiteral("2"));
    }

    // The new-entry page: the gloss field takes what the user types.
    void newEntryTypesTheGloss() {
        Window x;
        QVERIFY(showActive(&x.w));
        x.w.master->set_left(Item(x.wl().make_num(QStringLiteral("9"))));
        auto *gloss = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(gloss);
        QVERIFY(x.w.master->leftWidget->isAncestorOf(gloss));
        typeText(gloss, QStringLiteral("火"));
        QCOMPARE(gloss->text(), QStringLiteral("火"));
    }

    // Ctrl+F: shown, the search line takes the cursor; hidden, the page
    // does. The bar's button and the menu's mark say what is so.
    void ctrlF() {
        Window x;
        QVERIFY(showActive(&x.w));
        x.show("1");
        auto *pane = qobject_cast<Search *>(x.w.master->right);
        BottomButtons *bar = x.w.master->leftWidget->findChild<BottomButtons *>();
        QTest::keyClick(&x.w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!pane->isVisible());
        QCOMPARE(bar->searchButton->text(), QStringLiteral("显示搜索"));
        QVERIFY(!x.w.search_pane_action->isChecked());
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(&x.w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(pane->isVisible());
        QTRY_VERIFY(pane->line->hasFocus());
        QCOMPARE(bar->searchButton->text(), QStringLiteral("隐藏搜索"));
        QVERIFY(x.w.search_pane_action->isChecked());
    }

    // "修改汉语" and Ctrl+B put the cursor in the field they open.
    void editsTakeTheCursor_data() { addEdits(); }
    void editsTakeTheCursor() {
        QFETCH(Edit, edit);
        Window x;
        QVERIFY(showActive(&x.w));
        QWidget *field = edit(x);
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());
    }
    void ctrlBTakesTheCursor() {
        Window x;
        QVERIFY(showActive(&x.w));
        x.show("2");
        QTest::keyClick(&x.w, Qt::Key_B, Qt::ControlModifier);
        QTRY_VERIFY(x.w.master->leftWidget->findChild<BottomButtons *>()->memoBox->hasFocus());
    }

    // Leaving a page with an open edit whose text differs from the stored
    // one asks; "取消" stays, "不保存" drops the typing, "保存" stores it.
    void leavingAsks_data() { addEdits(); }
    void leavingAsks() {
        QFETCH(QString, what);
        QFETCH(Edit, edit);
        Window x;
        QVERIFY(showActive(&x.w));
        const QByteArray before = savedContent(x.path);
        QWidget *field = edit(x);
        QTRY_VERIFY(field->hasFocus());
        typeText(field, QStringLiteral("改"));
        const Item page = x.w.master->item;

        x.prompter.answers << QStringLiteral("取消");
        x.show("3");
        QCOMPARE(x.prompter.asked.last().text, what + QStringLiteral("尚未保存。是否保存？"));
        QCOMPARE(x.prompter.asked.last().buttons, (QStringList{"保存", "不保存", "取消"}));
        QVERIFY(x.w.master->item == page);
        QVERIFY(field->isEnabled());

        x.prompter.answers << QStringLiteral("不保存");
        const int asked = x.prompter.asked.size();
        x.show("3");
        QCOMPARE(x.prompter.asked.size(), asked + 1);
        QCOMPARE(x.w.master->item.word->num->num, QStringLiteral("3"));
        QCOMPARE(savedContent(x.path), before);
        QVERIFY(!field->isEnabled()); // back to the stored text, edit closed

        // Again, saved this time; closing the window asks too.
        field = edit(x);
        typeText(field, QStringLiteral("新"));
        x.prompter.answers << QStringLiteral("取消");
        QVERIFY(!x.w.close());
        QCOMPARE(x.prompter.asked.last().text, what + QStringLiteral("尚未保存。是否保存？"));
        x.prompter.answers << QStringLiteral("保存");
        x.show("3");
        QCOMPARE(x.w.master->item.word->num->num, QStringLiteral("3"));
        QVERIFY(savedContent(x.path) != before);
        const QString saved = QStringLiteral("新");
        const auto reopened = x.reopen();
        const bool found = reopened->get_word(QStringLiteral("1"))->gloss.endsWith(saved) ||
                           reopened->get_word(QStringLiteral("2"))->memo.endsWith(saved) ||
                           reopened->morphemes.first()->name.endsWith(saved);
        QVERIFY(found);
    }

    // A number that cannot be a number says so instead of vanishing.
    void unusableNumberIsRefusedAloud() {
        Window x;
        x.show("1");
        x.button(QStringLiteral("修改汉语"))->click();
        QLineEdit *num = x.field(QStringLiteral("1"));
        num->setText(QStringLiteral("²3"));
        x.button(QStringLiteral("保存修改"))->click();
        QCOMPARE(x.prompter.texts(QStringLiteral("tell")).last(),
                 QStringLiteral("编号“²3”开头的数字不是普通数字（0–9），不能作编号。未更改成功。"));
        QVERIFY(x.reopen()->get_word(QStringLiteral("1")));
    }
};

QTEST_MAIN(TestFocus)
#include "tst_ui_focus.moc"

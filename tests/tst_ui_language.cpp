/*
 * Drives the language metadata dialog with simulated keys and clicks, first on its own and then
 * through the main window. The standalone tests build the dialog over a scripted prompter, which
 * records messages instead of showing them, and read the outcome from the dialog's optional
 * result. The menu test uses real message boxes, so its answers are registered with a modal driver
 * before the action is triggered. The last test replaces the dialog with scripted answers and
 * watches the save counter and the undo history.
 */
#include "Fixtures.h"
#include "app/MainWindow.h"
#include "support/ModalDriver.h"
#include "support/ScriptedEditors.h"
#include "support/ScriptedPrompter.h"
#include "support/Typing.h"
#include "ui/Basics.h"
#include "ui/LanguageDialog.h"
#include "ui/QtPrompter.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// The cast gives null for a field that is another kind of widget, so this suits single-line
// fields; type() takes any widget.
QLineEdit *line(LanguageDialog *d, const char *key) { return qobject_cast<QLineEdit *>(d->field(key)); }

// Types into a field as a user does: everything selected and erased, then
// the new text.
void type(QWidget *w, const QString &text) {
    w->setFocus();
    // At most one of the two casts matches. Selecting everything first lets a single Backspace
    // empty the field, whatever its length.
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->selectAll();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w)) e->selectAll();
    QTest::keyClick(w, Qt::Key_Backspace);
    // Key events make a line edit emit textEdited, which setText() would not do.
    typeText(w, text);
}

void click(QWidget *d, const QString &text) { QTest::mouseClick(ModalDriver::button(d, text), Qt::LeftButton); }

// Searches the whole object tree under the widget for an exact caption, so the "…" belongs to the
// text. Gives null when nothing matches.
QAction *findAction(QWidget &w, const QString &text) {
    for (QAction *a : w.findChildren<QAction *>())
        if (a->text() == text) return a;
    return nullptr;
}

} // namespace

class TestLanguageDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    // Every field shows what is stored; the typed ones come back trimmed.
    void typedAndConfirmed() {
        ScriptedPrompter prompter;
        Language current;
        current.speaker = QStringLiteral("王某");
        LanguageDialog d(nullptr, &prompter, current);
        d.show();
        QCOMPARE(line(&d, "speaker")->text(), QStringLiteral("王某"));
        type(line(&d, "name"), QStringLiteral("Hải Phòng"));
        // Marks are dropped and the space becomes an underscore: "Hải Phòng" gives "Hai_Phong".
        QCOMPARE(line(&d, "id")->text(), QStringLiteral("Hai_Phong")); // proposed from the name
        type(line(&d, "latitude"), QStringLiteral(" 20.86 "));
        type(d.field("source"), QStringLiteral("@book{a1, title={x}}"));
        type(line(&d, "license"), QStringLiteral("CC-BY-4.0"));
        click(&d, QStringLiteral("确定"));
        QVERIFY(prompter.asked.isEmpty());
        QVERIFY(!d.isVisible());
        // The result is filled on confirmation; after a cancel it is empty, as
        // refusedThenCancelled() checks.
        QVERIFY(d.get);
        QCOMPARE(d.get->name, QStringLiteral("Hải Phòng"));
        QCOMPARE(d.get->id, QStringLiteral("Hai_Phong"));
        QCOMPARE(d.get->latitude, QStringLiteral("20.86"));
        QCOMPARE(d.get->source, QStringLiteral("@book{a1, title={x}}"));
        QCOMPARE(d.get->speaker, QStringLiteral("王某"));
        QCOMPARE(d.get->license, QStringLiteral("CC-BY-4.0"));
    }

    // An ID the user gave is not replaced by the name's proposal.
    void ownIdStays() {
        ScriptedPrompter prompter;
        Language current;
        // Both values are there before the dialog is built, so the ID counts as given although
        // nobody typed it in this session.
        current.name = QStringLiteral("北京话");
        current.id = QStringLiteral("Beijing");
        LanguageDialog d(nullptr, &prompter, current);
        d.show();
        type(line(&d, "name"), QStringLiteral("Peking"));
        QCOMPARE(line(&d, "id")->text(), QStringLiteral("Beijing"));
    }

    // A wrong field is told and the dialog stays; cancelled, nothing comes back.
    void refusedThenCancelled() {
        ScriptedPrompter prompter;
        LanguageDialog d(nullptr, &prompter, Language());
        d.show();
        type(line(&d, "glottocode"), QStringLiteral("Beijing"));
        click(&d, QStringLiteral("确定"));
        QCOMPARE(prompter.texts("tell"),
                 QStringList{"Glottocode应为四个小写字母或数字加四个数字（如beij1234），“Beijing”不是。"});
        // The message must belong to the dialog, which is still open, and not to the window behind
        // it.
        QCOMPARE(prompter.asked[0].parent, Prompter::Parent::Dialog);
        QVERIFY(d.isVisible());
        click(&d, QStringLiteral("取消"));
        QVERIFY(!d.isVisible());
        QVERIFY(!d.get);
    }

    // "语言信息…" in the 设置 menu opens the real dialog in its own loop; the
    // warning is Qt's message box; the confirmed metadata is saved, and the
    // reopened file has it.
    void fromTheMenuForReal() {
        QtPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        p.add("1", "水", "ʂuei214");
        // Copied before the wordlist is moved into the window, because p.wl is null afterwards.
        const QString path = p.wl->path;
        w.set_wl(std::move(p.wl));
        ModalDriver driver;
        QStringList seen;
        // The three steps run in this order while trigger() below is blocked in the dialog's loop:
        // fill and confirm, dismiss the warning, correct and confirm again. The last step retypes
        // just the latitude, since name and ID must have survived the refusal.
        driver.on<LanguageDialog>([](LanguageDialog *d) {
            type(line(d, "name"), QStringLiteral("北京话"));
            type(line(d, "id"), QStringLiteral("Beijing"));
            type(line(d, "latitude"), QStringLiteral("北纬40度"));
            click(d, QStringLiteral("确定"));
        });
        driver.on<QMessageBox>([&](QMessageBox *box) {
            seen << box->windowTitle() + '|' + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        driver.on<LanguageDialog>([](LanguageDialog *d) {
            type(line(d, "latitude"), QStringLiteral("39.9"));
            click(d, QStringLiteral("确定"));
        });
        findAction(w, QStringLiteral("语言信息…"))->trigger();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(' ')));
        QVERIFY(driver.finished());
        QCOMPARE(seen, QStringList{"提示|纬度应为-90到90之间的十进制度数（如39.9），“北纬40度”不是。"});
        ScriptedPrompter again;
        // Reads the file into a second wordlist, so the values compared come from disk and not
        // from the window's memory.
        const std::unique_ptr<Wordlist> reopened = Wordlist::open(path, &again);
        QCOMPARE(reopened->language.name, QStringLiteral("北京话"));
        QCOMPARE(reopened->language.id, QStringLiteral("Beijing"));
        QCOMPARE(reopened->language.latitude, QStringLiteral("39.9"));
        // One command, named as the menu names it.
        QCOMPARE(w.wordlist->history.undoStep().name, QStringLiteral("语言信息"));
    }

    // Through the editors' seam: a cancelled or unchanged answer saves nothing.
    void unchangedSavesNothing() {
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        TestProject p;
        w.set_wl(std::move(p.wl));
        // Taken after set_wl(), so that whatever loading does is not counted.
        const quint64 saves = w.wordlist->saves;
        // Hands back an equal value, as if confirmed without a change; the empty optional further
        // down stands for a cancel.
        editors.describe = [](const Language &current) { return std::optional<Language>(current); };
        w.language_info();
        editors.describe = [](const Language &) { return std::optional<Language>(); };
        w.language_info();
        QCOMPARE(w.wordlist->saves, saves);
        // Shows that both calls reached the editor; otherwise an unchanged save count would prove
        // nothing.
        QCOMPARE(editors.opened.size(), 2);
        QVERIFY(!w.wordlist->history.canUndo());
    }
};

QTEST_MAIN(TestLanguageDialog)
#include "tst_ui_language.moc"

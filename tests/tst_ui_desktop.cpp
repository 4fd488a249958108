/*
 * Runs the main window against project files in one temporary folder, with CommandLine and
 * last_folder also tested directly. initTestCase must come first: it sends the settings into that
 * folder and saves the project 方言.cb that later tests open by its path. Most window tests answer
 * questions through a ScriptedPrompter, while those about the file dialog open Qt's own and work
 * it with a ModalDriver. The remembered folder lives in QSettings and outlasts a test, so each
 * test that reads it sets or clears it first.
 */
#include "Fixtures.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "exchange/CldfExport.h"
#include "support/ModalDriver.h"
#include "support/ScriptedEditors.h"
#include "ui/Basics.h"
#include "ui/LastFolder.h"
#include "ui/QtPrompter.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

// The window as a desktop program: started on a project, the CLDF export
// of its menu, and the folder remembered between runs.
namespace {

// Compares the whole text of the action and gives null when none matches. Actions are found in
// whichever menu of the window they sit.
QAction *findAction(MainWindow &w, const QString &text) {
    for (QAction *a : w.findChildren<QAction *>())
        if (a->text() == text) return a;
    return nullptr;
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the project saved in initTestCase. The tests only read the file, so they can share
    // it in any order.
    QString m_project;

private slots:
    void initTestCase() {
        basics::start();
        // The settings of this run stay in its own folder.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // The format, path and names have to be set before the first QSettings is made: one built
        // without arguments takes them from here and does not follow later changes.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        QCoreApplication::setOrganizationName(QStringLiteral("jiyin-test"));
        QCoreApplication::setApplicationName(QStringLiteral("jiyin-test"));

        TestProject p;
        p.add("1", "水", "ʂuei214");
        p.add("2", "八", "pa55");
        m_project = m_dir.filePath(QStringLiteral("方言.cb"));
        // Moves the file into m_dir before saving. p ends with this function, but the project file
        // has to last for all the tests.
        p.wl->path = m_project;
        p.wl->save();
    }

    void commandLine_data() {
        // The arguments come without the program's name, so an empty list means that nothing was
        // given. "error" only says whether there is a message, not what it says.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing") << QStringList() << "" << false << false << false;
        QTest::newRow("a project") << QStringList{"a.cb"} << "a.cb" << false << false << false;
        QTest::newRow("help") << QStringList{"--help"} << "" << true << false << false;
        QTest::newRow("short help") << QStringList{"-h"} << "" << true << false << false;
        QTest::newRow("version") << QStringList{"--version"} << "" << false << true << false;
        // Everything after "--" is a name, so "-a.cb" is not read as an option.
        QTest::newRow("a name beginning with a dash") << QStringList{"--", "-a.cb"} << "-a.cb" << false << false
                                                      << false;
        QTest::newRow("unknown option") << QStringList{"--fast"} << "" << false << false << true;
        // The first name is kept even though the second makes it an error.
        QTest::newRow("two projects") << QStringList{"a.cb", "b.cb"} << "a.cb" << false << false << true;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, project);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(bool, error);
        const CommandLine c = CommandLine::parse(args);
        QCOMPARE(c.project, project);
        QCOMPARE(c.help, help);
        QCOMPARE(c.version, version);
        QCOMPARE(!c.error.isEmpty(), error);
    }

    void startsOnAProject() {
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        w.open_path(m_project);
        QVERIFY(w.wordlist);
        // The title is "词表" followed by the file's name without its ending.
        QCOMPARE(w.windowTitle(), QStringLiteral("词表方言"));
        QCOMPARE(w.wordlist->words.size(), 2);
        // A window holds one project, so opening another is switched off once one is loaded.
        QVERIFY(!w.open_action->isEnabled());
    }

    void aProjectThatCannotBeOpenedIsToldOf_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Empty content means that the file is not created at all, which makes this the case of a
        // missing file.
        QTest::newRow("missing") << "missing.cb" << QByteArray() << "提示" << "找不到词表文件";
        // Bad input, not the program's failure: a plain box, no apology.
        QTest::newRow("not a project") << "notes.cb" << QByteArray("my notes") << "提示" << "无法打开词表文件";
    }
    void aProjectThatCannotBeOpenedIsToldOf() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const QString path = m_dir.filePath(name);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        w.open_path(path);
        QVERIFY(!w.wordlist);
        QCOMPARE(w.windowTitle(), QStringLiteral("记音"));
        // Exactly one box: the failure is told once and nothing else is asked.
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked[0].title, title);
        QVERIFY2(prompter.asked[0].text.contains(text), qPrintable(prompter.asked[0].text));
        // A file that was refused must be left byte for byte as it was, as it may be something of
        // the user's that is no project.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }

    // Qt's own texts in Chinese: the open dialog as "打开词表文件 (*.cb)" shows
    // it, and the standard button of every box. With JIYIN_SCREENSHOT_DIR
    // set, the dialog is kept as a picture there.
    void qtTextsInChinese() {
        // Installed before the box and the dialog are built, since they take their texts when they
        // are made.
        QTranslator *translator = Application::translate_qt();
        QVERIFY2(translator, "qtbase_zh_CN.qm is not installed (Debian: qttranslations5-l10n)");
        QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("导出成功！"), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

        ScriptedPrompter scripted;
        MainWindow w(&scripted);
        QtPrompter real;
        // The window itself has scripted answers. Only the prompter under test is real, and it
        // gets the window as the parent for its dialog.
        real.setMainWindow(&w);
        w.show();
        QStringList seen;
        ModalDriver driver;
        // Runs while openFileName is waiting below. It collects the texts in a fixed order, title,
        // labels, then buttons, because the comparison at the end is exact.
        driver.on<QFileDialog>([&](QFileDialog *d) {
            QVERIFY(QTest::qWaitForWindowExposed(d));
            seen << d->windowTitle();
            for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                if (auto *label = d->findChild<QLabel *>(QLatin1String(name))) seen << label->text();
            // Buttons without a caption, which show only an icon, are left out.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (!b->text().isEmpty()) seen << b->text();
            const QString dir = qEnvironmentVariable("JIYIN_SCREENSHOT_DIR");
            if (!dir.isEmpty()) d->grab().save(dir + QStringLiteral("/open-dialog.png"));
            // Closes the dialog, without which openFileName would not return.
            d->reject();
        });
        real.openFileName(Prompter::Parent::MainWindow, QStringLiteral("打开文件"), m_dir.path(),
                          QStringLiteral("词表文件 (*.cb)"));
        QVERIFY(driver.finished());
        // Taken out again so that the tests that follow run with Qt's own texts as before.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QCOMPARE(seen, (QStringList{"打开文件", "查找范围：", "文件名称(&N)：", "文件类型：", "打开(&O)", "取消"}));
    }

    void cldfFromTheMenu() {
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        QAction *cldf = findAction(w, QStringLiteral("导出为CLDF"));
        QVERIFY(cldf);
        QVERIFY(!cldf->isEnabled());
        w.open_path(m_project);
        QVERIFY(cldf->isEnabled());

        // Cancelled: nothing written, nothing said.
        prompter.clear();
        // No answer is queued, which counts as cancelling. The request for a folder is then the
        // only thing asked.
        cldf->trigger();
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked[0].kind, QStringLiteral("dir"));

        const QString dir = m_dir.filePath(QStringLiteral("cldf"));
        prompter.clear();
        prompter.fileAnswers.enqueue(dir);
        cldf->trigger();
        QCOMPARE(prompter.texts(QStringLiteral("tell")), QStringList{QStringLiteral("导出成功！")});
        for (const QString &f : cldf::cldf_files()) QVERIFY2(QFileInfo::exists(dir + '/' + f), qPrintable(f));
        QFile forms(dir + QStringLiteral("/forms.csv"));
        QVERIFY(forms.open(QIODevice::ReadOnly));
        // The ID is built from the project's name, the entry and the form: 方 and 言 become their
        // code points 65B9 and 8A00, as a CLDF identifier allows only ASCII letters, digits,
        // hyphens and underscores. In the last column ʂuei214 is split into sounds, with the tone
        // 214 raised.
        QVERIFY(QString::fromUtf8(forms.readAll()).contains(QStringLiteral("_65B9_8A00-1-1,_65B9_8A00,1,ʂuei214,ʂuei214,ʂ u e i ²¹⁴")));
    }

    void cldfOfAnEmptyProjectIsRefused() {
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        prompter.fileAnswers.enqueue(m_dir.filePath(QStringLiteral("empty.cb")));
        w.new_wordlist();
        QVERIFY(w.wordlist);
        // Forgets the question for the new project's path, so that the list below holds only what
        // the export says. The refusal comes before any request for a folder.
        prompter.clear();
        findAction(w, QStringLiteral("导出为CLDF"))->trigger();
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有可以导出的记音。")});
    }

    void theLastFolderIsRemembered() {
        const QString here = m_dir.filePath(QStringLiteral("lists"));
        QVERIFY(QDir().mkpath(here));
        // Starts with nothing remembered, whatever the tests before have stored, so the "." passed
        // in comes back unchanged.
        QSettings().remove(QStringLiteral("lastFolder"));
        QCOMPARE(last_folder::start(QStringLiteral(".")), QStringLiteral("."));
        // Given a file's path, the folder that holds it is remembered. The file need not exist, as
        // words.xls does not.
        last_folder::remember(here + QStringLiteral("/words.xls"));
        QCOMPARE(last_folder::start(QStringLiteral(".")), here);
        // Only "." gives way to the remembered folder. A caller that names a folder gets that one
        // back.
        QCOMPARE(last_folder::start(QStringLiteral("/elsewhere")), QStringLiteral("/elsewhere"));
        // With true the path is itself the folder, so its last part is not cut off.
        last_folder::remember(m_dir.path(), true);
        QCOMPARE(last_folder::start(QStringLiteral(".")), m_dir.path());
        // A folder that has gone since is not offered.
        last_folder::remember(m_dir.filePath(QStringLiteral("gone/x.cb")));
        // "gone" was never created, so the start falls back to the "." passed in.
        QCOMPARE(last_folder::start(QStringLiteral(".")), QStringLiteral("."));
    }

    // The real file dialog opens in the remembered folder, and the folder
    // of the file chosen there is remembered for the next time.
    void theFileDialogStartsThere() {
        const QString here = m_dir.filePath(QStringLiteral("lists"));
        const QString there = m_dir.filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(here));
        QVERIFY(QDir().mkpath(there));
        last_folder::remember(here, true);
        QtPrompter prompter;
        QString started;
        ModalDriver driver;
        driver.on<QFileDialog>([&](QFileDialog *d) {
            // Read before chooseFile, which moves the dialog to another folder.
            started = d->directory().absolutePath();
            ModalDriver::chooseFile(d, there + QStringLiteral("/out.xls"));
        });
        const QString chosen = prompter.saveFileName(Prompter::Parent::None, QStringLiteral("导出位置"),
                                                     QStringLiteral("."), QStringLiteral("Excel文件 (*.xls)"));
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join('\n')));
        QCOMPARE(started, here);
        QCOMPARE(chosen, there + QStringLiteral("/out.xls"));
        // Choosing is enough to change the remembered folder: the test itself never writes
        // out.xls.
        QCOMPARE(last_folder::start(QStringLiteral(".")), there);
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_ui_desktop.moc"

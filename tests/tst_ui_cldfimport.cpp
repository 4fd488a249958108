/*
 * Makes a new project from a small CLDF dataset through the main window and compares the result
 * with the dataset's rows. The dataset is written to a temporary folder, and the import asks for
 * the metadata file, the language and the project's path in that order. Two tests queue these
 * answers in a ScriptedPrompter before the call, because the import runs to its end without
 * returning. The last test uses QtPrompter and lets a ModalDriver operate the real dialogs.
 */
#include "Fixtures.h"
#include "app/MainWindow.h"
#include "support/ModalDriver.h"
#include "support/ScriptedEditors.h"
#include "ui/Basics.h"
#include "ui/QtPrompter.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QtTest>

namespace {

// Replaces the file's old content, which a later test uses to damage forms.csv. It throws because
// QVERIFY can only be used in a function that returns nothing, and the callers here include one
// that returns a path.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) throw std::runtime_error("cannot write fixture");
}

// Two languages; B has a form the rules refuse.
QString writeDataset(const QString &dir) {
    // A has the single form a1. B has b1 and b2, and b2's "pa", which unlike the others has no
    // tone digits, is the one refused.
    writeFile(dir + "/forms.csv", "ID,Language_ID,Parameter_ID,Form\na1,A,p1,pa55\nb1,B,p1,pʰa33\nb2,B,p2,pa\n");
    writeFile(dir + "/languages.csv", "ID,Name,Glottocode\nA,甲,\nB,乙,yiii1234\n");
    writeFile(dir + "/Wordlist-metadata.json", R"({"dc:title": "两种方言", "tables": [{"url": "forms.csv"}, {"url": "languages.csv"}]})");
    return dir + "/Wordlist-metadata.json";
}

// One line per entry as number, gloss and form. An entry without a form ends in the bar, as in
// "2|p2|".
QStringList entries(const Wordlist &wl) {
    QStringList out;
    for (const auto &item : wl.sort()) out << item.first->num + '|' + item.second->gloss + '|' + item.second->one_line();
    return out;
}

QAction *findAction(QWidget &w, const QString &text) {
    for (QAction *a : w.findChildren<QAction *>())
        if (a->text() == text) return a;
    return nullptr;
}

} // namespace

class TestUiCldfImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void languageChosenAndProjectMade() {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        QVERIFY(findAction(w, "从CLDF数据集新建…")->isEnabled());
        const QString project = dir.filePath("乙.cb");
        prompter.fileAnswers << writeDataset(dir.path()) << project;
        prompter.choiceAnswers << "乙（B，2个形式）";
        w.new_from_cldf();
        QVERIFY(w.wordlist);
        // Question 0 was for the metadata file, so the choice of language is number 1.
        QCOMPARE(prompter.asked[1].kind, QStringLiteral("choose"));
        QCOMPARE(prompter.asked[1].text, QStringLiteral("数据集中有2种语言，选择一种新建词表："));
        QCOMPARE(prompter.asked[1].buttons, QStringList({"甲（A，1个形式）", "乙（B，2个形式）"}));
        QCOMPARE(prompter.texts("tell"), QStringList{"共导入2个条目、1个形式，1个形式未能导入。具体错误信息见日志。"});
        QVERIFY(!findAction(w, "从CLDF数据集新建…")->isEnabled()); // one project per window
        ScriptedPrompter again;
        // A second prompter keeps whatever opening the file might ask apart from the questions of
        // the import.
        const std::unique_ptr<Wordlist> saved = Wordlist::open(project, &again);
        // The refused b2 still leaves its entry p2 in the list, only without a form: two entries
        // and one form, as the message said.
        QCOMPARE(entries(*saved), QStringList({"1|p1|pʰa33", "2|p2|"}));
        QCOMPARE(saved->language.glottocode, QStringLiteral("yiii1234"));
        QCOMPARE(saved->language.title, QStringLiteral("两种方言"));
        QVERIFY(saved->log.contains("未能导入的形式为：b2。"));
    }

    void cancelledOrRefused() {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        // Cancelled at the choice of language: nothing is made.
        prompter.fileAnswers << writeDataset(dir.path());
        // Only the metadata path is queued, since no project path is needed once the choice is
        // cancelled.
        prompter.choiceAnswers << "<cancel>";
        w.new_from_cldf();
        QVERIFY(!w.wordlist);
        QCOMPARE(QDir(dir.path()).entryList({"*.cb"}), QStringList());
        // A damaged table is told, and nothing is made.
        writeFile(dir.filePath("forms.csv"), "ID,Language_ID,Parameter_ID,Form\na1,A,\"p1,pa55\n");
        // Drops the questions of the first attempt, so that texts("tell") holds the new message
        // alone.
        prompter.clear();
        prompter.fileAnswers << dir.filePath("Wordlist-metadata.json");
        w.new_from_cldf();
        QVERIFY(!w.wordlist);
        QCOMPARE(prompter.texts("tell"), QStringList{"无法读取CLDF数据集：forms.csv第2行的引号没有结束。"});
    }

    // The real choice box, answered as a user would.
    void chosenForReal() {
        QTemporaryDir dir;
        QtPrompter prompter;
        MainWindow w(&prompter);
        const QString metadata = writeDataset(dir.path());
        const QString project = dir.filePath("甲.cb");
        // The handlers are registered in the order in which the dialogs appear, and before
        // trigger(), which does not return until the last of them is closed.
        ModalDriver driver;
        driver.on<QFileDialog>([&](QFileDialog *d) { ModalDriver::chooseFile(d, metadata); });
        driver.on<QInputDialog>([](QInputDialog *d) {
            d->setTextValue(QStringLiteral("甲（A，1个形式）"));
            d->accept();
        });
        driver.on<QFileDialog>([&](QFileDialog *d) { ModalDriver::chooseFile(d, project); });
        driver.on<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); });
        findAction(w, "从CLDF数据集新建…")->trigger();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(' ')));
        QVERIFY(driver.finished());
        QVERIFY(w.wordlist);
        QCOMPARE(entries(*w.wordlist), QStringList({"1|p1|pa55"}));
    }
};

QTEST_MAIN(TestUiCldfImport)
#include "tst_ui_cldfimport.moc"

/*
 * Drives the main window's three Excel commands (importing a word list, exporting it, and
 * exporting the syllabary) and checks the dialogs shown, the log and the files written. Each test
 * queues its answers in a scripted prompter first, then calls the command, because the dialogs are
 * answered while the command runs. The prompter keeps a record of what was asked, in order, and
 * the tests compare those records as one-line strings. Exported workbooks are read back through
 * Perl as "row:column=text" lines counted from 0, so the program's own reader does not vouch for
 * its writer.
 */
#include "Fixtures.h"
#include "Perl.h"
#include "Unprivileged.h"
#include "analysis/Tongyinzibiao.h"
#include "app/MainWindow.h"
#include "support/ModalDriver.h"
#include "support/ScriptedEditors.h"
#include "ui/Basics.h"
#include "ui/Failure.h"
#include "ui/NumsDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <sys/stat.h>

namespace {

using Record = ScriptedPrompter::Record;

// The enum values of the record index these two arrays, so their order must follow the enums. A
// result reads "tell warning main 提示: 导出成功！". The five strings go into one arg() call, which fills
// the places in a single pass, so a "%1" inside a title or text stays as it is.
QString describe(const Record &r) {
    const char *parents[] = {"none", "frame", "main", "dialog"};
    const char *icons[] = {"information", "warning", "critical", "question"};
    return QStringLiteral("%1 %2 %3 %4: %5")
        .arg(r.kind, QString::fromLatin1(icons[int(r.icon)]), QString::fromLatin1(parents[int(r.parent)]),
             r.title, r.text);
}

// File dialogs are in this list too, not just messages. Comparing the whole list therefore also
// proves that no file dialog came up, while last() picks out the closing message.
QStringList boxes(const ScriptedPrompter &p) {
    QStringList out;
    for (const Record &r : p.asked) out << describe(r);
    return out;
}


// For a file dialog the record's text holds the name filter, which is what these two constants are
// compared with.
const QString kSaveFilter = QStringLiteral("Excel工作簿 (*.xlsx);;Excel 97-2003工作簿 (*.xls)");
const QString kOpenFilter = QStringLiteral("Excel文件 (*.xlsx *.xls);;Excel工作簿 (*.xlsx);;Excel 97-2003工作簿 (*.xls)");

// A main window holding a word list, with its column dialog and syllabary
// options answered by the test.
struct Window {
    TestProject p; // its directory holds the project file
    ScriptedPrompter prompter;
    ScriptedEditors editors;
    // Declared after the prompter and the editors, so it is destroyed before them; it works
    // through pointers to both.
    MainWindow w{&prompter, &editors};
    QTemporaryDir dir;
    QVector<QPair<bool, bool>> numsAsked; // (offer, load) per column dialog
    // What the column dialog returns; reset() stands for closing the dialog without confirming.
    std::optional<Columns> columns = defaultColumns;

    // The order matters: fill works on p.wl, which is then moved into the window, so later access
    // goes through wl(). The chmod at the end opens the temporary directory, which Qt creates for
    // its owner alone, so that the ordinary user in accessDenied can reach the folder inside it.
    explicit Window(std::function<void(TestProject &)> fill = {}) {
        if (fill) fill(p);
        w.set_wl(std::move(p.wl));
        // Reads columns when the dialog is asked for, not when the window is built, so a test may
        // change the answer at any point before the command.
        editors.pickColumns = [this](bool offer, bool load) {
            numsAsked << qMakePair(offer, load);
            return columns;
        };
        // As if the options dialog was confirmed as it opens: by final,
        // compact, every final, without IPA.
        editors.options = [](Wordlist *wl, bool saving) {
            auto t = std::make_unique<Tongyinzibiao>(wl, saving);
            t->set_options(true, true, false, std::nullopt);
            return t;
        };
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    Wordlist &wl() { return *w.wordlist; }
    QString path(const QString &name) const { return dir.filePath(name); }
};

// Entries 1 and 2 sound the same and so share a syllabary cell. Number 5 leaves a gap after 2,
// which shows whether rows follow the numbers or are packed. Only 八 has a remark, so the remark
// column stays empty for the others.
void someWords(TestProject &p) {
    p.add("1", "水", "ʂuei214");
    p.add("2", "谁", "ʂuei214");
    p.add("5", "八", "pa55", "口语");
}

} // namespace

class TestExchangeCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Only builds the path; the files are there once initTestCase has run.
    QString fixture(const QString &name) const { return m_dir.filePath(QStringLiteral("fixtures/") + name); }

private slots:
    void initTestCase() {
        basics::start();
        // The returned string is an error message, empty on success. A failure here keeps Qt Test
        // from running the test functions, which would otherwise fail one by one for want of their
        // fixtures.
        const QString fixtures = perl::writeWordlistFixtures(m_dir.filePath(QStringLiteral("fixtures")));
        QVERIFY2(fixtures.isEmpty(), qPrintable(fixtures));
    }

    // --- 从Excel文件导入 ---

    void importCommand() {
        Window x;
        x.prompter.fileAnswers << fixture(QStringLiteral("words.xls"));
        // Replies to the questions the import raises between the file dialog and the final
        // summary. They are taken from the queue in order.
        x.prompter.answers << QStringLiteral("否") << QStringLiteral("不是");
        x.w.load_file();
        // One column dialog, with both the offer of numbers as rows and the loading mode on; an
        // export passes false for the second.
        QCOMPARE(x.numsAsked, (QVector<QPair<bool, bool>>{{true, true}}));
        const Record &open = x.prompter.asked.first();
        QCOMPARE(open.kind, QStringLiteral("open"));
        QCOMPARE(open.title, QStringLiteral("打开文件"));
        QCOMPARE(open.text, kOpenFilter);
        QCOMPARE(open.parent, Prompter::Parent::MainWindow);
        QCOMPARE(boxes(x.prompter).last(),
                 QStringLiteral("tell information none 提示: 共成功导入8个，失败5个。具体错误信息见日志。"));
        QCOMPARE(x.wl().words.size(), 8);
        QVERIFY(!x.wl().settings.ask);
    }

    void importCommandReadsXlsx() {
        Window x;
        QString error;
        // This workbook comes from its own script and is written here, not in initTestCase, so a
        // failure of that script fails this test alone.
        QVERIFY2(perl::run(QStringLiteral("xlsx_fixtures.pl"), {m_dir.path()}, &error), qPrintable(error));
        x.prompter.fileAnswers << m_dir.filePath(QStringLiteral("perl.xlsx"));
        x.w.load_file();
        QCOMPARE(boxes(x.prompter).last(),
                 QStringLiteral("tell information none 提示: 共成功导入3个，失败2个。具体错误信息见日志。"));
        QCOMPARE(x.wl().words.size(), 3);
        // Two pronunciations of one entry, the second with its note in brackets, are joined into
        // one line by "；".
        QCOMPARE(x.wl().get_word(QStringLiteral("1"))->one_line(), QStringLiteral("ʂuei214；ʂui214（文）"));
    }

    void importCancelled_data() {
        QTest::addColumn<bool>("fileChosen");
        QTest::newRow("no file") << false;
        QTest::newRow("column dialog closed") << true;
    }
    void importCancelled() {
        QFETCH(bool, fileChosen);
        Window x;
        // With no file answer queued, the scripted file dialog counts as cancelled.
        if (fileChosen) x.prompter.fileAnswers << fixture(QStringLiteral("words.xls"));
        // Set for both rows, but it matters only in the second: without a file the command ends
        // before it reaches the column dialog.
        x.columns.reset();
        const QString log = x.wl().log;
        x.w.load_file();
        QCOMPARE(x.prompter.asked.size(), 1); // the file dialog only
        QCOMPARE(x.numsAsked.size(), fileChosen ? 1 : 0);
        QVERIFY(x.wl().words.isEmpty());
        QCOMPARE(x.wl().log, log);
    }

    void importOfUnreadableFileIsReported() {
        Window x;
        const QString bad = x.path(QStringLiteral("bad.xls"));
        {
            // The enclosing block ends before the import starts, so the file is flushed and closed
            // by the time it is read.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a workbook at all");
        }
        x.prompter.fileAnswers << bad;
        x.w.load_file();
        // A plain box, not the apology of the program's own failures.
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: 无法导入这个文件。"));
        QCOMPARE(x.prompter.asked.last().detail,
                 QStringLiteral("无法读取") + bad + QStringLiteral("：不是可以读取的Excel文件（.xls或.xlsx）。"));
        // The log entry names the command and the kind of error, then repeats the cause shown in
        // the box's detail, path included.
        QVERIFY2(x.wl().log.contains(QStringLiteral("] in MainWindow.load_file\nImportError: 无法读取") + bad +
                                           QStringLiteral("：不是可以读取的Excel文件（.xls或.xlsx）。")),
                 qPrintable(x.wl().log));
        QVERIFY(x.wl().words.isEmpty());
    }

    // The failure the apology asks the user to send reaches the file when the
    // program ends, though nothing was saved after it; closing otherwise
    // writes nothing.
    void closingSavesAnUnsavedLog_data() {
        QTest::addColumn<bool>("failedImport");
        QTest::addColumn<bool>("failedSave");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saves");
        QTest::newRow("after a failed import") << true << false << "确定退出" << true << true;
        QTest::newRow("after a failed import, back") << true << false << "返回" << false << false;
        QTest::newRow("nothing unsaved") << false << false << "确定退出" << true << false;
        // The save fails before the window is closed. Closing then still goes through on "确定退出",
        // but the file on disk keeps its old log.
        QTest::newRow("the file cannot be written") << true << true << "确定退出" << true << false;
    }
    void closingSavesAnUnsavedLog() {
        QFETCH(bool, failedImport);
        QFETCH(bool, failedSave);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saves);
        Window x(someWords);
        // Taken before a row may redirect the list's path, because the check at the end opens the
        // original file.
        const QString project = x.wl().path;
        const QString bad = x.path(QStringLiteral("notes.xls"));
        if (failedImport) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a workbook at all");
            f.close();
            x.prompter.fileAnswers << bad;
            x.w.load_file();
            QVERIFY(x.wl().log.contains(QStringLiteral("in MainWindow.load_file")));
        }
        if (failedSave) {
            // The folder "missing" is never created, so the file cannot be opened for writing and
            // save() throws.
            x.wl().path = x.path(QStringLiteral("missing/list.cb"));
            QVERIFY_EXCEPTION_THROWN(x.wl().save(), SaveError);
        }
        // A successful save overwrites last_saved_time, so this text surviving the close proves
        // that no save was completed.
        const QString marker = QStringLiteral("not saved since");
        x.wl().last_saved_time = marker;
        x.prompter.answers << answer;
        QCOMPARE(x.w.close(), closes);
        QCOMPARE(x.wl().last_saved_time != marker, saves);
        // Reopening gets a prompter of its own, so its questions cannot use up answers or add
        // records in x.
        ScriptedPrompter quiet;
        const std::unique_ptr<Wordlist> again = Wordlist::open(project, &quiet);
        const QString logged = QStringLiteral("] in MainWindow.load_file\nImportError: 无法读取") + bad;
        // Checks both directions: the import error must be in the file when a save was expected,
        // and must be absent when it was not.
        QVERIFY2(again->log.contains(logged) == saves, qPrintable(again->log));
    }

    // The save on closing fails: its failure goes to the report, the window
    // stays, and the next close asks about the unsaved changes.
    void closingWhenTheLastSaveFails() {
        Window x(someWords);
        x.wl().add_log(QStringLiteral("a failure to keep"), QStringLiteral("MainWindow.load_file"), false);
        x.wl().path = x.path(QStringLiteral("missing/list.cb"));
        x.prompter.answers << QStringLiteral("确定退出");
        // The event is sent directly so that its state can be read after the exception. A
        // QCloseEvent starts out accepted, so finding it not accepted shows that the handler
        // refused the close before it threw.
        QCloseEvent first;
        QVERIFY_EXCEPTION_THROWN(QApplication::sendEvent(&x.w, &first), SaveError);
        QVERIFY(!first.isAccepted());
        QVERIFY(x.wl().save_failed);
        // The path is still unwritable, yet this close succeeds: after a failed save the user is
        // asked about the lost changes and may leave without another attempt.
        x.prompter.answers << QStringLiteral("确定退出");
        QVERIFY(x.w.close());
        QCOMPARE(x.prompter.asked.last().text, QStringLiteral("有修改未能保存。是否退出？"));
    }

    void importWithMissingColumnTellsAndStops() {
        Window x;
        x.prompter.fileAnswers << fixture(QStringLiteral("empty.xls"));
        x.w.load_file();
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell information none 提示: 您Excel表格的第2列没有内容！"));
        QVERIFY(x.wl().words.isEmpty());
    }

    // --- 导出为Excel文件 ---

    void exportWritesTheFormatItsNameAsks_data() {
        // The typed name picks the format: the ending is matched without regard to case, and a
        // name without one gets ".xlsx" added.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("xlsx") << "list.xlsx" << "list.xlsx";
        QTest::newRow("xls") << "list.XLS" << "list.XLS";
        QTest::newRow("no ending") << "list" << "list.xlsx";
    }
    void exportWritesTheFormatItsNameAsks() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Window x(someWords);
        x.prompter.fileAnswers << x.path(typed);
        x.w.save_excel();
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: 导出成功！"));
        QFile f(x.path(written));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(4);
        // The first four bytes tell the formats apart: an .xlsx file is a zip archive, an .xls
        // file a compound document. This shows that the content changes with the name, not just
        // the ending.
        QCOMPARE(head, written.endsWith(QLatin1String(".xlsx")) ? QByteArray("PK\x03\x04") : QByteArray("\xD0\xCF\x11\xE0"));
        // Entry 0 of the read-back is the sheet name, entry 1 the first cell. value() gives an
        // empty string for a short list, so an empty workbook fails the comparison instead of
        // crashing the test.
        QCOMPARE(perl::readBack(x.path(written)).value(1), QStringLiteral("0:0=1"));
    }

    void exportCommand() {
        Window x(someWords);
        const QString file = x.path(QStringLiteral("out.xls"));
        x.prompter.fileAnswers << file;
        // The -1 means no column for the number; the number becomes the row instead. The other
        // three are the columns for word, pronunciation and remark, counted from 0.
        x.columns = Columns{-1, 0, 1, 2};
        x.w.save_excel();
        const Record &save = x.prompter.asked.first();
        QCOMPARE(save.kind, QStringLiteral("save"));
        QCOMPARE(save.title, QStringLiteral("导出位置"));
        QCOMPARE(save.text, kSaveFilter);
        QCOMPARE(save.parent, Prompter::Parent::MainWindow);
        QCOMPARE(x.numsAsked, (QVector<QPair<bool, bool>>{{true, false}}));
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: 导出成功！"));
        // Number n lands in row n - 1, so 八 with number 5 is in row 4 and rows 2 and 3 stay empty.
        QCOMPARE(perl::readBack(file), (QStringList{"sheet test", "0:0=水", "0:1=ʂuei214", "1:0=谁", "1:1=ʂuei214",
                                              "4:0=八", "4:1=pa55", "4:2=口语"}));
    }

    void exportOffersRowsOnlyWithoutSuffixes() {
        // "1a" cannot serve as a row number, so one such entry is enough to withdraw the offer for
        // the whole list.
        Window x([](TestProject &p) {
            p.add("1", "水");
            p.add("1a", "水儿");
        });
        x.prompter.fileAnswers << x.path(QStringLiteral("suffix.xls"));
        x.w.save_excel();
        QCOMPARE(x.numsAsked, (QVector<QPair<bool, bool>>{{false, false}}));
    }

    void exportOfEmptyWordlist() {
        Window x;
        x.w.save_excel();
        // The whole list of records is compared: the check for an empty list comes before the file
        // dialog, so this message is the only thing shown.
        QCOMPARE(boxes(x.prompter), QStringList{QStringLiteral("tell warning none 提示: 没有可以导出的记音。")});
        QVERIFY(x.numsAsked.isEmpty());
    }

    void exportCancelled() {
        Window x(someWords);
        x.w.save_excel(); // no file chosen
        // Just the save dialog. The records add up within one window, so the second cancel below
        // brings the count to 2, again without any message.
        QCOMPARE(x.prompter.asked.size(), 1);
        QVERIFY(x.numsAsked.isEmpty());
        const QString file = x.path(QStringLiteral("never.xls"));
        x.prompter.fileAnswers << file;
        x.columns.reset();
        x.w.save_excel();
        QCOMPARE(x.prompter.asked.size(), 2);
        QVERIFY(!QFile::exists(file));
    }

    // 7 and 07 would claim the same row, and 0 has none because rows count from 1. The message
    // lists both halves of the clash, and a single bad number stops the whole export before a file
    // is created.
    void exportRefusesNumbersThatCannotBeRows() {
        Window x([](TestProject &p) {
            p.add("7", "七");
            p.add("07", "七");
            p.add("0", "零");
        });
        const QString file = x.path(QStringLiteral("rows.xls"));
        x.prompter.fileAnswers << file;
        x.columns = Columns{-1, 0, 1, 2};
        x.w.save_excel();
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: 以下编号无法作为行号：0、7、07。未导出。"));
        QVERIFY(!QFile::exists(file));
    }

    void exportFailureIsReported() {
        Window x(someWords);
        const QString file = x.path(QStringLiteral("wide.xls"));
        x.prompter.fileAnswers << file;
        // Columns count from 0, so 256 is the 257th, one past the last column an .xls sheet has.
        // The message counts from 1, hence 第257列.
        x.columns = Columns{0, 1, 2, 256};
        const QString before = x.wl().log;
        x.w.save_excel();
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell critical main 警告: ") + send_log_msg());
        // The cause under the apology, and the same words in the log.
        const QString cause = QStringLiteral("第1行第257列超出了工作表的范围（最多65536行、256列）。");
        QCOMPARE(x.prompter.asked.last().detail, cause);
        // New entries go at the end of the log, so cutting off the old length leaves just what
        // this export added.
        const QString added = x.wl().log.mid(before.size());
        QVERIFY2(added.contains(QStringLiteral("] in MainWindow.save_excel\nExportError: ") + cause), qPrintable(added));
        QVERIFY(!QFile::exists(file));
    }

    // Closing the file helps only when the file is what refuses; otherwise
    // the folder is named.
    void accessDenied_data() {
        QTest::addColumn<bool>("syllabary");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("导出为Excel文件, folder not writable") << false << false << false << false;
        QTest::newRow("导出同音字表, folder not writable") << true << false << false << false;
        // POSIX would let a new file be renamed over a read-only one in a writable folder. The
        // export is expected to refuse all the same and leave the old file alone.
        QTest::newRow("导出为Excel文件, file not writable") << false << true << true << true;
        QTest::newRow("导出同音字表, file not writable") << true << true << true << true;
        // When both refuse, closing the file would not help, so the message names the folder.
        QTest::newRow("导出为Excel文件, both not writable") << false << true << false << false;
    }
    void accessDenied() {
        QFETCH(bool, syllabary);
        QFETCH(bool, fileExists);
        QFETCH(bool, folderWritable);
        QFETCH(bool, closeFirst);
        Window x(someWords);
        const QString locked = x.path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QString file = locked + QStringLiteral("/out.xls");
        const QByteArray before("the file as it was");
        if (fileExists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
            f.close();
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        }
        const QByteArray lockedName = QFile::encodeName(locked);
        // Done after the file is in place, since 0555 would keep it from being created. 0777 lets
        // a user who does not own the folder write there, which leaves the file's own mode as the
        // only obstacle.
        QCOMPARE(::chmod(lockedName.constData(), folderWritable ? 0777 : 0555), 0);
        x.prompter.fileAnswers << file;
        {
            // Root writes wherever it likes; an ordinary user does not.
            Unprivileged user;
            // Skipping leaves the function at once, so the folder's mode is put back first;
            // otherwise the temporary directory might not be removable.
            if (!user.ok()) {
                ::chmod(lockedName.constData(), 0755);
                QSKIP("running as root without the right to become an ordinary user");
            }
            if (syllabary) x.w.save_tyzb();
            else x.w.save_excel();
        }
        // Runs after the scope of user has ended, because changing the mode takes the rights of
        // the folder's owner. The checks below and the removal of the directory need it restored.
        QCOMPARE(::chmod(lockedName.constData(), 0755), 0);
        const QString said = closeFirst ? QStringLiteral("请先关闭%1。").arg(file)
                                        : QStringLiteral("无法在文件夹%1中写入文件，请检查文件夹的权限，或另选位置。").arg(locked);
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: ") + said);
        if (fileExists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // A refused export must not have truncated or partly overwritten the existing file.
            QCOMPARE(f.readAll(), before);
        } else {
            QVERIFY(!QFile::exists(file));
        }
    }

    // --- 导出同音字表 ---

    void syllabaryCommand() {
        Window x(someWords);
        const QString file = x.path(QStringLiteral("tyzb.xls"));
        x.prompter.fileAnswers << file;
        bool saving = false;
        Wordlist *given = nullptr;
        // Replaces the default answer so that the arguments can be inspected. The lambda refers to
        // locals of this function, which is fine because the command runs to its end within it.
        x.editors.options = [&](Wordlist *wl, bool s) {
            given = wl;
            saving = s;
            auto t = std::make_unique<Tongyinzibiao>(wl, s);
            // Differs from the default in two places: the third argument is true, which gives
            // "水、谁" where the default gives "[水][谁]", and the list of finals keeps only "uei", so
            // there is no sheet for the "a" of 八.
            t->set_options(true, true, true, QStringList{"uei"});
            return t;
        };
        x.w.save_tyzb();
        QCOMPARE(given, &x.wl());
        QVERIFY(saving);
        QCOMPARE(x.prompter.asked.first().title, QStringLiteral("导出位置"));
        QCOMPARE(x.prompter.asked.first().text, kSaveFilter);
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: 保存成功！"));
        // The final is in the corner, tones run along row 0 and initials down column 0. The tone
        // 55 keeps its column although no "uei" syllable has it, since the tones come from the
        // whole list.
        QCOMPARE(perl::readBack(file), (QStringList{"sheet uei", "0:0=uei", "0:1=214", "0:2=55", "1:0=ʂ", "1:1=水、谁"}));
    }

    void syllabaryCompactWithoutIpa() {
        Window x(someWords);
        const QString file = x.path(QStringLiteral("default.xls"));
        x.prompter.fileAnswers << file;
        x.w.save_tyzb();
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell warning main 提示: 保存成功！"));
        // One sheet per final. 八 (pa55) goes to sheet "a", row "p", under 55 in column 2, hence
        // "1:2"; its cell under 214 is empty and so not listed.
        QCOMPARE(perl::readBack(file), (QStringList{"sheet a", "0:0=a", "0:1=214", "0:2=55", "1:0=p", "1:2=[八]",
                                              "sheet uei", "0:0=uei", "0:1=214", "0:2=55", "1:0=ʂ",
                                              "1:1=[水][谁]"}));
    }

    void syllabaryCancelled() {
        Window x(someWords);
        const QString file = x.path(QStringLiteral("never.xls"));
        x.prompter.fileAnswers << file;
        // A null pointer stands for an options dialog that was closed without confirming.
        x.editors.options = [](Wordlist *, bool) { return std::unique_ptr<Tongyinzibiao>(); };
        x.w.save_tyzb();
        QCOMPARE(x.prompter.asked.size(), 1); // the file dialog only
        QVERIFY(!QFile::exists(file));
    }

    void syllabaryWithoutRecordings() {
        // A word without a pronunciation counts as nothing to export here, though the plain Excel
        // export takes such entries as far as the column dialog.
        Window x([](TestProject &p) { p.add("1", "水"); });
        x.w.save_tyzb();
        QCOMPARE(boxes(x.prompter), QStringList{QStringLiteral("tell warning none 提示: 没有可以导出的记音。")});
    }

    void syllabaryFailureIsReported() {
        // A gloss longer than a cell may hold.
        Window x([](TestProject &p) { p.add("1", QString(33000, QChar(0x554A)), "ka55"); });
        const QString file = x.path(QStringLiteral("too-long.xls"));
        x.prompter.fileAnswers << file;
        x.w.save_tyzb();
        QCOMPARE(boxes(x.prompter).last(), QStringLiteral("tell critical main 警告: ") + send_log_msg());
        // The compact form puts the gloss in brackets: 33000 + 2 = 33002 characters, over the
        // limit of 32767. The cell is 1:1 counted from 0, the initial "k" under the single tone
        // 55, which the message calls row 2, column 2.
        const QString cause = QStringLiteral("第2行第2列的文字太长：有33002个字符，一个单元格最多32767个。");
        QCOMPARE(x.prompter.asked.last().detail, cause);
        QVERIFY2(x.wl().log.contains(QStringLiteral("] in MainWindow.save_tyzb\nExportError: ") + cause),
                 qPrintable(x.wl().log));
        QVERIFY(!QFile::exists(file));
    }

    // The menu entry with the real column dialog, answered by typing.
    void exportWithRealColumnDialog() {
        ScriptedPrompter prompter;
        // No editors are passed, so the window opens its real column dialog, while files and
        // messages still go through the scripted prompter.
        MainWindow w(&prompter);
        TestProject p;
        someWords(p);
        w.set_wl(std::move(p.wl));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("real.xls"));
        prompter.fileAnswers << file;
        ModalDriver driver;
        QString option;
        // Must be registered before the action is triggered: trigger() blocks while the modal
        // dialog is open, and the driver calls this handler in the meantime.
        driver.on<NumsDialog>([&](NumsDialog *d) {
            const QList<QLineEdit *> fields = d->findChildren<QLineEdit *>();
            // Selecting first makes the typed digit replace the preset text instead of adding to
            // it. The user counts columns from 1, so the 6 typed for the remark becomes column 5
            // in the file.
            fields[3]->selectAll();
            QTest::keyClicks(fields[3], QStringLiteral("6"));
            // Copied while the dialog is open and compared afterwards, when the label may be gone.
            option = d->findChildren<QLabel *>().last()->text();
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("确定")), Qt::LeftButton);
        });
        QAction *save = nullptr;
        for (QAction *a : w.findChildren<QAction *>())
            if (a->text() == QStringLiteral("导出为Excel文件")) save = a;
        // Checks the pointer before trigger() uses it: save stays null if no action has that text.
        QVERIFY(save && save->isEnabled());
        save->trigger();
        // Problems met while the dialog was driven are collected in the driver and have to be
        // checked here to fail the test.
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join(' ')));
        QCOMPARE(option, QStringLiteral("以编号为行号"));
        QCOMPARE(describe(prompter.asked.last()), QStringLiteral("tell warning main 提示: 导出成功！"));
        // With the number in a column of its own the rows are packed: 5 sits in row 2, not in row
        // 4 as in exportCommand. Columns 3 and 4 stay empty before the remark in column 5.
        QCOMPARE(perl::readBack(file), (QStringList{"sheet test", "0:0=1", "0:1=水", "0:2=ʂuei214", "1:0=2", "1:1=谁",
                                              "1:2=ʂuei214", "2:0=5", "2:1=八", "2:2=pa55", "2:5=口语"}));
    }
};

// Runs the tests under a plain QApplication, so an exception thrown in an event handler can reach
// the test that sent the event, as closingWhenTheLastSaveFails needs.
QTEST_MAIN(TestExchangeCommands)
#include "tst_ui_exchange.moc"

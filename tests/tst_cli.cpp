/*
 * Runs the command-line program in a process of its own and compares what comes back with expected
 * values. The helpers above the class do the running: one gives the program pipes, the other a
 * pseudo-terminal, and both hand back exit code and text for the tests to judge. The tests share
 * one temporary folder and one small saved project, built before the first test; those that change
 * a project work on a copy or on one they make. Exit code 0 stands for success, 1 for a refused or
 * failed job or a faulty file, and 2 for a command line that does not say enough or says it
 * wrongly. Since the folder is shared, each test picks file names that do not clash with those of
 * the others.
 */
#include "Fixtures.h"
#include "Pdf.h"
#include "Perl.h"
#include "VoiceProject.h"
#include "exchange/Audio.h"
#include "exchange/Import.h"
#include "exchange/WordlistExport.h"
#include "model/Morpheme.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "model/Recordings.h"
#include "model/Chars.h"
#include "model/Syllable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

#include <csignal>

// jiyin-cli as a user runs it: the built program, its exit code, what it
// prints on each stream, and the files it leaves, read back by the project
// reader and the independent spreadsheet reader.
namespace {

// Outcome of one run. The code stays -1 until a finished run sets it, so a hung program never
// matches an expected 0, 1 or 2.
struct Result {
    int code = -1;
    QString out, err;
    // Output that is not a JSON object parses to an empty one, so a later lookup gives 0, false or
    // an empty text instead of an error here.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs the program with pipes for its streams and waits up to two minutes for it. The working
// directory matters to tests that pass relative file names; without one the program inherits that
// of the test.
Result cli(const QStringList &args, const QString &dir = QString()) {
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(QStringLiteral(JIYIN_CLI), args);
    // Ends standard input at once, so a program that reads it meets the end of the file instead of
    // waiting for an answer.
    p.closeWriteChannel();
    Result r;
    // Also false when the program could not be started, in which case the kill has nothing to do
    // and the same message is returned.
    if (!p.waitForFinished(120000)) {
        p.kill();
        // The killed process is waited for, because a QProcess must not be destroyed while its
        // program still runs.
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The same on a terminal (script(1) gives the program a pseudo-terminal for
// both streams, which it merges), with `input` typed in.
Result onTerminal(const QStringList &args, const QByteArray &input) {
    // script takes the command as one string and gives it to a shell, so the arguments are joined
    // into a shell line below.
    QStringList quoted{QStringLiteral(JIYIN_CLI)};
    // Single quotes keep the shell from reading spaces or signs in an argument. A quote within it
    // closes the quoting, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
    for (const QString &a : args) quoted << QLatin1Char('\'') + QString(a).replace("'", "'\\''") + QLatin1Char('\'');
    QProcess p;
    // -q drops script's own start and end lines, -e makes it exit with the code of the command,
    // and -c names the command. The transcript goes to /dev/null, as the same text arrives on
    // standard output.
    p.start(QStringLiteral("script"), {"-qec", quoted.join(' '), "/dev/null"});
    p.write(input);
    Result r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        // A run that timed out is returned with code -1 and no text, so the caller's check of the
        // code fails first.
        return r;
    }
    r.code = p.exitCode();
    // Messages and results arrive here together, so tests look in out for texts that cli() would
    // deliver in err.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// Whole content of a file, taken before and after a run to show that it was left alone. A file
// that cannot be opened gives an empty array, the same as an empty file.
QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the file or replaces its content. The QFile closes at the end of the function, so the
// data has left its buffer before a program is started on it.
void writeBytes(const QString &path, const QByteArray &data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write fixture");
    f.write(data);
}

// The entries of a project file as "number|gloss|transcription|memo", in
// number order.
QStringList entries(const QString &path) {
    // The reader needs a prompter for questions it may ask; here there is no user, so a scripted
    // one stands in.
    ScriptedPrompter prompter;
    const std::unique_ptr<Wordlist> wl = Wordlist::open(path, &prompter);
    QStringList out;
    // Fields that are empty still keep their bars: an entry 5 with only the gloss 地 becomes
    // "5|地||".
    for (const auto &item : wl->sort())
        out << QStringList{item.first->num, item.second->gloss, item.second->one_line(), item.second->memo}.join('|');
    return out;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, after initTestCase. A slot whose
// name ends in _data fills a table, and the slot of the same name without the ending then runs
// once per row, fetching the columns by their names.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Prepared input lists live in a folder of their own, away from the files the program makes.
    QString fixture(const QString &name) const { return m_dir.filePath(QStringLiteral("fixtures/") + name); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Read by tests throughout the class with exact counts and texts, so a change to its entries
    // shifts many expected values. A test that needs to write takes a copy first.
    QString m_project; // the small dialect list below, saved

private slots:
    // Runs once before the other slots; a failure here keeps them from running on missing files.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The writer returns its error as text, and an empty text means that the workbooks were
        // made.
        const QString fixtures = perl::writeWordlistFixtures(m_dir.filePath(QStringLiteral("fixtures")));
        QVERIFY2(fixtures.isEmpty(), qPrintable(fixtures));

        // Four entries, a morpheme 水 across two of them, one entry not yet
        // recorded.
        TestProject p;
        // Two readings divided by ；, the second named 文. This entry alone gives two of the five
        // readings that the info test counts.
        Word *water = p.add("1", "水", "ʂuei214；ʂui214（文）");
        // One reading of two syllables with the memo 口语. Its second syllable is the one tied to 水
        // below.
        Word *drink = p.add("2", "喝水", "xɤ55ʂuei214", "口语");
        p.add("3", "八", "pa55");
        p.add("4", "谁", "ʂuei214");
        p.add("5", "地");
        // ref() takes the entry, the reading and the syllable, counted from 0: (water, 0, 0) is
        // ʂuei214 in the first reading of 水, and (drink, 0, 1) is ʂuei214, the second syllable of
        // 喝水. The reading ʂui214 stays outside the morpheme, which the syllabary test relies on.
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(water, 0, 0), p.ref(drink, 0, 1)});
        QVERIFY(m);
        m_project = path(QStringLiteral("dialect.cb"));
        // save() takes no file name, so the path has to be set first. Outputs take the name
        // dialect from this file name.
        p.wl->path = m_project;
        p.wl->save();
    }

    // ------------------------------------------------------------ usage

    void usageErrors_data() {
        // Each row pairs a faulty command line with a part of the message it must bring. The files
        // named need not exist: the expected complaint is about the command line itself.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList() << "用法";
        QTest::newRow("unknown command") << QStringList{"merge"} << "未知的命令merge";
        QTest::newRow("unknown option") << QStringList{"info", "x.cb", "--fast"} << "未知的选项--fast";
        QTest::newRow("missing argument") << QStringList{"search", "x.cb"} << "缺少参数TEXT";
        QTest::newRow("extra argument") << QStringList{"info", "a.cb", "b.cb"} << "多余的参数b.cb";
        QTest::newRow("option without value") << QStringList{"import", "a.xls", "b.cb", "--columns"}
                                              << "--columns 缺少取值";
        QTest::newRow("three columns") << QStringList{"import", "a.xls", "b.cb", "--columns", "1,2,3"}
                                       << "须给四个列号";
        QTest::newRow("same column twice") << QStringList{"import", "a.xls", "b.cb", "--columns", "1,2,2,4"}
                                           << "不能有相同的列号：2";
        // The part before the equals sign is the symbol to classify and the part after it the
        // class, here misspelt.
        QTest::newRow("unknown class") << QStringList{"import", "a.xls", "b.cb", "--classify", "ᴇ=vowl"}
                                       << "未知的类别vowl";
        QTest::newRow("bad duplicates") << QStringList{"import", "a.xls", "b.cb", "--duplicates", "maybe"}
                                        << "--duplicates 只能是";
        // The value ask is a valid one, but cli() gives the program a closed pipe as input, so
        // nobody could answer.
        QTest::newRow("ask without a terminal") << QStringList{"import", "a.xls", "b.cb", "--duplicates", "ask"}
                                                << "标准输入不是终端";
        QTest::newRow("export format unknown") << QStringList{"export", "a.cb", "out.csv"} << "--format cldf";
        QTest::newRow("row numbers in CLDF") << QStringList{"export", "a.cb", "out", "--format", "cldf",
                                                            "--row-numbers"}
                                             << "--row-numbers 只用于Excel文件";
        // A named format must agree with the ending of the output file; neither silently wins over
        // the other.
        QTest::newRow("format against the ending") << QStringList{"export", "a.cb", "out.xls", "--format", "xlsx"}
                                                   << "导出为xlsx时文件名应以.xlsx结尾";
        QTest::newRow("syllabary as text") << QStringList{"syllabary", "a.cb", "s.csv"} << "只能导出为.xls或.xlsx文件";
        QTest::newRow("report as text") << QStringList{"report", "a.cb", "r.txt"} << "只能导出为.pdf文件";
        QTest::newRow("syllabary by tone") << QStringList{"syllabary", "a.cb", "s.xls", "--by", "tone"}
                                           << "--by 只能是 final 或 initial";
    }
    // Checks the shape of a usage error: code 2, the message on standard error and nothing on
    // standard output, so that a script reading the output is not fed an error text.
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Running inside the temporary folder means that a b.cb wrongly created from these
        // relative names would land where the check below looks for it.
        const Result r = cli(args, m_dir.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Nothing was made from the names given.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("b.cb"))));
    }

    void helpOfEveryCommand_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("overview") << QStringList{"--help"} << "jiyin-cli import LIST.xls|LIST.xlsx PROJECT.cb";
        QTest::newRow("help import") << QStringList{"help", "import"} << "--duplicates";
        // One row per command name, the name serving as row tag, as argument and as part of the
        // expected usage line: import looks for "jiyin-cli import " in the output.
        for (const char *c : {"import", "import-cldf", "export", "syllabary", "info", "sandhi", "report", "check", "search",
                              "audio"})
            QTest::newRow(c) << QStringList{c, "--help"} << QStringLiteral("jiyin-cli %1 ").arg(c);
        QTest::newRow("version") << QStringList{"--version"} << "jiyin-cli 1.";
    }
    void helpOfEveryCommand() {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // Help that was asked for is a result: it goes to standard output with code 0, unlike the
        // usage text after an empty command line.
        const Result r = cli(args);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(expected), qPrintable(r.out));
    }

    // ------------------------------------------------------------ import

    void importCreatesTheProject() {
        const QString project = path(QStringLiteral("imported.cb"));
        // With --json the counts can be read from standard output as one object, while messages
        // for people stay on standard error.
        const Result r = cli({"import", fixture("words.xls"), project, "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = r.json();
        QCOMPARE(j.value("created").toBool(), true);
        QCOMPARE(j.value("imported").toInt(), 8);
        // Rows that fail do not fail the run: the code is still 0 with 5 of them, and the 8 good
        // ones are stored.
        QCOMPARE(j.value("failed").toInt(), 5);
        // Failures are listed by the text of their number cell. The first is the word 编号 itself,
        // which is no number.
        QCOMPARE(j.value("failures").toArray().first().toString(), QStringLiteral("编号"));
        QCOMPARE(j.value("entries").toInt(), 8);
        // Written once, with what was imported.
        QCOMPARE(r.err.count(QStringLiteral("saved ")), 1);
        // The window's closing message, on standard error.
        QVERIFY2(r.err.contains(QStringLiteral("共成功导入8个，失败5个。")), qPrintable(r.err));
        // Reading the file back shows that the counts above describe what was stored, not just
        // what was reported.
        const QStringList e = entries(project);
        QCOMPARE(e.size(), 8);
        QCOMPARE(e.first(), QStringLiteral("1|水|ʂuei214；ʂui214（文）|"));
        // The failed numbers reach the file's log.
        ScriptedPrompter prompter;
        QVERIFY(Wordlist::open(project, &prompter)->log.contains(QStringLiteral("失败的编号为：编号、")));
        // Readable as any new file of the user's, and no lock left beside it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The umask can only be read by setting it, so it was set to 0 and put straight back. The
        // permissions are now taken from the file itself.
        QFile made(project);
        QVERIFY(made.open(QIODevice::ReadOnly));
        struct stat st;
        QVERIFY(::fstat(made.handle(), &st) == 0);
        // 0777 strips the file type from st_mode. The expected value is what an ordinary new file
        // gets: with a umask of 022, 0666 & ~022 is 0644. A save through a private temporary file
        // that kept its mode 0600 would fail here.
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
        QVERIFY(!QFileInfo::exists(ProjectLock::lockPath(project)));
    }

    // Without --json the results are lines for people on standard output, the first naming the
    // project that was created.
    void importPlainOutput() {
        const QString project = path(QStringLiteral("rows.cb"));
        const Result r = cli({"import", fixture("rows.xls"), project, "--row-numbers"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.split('\n').value(0), QStringLiteral("新建词表：") + project);
        QVERIFY2(r.out.contains(QStringLiteral("成功导入：")), qPrintable(r.out));
        QVERIFY(!entries(project).isEmpty());
        // With --row-numbers the entries are numbered by their rows, so the first one starts with
        // 1.
        QVERIFY(entries(project).first().startsWith(QStringLiteral("1|")));
    }

    void importIntoAnExistingProject_data() {
        QTest::addColumn<QString>("duplicates");
        QTest::addColumn<QString>("first");
        QTest::newRow("keep") << "keep" << "1|a|ka55|";
        QTest::newRow("overwrite") << "overwrite" << "1|x|ta55|";
    }
    // The same list goes in twice, so the second run meets numbers that the project already holds.
    // With keep the stored entry 1 stays a, ka55; with overwrite it becomes x, ta55.
    void importIntoAnExistingProject() {
        QFETCH(QString, duplicates);
        QFETCH(QString, first);
        // Each row of the table gets its own project, so that the overwriting run does not start
        // from what the keeping run left.
        const QString project = path(QStringLiteral("conflicts-%1.cb").arg(duplicates));
        QCOMPARE(cli({"import", fixture("conflicts.xls"), project, "--columns", "1,2,3,4"}).code, 0);
        const QStringList before = entries(project);
        const Result r = cli({"import", fixture("conflicts.xls"), project, "--duplicates", duplicates, "--json"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json().value("created").toBool(), false);
        // One save, said among the messages and not among the results.
        QCOMPARE(r.err.count(QStringLiteral("saved ")), 1);
        QVERIFY(!r.out.contains(QStringLiteral("saved ")));
        const QStringList after = entries(project);
        // A duplicate is either skipped or put in place of the stored entry, never added beside
        // it, so the count must not move.
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.first(), first);
    }

    // The question needs a real terminal, so the second import runs under script. One typed answer
    // has to settle all the clashes, since no further input follows it.
    void duplicatesAskedOnTheTerminal() {
        const QString project = path(QStringLiteral("asked.cb"));
        QCOMPARE(cli({"import", fixture("conflicts.xls"), project}).code, 0);
        // "2" answers "全部选是" once for every duplicate.
        const Result r = onTerminal({"import", fixture("conflicts.xls"), project, "--duplicates", "ask"}, "2\n");
        QCOMPARE(r.code, 0);
        // The question and its numbered choices are looked for in out, where the terminal run
        // merges both streams.
        QVERIFY2(r.out.contains(QStringLiteral("是否覆盖")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("2) 全部选是")), qPrintable(r.out));
        QCOMPARE(entries(project).first(), QStringLiteral("1|x|ta55|"));
    }

    // The same large list is imported through pipes and on a terminal. A log or a calling script
    // must not fill with progress lines, so the first run may show none.
    void progressOnlyOnATerminal() {
        const Result quiet = cli({"import", fixture("big.xls"), path(QStringLiteral("big1.cb"))});
        QCOMPARE(quiet.code, 0);
        QVERIFY(!quiet.err.contains(QStringLiteral("导入中")));
        const Result shown = onTerminal({"import", fixture("big.xls"), path(QStringLiteral("big2.cb"))}, {});
        QCOMPARE(shown.code, 0);
        // The last progress line has to reach the total, 10030 of 10030 rows. The failure text is
        // cut to 2000 characters, as a progress display repeats itself many times.
        QVERIFY2(shown.out.contains(QStringLiteral("导入中：10030/10030行")), qPrintable(shown.out.left(2000)));
    }

    // A refused import changes nothing and leaves no file behind.
    void refusedImports_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        // Plain text under a workbook's name, so the refusal has to come from the content and not
        // from the ending.
        QTest::newRow("not a workbook") << "text.xls" << QStringList() << "无法导入";
        QTest::newRow("no such file") << "missing.xls" << QStringList() << "找不到Excel文件";
        // The command line is valid here, four different column numbers, and the fault shows only
        // once the workbook is read: hence code 1 and not 2.
        QTest::newRow("no gloss column") << "words.xls" << QStringList{"--columns", "1,9,3,4"}
                                         << "您Excel表格的第9列没有内容！";
    }
    void refusedImports() {
        QFETCH(QString, list);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        // Written anew before each row, though one row alone reads it; the test for a missing list
        // uses another name.
        writeBytes(fixture("text.xls"), "编号,汉语\n1,水\n");
        const QString project = path(QStringLiteral("refused.cb"));
        const Result r = cli(QStringList{"import", fixture(list), project} + options);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(project));
        // Looks for temporary, lock and save files beside the project. QDir::Hidden is needed for
        // names that begin with a dot to be listed at all. As the folder is shared, a remnant of
        // an earlier test that fits these patterns fails this check too.
        QCOMPARE(QDir(m_dir.path()).entryList({"*.cb.*", ".*save*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // An existing file that is no project must be refused and kept byte for byte, even though its
    // name ends as a project's does.
    void importNeverReplacesAnotherFile() {
        const QString notes = path(QStringLiteral("notes.cb"));
        writeBytes(notes, "my notes");
        const Result r = cli({"import", fixture("words.xls"), notes});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("无法打开词表文件")), qPrintable(r.err));
        QCOMPARE(bytes(notes), QByteArray("my notes"));
    }

    // ------------------------------------------------------------ one writer at a time

    // Two imports at once into one project: whichever order the system runs
    // them in, an import that says it succeeded has all its entries in the
    // file, and one refused names the import that holds the project.
    void twoImportsAtOnce() {
        // The two lists have no number in common: the first holds 1 to 2000 and the second 2001 to
        // 4000. The entries of two successful imports therefore add up without any duplicate to
        // decide.
        QStringList lists;
        for (int k = 0; k < 2; ++k) {
            TestProject p;
            for (int n = 1; n <= 2000; ++n)
                p.add(QString::number(k * 2000 + n), QStringLiteral("词%1").arg(k * 2000 + n), QStringLiteral("pa55"));
            lists << path(QStringLiteral("half%1.xlsx").arg(k));
            wordlist_export::save_excel(*p.wl, lists.last());
        }
        // The outcome depends on timing, so the race is run three times, each time into a new
        // project.
        for (int round = 0; round < 3; ++round) {
            const QString project = path(QStringLiteral("together%1.cb").arg(round));
            QProcess runs[2];
            qint64 pids[2];
            for (int k = 0; k < 2; ++k) {
                // Both are started before either is waited for, so that they overlap.
                runs[k].start(QStringLiteral(JIYIN_CLI), {"import", lists[k], project});
                QVERIFY(runs[k].waitForStarted());
                // Kept now, because processId() returns 0 once the process has ended, and the
                // refusal message is compared with it later.
                pids[k] = runs[k].processId();
            }
            // Both processes must have ended before the project is read, or the file could still
            // change under the reader. The lambda runs at once and lets the result be const.
            const QStringList stored = [&] {
                for (QProcess &r : runs) r.waitForFinished(120000);
                return entries(project);
            }();
            int succeeded = 0;
            for (int k = 0; k < 2; ++k) {
                QCOMPARE(runs[k].exitStatus(), QProcess::NormalExit);
                const QString err = QString::fromUtf8(runs[k].readAllStandardError());
                if (runs[k].exitCode() == 0) {
                    ++succeeded;
                    // The first and the last entry of the list stand for the whole: for k = 1 they
                    // are 2001 and 4000. arg() fills both places marked %1 with the number.
                    QVERIFY(stored.contains(QStringLiteral("%1|词%1|pa55|").arg(k * 2000 + 1)));
                    QVERIFY(stored.contains(QStringLiteral("%1|词%1|pa55|").arg(k * 2000 + 2000)));
                } else {
                    QCOMPARE(runs[k].exitCode(), 1);
                    // The refused import must name the other one: with two runs, 1 - k is the
                    // index of the rival.
                    QVERIFY2(err.contains(QStringLiteral("正被另一个程序使用（jiyin-cli，进程号%1）")
                                              .arg(pids[1 - k])),
                             qPrintable(err));
                }
            }
            QVERIFY(succeeded >= 1);
            // One success leaves 2000 entries and two leave 4000. A smaller number would mean that
            // one import wrote over the other's work while both reported success.
            QCOMPARE(stored.size(), succeeded * 2000);
        }
    }

    // A window holds the project: the import is refused and names it. A
    // window killed leaves its lock, which the next import takes over.
    void importRefusedWhileAWindowHoldsTheProject() {
        const QString project = path(QStringLiteral("held.cb"));
        QVERIFY(QFile::copy(m_project, project));
        QProcess window;
        // Passes the window's messages on to the test's own standard error, where they help if it
        // does not start properly.
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.start(QStringLiteral(JIYIN_WINDOW), {project});
        QVERIFY(window.waitForStarted());
        QLockFile held(ProjectLock::lockPath(project));
        qint64 pid = 0;
        QString host, program;
        // waitForStarted() says only that the process exists, not that it has opened the project.
        // So the lock file is polled, for up to a minute, until it carries the window's process
        // number.
        QTRY_VERIFY_WITH_TIMEOUT(held.getLockInfo(&pid, &host, &program) && pid == window.processId(), 60000);
        const QStringList before = entries(project);

        // The message has to name both the project and the program that holds it, so that the user
        // knows which window to close.
        const Result refused = cli({"import", fixture("words.xls"), project});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("词表文件%1正被另一个程序使用（jiyin，进程号%2），未导入。")
                                          .arg(project)
                                          .arg(window.processId())),
                 qPrintable(refused.err));
        // Reading is possible while the window holds the lock, and the stored entries must be
        // those from before the refused import.
        QCOMPARE(entries(project), before);

        ::kill(pid_t(window.processId()), SIGKILL);
        // SIGKILL gives the window no chance to remove its lock. Waiting for it here also clears
        // the ended process from the system, so its number no longer stands for a live process
        // when the next import examines the lock.
        QVERIFY(window.waitForFinished());
        // Confirms that a stale lock really lies there; otherwise the next import would have
        // nothing to take over.
        QVERIFY(QFileInfo::exists(ProjectLock::lockPath(project)));
        const Result taken = cli({"import", fixture("words.xls"), project, "--json"});
        QCOMPARE(taken.code, 0);
        QVERIFY(entries(project).size() > before.size());
        // Let go at the end.
        QVERIFY(!QFileInfo::exists(ProjectLock::lockPath(project)));
    }

    // A file-size limit (ulimit -f) ends no import without a word: the save
    // is refused as on a full disk, and the new project is not left behind.
    void fileSizeLimit() {
        const QString project = path(QStringLiteral("limited.cb"));
        QProcess p;
        // ulimit is a shell command, so a shell sets the limit and exec then turns into the
        // program, which inherits it and whose exit status is the one seen here. The three paths
        // are passed as $0, $1 and $2, which spares quoting them.
        p.start(QStringLiteral("sh"), {"-c", "ulimit -f 2; exec \"$0\" import \"$1\" \"$2\"", JIYIN_CLI,
                                       fixture("big.xls"), project});
        QVERIFY(p.waitForFinished(120000));
        // Writing past the limit raises SIGXFSZ, which ends a process by default. A normal exit
        // with code 1 shows that the program met the limit as a failed write and could report it.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("文件超过了系统允许的大小")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(project));
        // Covers the visible and the hidden names derived from the project, so neither a
        // half-written temporary file nor a lock may remain.
        QCOMPARE(QDir(m_dir.path()).entryList({"limited.cb*", ".limited.cb*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // An import into a new project killed halfway leaves no project: the
    // file takes the project's name only once the import is complete, and
    // the next save of that project removes what the kill left.
    void killedImportLeavesNoProject() {
        const QString project = path(QStringLiteral("killed.cb"));
        QProcess p;
        p.start(QStringLiteral(JIYIN_CLI), {"import", fixture("big.xls"), project});
        QVERIFY(p.waitForStarted());
        // A lambda, so that each call lists the folder afresh: it is polled during the import and
        // asked again after the kill and after the second import.
        auto temporary = [&] { return QDir(m_dir.path()).entryList({"killed.cb.saving-*"}, QDir::Files); };
        // Waits for the moment when the save has begun but the project does not have its name yet.
        // The test for an ended process keeps the wait from lasting a minute if the import was
        // quicker than the polling.
        QTRY_VERIFY_WITH_TIMEOUT(!temporary().isEmpty() || p.state() == QProcess::NotRunning, 60000);
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        // On a fast machine the import may finish before the signal arrives. Then nothing was
        // interrupted, and the test is skipped rather than failed.
        if (p.exitStatus() == QProcess::NormalExit) QSKIP("the import ended before it could be killed");
        QVERIFY(!QFileInfo::exists(project));
        // The one file left is the interrupted save. It carries a name of its own, so it cannot be
        // taken for a project.
        QCOMPARE(temporary().size(), 1);
        const Result again = cli({"import", fixture("words.xls"), project});
        QCOMPARE(again.code, 0);
        QCOMPARE(entries(project).size(), 8);
        // The second import has cleared away the remnant of the first, although a different
        // process had made it.
        QCOMPARE(temporary(), QStringList());
    }

    // ------------------------------------------------------------ exports

    void exportWordlist_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("ending");
        // Cells are written as row:column=text, both counted from 0, and empty cells do not
        // appear: entry 5 has a gloss only, so row 4 ends at column 1. Column 3 joins the memo and
        // the morpheme by a line break, as in 1:3 for 喝水.
        const QStringList columns{"sheet dialect", "0:0=1", "0:1=水", "0:2=ʂuei214；ʂui214（文）",
                                                "0:3=ʂuei214：水", "1:0=2", "1:1=喝水", "1:2=xɤ55ʂuei214",
                                                "1:3=口语\nʂuei214：水", "2:0=3", "2:1=八", "2:2=pa55",
                                                "3:0=4", "3:1=谁", "3:2=ʂuei214", "4:0=5", "4:1=地"};
        // With --row-numbers the row itself gives the number, so the number column is gone and the
        // others move one to the left: the gloss 水 is at 0:0 instead of 0:1.
        const QStringList rows{"sheet dialect", "0:0=水", "0:1=ʂuei214；ʂui214（文）",
                                                    "0:2=ʂuei214：水", "1:0=喝水", "1:1=xɤ55ʂuei214",
                                                    "1:2=口语\nʂuei214：水", "2:0=八", "2:1=pa55", "3:0=谁",
                                                    "3:1=ʂuei214", "4:0=地"};
        // Three ways of calling for each of the two formats. The expected cells do not depend on
        // the format, so both writers are held to the same content.
        for (const QString ending : {"xls", "xlsx"}) {
            QTest::newRow(qPrintable("columns, " + ending)) << QStringList() << columns << ending;
            QTest::newRow(qPrintable("row numbers, " + ending)) << QStringList{"--row-numbers"} << rows << ending;
            // Naming the format that the ending already implies must change nothing.
            QTest::newRow(qPrintable("format named, " + ending))
                << QStringList{"--format", ending} << columns << ending;
        }
    }
    void exportWordlist() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, cells);
        QFETCH(QString, ending);
        // The row tag makes the file name unique, with commas and spaces taken out: "row numbers,
        // xls" gives wordlist-row-numbers-xls.xls.
        const QString out = path(QStringLiteral("wordlist-%1.%2").arg(QTest::currentDataTag(), ending).remove(',').replace(' ', '-'));
        const QByteArray project = bytes(m_project);
        const Result r = cli(QStringList{"export", m_project, out} + options);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("导出成功！\n"));
        // The file is read by a reader that shares nothing with the program's writer, so a mistake
        // made alike in writing and reading cannot hide.
        QCOMPARE(perl::readBack(out), cells);
        QCOMPARE(bytes(m_project), project); // an export changes nothing
    }

    void exportCldf() {
        const QString out = path(QStringLiteral("cldf"));
        const Result r = cli({"export", m_project, out, "--format", "cldf", "--json"});
        QCOMPARE(r.code, 0);
        // The output name is a folder here, and the result lists the six files written into it.
        QCOMPARE(r.json().value("files").toArray().size(), 6);
        // The form's ID is made of project, entry and reading: dialect-2-1 is the first reading of
        // entry 2. In the segments the tone digits are raised and + divides the two syllables.
        const QString forms = QString::fromUtf8(bytes(out + QStringLiteral("/forms.csv")));
        QVERIFY2(forms.contains(
                     QStringLiteral("dialect-2-1,dialect,2,xɤ55ʂuei214,xɤ55ʂuei214,x ɤ ⁵⁵ + ʂ u e i ²¹⁴,口语,口语,,\r\n")),
                 qPrintable(forms));
        // Compared whole, line ends included. Each member of the morpheme 水 has a row, and the
        // last field is the place of its syllable in the form: 1 in 水 and 2 in 喝水.
        QCOMPARE(QString::fromUtf8(bytes(out + QStringLiteral("/cognates.csv"))),
                 QStringLiteral("ID,Form_ID,Cognateset_ID,Segment_Slice\r\n"
                                "dialect-1-1-1,dialect-1-1,dialect-m1,1\r\ndialect-2-1-2,dialect-2-1,dialect-m1,2\r\n"));
    }

    // Recordings go with the CLDF export; a missing one is told on the
    // standard error and in the result, and the export succeeds.
    void exportCldfWithRecordings() {
        TestProject p;
        Word *one = p.add("1", "水", "ʂuei214");
        Word *two = p.add("2", "天", "tʰian55");
        p.wl->path = path(QStringLiteral("cldf-recordings.cb"));
        // The folder of recordings is derived from the project's path, so the path had to be set
        // before this line.
        QVERIFY(QDir().mkpath(recordings::folder(*p.wl)));
        QVERIFY(writeAged(recordings::folder(*p.wl) + "/1-1.wav", "RIFF", 0));
        // The entry holds the bare file name; the folder comes from the project. Setting it
        // directly does without a real recording, so four bytes are enough as content.
        one->ipalist[0].audio = QStringLiteral("1-1.wav");
        two->ipalist[0].audio = QStringLiteral("2-1.wav"); // gone
        p.wl->save();
        const QString out = path(QStringLiteral("cldf-recorded"));
        const Result r = cli({"export", p.wl->path, out, "--format", "cldf", "--json"});
        QCOMPARE(r.code, 0);
        // Recordings count among the files written, in an audio folder below the output.
        QVERIFY(r.json().value("files").toArray().contains(QFileInfo(out + "/audio/1-1.wav").filePath()));
        const QJsonArray leftOut = r.json().value("recordings_left_out").toArray();
        QCOMPARE(leftOut.size(), 1);
        QVERIFY2(leftOut[0].toString().contains("2-1.wav"), qPrintable(leftOut[0].toString()));
        // The same sentence is given in both places, so that a script and a person learn of the
        // same gap.
        QVERIFY2(r.err.contains(leftOut[0].toString()), qPrintable(r.err));
        QCOMPARE(bytes(out + "/audio/1-1.wav"), QByteArray("RIFF"));
        // A second export into the same folder succeeds as well. Without --json the result line
        // states the number left out.
        const Result plain = cli({"export", p.wl->path, out, "--format", "cldf"});
        QCOMPARE(plain.code, 0);
        QCOMPARE(plain.out, QStringLiteral("导出成功！1个录音没有导出。\n"));
    }

    // A CLDF export made a project again: the same entries.
    void importCldfRoundTrip() {
        // Goes out to CLDF and back into a new project, then compares the entries of both in
        // number, gloss, transcription and memo.
        const QString out = path(QStringLiteral("cldf-round"));
        QCOMPARE(cli({"export", m_project, out, "--format", "cldf"}).code, 0);
        const QString project = path(QStringLiteral("from-cldf.cb"));
        const Result r = cli({"import-cldf", out + "/cldf-metadata.json", project, "--json"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json().value("language").toString(), QStringLiteral("dialect"));
        // Entry 5 has no transcription and still has to come back, or the count would be 4.
        QCOMPARE(r.json().value("entries").toInt(), 5);
        QCOMPARE(r.json().value("failed").toInt(), 0);
        QCOMPARE(entries(project), entries(m_project));
        // Made once: the file is not replaced.
        const Result again = cli({"import-cldf", out + "/cldf-metadata.json", project});
        // Unlike a workbook import, this one does not add to an existing project: the second run
        // is refused with code 1.
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.startsWith(QStringLiteral("词表文件%1已存在").arg(project)), qPrintable(again.err));
    }

    void importCldfChoosesALanguage_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said"); // on standard output, or the start of standard error
        // Language B has two forms and one of them, b2, is pa without a tone. It is reported as
        // failed, yet its entry is kept: 2 entries, 1 form.
        QTest::newRow("chosen") << QStringList{"--language", "B"} << 0
                                << "语言：B\n条目：2\n形式：1\n未能导入：1\n未能导入的形式为：b2。\n";
        // Counts as a usage error with code 2, since an option is needed, and the message lists
        // what can be chosen with the number of forms. A wrong choice in the next row is code 1,
        // as only the data shows it to be wrong.
        QTest::newRow("not chosen") << QStringList() << 2
                                    << "数据集中有2种语言，请用 --language 选择一种：\n  A\t甲\t1个形式\n  B\t乙\t2个形式\n";
        QTest::newRow("not there") << QStringList{"--language", "C"} << 1 << "数据集中没有语言“C”。";
    }
    void importCldfChoosesALanguage() {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, said);
        // A folder per row, with spaces replaced, so "not chosen" works in two-not-chosen and
        // finds no project made by the row before.
        const QString dir = path(QStringLiteral("two-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QDir().mkpath(dir);
        writeBytes(dir + "/forms.csv", "ID,Language_ID,Parameter_ID,Form\na1,A,p1,pa55\nb1,B,p1,pʰa33\nb2,B,p2,pa\n");
        writeBytes(dir + "/languages.csv", "ID,Name\nA,甲\nB,乙\n");
        writeBytes(dir + "/Wordlist-metadata.json", R"({"tables": [{"url": "forms.csv"}, {"url": "languages.csv"}]})");
        const QString project = dir + "/new.cb";
        const Result r = cli(QStringList{"import-cldf", dir + "/Wordlist-metadata.json", project} + options);
        QCOMPARE(r.code, code);
        // On success other lines may come first, so only the end is compared; a refusal has to
        // begin with its message.
        if (code == 0) QVERIFY2(r.out.endsWith(said), qPrintable(r.out));
        else QVERIFY2(r.err.startsWith(said), qPrintable(r.err));
        // The project may exist exactly when the import succeeded.
        QCOMPARE(QFileInfo::exists(project), code == 0);
    }

    void importCldfRefusesDamage() {
        const QString dir = path(QStringLiteral("damaged-cldf"));
        QDir().mkpath(dir);
        writeBytes(dir + "/cldf-metadata.json", "{\"tables\": [{\"url\": \"forms.csv\"}]}");
        writeBytes(dir + "/forms.csv", "ID,Language_ID,Parameter_ID,Form\na1,A,\"p1,pa55\n");
        const Result r = cli({"import-cldf", dir + "/cldf-metadata.json", dir + "/new.cb"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("无法读取CLDF数据集：forms.csv第2行的引号没有结束。\n"));
        QVERIFY(!QFileInfo::exists(dir + "/new.cb"));
    }

    // The names are relative, as the test runs the program inside the temporary folder; dialect.cb
    // there is the shared project.
    void refusedExports_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty project") << QStringList{"export", "empty.cb", "e.xls"} << "没有可以导出的记音。";
        QTest::newRow("empty syllabary") << QStringList{"syllabary", "empty.cb", "e.xls"} << "没有可以导出的记音。";
        QTest::newRow("missing project") << QStringList{"export", "nothing.cb", "e.xls"} << "找不到词表文件";
        // Of the two finals asked for, a exists and xyz does not. The message names just the
        // missing one, and one unknown name is enough to refuse the export.
        QTest::newRow("unknown final") << QStringList{"syllabary", "dialect.cb", "e.xls", "--only", "a,xyz"}
                                       << "词表里没有这些韵母：xyz。";
        // The writer's reason in the same words as the window's log.
        QTest::newRow("no such folder") << QStringList{"export", "dialect.cb", "missing/e.xls"}
                                        << "导出失败：无法写入missing/e.xls（文件或文件夹不存在）。";
    }
    void refusedExports() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // The project without entries is made by the first row that runs and found by the later
        // ones.
        if (!QFileInfo::exists(path(QStringLiteral("empty.cb")))) {
            ScriptedPrompter prompter;
            Wordlist::create(path(QStringLiteral("empty.cb")), &prompter);
        }
        const Result r = cli(args, m_dir.path());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("e.xls"))));
    }

    void syllabary_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("ending");
        // By final there is a sheet per final, with tones along row 0 and initials down column 0,
        // so 1:2=[八] on sheet a is p with tone 55. [水-文] carries the name of the reading and [喝水1]
        // the place of the syllable in the word. The second syllable of 喝水 has no cell text of its
        // own, since the morpheme [水] stands for it. The x of xɤ55 is filed under h.
        QTest::newRow("by final, compact") << QStringList()
                                           << QStringList{"sheet a", "0:0=a", "0:1=214", "0:2=55", "1:0=p",
                                                          "1:2=[八]", "sheet uei", "0:0=uei", "0:1=214", "0:2=55",
                                                          "1:0=ʂ", "1:1=[水][谁]", "sheet ui", "0:0=ui", "0:1=214",
                                                          "0:2=55", "1:0=ʂ", "1:1=[水-文]", "sheet ɤ", "0:0=ɤ",
                                                          "0:1=214", "0:2=55", "1:0=h", "1:2=[喝水1]"}
                                           << "xls";
        // With --ipa the cell shows plain glosses joined by 、 instead of bracketed ones.
        QTest::newRow("only uei, with IPA") << QStringList{"--only", "uei", "--ipa"}
                                            << QStringList{"sheet uei", "0:0=uei", "0:1=214", "0:2=55", "1:0=ʂ",
                                                           "1:1=水、谁"}
                                            << "xls";
        // Turned round, the sheet is an initial and the rows are finals. --complete keeps the rows
        // uei, ui and ɤ, although no entry has p before them.
        QTest::newRow("by initial, complete, only p")
            << QStringList{"--by", "initial", "--complete", "--only", "p"}
            << QStringList{"sheet p", "0:0=p", "0:1=214", "0:2=55", "1:0=a", "1:2=[八]", "2:0=uei", "3:0=ui",
                           "4:0=ɤ"}
            << "xls";
        QTest::newRow("only uei, with IPA, xlsx") << QStringList{"--only", "uei", "--ipa"}
                                                  << QStringList{"sheet uei", "0:0=uei", "0:1=214", "0:2=55",
                                                                 "1:0=ʂ", "1:1=水、谁"}
                                                  << "xlsx";
    }
    void syllabary() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, cells);
        QFETCH(QString, ending);
        // The tag becomes part of the name, as in the wordlist export, so that a row cannot read
        // back the file of another.
        const QString out =
            path(QStringLiteral("syllabary-%1.%2").arg(QTest::currentDataTag(), ending).remove(',').replace(' ', '-'));
        const Result r = cli(QStringList{"syllabary", m_project, out} + options);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("保存成功！\n"));
        QCOMPARE(perl::readBack(out), cells);
    }

    // ------------------------------------------------------------ reading

    void info() {
        const Result r = cli({"info", m_project});
        QCOMPARE(r.code, 0);
        // Five readings, since 水 has two, 喝水, 八 and 谁 one each and 地 none. Six syllables, since 喝水
        // has two in its one reading.
        QCOMPARE(r.out.split('\n').mid(0, 5),
                 QStringList({"词表：dialect", "条目：5", "记音：5", "音节：6", "语素：1"}));
        // The count is of syllables and the examples are of entries: ʂ occurs four times, twice in
        // the two readings of 水, which is named once.
        QVERIFY2(r.out.contains(QStringLiteral("声母（3个）：\n  h\t1\t喝水\n  p\t1\t八\n  ʂ\t4\t水、谁、喝水\n")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("声调（2个）：\n  214\t4\t水、谁、喝水\n  55\t2\t八、喝水\n")),
                 qPrintable(r.out));
    }

    // ------------------------------------------------------------ audio

    // A folder attached by the numbers in the file names, saved once; an
    // existing recording replaced only with --replace.
    void audioAttach() {
        const QString project = path("recorded.cb");
        // QFile::copy() does not replace an existing file, so an older copy is removed first.
        QFile::remove(project);
        QVERIFY(QFile::copy(m_project, project));
        QTemporaryDir dir;
        // A tenth of a second of a constant level, 1600 samples at 16000 per second: enough to be
        // a valid WAV file, whose sound does not matter here.
        audio::Sound s;
        s.rate = 16000;
        s.samples.assign(1600, 0.25f);
        // The number alone decides. 01 is taken as entry 1, whose gloss is 水, although the file
        // name says 八. 99 matches no entry and is reported without failing the run.
        audio::write_wav(dir.filePath("01_八.wav"), s);
        audio::write_wav(dir.filePath("99.wav"), s);

        Result r = cli({"audio", "attach", project, dir.path()});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("添加了1个录音：\n  01_八.wav → 编号1（水）第1个读音")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("99.wav（没有编号为99的条目）")), qPrintable(r.out));
        ScriptedPrompter prompter;
        {
            // The block closes this opened project before the next command writes to the same
            // file.
            const std::unique_ptr<Wordlist> wl = Wordlist::open(project, &prompter);
            // The recording is stored under the program's own naming, entry and then reading, and
            // not under the name it came with.
            QCOMPARE(wl->get_word("1")->ipalist[0].audio, QStringLiteral("1-1.wav"));
            QVERIFY(QFileInfo(recordings::path_of(*wl, *wl->get_word("1"), 0)).isFile());
        }

        // Without --replace a repeated run keeps the recording, says so and still ends with code
        // 0.
        r = cli({"audio", "attach", project, dir.path()});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("1个读音已有录音，没有替换")), qPrintable(r.out));

        r = cli({"audio", "attach", project, dir.path(), "--replace", "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = r.json();
        QCOMPARE(j.value("replaced").toInt(), 1);
        QCOMPARE(j.value("no_match").toInt(), 1);
        const QJsonObject first = j.value("files").toArray().first().toObject();
        QCOMPARE(first.value("result").toString(), QStringLiteral("replaced"));
        QCOMPARE(first.value("recording").toString(), QStringLiteral("1-1.wav"));
        // The recording that was replaced is moved into the folder deleted under its old name, so
        // replacing does not lose it.
        QCOMPARE(QDir(path("recorded.audio/deleted")).entryList(QDir::Files), QStringList{"1-1.wav"});
    }

    // The first two rows are faults of the command line with code 2. In the last two it is well
    // formed but names something that does not exist, which gives code 1.
    void audioRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown verb") << QStringList{"audio", "detach", "a.cb", "d"} << 2 << "未知的录音命令detach";
        QTest::newRow("no folder") << QStringList{"audio", "attach", "a.cb"} << 2 << "缺少参数DIR";
        QTest::newRow("missing folder") << QStringList{"audio", "attach", "PROJECT", "/no/such/folder"} << 1
                                        << "文件夹/no/such/folder不存在，未添加录音。";
        QTest::newRow("missing project") << QStringList{"audio", "attach", "/no/such.cb", "/tmp"} << 1 << "找不到词表文件";
    }
    void audioRefused() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // PROJECT in a row is a placeholder, exchanged here for the path of the shared project,
        // which is checked to be unchanged afterwards.
        args.replaceInStrings("PROJECT", m_project);
        const QByteArray before = bytes(m_project);
        const Result r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(bytes(m_project), before);
    }

    void infoAsJson() {
        const Result r = cli({"info", m_project, "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = r.json();
        QCOMPARE(j.value("entries").toInt(), 5);
        QCOMPARE(j.value("morphemes").toInt(), 1);
        QStringList finals;
        // Flattens each final to segment=count so that one comparison covers names, counts and
        // order. The counts add up to the six syllables of the project.
        for (const QJsonValue &v : j.value("finals").toArray())
            finals << v.toObject().value("segment").toString() + '=' +
                          QString::number(v.toObject().value("syllables").toInt());
        QCOMPARE(finals, QStringList({"a=1", "uei=3", "ui=1", "ɤ=1"}));
    }

    // --set changes the language's metadata and saves; a value the dialog
    // would refuse, or a key it does not have, leaves the file as it was.
    void infoSetsTheLanguage_data() {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said"); // the start of standard error, or of the language lines
        QTest::newRow("several") << QStringList{"--set", "name=北京话", "--set", "glottocode=beij1234", "--set",
                                                "latitude=39.9"}
                                 << 0 << "语言信息：\n  名称：北京话\n  Glottocode：beij1234\n  纬度：39.9\n";
        // The name is valid and the glottocode is not. Neither may be stored: the settings are
        // taken together or not at all, so the file has to stay as it was.
        QTest::newRow("bad glottocode") << QStringList{"--set", "name=北京话", "--set", "glottocode=Beijing"} << 1
                                        << "Glottocode应为四个小写字母或数字加四个数字（如beij1234），“Beijing”不是。语言信息未修改。";
        QTest::newRow("bad latitude") << QStringList{"--set", "latitude=北纬40度"} << 1 << "纬度应为";
        // An unknown key or a missing equals sign is a usage error with code 2, whereas a known
        // key with an unfit value gives code 1.
        QTest::newRow("unknown key") << QStringList{"--set", "dialect=吴语"} << 2 << "--set 不认识“dialect”";
        QTest::newRow("no equals sign") << QStringList{"--set", "name"} << 2 << "--set 应为 KEY=VALUE";
    }
    void infoSetsTheLanguage() {
        QFETCH(QStringList, sets);
        QFETCH(int, code);
        QFETCH(QString, said);
        // Each row changes or tries to change a copy of its own, as the shared project must keep
        // its metadata for other tests.
        const QString project = path(QStringLiteral("language-%1.cb").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QFile::copy(m_project, project));
        const QByteArray before = bytes(project);
        const Result r = cli(QStringList{"info", project} + sets);
        QCOMPARE(r.code, code);
        ScriptedPrompter prompter;
        const std::unique_ptr<Wordlist> wl = Wordlist::open(project, &prompter);
        if (code != 0) {
            QVERIFY2(r.err.startsWith(said), qPrintable(r.err));
            QCOMPARE(bytes(project), before);
            return;
        }
        QVERIFY2(r.out.contains(said), qPrintable(r.out));
        QCOMPARE(wl->language.name, QStringLiteral("北京话"));
        QCOMPARE(wl->language.glottocode, QStringLiteral("beij1234"));
        QCOMPARE(wl->language.latitude, QStringLiteral("39.9"));
        // A separate run reads the value back, which shows that it came from the saved file.
        QCOMPARE(cli({"info", project, "--json"}).json().value("language").toObject().value("glottocode").toString(),
                 QStringLiteral("beij1234"));
    }

    // Pairs with a sandhi tone, a line per pattern: citation tones, surface
    // tones, count, examples; most frequent first within a cell.
    void sandhi_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }
    void sandhi() {
        QFETCH(bool, json);
        TestProject p;
        // The surface tone is written in three ways, as subscript, as superscript after a raised
        // minus and as plain digits after a hyphen. standardize() has to bring them to one form,
        // or 水果 and 老虎 would not fall under the same pattern.
        p.add("1", "水果", chars::standardize("ʂuei214₃₅ kuo214"));
        p.add("2", "老虎", chars::standardize("lau²¹⁴⁻³⁵ xu²¹⁴"));
        p.add("3", "买米", chars::standardize("mai214-21 mi214"));
        p.add("4", "火车", chars::standardize("xuo214₃₅ tʂʰɤ55"));
        // No sandhi tone, so this pair must not be counted: five entries, four pairs.
        p.add("5", "东西", "tuŋ55 ɕi55");
        p.wl->path = path(QStringLiteral("sandhi.cb"));
        p.wl->save();
        const Result r = cli(json ? QStringList{"sandhi", p.wl->path, "--json"} : QStringList{"sandhi", p.wl->path});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.isEmpty());
        if (!json) {
            // 214+214 has two patterns and the one with two examples comes first; 214+55 follows
            // as a cell of its own.
            QCOMPARE(r.out, QStringLiteral("连读变调：4对\n"
                                           "214+214\t35+214\t2\t1 水果、2 老虎\n"
                                           "214+214\t21+214\t1\t3 买米\n"
                                           "214+55\t35+55\t1\t4 火车\n"));
            return;
        }
        const QJsonObject j = r.json();
        QCOMPARE(j.value("pairs").toInt(), 4);
        // The rows are the citation tones of the first syllable and the columns those of the
        // second. Only 214 occurs first, so two columns make two cells.
        QCOMPARE(j.value("rows").toArray(), QJsonArray({"214"}));
        QCOMPARE(j.value("columns").toArray(), QJsonArray({"214", "55"}));
        const QJsonArray cells = j.value("cells").toArray();
        QCOMPARE(cells.size(), 2);
        const QJsonObject first = cells[0].toObject();
        QCOMPARE(first.value("first").toString() + '+' + first.value("second").toString(), QString("214+214"));
        const QJsonObject pattern = first.value("patterns").toArray()[0].toObject();
        QCOMPARE(pattern.value("first").toString() + '+' + pattern.value("second").toString(), QString("35+214"));
        QCOMPARE(pattern.value("count").toInt(), 2);
        // The second example of the pattern. Reading and syllable are counted from 0 here, unlike
        // the entry number, which is the text from the list.
        const QJsonObject example = pattern.value("examples").toArray()[1].toObject();
        QCOMPARE(example, (QJsonObject{{"num", "2"}, {"gloss", "老虎"}, {"variant", 0}, {"syllable", 0}}));
    }

    // A list without sandhi tones: nothing to list, which is no failure.
    // The tone table of the recordings: a row per tone with its suggested
    // value, the syllable written down wrong, the silent recording with its
    // reason; the second run reads the pitch from the cache beside the
    // recordings and says the same.
    void tones() {
        TestProject p;
        p.wl->path = path(QStringLiteral("tones.cb"));
        // The table below shows what this gives: six recordings for each of four tones, entry 90
        // written with the wrong tone and the silent entry 91.
        voice::fillTones(p, 6, true, true);
        p.wl->save();
        const Result r = cli({"tones", p.wl->path});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(QLatin1Char(0x0a));
        // The pitch range that ends this line is a measured value, so just the beginning is
        // compared.
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("声调分析：25个录音，音高范围")), qPrintable(r.out));
        // Tone 35 has seven recordings, because entry 90 is counted under the tone it was written
        // with. Its suggested value must remain 35 in spite of the stray one.
        QCOMPARE(lines.mid(1, 9), QStringList({QStringLiteral("调类\t数目\t记的调值\t建议调值\t平均时长"),
                                                QStringLiteral("214\t6\t214\t214\t0.33秒"),
                                                QStringLiteral("35\t7\t35\t35\t0.34秒"),
                                                QStringLiteral("51\t6\t51\t51\t0.33秒"),
                                                QStringLiteral("55\t6\t55\t55\t0.33秒"),
                                                QStringLiteral("可能记错的："),
                                                QStringLiteral("  90 错\t记为35，更接近51"),
                                                QStringLiteral("没有分析的："),
                                                QStringLiteral("  91 静\t录音里没有声音")}));
        // The second run below has to find this cache, so its presence is checked in between.
        QVERIFY(QFileInfo::exists(path(QStringLiteral("tones.audio/tones.cache"))));
        const Result again = cli({"tones", p.wl->path, "--json"});
        QCOMPARE(again.code, 0);
        const QJsonObject j = again.json();
        // All 26 are counted, the silent one too; the text above says 25, the number that was
        // analysed.
        QCOMPARE(j.value("recordings").toInt(), 26);
        const QJsonArray categories = j.value("categories").toArray();
        QCOMPARE(categories.size(), 4);
        QStringList suggested;
        for (const QJsonValue &c : categories) suggested << c.toObject().value("suggested").toString();
        QCOMPARE(suggested, QStringList({"214", "35", "51", "55"}));
        // The mean contour of a tone is given as ten points.
        QCOMPARE(categories[0].toObject().value("mean").toArray().size(), 10);
        const QJsonObject suspect = j.value("suspects").toArray()[0].toObject();
        QCOMPARE(suspect.value("num").toString(), QStringLiteral("90"));
        QCOMPARE(suspect.value("closer").toString(), QStringLiteral("51"));
        const QJsonObject left = j.value("left_out").toArray()[0].toObject();
        QCOMPARE(left.value("num").toString(), QStringLiteral("91"));
        QCOMPARE(left.value("reason").toString(), QStringLiteral("录音里没有声音"));
    }

    // No recordings at all is an answer and not a failure: code 0, no result lines, and the reason
    // on standard error, where it must come last.
    void tonesNone() {
        const Result r = cli({"tones", m_project});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.endsWith(QStringLiteral("没有可分析的录音（单音节读音的录音，或标记了音节的多音节录音）。\n")));
    }

    void sandhiNone() {
        const Result r = cli({"sandhi", m_project});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.isEmpty());
        // The notice is the whole of standard error, so no other message may join it.
        QCOMPARE(r.err, QStringLiteral("没有带连读变调的音节。\n"));
        const Result j = cli({"sandhi", m_project, "--json"});
        QCOMPARE(j.code, 0);
        QCOMPARE(j.json().value("cells").toArray(), QJsonArray());
        // A project that cannot be found is a failure with code 1, unlike one that merely has
        // nothing to list.
        QCOMPARE(cli({"sandhi", path(QStringLiteral("missing.cb"))}).code, 1);
    }

    // The report of the sound system as a PDF file, read back by pdftotext.
    void report() {
        const QString out = path(QStringLiteral("dialect.pdf"));
        const Result r = cli({"report", m_project, out});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("导出成功！\n"));
        // The text is taken out of the finished PDF, so fonts or encodings that lose the Chinese
        // or phonetic signs would show here.
        const QString text = pdf::text(out);
        for (const char *needle : {"dialect音系", "声母表", "韵母表", "声调表", "同音字表", "水 ʂuei214", "第1页"})
            QVERIFY2(text.contains(QString::fromUtf8(needle)), qPrintable(QString::fromUtf8(needle) + "\n" + text));
        // Writes over the report just made: an existing output file is no reason to refuse.
        const Result j = cli({"report", m_project, out, "--json"});
        QCOMPARE(j.code, 0);
        QCOMPARE(j.json().value("files").toArray(), QJsonArray{out});
    }

    void refusedReports() {
        const Result missing = cli({"report", path(QStringLiteral("missing.cb")), path(QStringLiteral("m.pdf"))});
        QCOMPARE(missing.code, 1);
        TestProject p;
        // An entry with a gloss but no transcription gives the report no sounds to tabulate, so
        // the run is refused and no PDF may appear.
        p.add("1", "东西");
        p.wl->path = path(QStringLiteral("unrecorded.cb"));
        p.wl->save();
        const Result none = cli({"report", p.wl->path, path(QStringLiteral("none.pdf"))});
        QCOMPARE(none.code, 1);
        QVERIFY2(none.err.contains(QStringLiteral("没有可以导出的记音。")), qPrintable(none.err));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("none.pdf"))));
    }

    // Checking only reads: the summary goes to standard output and the file must keep its bytes.
    void checkSound() {
        const QByteArray before = bytes(m_project);
        const Result r = cli({"check", m_project});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, m_project + QStringLiteral("：完好（5个条目，1个语素）。\n"));
        QCOMPARE(bytes(m_project), before);
    }

    // A file opening would mend: every inconsistency listed, the file as it was.
    void checkListsWhatOpeningMends() {
        // Edits the saved JSON directly, since the point is a state that the program would not
        // save by itself.
        QJsonObject root = QJsonDocument::fromJson(bytes(m_project)).object();
        QJsonArray morphemes = root.value("morphemes").toArray();
        QJsonObject water = morphemes[0].toObject();
        QJsonArray members = water.value("syllables").toArray();
        // Repeats the first of the two members, so the duplicate is the third, which is the place
        // the message names.
        members.append(members[0]);
        water.insert("syllables", members);
        // A default QJsonValue is null, so the morpheme no longer has the reading of one of its
        // members.
        water.insert("ipa", QJsonValue());
        // Objects and arrays taken out of a QJson container are copies. Each changed one has to be
        // put back, from the inside outwards, or the edit is lost.
        morphemes[0] = water;
        root.insert("morphemes", morphemes);
        const QString mended = path(QStringLiteral("mended.cb"));
        writeBytes(mended, QJsonDocument(root).toJson(QJsonDocument::Compact));
        const QByteArray before = bytes(mended);
        const Result r = cli({"check", mended});
        // A file that opening could repair still counts as a finding and gives code 1, so a script
        // can tell it from one that is in order.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, mended + QStringLiteral("：有2处不一致，打开时会修复：\n"
                                                "语素列表中第1个语素“水”的第3个成员重复，已删去\n"
                                                "语素列表中第1个语素“水”的读音（ipa）不是成员的音节，已改为第一个成员的音节\n"));
        QCOMPARE(bytes(mended), before);
        QCOMPARE(cli({"check", mended, "--json"}).json().value("repairs").toArray().size(), 2);
    }

    // An import into a project copies the file as it stood first, as the
    // window does when it opens it.
    void importKeepsABackup() {
        const QString project = path(QStringLiteral("backed-up.cb"));
        QVERIFY(QFile::copy(m_project, project));
        // Taken before the import, because the backup has to equal the project as it was then and
        // not as it is afterwards.
        const QByteArray stood = bytes(project);
        QCOMPARE(cli({"import", fixture("words.xls"), project}).code, 0);
        const QDir copies(path(QStringLiteral("backed-up.backups")));
        const QStringList made = copies.entryList(QDir::Files);
        // The run makes a single copy; its name is not prescribed, so it is taken from the folder.
        QCOMPARE(made.size(), 1);
        QCOMPARE(bytes(copies.filePath(made.first())), stood);
    }

    void checkDamaged_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // The length 16 is given because the data contains zero bytes, at the first of which the
        // text would otherwise end.
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // This row and the next are markers: the real content is made in the test from the saved
        // project.
        QTest::newRow("cut short") << QByteArray("cut");
        QTest::newRow("wrong type") << QByteArray("wrong type");
    }
    void checkDamaged() {
        QFETCH(QByteArray, content);
        QByteArray data = content;
        const QByteArray good = bytes(m_project);
        if (content == "cut") data = good.left(good.size() / 2);
        // Relies on the project being stored without spaces around the colon, as the text is
        // replaced literally.
        if (content == "wrong type") data = QByteArray(good).replace("\"gloss\":\"八\"", "\"gloss\":8");
        // If the replacement found nothing, data would equal the good file and the test would
        // examine no damage at all. This stops it instead.
        QVERIFY(data != good);
        const QString damaged = path(QStringLiteral("damaged.cb"));
        writeBytes(damaged, data);
        // What the project reader says of the file, word for word.
        QString expected;
        // The expected text comes from the reader itself, so the test fixes that the command
        // passes it on unchanged and leaves the wording free. If load() throws nothing, expected
        // stays empty and the check after it fails.
        try {
            ProjectFile::load(damaged);
        } catch (const ProjectFileError &e) {
            expected = e.detail + e.unchecked;
        }
        QVERIFY(!expected.isEmpty());
        const Result r = cli({"check", damaged, "--json"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.json().value("sound").toBool(), false);
        QCOMPARE(r.json().value("problem").toString(), expected);
        // Where the fault stops the reading, that is said once.
        if (content == "cut") QCOMPARE(expected.count(QStringLiteral("其余部分无法读取，没有检查。")), 1);
        // A damaged file is reported and not touched, so the user can still try to rescue it.
        QCOMPARE(bytes(damaged), data);
    }

    // A file with faults in several records: each is listed, in the order of
    // the file, and the cross-references wait until they are mended.
    void checkListsEveryFault() {
        // Plants four faults of different kinds in three places: a number as gloss, a truth value
        // as memo, an empty syllable and a text where see_mp stands. One pass must find them all
        // and not stop at the first.
        QJsonObject root = QJsonDocument::fromJson(bytes(m_project)).object();
        QJsonArray words = root.value("words").toArray();
        QJsonObject first = words[0].toObject(), second = words[1].toObject();
        first.insert("gloss", 8);
        second.insert("memo", true);
        words[0] = first;
        words[1] = second;
        root.insert("words", words);
        QJsonArray syllables = root.value("syllables").toArray();
        QJsonObject syllable = syllables[0].toObject();
        syllable.insert("syllable", "");
        syllables[0] = syllable;
        root.insert("syllables", syllables);
        QJsonObject project = root.value("project").toObject();
        project.insert("see_mp", "yes");
        root.insert("project", project);
        const QString faulty = path(QStringLiteral("faulty.cb"));
        writeBytes(faulty, QJsonDocument(root).toJson(QJsonDocument::Compact));
        const QByteArray before = bytes(faulty);

        const Result r = cli({"check", faulty});
        QCOMPARE(r.code, 1);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Six lines: a heading, the four faults and a closing remark. Checked before the lines are
        // indexed, and the output is shown if the number is off.
        QVERIFY2(lines.size() == 6, qPrintable(r.out));
        QCOMPARE(lines[0], faulty + QStringLiteral("：已损坏，以下各处有误："));
        QVERIFY2(lines[1].startsWith(QStringLiteral("第1条词语")) && lines[1].contains(QStringLiteral("gloss")) && lines[1].contains(QStringLiteral("应为文字，实为数字")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(QStringLiteral("memo")) && lines[2].contains(QStringLiteral("实为真假值")),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].contains(QStringLiteral("为空")), qPrintable(lines[3]));
        QVERIFY2(lines[4].contains(QStringLiteral("see_mp")), qPrintable(lines[4]));
        QCOMPARE(lines[5], QStringLiteral("以上错误改正之前，词语、音节和语素之间的相互引用无法检查。"));
        const QJsonObject json = cli({"check", faulty, "--json"}).json();
        // The closing remark about references is no fault and does not count among the problems.
        QCOMPARE(json.value("problems").toArray().size(), 4);
        QCOMPARE(bytes(faulty), before);
        // Opening refuses it with the same list.
        try {
            ProjectFile::load(faulty);
            QFAIL("opened");
        } catch (const ProjectFileError &e) {
            QCOMPARE(e.problems.size(), 4);
        }
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("out");
        // Both entries contain 水, but they belong to the morpheme and are listed in its line, so
        // neither gets a line of its own.
        QTest::newRow("morpheme covers its entries") << "水" << "语素\t水\tʂuei214\t1 水、2 喝水\n";
        QTest::newRow("entry") << "八" << "3\t八\tpa55\n";
        // The name of a reading is searched too: 文 occurs in no gloss, only in the brackets after
        // ʂui214.
        QTest::newRow("variant name") << "文" << "1\t水\tʂuei214；ʂui214（文）\n";
        QTest::newRow("nothing") << "山" << "";
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QString, out);
        const Result r = cli({"search", m_project, text});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, out);
        // The notice on standard error appears exactly when there is no result line. Finding
        // nothing still ends with code 0.
        QCOMPARE(r.err.contains(QStringLiteral("无结果")), out.isEmpty());
    }

    void searchAsJson() {
        const Result r = cli({"search", m_project, "谁", "--json"});
        QCOMPARE(r.code, 0);
        // An entry found by gloss comes as an object with its number as text, so a number keeps
        // the form it has in the list.
        const QJsonArray entries = r.json().value("entries").toArray();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().toObject().value("num").toString(), QStringLiteral("4"));
        QCOMPARE(entries.first().toObject().value("transcription").toString(), QStringLiteral("ʂuei214"));
    }
};

// The guiless main creates a QCoreApplication, so the tests themselves need no display. The moc
// file is included after it because a class with Q_OBJECT declared in a source file needs its
// generated code in the same unit.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

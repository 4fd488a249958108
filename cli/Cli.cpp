/*
 * Runs the word list program from the command line. run() looks the first argument up in the
 * command table, parse() sorts the rest by that entry, and a second table picks the function that
 * does the work. That function gets a Run, which holds the parsed arguments, both streams and the
 * prompter answering the model's questions. Results go to one stream, as text or JSON, while
 * messages, progress and questions go to the other, so output can be piped. The functions return
 * Ok, Refused or Usage, which the help gives as exit codes 0, 1 and 2. The parsed arguments must
 * outlive the Run, which only refers to them.
 */
#include "cli/Cli.h"

#include "analysis/Search.h"
#include "exchange/AudioAttach.h"
#include "analysis/Tongyinzibiao.h"
#include "analysis/ToneAnalysis.h"
#include "cli/BatchPrompter.h"
#include "analysis/ProjectInfo.h"
#include "analysis/SandhiTable.h"
#include "exchange/CldfExport.h"
#include "exchange/CldfImport.h"
#include "exchange/Import.h"
#include "exchange/SyllabaryExport.h"
#include "exchange/WordlistExport.h"
#include "model/Failure.h"
#include "model/Log.h"
#include "model/Morpheme.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "model/SaveFile.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"
#include "report/SoundReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// Encodes as UTF-8 whatever the locale, and flushes at once so that text on the two streams
// appears in the order it was written when both lead to the same terminal.
void put(FILE *to, const QString &text) {
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

void line(FILE *to, const QString &text) { put(to, text + QLatin1Char('\n')); }

// What one subcommand takes: its positional arguments by name, the options
// that take a value and those that stand alone. Every subcommand takes
// --json and --help.
struct Command {
    // The number of positionals is binding: parse() accepts neither fewer nor more. Their names
    // serve only the usage line and the message about a missing argument. The rows below fill the
    // fields by position, so a new field has to be added to each row at the same place.
    QString name;
    QStringList positionals;
    QStringList valued;
    QStringList flags;
    QString usage; // the options after the positionals, for the usage line
    QString help;  // what it does, a few lines
};

const QVector<Command> &commands() {
    // Built on first use and kept until the program ends, which is why findCommand() can hand out
    // pointers into it. A name added here also needs its function in the table at the end of
    // run().
    static const QVector<Command> all{
        {QStringLiteral("import"),
         {QStringLiteral("LIST.xls|LIST.xlsx"), QStringLiteral("PROJECT.cb")},
         {QStringLiteral("--columns"), QStringLiteral("--classify"), QStringLiteral("--duplicates")},
         {QStringLiteral("--row-numbers")},
         QStringLiteral("[--columns N,G,T,M | --row-numbers [--columns G,T,M]]\n"
                        "        [--classify 'C=CLASS,…,*=CLASS'] [--duplicates keep|overwrite|ask] [--json]"),
         QStringLiteral(
             "把Excel词表的第一个工作表导入词表文件，如同“从Excel文件导入”；词表文件不存在时新建（从不替换别的文件）。\n"
             "  --columns      编号、汉语、记音、备注的列号，从1起（默认1,2,3,4）；编号列为0表示以行号为编号\n"
             "  --row-numbers  以行号为编号；--columns 则只给汉语、记音、备注的列号（默认1,2,3）\n"
             "  --classify     不属于任何类别的字符如何归类：not（不是）、consonant（辅音字母）、vowel（元音字母）、\n"
             "                 diacritic（附加符号）、tone（声调字母）；* 代表其余字符（默认 *=not）\n"
             "  --duplicates   编号已有、汉语不同时：keep 保留原条目（默认，全部选否），overwrite 覆盖（全部选是），\n"
             "                 ask 在终端逐一询问\n"
             "  --json         以JSON输出结果")},
        {QStringLiteral("import-cldf"),
         {QStringLiteral("METADATA.json"), QStringLiteral("PROJECT.cb")},
         {QStringLiteral("--language"), QStringLiteral("--classify")},
         {},
         QStringLiteral("[--language ID] [--classify 'C=CLASS,…,*=CLASS'] [--json]"),
         QStringLiteral(
             "从CLDF词表数据集新建词表，如同“从CLDF数据集新建…”：METADATA.json是数据集的元数据文件，PROJECT.cb不能已存在。\n"
             "每个概念一个条目（编号取Number列，没有则按概念的次序；汉语取Chinese_Gloss列，没有则取Name列），\n"
             "每个形式一个读音，备注取Chinese_Characters或Benzi列，语言信息取自语言表。记音规则不接受的形式列出并记入日志。\n"
             "  --language  要导入的语言的ID；数据集只有一种语言时可以不给\n"
             "  --classify  不属于任何类别的字符如何归类，如同 import 的 --classify\n"
             "  --json      以JSON输出结果")},
        {QStringLiteral("export"),
         {QStringLiteral("PROJECT.cb"), QStringLiteral("OUT")},
         {QStringLiteral("--format")},
         {QStringLiteral("--row-numbers")},
         QStringLiteral("[--row-numbers] [--format xls|xlsx|cldf] [--json]"),
         QStringLiteral("导出词表，如同“导出为Excel文件”：OUT.xls或OUT.xlsx；或以 --format cldf 导出为CLDF词表（OUT为文件夹）。\n"
                        "  --row-numbers  以编号为行号（不写编号列）\n"
                        "  --format       xls或xlsx（默认，按OUT的扩展名）或 cldf\n"
                        "  --json         以JSON输出结果")},
        {QStringLiteral("syllabary"),
         {QStringLiteral("PROJECT.cb"), QStringLiteral("OUT.xls|OUT.xlsx")},
         {QStringLiteral("--by"), QStringLiteral("--only")},
         {QStringLiteral("--complete"), QStringLiteral("--ipa")},
         QStringLiteral("[--by final|initial] [--complete] [--ipa] [--only SEG,…] [--json]"),
         QStringLiteral("导出同音字表，如同“导出同音字表”。\n"
                        "  --by        final 按韵母分表（默认），initial 按声母分表\n"
                        "  --complete  完整（列出所有行），默认紧凑\n"
                        "  --ipa       显示IPA\n"
                        "  --only      只导出这些韵母（或声母），以逗号分隔\n"
                        "  --json      以JSON输出结果")},
        {QStringLiteral("info"),
         {QStringLiteral("PROJECT.cb")},
         {QStringLiteral("--set")},
         {},
         QStringLiteral("[--set KEY=VALUE]… [--json]"),
         QStringLiteral("词表概况：语言信息，条目、记音、音节、语素的数目，以及声母、韵母、声调各有多少音节和至多三个例字。\n"
                        "  --set  修改语言信息（如同“语言信息…”），可以多次使用，值为空即清除；KEY为：\n"
                        "         name 名称、id ID（英文字母、数字、_、-）、glottocode Glottocode、iso639_3 ISO 639-3、\n"
                        "         latitude 纬度、longitude 经度、dialect_group 方言区、speaker 发音人、investigator 调查人、\n"
                        "         recording_date 录音日期、recording_place 录音地点、source 来源（BibTeX条目或文字）、\n"
                        "         title 数据集标题、license 许可协议\n"
                        "  --json 以JSON输出结果")},
        {QStringLiteral("sandhi"),
         {QStringLiteral("PROJECT.cb")},
         {},
         {},
         QStringLiteral("[--json]"),
         QStringLiteral("连读变调表，如同“连读变调”：相邻两个音节至少一个带变调时，按前字、后字的单字调分格，\n"
                        "每行一个变调式：前字调+后字调、变调式、次数、至多三个例词（编号和汉语），次数多的在前。")},
        {QStringLiteral("report"),
         {QStringLiteral("PROJECT.cb"), QStringLiteral("OUT.pdf")},
         {},
         {},
         QStringLiteral("[--json]"),
         QStringLiteral("音系报告，如同“导出音系报告…”：声母表、韵母表、声调表（各有音节数和例字）和同音字表，\n"
                        "A4大小的PDF文件，页脚有词表名、日期和页码。")},
        {QStringLiteral("check"),
         {QStringLiteral("PROJECT.cb")},
         {},
         {},
         QStringLiteral("[--json]"),
         QStringLiteral("检查词表文件是否完好，损坏时说明每一处损坏；有打开时会修复的不一致时列出它们（退出码1）；不改动文件。")},
        {QStringLiteral("tones"),
         {QStringLiteral("PROJECT.cb")},
         {},
         {},
         QStringLiteral("[--json]"),
         QStringLiteral("声调分析，如同“声调分析”：单音节读音的录音按单字调分类，每类的录音数、记的调值、\n"
                        "从平均音高曲线读出的建议调值（五度值）和平均时长；音高曲线更接近别的调类的列为“可能记错的”；\n"
                        "没能分析的录音说明原因。音高结果缓存在录音文件夹里，再次分析时不必重新计算。")},
        {QStringLiteral("audio"),
         {QStringLiteral("attach"), QStringLiteral("PROJECT.cb"), QStringLiteral("DIR")},
         {},
         {QStringLiteral("--replace")},
         QStringLiteral("[--replace] [--json]"),
         QStringLiteral("把文件夹里的录音文件添加到词表，如同“导入录音文件夹…”：按文件名开头的编号对应条目\n"
                        "（12.wav、12a.wav、012_太阳.wav），编号后的-1、-2对应第几个读音（没有则为第一个）。\n"
                        "录音复制到词表旁的“词表名.audio”文件夹；列出添加了的、没有对应的和对应不明的文件。\n"
                        "  --replace  读音已有录音时替换（原录音移到deleted文件夹）；默认不替换\n"
                        "  --json     以JSON输出结果")},
        {QStringLiteral("search"),
         {QStringLiteral("PROJECT.cb"), QStringLiteral("TEXT")},
         {},
         {},
         QStringLiteral("[--json]"),
         QStringLiteral("如同搜索栏：名称含TEXT的语素，汉语或记音名称含TEXT的条目，每行一个结果。")},
    };
    return all;
}

// Compares the whole name, case included, with no abbreviations. Null means there is no such
// command: run() then prints the overview, as help when help was asked for and as a usage error
// otherwise.
const Command *findCommand(const QString &name) {
    for (const Command &s : commands())
        if (s.name == name) return &s;
    return nullptr;
}

QString usageLine(const Command &s) {
    // For check this gives "jiyin-cli check PROJECT.cb [--json]". The three texts are passed to
    // arg() in one call, so a percent sign in one of them is not taken for a place marker.
    return QStringLiteral("jiyin-cli %1 %2 %3").arg(s.name, s.positionals.join(QLatin1Char(' ')), s.usage);
}

QString overview() {
    QString out = QStringLiteral("用法：jiyin-cli 命令 参数…\n\n命令：\n");
    for (const Command &s : commands()) out += QStringLiteral("  ") + usageLine(s) + QLatin1Char('\n');
    out += QStringLiteral("\n“jiyin-cli 命令 --help”说明该命令。\n"
                          "退出码：0 成功，1 输入被拒绝（文件无法读取、损坏等），2 用法错误。\n");
    return out;
}

// What parse() found. An option given twice keeps its last value in values, whereas sets keeps
// each --set in the order typed, since several of them are meant to add up. value() gives an empty
// string for an option that was not given; has() tells that apart from an option given with an
// empty value.
struct Args {
    QStringList positionals;
    QMap<QString, QString> values;
    QStringList flags;
    QStringList sets; // every --set, in order
    bool json = false;
    bool help = false;
    QString value(const QString &option) const { return values.value(option); }
    bool has(const QString &option) const { return values.contains(option) || flags.contains(option); }
};

// False with the reason in *why.
bool parse(const Command &command, const QStringList &args, Args *out, QString *why) {
    // Options and positionals may be mixed in any order. The loop stops at the first error, so
    // what came before it is already in *out: "import --help --bogus" still counts as a request
    // for help, while "import --bogus --help" ends as a usage error.
    for (int k = 0; k < args.size(); ++k) {
        const QString &a = args[k];
        if (a == QLatin1String("--json")) {
            out->json = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out->help = true;
        } else if (command.flags.contains(a)) {
            out->flags << a;
        } else if (command.valued.contains(a)) {
            // Only the end of the list counts as a missing value. The next argument is taken as it
            // stands, even if it looks like an option: "--only --ipa" makes "--ipa" the value of
            // --only.
            if (k + 1 >= args.size()) {
                *why = QStringLiteral("%1 缺少取值").arg(a);
                return false;
            }
            // Has to come before the next statement, which moves k on to the value so that the
            // loop does not read it again as an argument of its own.
            if (a == QLatin1String("--set")) out->sets << args[k + 1];
            out->values.insert(a, args[++k]);
        } else if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            *why = QStringLiteral("未知的选项%1").arg(a);
            return false;
        } else {
            // Anything not starting with two dashes ends here, and so does a bare "--". A search
            // for "-p" therefore needs no quoting or escape, but a mistyped option with one dash
            // is reported as a surplus argument, not as an unknown option.
            out->positionals << a;
        }
    }
    // Help needs no positionals, so their number is not checked once it has been asked for.
    if (out->help) return true;
    // The message names just the difference: "export a.cb" has one of two positionals, and mid(1)
    // of the names leaves "OUT" as the missing one. With too many, the surplus is quoted as typed.
    if (out->positionals.size() != command.positionals.size()) {
        *why = out->positionals.size() < command.positionals.size()
                   ? QStringLiteral("缺少参数%1").arg(command.positionals.mid(out->positionals.size()).join(QLatin1Char(' ')))
                   : QStringLiteral("多余的参数%1").arg(out->positionals.mid(command.positionals.size()).join(QLatin1Char(' ')));
        return false;
    }
    return true;
}

// One run of a subcommand: where its output goes, and how it ends.
class Run {
public:
    // Points the prompter at the message stream and, if that is a terminal, tells it that the line
    // may hold a progress count. The log sink installed here captures this object, which is why a
    // Run cannot be copied and why the destructor has to put the former sink back.
    Run(const Args &args, FILE *out, FILE *err) : args(args), out(out), err(err) {
        prompter.out = err;
        prompter.clearLine = isatty(fileno(err));
        // What the core says while it works (a line per save, the import's
        // failed rows) goes with the messages, never among the results.
        previousLog = core_log::set([this](const QString &text) { prompter.note(text); });
    }
    ~Run() { core_log::set(std::move(previousLog)); }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // A reference, not a copy: the Args have to exist for as long as the Run does.
    const Args &args;
    FILE *out;
    FILE *err;
    BatchPrompter prompter;
    // The sink that was in place before this run, as core_log::set() returned it. It is handed
    // back on destruction, so that no later log line reaches a prompter that is gone.
    core_log::Sink previousLog;

    // For a wrong command line: the reason, then how the command is used. Returning the code lets
    // a caller report and leave in one statement.
    int usage(const Command &command, const QString &why) {
        line(err, why);
        line(err, QStringLiteral("用法：") + usageLine(command));
        return Usage;
    }
    // For input that was understood but cannot be processed. Unlike usage() it leaves out the
    // usage line, which would not help here.
    int refuse(const QString &why) {
        line(err, why);
        return Refused;
    }
    // The single way results reach the output stream. With --json the plain text is dropped;
    // without it an empty text prints nothing, which the commands use when they found nothing and
    // say so on the message stream. It returns Ok in each case, so runCheck() ignores the value
    // when it has to report damage and still return Refused.
    int result(const QJsonObject &json, const QString &plain) {
        if (args.json) put(out, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)));
        else if (!plain.isEmpty()) put(out, plain);
        return Ok;
    }

    // The project as it is on disk, its inventories counted by the opening;
    // null when it cannot be opened, with the reason in *why.
    std::unique_ptr<Wordlist> open(const QString &path, QString *why) {
        // Tested first so that a mistyped path gets a plain "not found" message in place of
        // whatever the loader would report.
        if (!QFileInfo::exists(path)) {
            *why = QStringLiteral("找不到词表文件%1。").arg(path);
            return nullptr;
        }
        // No exception leaves this function: a ProjectFileError gives its own detail and anything
        // else goes through describe_failure(). The list gets the address of this Run's prompter,
        // so its questions are answered from the command line's options.
        try {
            return Wordlist::open(path, &prompter);
        } catch (const ProjectFileError &e) {
            *why = e.detail;
        } catch (...) {
            *why = describe_failure(std::current_exception());
        }
        return nullptr;
    }
    // The form most commands use: it prints the reason itself, so on null the caller has only to
    // return Refused.
    std::unique_ptr<Wordlist> open(const QString &path) {
        QString why;
        std::unique_ptr<Wordlist> wl = open(path, &why);
        if (!wl) line(err, QStringLiteral("无法打开词表文件%1：%2").arg(path, why));
        return wl;
    }
};

// ------------------------------------------------------------------ import

// A line on the terminal that is written over as the rows go by: at most
// ten times a second, and the last one stays.
class Progress {
public:
    // `what` and `unit` name the count: "导入中" and "行".
    explicit Progress(FILE *to, const QString &what = QStringLiteral("导入中"), const QString &unit = QStringLiteral("行"))
        : to(to), what(what.toUtf8()), unit(unit.toUtf8()) {
        // Times in this class are milliseconds counted from here.
        clock.start();
    }
    // Draws unless the last drawing was less than 100 ms ago. After one at 40 ms, next is 140 and
    // a call at 90 ms is skipped. The call with done equal to rows skips that test, so the final
    // count is shown however soon it comes, and it ends with a line feed where the others return
    // the cursor to the start.
    void operator()(int done, int rows) {
        if (done < rows && clock.elapsed() < next) return;
        next = clock.elapsed() + 100;
        // The cursor goes back to the start of the line, so that whatever
        // is said meanwhile writes over the count instead of after it.
        std::fprintf(to, "\r%s：%d/%d%s\033[K%s", what.constData(), done, rows, unit.constData(),
                     done == rows ? "\n" : "\r");
        std::fflush(to);
    }

private:
    FILE *to;
    // Kept as UTF-8 because fprintf() takes bytes, and converted once instead of at each drawing.
    QByteArray what, unit;
    QElapsedTimer clock;
    // The earliest time, on the clock above, at which an unfinished count is drawn again. Zero
    // lets the first call through.
    qint64 next = 0;
};

// The word list of the last import, left to the system: the program ends
// right after the import, and the system takes the memory back at once,
// where freeing a list of 50,000 entries object by object cost a tenth of
// the import. Held here, so that leak checkers see it still reachable.
Wordlist *lastImported = nullptr;

// Imports a workbook into a new or an existing project. The order matters: options and the
// workbook's presence are checked before anything is touched, then the lock is taken, and only
// then is it decided whether the project is new. A new one is built under a temporary name and
// linked into place after the save; an existing one is opened and backed up first.
int runImport(const Command &command, Run &run) {
    const QString list = run.args.positionals[0];
    QString project = run.args.positionals[1];
    // The ending is added before the lock, the existence test and the messages, so that they all
    // speak of the same file: "words" becomes "words.cb".
    if (!project.endsWith(QLatin1String(".cb"))) project += QLatin1String(".cb");

    const bool rowNumbers = run.args.has(QStringLiteral("--row-numbers"));
    // Columns counts from zero, while the command line counts from one. The -1 says there is no
    // number column, and 0, 1, 2 are the gloss, transcription and memo that the user would type as
    // 1,2,3.
    Columns columns = rowNumbers ? Columns{-1, 0, 1, 2} : defaultColumns;
    QString why;
    if (run.args.has(QStringLiteral("--columns")) &&
        !parseColumns(run.args.value(QStringLiteral("--columns")), rowNumbers, &columns, &why))
        return run.usage(command, why);
    if (run.args.has(QStringLiteral("--classify")) &&
        !run.prompter.parseClasses(run.args.value(QStringLiteral("--classify")), &why))
        return run.usage(command, why);
    // With the option absent the value is empty and falls through the tests below, leaving the
    // prompter's default, which keeps existing entries just as "keep" does.
    const QString duplicates = run.args.value(QStringLiteral("--duplicates"));
    if (duplicates == QLatin1String("overwrite")) {
        run.prompter.overwrite = true;
    } else if (duplicates == QLatin1String("ask")) {
        // The questions are read from standard input. Were that a pipe or a file, its contents
        // would be taken for answers, so the command stops before the import begins.
        if (!isatty(STDIN_FILENO))
            return run.usage(command, QStringLiteral("--duplicates ask 要在终端上询问，而标准输入不是终端。"));
        run.prompter.askTerminal = true;
    } else if (!duplicates.isEmpty() && duplicates != QLatin1String("keep")) {
        return run.usage(command, QStringLiteral("--duplicates 只能是 keep、overwrite 或 ask，而不是%1").arg(duplicates));
    }
    if (!QFileInfo(list).isFile()) return run.refuse(QStringLiteral("找不到Excel文件%1。").arg(list));

    // One writer at a time: another import, or a window, would overwrite
    // this import's entries at its next save (or this import theirs). A lock
    // that cannot be made at all (a folder that may not be written) leaves
    // the refusal to the save.
    auto lock = std::make_unique<ProjectLock>(project);
    if (lock->lock() == ProjectLock::Result::Held)
        return run.refuse(QStringLiteral("词表文件%1%2，未导入。").arg(project, lock->refusal()));

    // A new project is written under a temporary name beside it and takes
    // its name only once the import is complete: an import refused or
    // killed leaves no project behind (a later save of the project removes
    // the temporary file a kill left).
    const bool create = !QFileInfo::exists(project);
    // Taken before this run creates its temporary file, so that the time handed to
    // removeLeftovers() at the end is earlier than anything written by this import.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // The file the list is saved to: the project itself, or the temporary file while a new project
    // is being built. drop() relies on it to know what to delete.
    QString written = project;
    std::unique_ptr<Wordlist> wl;
    if (create) {
        // The name starts with the project's own path, which puts the file in the same folder.
        // That is needed for the last step, since a hard link cannot cross file systems.
        QTemporaryFile temporary(project + QStringLiteral(".saving-XXXXXX"));
        // The QTemporaryFile object ends with this block, but its file has to stay for the save
        // and for the final link.
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return run.refuse(QStringLiteral("无法新建词表文件%1：%2").arg(project, temporary.errorString()));
        // The real name is known only once the file is open. The mode set next follows the umask,
        // which can be read only by setting it, hence the two calls: with a umask of 022 the
        // result is 0666 & ~022, that is 0644.
        written = temporary.fileName();
        // A temporary file is private; the project gets the mode any new file would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.handle(), 0666 & ~mask);
        // As Wordlist::create() makes it, under the temporary name; written
        // once, with the import.
        wl = std::make_unique<Wordlist>();
        wl->prompter = &run.prompter;
        wl->path = written;
        // Taken from the final path, because the list's path at this point carries the temporary
        // ending, which must not find its way into the name.
        wl->name = Wordlist::nameFromPath(project);
        wl->new_version_init(false);
    } else {
        wl = run.open(project);
        if (!wl) return Refused;
        // The copy the window makes when it opens the project: a way back
        // from an import.
        wl->backups.on = true;
        // Made before load() changes anything, so the copy holds the project as it was before the
        // import.
        wl->backups.make(*wl);
    }
    // From here the list owns the lock. On an early return it is released along with the list, and
    // on success it is reset by hand further down, because the list itself is not destroyed then.
    wl->access.lock = std::move(lock);
    // The way out after a failure. It deletes only a file this run created: for an existing
    // project it leaves the file alone, and what was imported in memory is simply not saved.
    auto drop = [&] {
        if (create) QFile::remove(written);
        return Refused;
    };

    // Stays empty when load() gives up over a missing column, which it has already reported
    // through the prompter. That is different from a summary in which rows failed: those are
    // listed and the import still counts as done.
    std::optional<ImportSummary> summary;
    try {
        // Passed on by std::ref, so the importer drives this very object and its timing instead of
        // a copy. It therefore has to live until load() returns. When messages do not go to a
        // terminal, shown stays empty and no count is drawn.
        Progress progress(run.err);
        ImportProgress shown;
        if (isatty(fileno(run.err))) shown = std::ref(progress);
        summary = wordlist_import::load(*wl, list, columns, shown);
        // The one save of the import, inside the same try so that a full disk or a read-only
        // folder is reported and cleaned up like any other failure.
        if (summary) wl->save();
    } catch (const ImportError &e) {
        line(run.err, QStringLiteral("无法导入%1：%2").arg(list, QString::fromStdString(e.what())));
        return drop();
    } catch (const SaveError &e) {
        // For a new project e.path would be the temporary name, which means nothing to the user,
        // so the name that was asked for is shown.
        run.refuse(QStringLiteral("保存失败：无法写入%1（%2）。").arg(create ? project : e.path, e.reason));
        return drop();
    } catch (...) {
        line(run.err, QStringLiteral("导入失败：") + describe_failure(std::current_exception()));
        return drop();
    }
    if (!summary) return drop(); // a missing column, already told
    if (create) {
        // Never over a file that appeared meanwhile: linked, not renamed.
        const QByteArray from = QFile::encodeName(written), to = QFile::encodeName(project);
        int error = 0;
        // link() fails with EEXIST if the target exists, so the check and the naming are one step;
        // the temporary name is then removed and the file remains under its new one. If linking
        // fails for another reason, as on a file system without hard links, and no such file
        // exists, rename() does the job. Testing for existence before that matters, because
        // rename() would replace a file.
        if (::link(from.constData(), to.constData()) == 0) ::unlink(from.constData());
        else if (errno == EEXIST || QFileInfo::exists(project)) error = EEXIST;
        else if (::rename(from.constData(), to.constData()) != 0) error = errno;
        if (error) {
            run.refuse(QStringLiteral("无法新建词表文件%1：%2")
                           .arg(project, error == EEXIST ? QStringLiteral("已有同名的文件，没有替换它") : system_error_text(error)));
            return drop();
        }
        // The list still carries the temporary path, a name that no longer exists after the step
        // above.
        wl->path = project;
        // What an import killed before left beside it.
        SaveFile::removeLeftovers(project, started);
    }

    QJsonArray failures;
    for (const QString &f : summary->failures) failures.append(f);
    const QJsonObject json{
        {QStringLiteral("project"), project},
        {QStringLiteral("created"), create},
        {QStringLiteral("rows"), summary->counted},
        {QStringLiteral("imported"), summary->succeeded()},
        {QStringLiteral("failed"), summary->failures.size()},
        {QStringLiteral("unexpected"), summary->unexpected},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("entries"), wl->words.size()},
    };
    // The first arg() takes two strings and fills %1 and %2 together; the counts then fill the
    // lowest markers left, %3 and %4.
    QString plain = QStringLiteral("%1：%2\n成功导入：%3\n失败：%4\n")
                        .arg(create ? QStringLiteral("新建词表") : QStringLiteral("词表"), project)
                        .arg(summary->succeeded())
                        .arg(summary->failures.size());
    if (!summary->failures.isEmpty())
        plain += QStringLiteral("失败的编号为：") + summary->failures.join(QStringLiteral("、")) + QStringLiteral("。\n");
    // The lock goes now, with its file; the word list is left to the system.
    wl->access.lock.reset();
    // Null at the first import, where delete does nothing. If run() is called more than once in a
    // process, this frees the earlier list, so at most one is held.
    delete lastImported;
    lastImported = wl.release();
    return run.result(json, plain);
}

// Creates a project from one language of a CLDF dataset. The dataset is read and the language
// settled before the project is created, so a wrong dataset or language ID leaves no file behind.
// Unlike runImport() it never adds to an existing project and works under the final name from the
// start.
int runImportCldf(const Command &command, Run &run) {
    const QString metadata = run.args.positionals[0];
    QString project = run.args.positionals[1];
    if (!project.endsWith(QLatin1String(".cb"))) project += QLatin1String(".cb");
    QString why;
    if (run.args.has(QStringLiteral("--classify")) &&
        !run.prompter.parseClasses(run.args.value(QStringLiteral("--classify")), &why))
        return run.usage(command, why);
    if (QFileInfo::exists(project))
        return run.refuse(QStringLiteral("词表文件%1已存在：从CLDF数据集新建词表不会替换它。").arg(project));
    const bool terminal = isatty(fileno(run.err));

    std::optional<cldf::Dataset> dataset;
    try {
        Progress progress(run.err, QStringLiteral("读取中"), QStringLiteral("KB"));
        // Reading and importing are counted separately, here in KB and later in concepts. Without
        // a terminal an empty ImportProgress is passed, which means no count.
        dataset = cldf::Dataset::open(metadata, terminal ? ImportProgress(std::ref(progress)) : ImportProgress());
    } catch (const cldf::DatasetError &e) {
        return run.refuse(QStringLiteral("无法读取CLDF数据集：") + e.message);
    }
    const QVector<cldf::DatasetLanguage> languages = dataset->languages();
    QString language = run.args.value(QStringLiteral("--language"));
    if (language.isEmpty()) {
        // A single language needs no option. With several the user has to choose, so the message
        // lists each ID with its name and number of forms. A dataset with no language ends here
        // too, which is what makes first() below valid.
        if (languages.size() != 1) {
            QString list = QStringLiteral("数据集中有%1种语言，请用 --language 选择一种：").arg(languages.size());
            for (const cldf::DatasetLanguage &l : languages)
                list += QStringLiteral("\n  %1\t%2\t%3个形式").arg(l.id, l.name).arg(l.forms);
            return run.usage(command, list);
        }
        language = languages.first().id;
    }
    // IDs are compared exactly, case included. A language taken from the list above passes this
    // trivially; the test is there for one typed by the user.
    if (std::none_of(languages.begin(), languages.end(), [&](const cldf::DatasetLanguage &l) { return l.id == language; }))
        return run.refuse(QStringLiteral("数据集中没有语言“%1”。").arg(language));

    std::unique_ptr<Wordlist> wl;
    try {
        // Writes the new project at once, so a folder that cannot be written to is found out
        // before the import has done its work.
        wl = Wordlist::create(project, &run.prompter);
    } catch (const SaveError &e) {
        return run.refuse(QStringLiteral("无法新建词表文件%1：%2").arg(project, e.reason));
    }
    cldf::CldfImportSummary summary;
    try {
        Progress progress(run.err, QStringLiteral("导入中"), QStringLiteral("个概念"));
        summary = cldf::import_language(*wl, *dataset, language, terminal ? ImportProgress(std::ref(progress)) : ImportProgress());
        wl->save();
    } catch (const SaveError &e) {
        return run.refuse(QStringLiteral("保存失败：无法写入%1（%2）。").arg(e.path, e.reason));
    } catch (...) {
        // The file was created a few lines above by this run, and without the import it would be
        // an empty project that blocks the next attempt with the same name.
        QFile::remove(project);
        return run.refuse(QStringLiteral("导入失败：") + describe_failure(std::current_exception()));
    }
    const QJsonObject json{
        {QStringLiteral("project"), project},
        {QStringLiteral("language"), language},
        {QStringLiteral("entries"), summary.entries},
        {QStringLiteral("forms"), summary.forms},
        {QStringLiteral("failed"), summary.failures.size()},
        {QStringLiteral("failures"), QJsonArray::fromStringList(summary.failures)},
    };
    QString plain = QStringLiteral("新建词表：%1\n语言：%2\n条目：%3\n形式：%4\n未能导入：%5\n")
                        .arg(project, language)
                        .arg(summary.entries)
                        .arg(summary.forms)
                        .arg(summary.failures.size());
    if (!summary.failures.isEmpty())
        plain += QStringLiteral("未能导入的形式为：") + summary.failures.join(QStringLiteral("、")) + QStringLiteral("。\n");
    return run.result(json, plain);
}

// ------------------------------------------------------------------ exports

// The failures an export can meet, told as the window tells them.
int exportFailure(Run &run) {
    // Rethrows the exception being handled in order to sort it by type, which lets the export
    // commands share one set of messages. It may be called only from inside a catch block: with no
    // exception in flight, a bare throw ends the program.
    try {
        throw;
    } catch (const ExportAccessDenied &e) {
        return run.refuse(e.advice());
    } catch (const RowNumbersError &e) {
        return run.refuse(QStringLiteral("以下编号无法作为行号：%1。未导出。").arg(e.nums.join(QStringLiteral("、"))));
    } catch (const TooManyRowsError &e) {
        return run.refuse(e.message);
    } catch (const ExportError &e) {
        return run.refuse(QStringLiteral("导出失败：") + QString::fromStdString(e.what()));
    } catch (...) {
        return run.refuse(QStringLiteral("导出失败：") + describe_failure(std::current_exception()));
    }
}

// "xls" or "xlsx" by the name's ending, or empty for any other name.
QString workbookFormat(const QString &path) {
    // The dot belongs to the comparison, so the order of the two endings does not matter: "a.XLSX"
    // does not end in ".xls" and gives "xlsx". The result is lower case whatever the name looks
    // like, ready to be compared with --format.
    for (const QString &format : {QStringLiteral("xls"), QStringLiteral("xlsx")})
        if (path.endsWith(QLatin1Char('.') + format, Qt::CaseInsensitive)) return format;
    return {};
}

// Exports to a workbook or to a CLDF folder. Format, file name and row number option are checked
// against each other before the project is opened, so a wrong command line fails quickly and
// without reading the list.
int runExport(const Command &command, Run &run) {
    const QString out = run.args.positionals[1];
    QString format = run.args.value(QStringLiteral("--format"));
    // Without --format the ending of OUT decides. A folder name has no workbook ending, so CLDF
    // has to be asked for by name.
    if (format.isEmpty()) {
        format = workbookFormat(out);
        if (format.isEmpty())
            return run.usage(command,
                             QStringLiteral("不知道要导出成什么格式：%1不是.xls或.xlsx文件；导出为CLDF请加 --format cldf").arg(out));
    }
    if (format != QLatin1String("cldf")) {
        if (format != QLatin1String("xls") && format != QLatin1String("xlsx"))
            return run.usage(command, QStringLiteral("--format 只能是 xls、xlsx 或 cldf，而不是%1").arg(format));
        // The writer follows the name's ending: the two must agree.
        if (workbookFormat(out) != format)
            return run.usage(command, QStringLiteral("导出为%1时文件名应以.%1结尾，而不是%2").arg(format, out));
    }
    // In a workbook the entry numbers can become row numbers and the number column is then left
    // out. CLDF has no such layout, so the combination is turned down instead of being ignored.
    const bool rowNumbers = run.args.has(QStringLiteral("--row-numbers"));
    if (rowNumbers && format == QLatin1String("cldf"))
        return run.usage(command, QStringLiteral("--row-numbers 只用于Excel文件"));

    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    if (wl->words.isEmpty()) return run.refuse(QStringLiteral("没有可以导出的记音。"));
    // A number with a suffix, such as 12a, has no row of its own. This is found out before any
    // file is written.
    if (rowNumbers && !wordlist_export::numbers_may_be_rows(*wl))
        return run.refuse(QStringLiteral("有带后缀的编号，不能以编号为行号。未导出。"));
    QJsonArray files;
    QStringList leftOut; // recordings the CLDF export could not copy, already logged
    try {
        if (format == QLatin1String("cldf")) {
            // save_cldf() returns names relative to the folder, so OUT is put in front to give
            // paths usable from where the command was run. Recordings that could not be copied are
            // collected in leftOut and do not make the export fail.
            for (const QString &f : cldf::save_cldf(*wl, out, &leftOut))
                files.append(QFileInfo(out + QLatin1Char('/') + f).filePath());
        } else {
            wordlist_export::save_excel(*wl, out, rowNumbers ? Columns{-1, 0, 1, 2} : defaultColumns);
            files.append(out);
        }
    } catch (...) {
        return exportFailure(run);
    }
    QJsonObject result{{QStringLiteral("format"), format}, {QStringLiteral("files"), files},
                       {QStringLiteral("entries"), wl->words.size()}};
    // The key is present only if something was left out, so a script can test for it.
    if (!leftOut.isEmpty()) result.insert(QStringLiteral("recordings_left_out"), QJsonArray::fromStringList(leftOut));
    return run.result(result, leftOut.isEmpty() ? QStringLiteral("导出成功！\n")
                                                : QStringLiteral("导出成功！%1个录音没有导出。\n").arg(leftOut.size()));
}

// Exports the table of homophones as a workbook, one sheet for each final or each initial. The
// options only configure a Tongyinzibiao, which save_excel() then writes out.
int runSyllabary(const Command &command, Run &run) {
    const QString out = run.args.positionals[1];
    if (workbookFormat(out).isEmpty())
        return run.usage(command, QStringLiteral("同音字表只能导出为.xls或.xlsx文件，而不是%1").arg(out));
    const QString by = run.args.value(QStringLiteral("--by"));
    if (!by.isEmpty() && by != QLatin1String("final") && by != QLatin1String("initial"))
        return run.usage(command, QStringLiteral("--by 只能是 final 或 initial，而不是%1").arg(by));
    // Anything but "initial" means by final; other spellings were turned down just above, so this
    // covers "final" and the option left out.
    const bool byFinal = by != QLatin1String("initial");

    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    if (wl->ym.isEmpty()) return run.refuse(QStringLiteral("没有可以导出的记音。"));
    const QStringList &inventory = byFinal ? wl->ym : wl->sm;
    // No value means no restriction, which is not the same as an empty list. It is set only when
    // --only was given.
    std::optional<QStringList> chosen;
    if (run.args.has(QStringLiteral("--only"))) {
        const QStringList asked = run.args.value(QStringLiteral("--only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QStringList missing;
        for (const QString &s : asked)
            if (!inventory.contains(s.trimmed())) missing << s.trimmed();
        if (!missing.isEmpty())
            return run.refuse(QStringLiteral("词表里没有这些%1：%2。")
                                  .arg(byFinal ? QStringLiteral("韵母") : QStringLiteral("声母"),
                                       missing.join(QStringLiteral("、"))));
        chosen = QStringList();
        for (const QString &s : inventory)
            if (asked.contains(s)) chosen->append(s);
    }
    Tongyinzibiao tyzb(wl.get(), true);
    // The first argument is the compact layout, the opposite of --complete, hence the negation.
    tyzb.set_options(!run.args.has(QStringLiteral("--complete")), byFinal, run.args.has(QStringLiteral("--ipa")),
                     chosen);
    try {
        syllabary_export::save_excel(tyzb, out);
    } catch (...) {
        return exportFailure(run);
    }
    QJsonArray sheets;
    for (const QString &s : tyzb.show_part()) sheets.append(s);
    return run.result({{QStringLiteral("files"), QJsonArray{out}}, {QStringLiteral("sheets"), sheets}},
                      QStringLiteral("保存成功！\n"));
}

// ------------------------------------------------------------------ reading

// The language's metadata changed as `sets` ("key=value") say, checked as
// the dialog checks it; false with the reason in *why, *usage telling
// whether it was the command line that was wrong.
bool setLanguage(Language &language, const QStringList &sets, QString *why, bool *usage) {
    // Changes are made on a copy and assigned back only after the whole has been checked. One bad
    // --set among several therefore leaves the caller's language as it was.
    Language changed = language;
    for (const QString &set : sets) {
        // Splits at the first equals sign, so a value may contain more of them: "source=a=b" sets
        // source to "a=b". An index of 0 would be an empty key and -1 no sign at all; both are
        // answered with the expected form.
        const int equals = set.indexOf(QLatin1Char('='));
        const Language::Field *field = equals > 0 ? Language::field(set.left(equals)) : nullptr;
        if (!field) {
            *usage = true;
            *why = equals > 0 ? QStringLiteral("--set 不认识“%1”：语言信息没有这一项").arg(set.left(equals))
                              : QStringLiteral("--set 应为 KEY=VALUE，而不是%1").arg(set);
            return false;
        }
        // The field table gives a pointer to the member, so no key needs code of its own.
        // "speaker=" leaves an empty string, which is how an item is cleared; when a key comes
        // twice the later one wins.
        changed.*field->member = set.mid(equals + 1).trimmed();
    }
    *why = changed.problem();
    if (!why->isEmpty()) {
        *usage = false;
        return false;
    }
    language = changed;
    return true;
}

// Prints the summary of a project, after applying any --set. The changes are saved before the
// summary is made, so what is printed is what the file now holds.
int runInfo(const Command &command, Run &run) {
    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    if (!run.args.sets.isEmpty()) {
        QString why;
        bool usage = false;
        Language language = wl->language;
        if (!setLanguage(language, run.args.sets, &why, &usage))
            return usage ? run.usage(command, why) : run.refuse(why + QStringLiteral("语言信息未修改。"));
        // Setting a value that is already there writes nothing, so the file stays untouched.
        if (language != wl->language) {
            wl->language = language;
            try {
                wl->save();
            } catch (const SaveError &e) {
                return run.refuse(QStringLiteral("保存失败：无法写入%1（%2）。").arg(e.path, e.reason));
            }
        }
    }
    const ProjectInfo info = inventory::project_info(*wl);
    QJsonObject languageJson;
    QString languageText;
    for (const Language::Field &f : Language::fields()) {
        // JSON gets each field, empty or not, so that its keys are the same for any project; the
        // text shows only those filled in.
        const QString &value = wl->language.*f.member;
        languageJson.insert(QLatin1String(f.key), value);
        if (!value.isEmpty()) languageText += QStringLiteral("  %1：%2\n").arg(f.label, value);
    }
    QJsonObject json{{QStringLiteral("name"), wl->name},
                     {QStringLiteral("language"), languageJson},
                     {QStringLiteral("entries"), info.entries},
                     {QStringLiteral("variants"), info.variants},
                     {QStringLiteral("syllables"), info.syllables},
                     {QStringLiteral("morphemes"), info.morphemes}};
    QString plain = QStringLiteral("词表：%1\n").arg(wl->name);
    if (!languageText.isEmpty()) plain += QStringLiteral("语言信息：\n") + languageText;
    plain += QStringLiteral("条目：%1\n记音：%2\n音节：%3\n语素：%4\n")
                        .arg(info.entries)
                        .arg(info.variants)
                        .arg(info.syllables)
                        .arg(info.morphemes);
    // Ties each of the three inventories to its JSON key and its heading so that one loop can
    // print them. The segments are references into info, which has to outlive this table.
    const struct {
        const char *key;
        QString title;
        const QVector<SegmentInfo> &segments;
    } tables[] = {{"initials", QStringLiteral("声母"), info.initials},
                  {"finals", QStringLiteral("韵母"), info.finals},
                  {"tones", QStringLiteral("声调"), info.tones}};
    for (const auto &t : tables) {
        QJsonArray rows;
        plain += QStringLiteral("%1（%2个）：\n").arg(t.title).arg(t.segments.size());
        for (const SegmentInfo &s : t.segments) {
            rows.append(QJsonObject{{QStringLiteral("segment"), s.segment},
                                    {QStringLiteral("syllables"), s.syllables},
                                    {QStringLiteral("examples"), QJsonArray::fromStringList(s.examples)}});
            plain += QStringLiteral("  %1\t%2\t%3\n").arg(s.segment).arg(s.syllables).arg(s.examples.join(QStringLiteral("、")));
        }
        json.insert(QLatin1String(t.key), rows);
    }
    return run.result(json, plain);
}

// Prints the tone sandhi table: a line of text for each pattern, and cells that hold their
// patterns in the JSON. Both are built in the same pass and so follow the same order.
int runSandhi(const Command &, Run &run) {
    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    const SandhiTable table(*wl);
    QJsonArray cells;
    QString plain;
    // The heading is left out for an empty table, so that the plain text is empty and nothing
    // reaches the output stream; the remark below goes to the message stream.
    if (!table.isEmpty()) plain = QStringLiteral("连读变调：%1对\n").arg(table.pairs);
    for (const SandhiCell &cell : table.cells) {
        // A cell stores positions, not tones: its row indexes the tones of the first syllable and
        // its column those of the second.
        const QString &first = table.rows[cell.row], &second = table.columns[cell.column];
        QJsonArray patterns;
        for (const SandhiPattern &p : cell.patterns) {
            QJsonArray examples;
            QStringList names;
            for (const SyllableRef &e : p.examples) {
                examples.append(QJsonObject{{QStringLiteral("num"), e.num->num},
                                            {QStringLiteral("gloss"), wl->words.value(e.num)->gloss},
                                            {QStringLiteral("variant"), e.i},
                                            {QStringLiteral("syllable"), e.j}});
                names << SandhiTable::example_text(*wl, e);
            }
            patterns.append(QJsonObject{{QStringLiteral("first"), p.first},
                                        {QStringLiteral("second"), p.second},
                                        {QStringLiteral("count"), p.count},
                                        {QStringLiteral("examples"), examples}});
            plain += QStringLiteral("%1+%2\t%3\t%4\t%5\n")
                         .arg(first, second, p.text())
                         .arg(p.count)
                         .arg(names.join(QStringLiteral("、")));
        }
        cells.append(QJsonObject{{QStringLiteral("first"), first},
                                 {QStringLiteral("second"), second},
                                 {QStringLiteral("patterns"), patterns}});
    }
    if (table.isEmpty() && !run.args.json) line(run.err, QStringLiteral("没有带连读变调的音节。"));
    return run.result({{QStringLiteral("pairs"), table.pairs},
                       {QStringLiteral("rows"), QJsonArray::fromStringList(table.rows)},
                       {QStringLiteral("columns"), QJsonArray::fromStringList(table.columns)},
                       {QStringLiteral("cells"), cells}},
                      plain);
}

int runReport(const Command &command, Run &run) {
    const QString out = run.args.positionals[1];
    // The cheap checks come first: the file name, then the graphical application, and only then is
    // the project read.
    if (!out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return run.usage(command, QStringLiteral("音系报告只能导出为.pdf文件，而不是%1").arg(out));
    // Fonts and text layout need the application of Qt Gui (main makes one
    // for this command, on no screen).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return run.refuse(QStringLiteral("无法排版音系报告：没有图形环境。"));
    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    if (wl->sd.isEmpty()) return run.refuse(QStringLiteral("没有可以导出的记音。"));
    try {
        sound_report::save_pdf(*wl, out);
    } catch (...) {
        return exportFailure(run);
    }
    return run.result({{QStringLiteral("files"), QJsonArray{out}}}, QStringLiteral("导出成功！\n"));
}

// Tells whether a project file is intact. It calls ProjectFile::load() itself and not run.open(),
// because it needs the list of repairs and the separate problems, which run.open() would reduce to
// one line of text.
int runCheck(const Command &, Run &run) {
    const QString path = run.args.positionals[0];
    QJsonObject json{{QStringLiteral("file"), path}};
    std::unique_ptr<Wordlist> wl;
    ProjectFile::LoadInfo info;
    QString why;
    QStringList problems;
    if (!QFileInfo::exists(path)) {
        why = QStringLiteral("找不到词表文件%1。").arg(path);
    } else {
        try {
            wl = ProjectFile::load(path, &info);
        } catch (const ProjectFileError &e) {
            why = e.detail + e.unchecked;
            problems = e.problems;
        } catch (...) {
            why = describe_failure(std::current_exception());
        }
    }
    // Two conditions: the file could be loaded, and loading had nothing to mend. A file that loads
    // with repairs is reported as not sound but still gets its counts.
    const bool sound = wl && info.repairs.isEmpty();
    json.insert(QStringLiteral("sound"), sound);
    if (!wl) {
        json.insert(QStringLiteral("problem"), why);
        // A single problem is already spelled out in the reason, so the list is used only from two
        // on. The text after the last problem is then cut from the reason, one more character
        // being skipped for the full stop: from "A；B。C" with the problems A and B, "C" remains.
        if (problems.size() > 1) {
            // Every record found wrong, one a line; then what could not
            // be checked because of them.
            json.insert(QStringLiteral("problems"), QJsonArray::fromStringList(problems));
            // After the list and its full stop: the count of those not
            // listed, and what could not be checked.
            const QString after = why.mid(why.lastIndexOf(problems.last()) + problems.last().size() + 1);
            run.result(json, QStringLiteral("%1：已损坏，以下各处有误：\n%2\n%3")
                                 .arg(path, problems.join(QLatin1Char('\n')),
                                      after.isEmpty() ? QString() : after + QLatin1Char('\n')));
        } else {
            run.result(json, QStringLiteral("%1：已损坏。%2\n").arg(path, why));
        }
        // The findings are a result and went to the output stream, but the exit code has to tell a
        // script that the file is not intact, so the Ok from result() is dropped.
        return Refused;
    }
    json.insert(QStringLiteral("entries"), wl->words.size());
    json.insert(QStringLiteral("morphemes"), wl->morphemes.size());
    if (!sound) {
        // Readable, but not as written: what opening it mends.
        json.insert(QStringLiteral("repairs"), QJsonArray::fromStringList(info.repairs));
        run.result(json, QStringLiteral("%1：有%2处不一致，打开时会修复：\n%3\n")
                             .arg(path)
                             .arg(info.repairs.size())
                             .arg(info.repairs.join(QLatin1Char('\n'))));
        return Refused;
    }
    return run.result(json, QStringLiteral("%1：完好（%2个条目，%3个语素）。\n")
                                .arg(path)
                                .arg(wl->words.size())
                                .arg(wl->morphemes.size()));
}

// Analyses the recordings by tone and prints three parts: the categories with a suggested value,
// the recordings whose contour is closer to another tone, and those that could not be analysed.
// Each part is left out of the text when it is empty, while its JSON array is still there.
int runTones(const Command &, Run &run) {
    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    Progress progress(run.err, QStringLiteral("分析中"), QStringLiteral("个录音"));
    const tones::ProjectTones p = tones::analyse_project(*wl, [&](int done, int total) { progress(done, total); });
    // A reference into p, which also owns the recordings that the indexes below lead to.
    const tones::Analysis &a = p.analysis;
    QString plain;
    QJsonArray categories, suspects, leftOut;
    if (!a.categories.isEmpty())
        plain += QStringLiteral("声调分析：%1个录音，音高范围%2–%3 Hz\n调类\t数目\t记的调值\t建议调值\t平均时长\n")
                     .arg(a.contours.size())
                     .arg(qRound(a.fmin))
                     .arg(qRound(a.fmax));
    for (const tones::Category &c : a.categories) {
        QJsonArray mean;
        // Rounded to three decimals to keep the JSON short: 0.12345 times 1000 is 123.45, which
        // rounds to 123 and gives 0.123.
        for (double t : c.mean) mean.append(std::round(t * 1000) / 1000);
        categories.append(QJsonObject{{QStringLiteral("tone"), c.tone},
                                      {QStringLiteral("count"), c.contours.size()},
                                      {QStringLiteral("suggested"), c.suggested},
                                      {QStringLiteral("seconds"), std::round(c.seconds * 1000) / 1000},
                                      {QStringLiteral("mean"), mean}});
        // The tone fills both places marked %1, as the name of the category and as the value
        // written down for it. The next arg() calls fill %2, %3 and %4 in turn, the last with two
        // decimals, so 0.256 seconds reads 0.26.
        plain += QStringLiteral("%1\t%2\t%1\t%3\t%4秒\n")
                     .arg(c.tone)
                     .arg(c.contours.size())
                     .arg(c.suggested)
                     .arg(c.seconds, 0, 'f', 2);
    }
    // The JSON fields that suspects and left out recordings share; each loop then adds the one
    // that is its own, closer or reason.
    const auto entry = [&](const tones::Recording &r) {
        return QJsonObject{{QStringLiteral("num"), r.num->num},
                           {QStringLiteral("gloss"), r.word->gloss},
                           {QStringLiteral("variant"), r.i},
                           {QStringLiteral("tone"), r.tone}};
    };
    if (!a.suspects.isEmpty()) plain += QStringLiteral("可能记错的：\n");
    for (const tones::Suspect &s : a.suspects) {
        // Two steps: the suspect names a contour, and the contour names its recording. The left
        // out ones below had no contour, so their index leads straight to the recording.
        const tones::Recording &r = p.recordings[a.contours[s.contour].index];
        QJsonObject o = entry(r);
        o.insert(QStringLiteral("closer"), s.closer);
        suspects.append(o);
        plain += QStringLiteral("  %1\t记为%2，更接近%3\n").arg(tones::recording_name(r), r.tone, s.closer);
    }
    if (!a.leftOut.isEmpty()) plain += QStringLiteral("没有分析的：\n");
    for (const tones::LeftOut &l : a.leftOut) {
        const tones::Recording &r = p.recordings[l.index];
        QJsonObject o = entry(r);
        o.insert(QStringLiteral("reason"), l.reason);
        leftOut.append(o);
        plain += QStringLiteral("  %1\t%2\n").arg(tones::recording_name(r), l.reason);
    }
    if (p.recordings.isEmpty() && !run.args.json) line(run.err, QStringLiteral("没有可分析的录音（单音节读音的录音，或标记了音节的多音节录音）。"));
    return run.result({{QStringLiteral("recordings"), p.recordings.size()},
                       {QStringLiteral("fmin"), std::round(a.fmin * 10) / 10},
                       {QStringLiteral("fmax"), std::round(a.fmax * 10) / 10},
                       {QStringLiteral("categories"), categories},
                       {QStringLiteral("suspects"), suspects},
                       {QStringLiteral("left_out"), leftOut}},
                      plain);
}

// ------------------------------------------------------------------ audio

int runAudio(const Command &command, Run &run) {
    // Takes the word after "audio" as a command of its own. It is an ordinary positional to
    // parse(), so its spelling has to be checked here.
    if (run.args.positionals[0] != QLatin1String("attach"))
        return run.usage(command, QStringLiteral("未知的录音命令%1").arg(run.args.positionals[0]));
    const QString project = run.args.positionals[1], dir = run.args.positionals[2];
    auto lock = std::make_unique<ProjectLock>(project);
    // The lock is taken before the project is read, so that the list opened below cannot be
    // outdated by another writer's save in between. Only a lock held by someone else stops the
    // command; any other outcome goes on, as in runImport().
    if (lock->lock() == ProjectLock::Result::Held)
        return run.refuse(QStringLiteral("词表文件%1%2，未添加录音。").arg(project, lock->refusal()));
    const std::unique_ptr<Wordlist> wl = run.open(project);
    if (!wl) return Refused;
    wl->access.lock = std::move(lock);
    audio_attach::Plan plan;
    try {
        // Planning matches files to entries, and carry_out() then acts on the result. A folder
        // that cannot be used is therefore reported before the list is changed.
        plan = audio_attach::plan(*wl, dir);
    } catch (const std::runtime_error &e) {
        return run.refuse(QString::fromStdString(e.what()) + QStringLiteral("，未添加录音。"));
    }
    {
        // The whole folder is one command in the history. The braces end it before the save that
        // follows.
        History::Command c(wl->history, QStringLiteral("导入录音文件夹"));
        audio_attach::carry_out(*wl, plan, run.args.has(QStringLiteral("--replace")));
    }
    using K = audio_attach::Item::Kind;
    // Counted after carry_out(), which has the last word on what was attached. If all files were
    // kept, unmatched or failed, the project is not written.
    if (plan.count(K::Attach) + plan.count(K::Replace) > 0) {
        try {
            wl->save();
        } catch (const SaveError &e) {
            return run.refuse(QStringLiteral("保存失败：无法写入%1（%2）。").arg(e.path, e.reason));
        }
    }
    QJsonArray items;
    for (const audio_attach::Item &i : plan.items) {
        // Indexed by the number of the kind, so the order has to follow that of Item::Kind; a kind
        // added there needs its word at the same place here.
        static const char *const kinds[] = {"attached", "replaced", "kept", "no match", "ambiguous", "failed"};
        QJsonObject o{{QStringLiteral("file"), i.file}, {QStringLiteral("result"), QLatin1String(kinds[int(i.kind)])}};
        // A file that matches no entry has no word, and gets only its name and result.
        if (i.word) {
            o.insert(QStringLiteral("num"), i.word->num->num);
            // Counted from one for the reader, while the index into ipalist below counts from
            // zero: variant 0 is printed as 1.
            o.insert(QStringLiteral("variant"), i.variant + 1);
            // For an ambiguous or failed file no recording was attached, so none is named.
            if (i.kind != K::Ambiguous && i.kind != K::Failed)
                o.insert(QStringLiteral("recording"), i.word->ipalist[i.variant].audio);
        }
        if (!i.reason.isEmpty()) o.insert(QStringLiteral("reason"), i.reason);
        items.append(o);
    }
    const QJsonObject json{{QStringLiteral("folder"), plan.folder},
                           {QStringLiteral("attached"), plan.count(K::Attach)},
                           {QStringLiteral("replaced"), plan.count(K::Replace)},
                           {QStringLiteral("kept"), plan.count(K::Kept)},
                           {QStringLiteral("no_match"), plan.count(K::NoMatch)},
                           {QStringLiteral("ambiguous"), plan.count(K::Ambiguous)},
                           {QStringLiteral("failed"), plan.count(K::Failed)},
                           {QStringLiteral("ignored"), plan.ignored},
                           {QStringLiteral("files"), items}};
    return run.result(json, audio_attach::report(plan) + QLatin1Char('\n'));
}

// Looks the text up as the search bar does and prints morphemes first, then entries. The search
// returns indexes for morphemes and Num pointers for entries, so each is looked up in the list
// before it is printed.
int runSearch(const Command &, Run &run) {
    const std::unique_ptr<Wordlist> wl = run.open(run.args.positionals[0]);
    if (!wl) return Refused;
    const SearchResult found = wordlist_search::search(*wl, run.args.positionals[1]);
    QJsonArray morphemes, entries;
    QString plain;
    for (int k : found.morphemes) {
        const Morpheme &m = *wl->morphemes[k];
        QJsonArray members;
        QStringList memberText;
        for (const auto &entry : m.syl_dic()) {
            const Word *w = wl->words.value(entry.first);
            // value() gives null for a Num that is not among the words; such a member is passed
            // over instead of being followed.
            if (!w) continue;
            members.append(QJsonObject{{QStringLiteral("num"), entry.first->num}, {QStringLiteral("gloss"), w->gloss}});
            memberText << entry.first->num + QLatin1Char(' ') + w->gloss;
        }
        // A morpheme may have no syllable, in which case the column stays empty but is still
        // there.
        const QString ipa = m.ipa ? m.ipa->syllable : QString();
        morphemes.append(QJsonObject{{QStringLiteral("name"), m.name},
                                     {QStringLiteral("ipa"), ipa},
                                     {QStringLiteral("memo"), m.memo},
                                     {QStringLiteral("members"), members}});
        plain += QStringLiteral("语素\t%1\t%2\t%3\n").arg(m.name, ipa, memberText.join(QStringLiteral("、")));
    }
    for (Num *num : found.entries) {
        const Word *w = wl->words.value(num);
        if (!w) continue;
        entries.append(QJsonObject{{QStringLiteral("num"), num->num},
                                   {QStringLiteral("gloss"), w->gloss},
                                   {QStringLiteral("transcription"), w->one_line()},
                                   {QStringLiteral("memo"), w->memo}});
        plain += QStringLiteral("%1\t%2\t%3\n").arg(num->num, w->gloss, w->one_line());
    }
    if (found.isEmpty() && !run.args.json) line(run.err, QStringLiteral("无结果"));
    return run.result({{QStringLiteral("morphemes"), morphemes}, {QStringLiteral("entries"), entries}}, plain);
}

} // namespace

// Handles general help and the version first, then hands over to one subcommand. The streams are
// parameters, so a caller can send results and messages where it likes. The return value is the
// exit code.
int run(const QStringList &args, FILE *out, FILE *err) {
    // value() gives an empty string for a missing index, so this line is valid even before the
    // test for an empty list.
    const QString first = args.value(0);
    if (args.isEmpty()) {
        put(err, overview());
        return Usage;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        const Command *command = findCommand(args.value(1));
        // Help that was asked for is a result: it goes to the output stream and returns Ok. The
        // same overview after a mistake goes to the message stream with Usage.
        put(out, command ? usageLine(*command) + QLatin1Char('\n') + command->help + QLatin1Char('\n') : overview());
        return Ok;
    }
    if (first == QLatin1String("--version")) {
        line(out, QStringLiteral("jiyin-cli " JIYIN_VERSION));
        return Ok;
    }
    const Command *command = findCommand(first);
    if (!command) {
        line(err, QStringLiteral("未知的命令%1").arg(first));
        put(err, overview());
        return Usage;
    }
    Args parsed;
    QString why;
    // The outcome is kept and looked at only after the test for help, so that help asked for ahead
    // of a mistake is still given.
    const bool ok = parse(*command, args.mid(1), &parsed, &why);
    // Declared after parsed, which it refers to, and so destroyed before it. From here until the
    // function returns, the core's log lines go through this run's prompter.
    Run run(parsed, out, err);
    if (parsed.help) {
        put(out, usageLine(*command) + QLatin1Char('\n') + command->help + QLatin1Char('\n'));
        return Ok;
    }
    if (!ok) return run.usage(*command, why);
    using Body = int (*)(const Command &, Run &);
    // Must have an entry for each name in commands(): value() gives a null pointer for a missing
    // one, and the call below would follow it.
    static const QMap<QString, Body> bodies{
        {QStringLiteral("import"), runImport}, {QStringLiteral("import-cldf"), runImportCldf},
        {QStringLiteral("export"), runExport},
        {QStringLiteral("syllabary"), runSyllabary}, {QStringLiteral("info"), runInfo},
        {QStringLiteral("sandhi"), runSandhi}, {QStringLiteral("report"), runReport},
        {QStringLiteral("check"), runCheck},
        {QStringLiteral("search"), runSearch}, {QStringLiteral("tones"), runTones},
        {QStringLiteral("audio"), runAudio},
    };
    return bodies.value(command->name)(*command, run);
}

} // namespace cli

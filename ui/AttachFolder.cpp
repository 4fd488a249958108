/*
 * Lets the user pick a folder of recordings and attaches them to the readings of a word list. A
 * plan is made first, and it drives the question about replacing, the changes themselves and the
 * closing report. Nothing in the list is changed until the user has answered that question, and
 * the changes are made within one History command.
 */
#include "ui/AttachFolder.h"

#include "exchange/AudioAttach.h"
#include "model/History.h"
#include "model/Prompter.h"
#include "model/Recordings.h"
#include "model/Wordlist.h"

#include <QDir>
#include <stdexcept>

namespace attach_folder {

namespace {

// The lines of a box: a folder of thousands of files is not listed whole.
constexpr int kShownLines = 40;

// A report of 100 lines becomes its first 40 and a line saying that 60 more follow; one of exactly
// 40 is returned unchanged.
QString shortened(const QString &report) {
    QStringList lines = report.split(QLatin1Char('\n'));
    if (lines.size() <= kShownLines) return report;
    const int more = lines.size() - kShownLines;
    lines = lines.mid(0, kShownLines);
    lines << QStringLiteral("……（另有%1行）").arg(more);
    return lines.join(QLatin1Char('\n'));
}

// The headings of the report: how many of each, without the files.
QString counts(const QString &report) {
    QStringList out;
    const QStringList lines = report.split(QLatin1Char('\n'));
    for (int k = 1; k < lines.size(); ++k)
        if (!lines[k].startsWith(QLatin1Char(' '))) out << lines[k];
    return out.join(QLatin1Char('\n'));
}

} // namespace

void run(Wordlist &wordlist, Prompter &prompter) {
    const QString dir =
        prompter.directory(Prompter::Parent::MainWindow, QStringLiteral("导入录音文件夹"), QStringLiteral("."));
    if (dir.isEmpty()) return;
    audio_attach::Plan plan;
    try {
        plan = audio_attach::plan(wordlist, dir);
    } catch (const std::runtime_error &e) {
        prompter.tell(Prompter::Icon::Warning, Prompter::Parent::MainWindow, QStringLiteral("提示"),
                      QStringLiteral("无法读取录音文件夹。"), QString::fromStdString(e.what()));
        return;
    }
    using K = audio_attach::Item::Kind;
    // Stays false when no reading has a recording yet, as the question is then not asked.
    bool replace = false;
    if (const int taken = plan.count(K::Replace)) {
        Prompter::Question q;
        q.parent = Prompter::Parent::MainWindow;
        q.title = QStringLiteral("导入录音文件夹");
        q.text = QStringLiteral("有%1个读音已经有录音。用文件夹里的录音替换它们吗？").arg(taken);
        q.detail = QStringLiteral("原来的录音移到%1，可以撤销。\n\n")
                       .arg(QDir::toNativeSeparators(recordings::deleted_folder(wordlist))) +
                   shortened(audio_attach::report(plan));
        q.buttons = {{QStringLiteral("替换"), Prompter::Role::Yes},
                     {QStringLiteral("不替换"), Prompter::Role::No},
                     {QStringLiteral("取消"), Prompter::Role::Reject}};
        const int answer = prompter.ask(q);
        // 0 and 1 are the positions of the first two buttons. Any other answer ends here, so new
        // recordings are not attached either.
        if (answer != 0 && answer != 1) return;
        replace = answer == 0;
    }
    if (plan.count(K::Attach) + plan.count(K::Replace) > 0) {
        History::Command command(wordlist.history, QStringLiteral("导入录音文件夹"));
        audio_attach::carry_out(wordlist, plan, replace);
        // Counted again after carry_out, so the list is saved only if the plan still holds
        // something to attach or replace. The save happens while the command is open.
        if (plan.count(K::Attach) + plan.count(K::Replace) > 0) wordlist.save();
    }
    // Built anew from the plan as carry_out left it, not reused from the question.
    const QString report = audio_attach::report(plan);
    prompter.tell(Prompter::Icon::Information, Prompter::Parent::MainWindow, QStringLiteral("导入录音文件夹"),
                  counts(report).isEmpty() ? QStringLiteral("没有添加录音。") : counts(report), shortened(report));
}

} // namespace attach_folder

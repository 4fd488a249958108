// The attacks on the safety of a project, run for a bounded time and counted:
//
//   jiyin_attack SECONDS-PER-ATTACK JIYIN-CLI TST-SAVEKILL [attack...]
//
// Attacks: files (hostile project files: the committed corpus and its
// mutations, through the projectfile target), workbooks (hostile .xls and
// .xlsx, through their targets), commands (random commands with undos and
// redos, through the commands target), kills (the saving child of
// tests/tst_savekill killed at random moments), writers (two jiyin-cli import on one project at once).
// Every run either ends soundly or is counted as lost, and the input that
// lost is kept in the temporary folder named at the end. Built by
// scripts/attack; not a test.
#include "fuzz/targets.h"
#include "exchange/WordlistExport.h"
#include "model/Log.h"
#include "model/ProjectFile.h"
#include "model/Prompter.h"
#include "model/Wordlist.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// Answers every question with its first button and every other question
// with nothing.
class Quiet : public Prompter {
public:
    int ask(const Question &) override { return 0; }
    void tell(Icon, Parent, const QString &, const QString &) override {}
    std::optional<QString> line(const Line &) override { return std::nullopt; }
    QString openFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
};

// One generator serves mutate, the pauses before the kills and the random command runs. Its seed
// is fixed, so the sequence of draws is the same each time the program starts; which draw lands
// where still depends on how many inputs fit into the time and which attacks ran before.
QRandomGenerator &dice() {
    static QRandomGenerator generator(20261218);
    return generator;
}

// A file that cannot be opened reads as empty bytes and raises no error.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gathers the files of fuzz/corpus/<target> first and those of fuzz/regressions/<target> after
// them. A folder that does not exist adds nothing, so the result may be empty; fuzzAttack then
// makes no runs.
QVector<QByteArray> seeds(const QString &root, const QString &target) {
    QVector<QByteArray> out;
    for (const QString &dir : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
        const QDir d(root + QStringLiteral("/fuzz/") + dir + QLatin1Char('/') + target);
        for (const QString &name : d.entryList(QDir::Files)) out << readAll(d.filePath(name));
    }
    return out;
}

// One hostile variation of `seed`: bytes flipped, cut, repeated, tokens
// put in or ids swapped, a few at a time.
QByteArray mutate(QByteArray data) {
    static const QByteArray tokens[] = {"null", "0", "-1", "2147483648", "1e308", "\"\"", "\"s1\"", "\"w1\"",
                                        "\"m1\"", "\"n1\"", "[]", "{}", "true", "\"\\ud800\"", ",", "]", "}"};
    QRandomGenerator &r = dice();
    const int steps = 1 + int(r.bounded(4));
    // One to four steps, each working on the result of the one before. The test for emptiness is
    // needed in every round because a cut at 0 leaves nothing, and there would be no position left
    // to draw.
    for (int s = 0; s < steps && !data.isEmpty(); ++s) {
        const int at = int(r.bounded(data.size()));
        switch (r.bounded(6)) {
        // Flips a single bit: with bit 1 drawn, 'a' (0x61) becomes 'c' (0x63).
        case 0: data[at] = char(data[at] ^ (1 << r.bounded(8))); break;
        case 1: data.truncate(at); break;
        // Takes out at least one byte and never more than are left: in 100 bytes with `at` 90 the
        // bound is 10, so 1 to 10 bytes go.
        case 2: data.remove(at, 1 + int(r.bounded(qMin(64, data.size() - at)))); break;
        // Repeats up to 64 bytes from elsewhere in the data at this place. mid() stops at the end
        // of the data, so a piece taken near the end is just shorter.
        case 3: data.insert(at, data.mid(int(r.bounded(data.size())), 1 + int(r.bounded(64)))); break;
        case 4: data.insert(at, tokens[r.bounded(int(sizeof tokens / sizeof tokens[0]))]); break;
        default: {
            // The upper bound is exclusive, so the ids run from s1 to s19. The quotes belong to
            // the pattern: without them, s1 would also match the start of s12. Every place holding
            // `a` is changed, which can turn two ids into one; when `a` does not occur the data
            // stays as it is.
            const QByteArray a = "\"s" + QByteArray::number(r.bounded(1, 20)) + '"';
            const QByteArray b = "\"s" + QByteArray::number(r.bounded(1, 20)) + '"';
            data.replace(a, b);
        }
        }
    }
    return data;
}

// The outcome of one attack. The figures are finished phrases, which main joins with commas into
// one line; `lost` is added to the total that decides the exit status.
struct Count {
    QString name;
    QStringList figures;
    long long lost = 0;
};

// Runs `target` on the seeds and their mutations until the time is out.
Count fuzzAttack(const QString &name, const QVector<QByteArray> &from, fuzz::Target target, qint64 ms,
                 const QString &keep, const std::function<void(const QByteArray &)> &classify = {}) {
    Count c{name, {}, 0};
    long long runs = 0;
    QElapsedTimer t;
    t.start();
    // The clock is looked at only between inputs, so a slow input can run past the limit.
    for (int k = 0; t.elapsed() < ms && !from.isEmpty(); ++k) {
        const QByteArray seed = from[k % from.size()];
        // The first round gives every seed unchanged, later rounds a fresh mutation of each in
        // turn. With 5 seeds, k = 4 is the last seed as it stands and k = 7 is a mutation of seed
        // 2.
        const QByteArray data = k < from.size() ? seed : mutate(seed);
        ++runs;
        if (classify) classify(data);
        try {
            target(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        } catch (...) {
            ++c.lost;
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(fuzz::describe(std::current_exception())));
            // The number of the loss is part of the name, so a later loss in the same attack gets
            // a file of its own. The bytes are written as the target saw them, and can be given to
            // the matching libFuzzer target.
            QFile f(QStringLiteral("%1/%2-%3").arg(keep, name).arg(c.lost));
            if (f.open(QIODevice::WriteOnly)) f.write(data);
        }
    }
    c.figures << QStringLiteral("%1 inputs").arg(runs);
    return c;
}

// ------------------------------------------------------------------ kills

// `saver` saves a growing project over and over, every state recognisable
// (entries 1..k, each memo k): the child of tests/tst_savekill.
Count kills(qint64 ms, const QString &dir, const QString &saver) {
    Count c{QStringLiteral("kills during saves"), {}, 0};
    const QString path = dir + QStringLiteral("/kill.cb");
    // The number of entries found after the previous kill. A saved state must not shrink, so this
    // is the least that the next load may show; it goes back to 0 whenever the file is removed.
    int last = 0;
    long long rounds = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // A large project saves slowly: start again past a few hundred.
        if (last > 400) {
            QFile::remove(path);
            last = 0;
        }
        QProcess child;
        // Errors of the child go straight to our own stderr, while its stdout stays on the pipe,
        // where the loop below waits for a line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(saver, {QStringLiteral("--child"), path});
        if (!child.waitForStarted()) break;
        QDeadlineTimer started(30000);
        // Waits for the child's first line of output before the pause begins, so that the kill
        // does not merely hit the start of the process. The wait also ends when the child exits or
        // 30 seconds have passed.
        while (!child.canReadLine() && !started.hasExpired() && child.state() == QProcess::Running)
            child.waitForReadyRead(100);
        // Between 0 and just under 50 milliseconds, so that the kill falls at a different point of
        // the saving each round.
        QThread::usleep(dice().bounded(50000));
        ::kill(pid_t(child.processId()), SIGKILL);
        // The child must be gone before the file is read, or the check could meet a save still
        // under way. SIGKILL cannot be caught, so the child has no chance to tidy up.
        child.waitForFinished();
        ++rounds;
        QString wrong;
        try {
            const std::unique_ptr<Wordlist> wl = ProjectFile::load(path);
            const int count = wl->words.size();
            // Fewer entries than last time means that a save which had already been read back is
            // lost. More are fine: after 10, finding 12 is sound.
            if (count < last) wrong = QStringLiteral("%1 entries after %2").arg(count).arg(last);
            for (int k = 0; k < count && wrong.isEmpty(); ++k) {
                const auto &item = wl->words.at(k);
                // The memo of every entry names the size of the list it was saved with. In a sound
                // file of 12 entries the fourth has number 4 and memo 12; a memo of 11 there would
                // come from an earlier save.
                if (item.first->num != QString::number(k + 1) || item.second->memo != QString::number(count))
                    wrong = QStringLiteral("a mixture of two saves at entry %1").arg(k + 1);
            }
            last = count;
        } catch (const std::exception &e) {
            wrong = QString::fromUtf8(e.what());
        }
        if (!wrong.isEmpty()) {
            ++c.lost;
            std::fprintf(stderr, "kill %lld: %s\n", rounds, qPrintable(wrong));
            // The damaged project is copied under its own number before it is removed, so that the
            // next round starts with no file and is not counted as lost for the same damage.
            QFile::copy(path, QStringLiteral("%1/killed-%2.cb").arg(dir).arg(c.lost));
            QFile::remove(path);
            last = 0;
        }
    }
    c.figures << QStringLiteral("%1 kills").arg(rounds);
    return c;
}

// ---------------------------------------------------------------- writers

// A workbook of entries first..first+9.
QString workbook(const QString &dir, int first) {
    Quiet prompter;
    Wordlist wl;
    wl.prompter = &prompter;
    wl.new_version_init(false);
    for (int k = first; k < first + 10; ++k) {
        // The transcriptions go round ta1 to ta5: entry 101 gets ta2, since 101 % 5 + 1 is 2.
        const ParseResult p = wl.cut_sep(QStringLiteral("ta%1").arg(k % 5 + 1));
        wl.add_word(wl.make_num(QString::number(k)), QStringLiteral("词%1").arg(k), p.variants, QString());
    }
    const QString path = QStringLiteral("%1/list%2.xlsx").arg(dir).arg(first);
    wordlist_export::save_excel(wl, path);
    return path;
}

Count writers(qint64 ms, const QString &dir, const QString &cli) {
    Count c{QStringLiteral("two writers"), {}, 0};
    // Entries 1 to 10 and 101 to 110. The numbers do not overlap, so neither import has reason to
    // replace an entry of the other, and a missing number shows whose work is gone.
    const QString a = workbook(dir, 1), b = workbook(dir, 101);
    const QString path = dir + QStringLiteral("/two.cb");
    long long rounds = 0, bothDone = 0, oneRefused = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Each round begins without the project and the backups of the round before, so that
        // entries found later can only come from this round.
        QFile::remove(path);
        QDir(dir + QStringLiteral("/two.backups")).removeRecursively();
        // An existing project of one entry, so that both imports go into it.
        {
            Quiet prompter;
            auto wl = Wordlist::create(path, &prompter);
            wl->add_word(wl->make_num(QStringLiteral("0")), QStringLiteral("原有"), {}, QString());
            wl->save();
        }
        QProcess first, second;
        // start() does not wait for the program, so the second import is launched while the first
        // is under way. Waiting for the first before starting the second would take the race out
        // of the attack.
        first.start(cli, {QStringLiteral("import"), a, path});
        second.start(cli, {QStringLiteral("import"), b, path});
        first.waitForFinished(60000);
        second.waitForFinished(60000);
        ++rounds;
        // Both tests are needed: the exit code means nothing for a process that crashed.
        const bool aDone = first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0;
        const bool bDone = second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
        if (aDone && bDone) ++bothDone;
        else if (aDone != bDone) ++oneRefused;
        // Whatever an import said it did is in the file, and so is the
        // entry that was there.
        QString wrong;
        try {
            const std::unique_ptr<Wordlist> wl = ProjectFile::load(path);
            if (!wl->get_word(QStringLiteral("0"))) wrong = QStringLiteral("the first entry is gone");
            for (int k = 0; k < 10 && wrong.isEmpty(); ++k) {
                // Only an import that reported success is held to its entries. One that was
                // refused may leave its ten out, and the round still counts as sound.
                if (aDone && !wl->get_word(QString::number(1 + k))) wrong = QStringLiteral("the first import's entries are gone");
                if (bDone && !wl->get_word(QString::number(101 + k))) wrong = QStringLiteral("the second import's entries are gone");
            }
        } catch (const std::exception &e) {
            wrong = QString::fromUtf8(e.what());
        }
        if (!aDone && !bDone) wrong = QStringLiteral("both imports failed: ") + QString::fromUtf8(second.readAllStandardError());
        if (!wrong.isEmpty()) {
            ++c.lost;
            std::fprintf(stderr, "writers %lld: %s\n", rounds, qPrintable(wrong));
        }
    }
    c.figures << QStringLiteral("%1 rounds").arg(rounds) << QStringLiteral("%1 with one import refused").arg(oneRefused)
              << QStringLiteral("%1 with both done one after the other").arg(bothDone);
    return c;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    const qint64 seconds = args.value(0).toLongLong(&ok);
    // With no arguments value(0) is an empty string, which does not convert, so `ok` covers that
    // case too. Status 2 stands for wrong use, apart from the 1 that reports a loss.
    if (!ok || args.size() < 3) {
        std::fprintf(stderr, "usage: jiyin_attack SECONDS-PER-ATTACK JIYIN-CLI TST-SAVEKILL [files|workbooks|commands|kills|writers...]\n");
        return 2;
    }
    const QString cli = args[1], saver = args[2];
    QStringList attacks = args.mid(3);
    if (attacks.isEmpty())
        attacks = QStringList{QStringLiteral("files"), QStringLiteral("workbooks"), QStringLiteral("commands"),
                              QStringLiteral("kills"), QStringLiteral("writers")};
    core_log::set([](const QString &) {});
    const QString root = QStringLiteral(JIYIN_SOURCE_DIR);
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("jiyin-attack-XXXXXX")));
    // The folder has to outlive the program, since the inputs that lost something are in it and
    // its path is printed at the end.
    dir.setAutoRemove(false);
    const qint64 ms = seconds * 1000;
    QVector<Count> counts;
    for (const QString &attack : attacks) {
        std::fprintf(stderr, "attack %s for %llds\n", qPrintable(attack), seconds);
        if (attack == QLatin1String("files")) {
            long long opened = 0, refused = 0;
            const QString probe = dir.filePath(QStringLiteral("probe.cb"));
            Count c = fuzzAttack(QStringLiteral("hostile project files"), seeds(root, QStringLiteral("projectfile")),
                                 fuzz::projectFile, ms, dir.path(), [&](const QByteArray &data) {
                                     QFile f(probe);
                                     if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
                                     // Closed before the load, because QFile buffers its writes:
                                     // without this, ProjectFile::load could see a file cut short
                                     // and count the input as refused.
                                     f.close();
                                     try {
                                         ProjectFile::load(probe);
                                         ++opened;
                                     } catch (const ProjectFileError &) {
                                         ++refused;
                                     }
                                 });
            c.figures << QStringLiteral("%1 opened").arg(opened) << QStringLiteral("%1 refused with a message").arg(refused);
            counts << c;
        } else if (attack == QLatin1String("workbooks")) {
            // The two formats share the time of one attack: for 10 seconds each gets 5.
            counts << fuzzAttack(QStringLiteral("hostile .xls"), seeds(root, QStringLiteral("xls")), fuzz::xls, ms / 2,
                                 dir.path());
            counts << fuzzAttack(QStringLiteral("hostile .xlsx"), seeds(root, QStringLiteral("xlsx")), fuzz::xlsx,
                                 ms / 2, dir.path());
        } else if (attack == QLatin1String("commands")) {
            // Random choices, a few dozen commands each.
            QVector<QByteArray> inputs = seeds(root, QStringLiteral("commands"));
            // The 200 runs of 20 to 219 random bytes join the committed seeds, so they too are
            // first run unchanged and then mutated.
            for (int k = 0; k < 200; ++k) {
                QByteArray bytes(20 + int(dice().bounded(200)), '\0');
                for (char &b : bytes) b = char(dice().bounded(256));
                inputs << bytes;
            }
            Count c = fuzzAttack(QStringLiteral("random commands"), inputs, fuzz::commands, ms, dir.path());
            // The tally is kept beside the fuzz target and not in Count, so it is read only once
            // fuzzAttack has come back.
            c.figures << QStringLiteral("%1 commands").arg(fuzz::commandTally.commands)
                      << QStringLiteral("%1 undos").arg(fuzz::commandTally.undos)
                      << QStringLiteral("%1 redos").arg(fuzz::commandTally.redos);
            counts << c;
        } else if (attack == QLatin1String("kills")) {
            counts << kills(ms, dir.path(), saver);
        } else if (attack == QLatin1String("writers")) {
            counts << writers(ms, dir.path(), cli);
        } else {
            // Names are checked only when their turn comes. An unknown one ends the program at
            // once, without the table of figures for the attacks before it.
            std::fprintf(stderr, "no attack %s\n", qPrintable(attack));
            return 2;
        }
    }
    long long lost = 0;
    for (const Count &c : counts) {
        std::printf("%-22s %s; lost: %lld\n", qPrintable(c.name), qPrintable(c.figures.join(QStringLiteral(", "))), c.lost);
        lost += c.lost;
    }
    std::printf("inputs that lost something are kept in %s\n", qPrintable(dir.path()));
    // 0 only if no attack lost anything, so that a calling script can go by the status alone.
    return lost == 0 ? 0 : 1;
}

#include "Bench.h"

#include "model/Log.h"
#include "ui/Basics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMap>
#include <QProcess>

#include <cstdio>

// jiyin_bench [--entries N[,N...]] [--rounds R] [--runs R] [--fast-runs R] [--only GROUPS] [--dir DIR] [--keep] [--verbose]
//
// Several sizes run in turn, each in a process of its own so that each has
// its own peak memory.

namespace {

int usage(const char *why) {
    std::fprintf(stderr, "%s\nusage: jiyin_bench [--entries N[,N...]] [--rounds R] [--runs R] [--fast-runs R] [--dir DIR] "
                         "[--only GROUPS] [--keep] [--verbose]\n",
                 why);
    return 2;
}

// One process per size, the sizes in turn, `rounds` times, and each figure
// the least of its rounds. On a shared machine a process of the larger
// sizes sometimes runs half again as slow from start to end (its memory
// placed worse, a neighbour using the memory bus), for minutes at a time:
// measuring one size after the other put such a spell on one of them and
// made it look as if that size grew. A spell only ever adds time, so the
// fastest round is the one least disturbed. With one round the figures are
// passed on as they come.
struct Figure {
    QVector<double> values;
    QByteArray unit;
    bool whole = false; // a count, printed without decimals
};

int run_sizes(const QList<int> &sizes, const QStringList &rest, int rounds) {
    QMap<int, QMap<QString, Figure>> figures;
    QMap<int, QStringList> order; // names as the size's first round printed them
    for (int round = 0; round < rounds; ++round)
        for (int n : sizes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--entries"), QString::number(n)} + rest);
            if (!child.waitForStarted()) return usage("cannot start myself");
            QByteArray pending;
            while (child.state() != QProcess::NotRunning || child.bytesAvailable()) {
                child.waitForReadyRead(1000);
                pending += child.readAllStandardOutput();
                int nl;
                while ((nl = pending.indexOf('\n')) >= 0) {
                    const QByteArray line = pending.left(nl + 1);
                    pending.remove(0, nl + 1);
                    if (rounds == 1) {
                        std::fputs(line.constData(), stdout);
                        std::fflush(stdout);
                    }
                    const QList<QByteArray> f = line.simplified().split(' ');
                    if (f.size() != 3) continue;
                    const QString name = QString::fromUtf8(f[0]);
                    Figure &fig = figures[n][name];
                    if (fig.values.isEmpty() && round == 0) order[n] << name;
                    fig.values << f[1].toDouble();
                    fig.unit = f[2];
                    fig.whole = !f[1].contains('.');
                }
            }
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return 1;
        }
    if (rounds == 1) return 0;
    for (int n : sizes)
        for (const QString &name : order[n]) {
            const Figure &fig = figures[n][name];
            const double v = *std::min_element(fig.values.cbegin(), fig.values.cend());
            const QByteArray key = name.toUtf8();
            if (fig.whole) bench::count(key.constData(), v, fig.unit.constData());
            else bench::figure(key.constData(), v, fig.unit.constData());
        }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // The pages are measured as they are built and painted, without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    basics::start();
    // A common desktop: lists are as tall as users see them.
    basics::set_desktop(1920, 1080);
    const QStringList args = app.arguments().mid(1);
    const bool verbose = args.contains(QStringLiteral("--verbose"));

    // Figures on standard output; what the core says (a line per save, the
    // import's failed rows) on standard error, or nowhere.
    if (verbose)
        core_log::set([](const QString &line) {
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
            std::fflush(stderr);
        });

    bench::Options o;
    QList<int> sizes{o.entries};
    int rounds = 5;
    QStringList rest; // passed on to each size's process
    for (int k = 0; k < args.size(); ++k) {
        const QString &a = args[k];
        const bool hasValue = k + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--entries") && hasValue) {
            sizes.clear();
            for (const QString &n : args[++k].split(QLatin1Char(','))) {
                sizes << n.toInt(&ok);
                if (!ok || sizes.last() < 1) return usage("--entries takes whole numbers above 0");
            }
            continue;
        } else if (a == QLatin1String("--rounds") && hasValue) {
            rounds = args[++k].toInt(&ok);
            if (!ok || rounds < 1) return usage("--rounds takes a whole number above 0");
            continue;
        } else if (a == QLatin1String("--runs") && hasValue) {
            o.runs = args[++k].toInt(&ok);
        } else if (a == QLatin1String("--fast-runs") && hasValue) {
            o.fastRuns = args[++k].toInt(&ok);
        } else if (a == QLatin1String("--only") && hasValue) {
            o.only = args[++k].split(QLatin1Char(','));
            for (const QString &g : o.only)
                if (!QStringList{"import", "project", "analysis", "pages", "audio", "tones", "export"}.contains(g))
                    return usage("--only takes import, project, analysis, pages, audio, tones, export");
        } else if (a == QLatin1String("--dir") && hasValue) {
            o.dir = args[++k];
        } else if (a == QLatin1String("--keep")) {
            o.keep = true;
        } else if (a == QLatin1String("--verbose")) {
        } else {
            return usage("unknown argument");
        }
        if (!ok || o.runs < 1 || o.fastRuns < 1) return usage("--runs and --fast-runs take whole numbers above 0");
        rest << a;
        if (a != QLatin1String("--keep") && a != QLatin1String("--verbose")) rest << args[k];
    }
    if (sizes.size() > 1) return run_sizes(sizes, rest, rounds);
    o.entries = sizes.first();
    return bench::run_benchmark(o);
}

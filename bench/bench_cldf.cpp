#include "Bench.h"

#include "cli/BatchPrompter.h"
#include "exchange/CldfExport.h"
#include "exchange/CldfImport.h"
#include "exchange/Csv.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bench {

namespace {

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A survey in the form of a published data set: the export of `from` as the
// forms of as many dialects as make `forms` forms, each dialect's ids
// prefixed by its own. Returns the forms written, 0 when it failed.
int writeSurvey(const QString &from, const QString &to, int forms) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    const csv::Table table = csv::read(readFile(from + QStringLiteral("/forms.csv")), csv::Dialect(), QStringLiteral("forms.csv"));
    if (table.rows.isEmpty() || table.header.isEmpty()) return 0;
    const int dialects = (forms + table.rows.size() - 1) / table.rows.size();
    csv::Writer out(table.header.first());
    const csv::Table languageTable =
        csv::read(readFile(from + QStringLiteral("/languages.csv")), csv::Dialect(), QStringLiteral("languages.csv"));
    if (languageTable.header.isEmpty()) return 0;
    csv::Writer languages(languageTable.header.first());
    int written = 0;
    for (int k = 0; k < dialects; ++k) {
        const QString language = QStringLiteral("D%1").arg(k);
        QStringList row;
        for (int c = 0; c < languageTable.header.first().size(); ++c) row << QString();
        row[0] = row[1] = language;
        languages.row(row);
        for (QStringList row : table.rows) {
            row[0] = language + QLatin1Char('-') + row[0].section(QLatin1Char('-'), 1);
            row[1] = language;
            out.row(row);
            ++written;
        }
    }
    const bool ok = writeFile(to + QStringLiteral("/forms.csv"), out.out) &&
                    writeFile(to + QStringLiteral("/languages.csv"), languages.out) &&
                    QFile::copy(from + QStringLiteral("/parameters.csv"), to + QStringLiteral("/parameters.csv")) &&
                    QFile::copy(from + QStringLiteral("/cldf-metadata.json"), to + QStringLiteral("/cldf-metadata.json"));
    return ok ? written : 0;
}

} // namespace

void bench_cldf(const Wordlist &wl, const Options &o, const QString &dir, BatchPrompter &prompter) {
    const QString out = dir + QStringLiteral("/cldf");
    report("export.cldf", measure(o.runs, [&] { cldf::save_cldf(wl, out); }));
    qint64 size = 0;
    for (const QFileInfo &f : QDir(out).entryInfoList(QDir::Files)) size += f.size();
    count("export.cldf.size", size / 1024.0, "KiB");

    const QString survey = dir + QStringLiteral("/cldf-survey");
    const int forms = writeSurvey(out, survey, 100000);
    if (forms == 0) {
        std::fprintf(stderr, "cannot write the CLDF survey\n");
        return;
    }
    count("import.cldf.forms", forms, "forms");
    const QString metadata = survey + QStringLiteral("/cldf-metadata.json");
    report("import.cldf.read", measure(o.runs, [&] { cldf::Dataset::open(metadata); }));
    const QString project = dir + QStringLiteral("/from-cldf.cb");
    int entries = 0;
    report("import.cldf", measure(o.runs, [&] { QFile::remove(project); }, [&] {
               std::unique_ptr<Wordlist> made = Wordlist::create(project, &prompter);
               const cldf::Dataset d = cldf::Dataset::open(metadata);
               entries = cldf::import_language(*made, d, QStringLiteral("D0")).entries;
           }));
    count("import.cldf.entries", entries, "entries");
    QFile::remove(project);
}

} // namespace bench

/*
 * Times the CLDF export of the word list and the import of large data sets made from that export.
 * The export has to run first, because its tables are the raw material that gets multiplied into
 * the surveys. Two surveys are imported in turn: one with many small languages, of which one is
 * taken, and one where a single language holds every form.
 */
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
    // A file that cannot be opened gives the same empty bytes as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    // A short write counts as a failure, like a file that cannot be opened.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A survey in the form of a published data set: the export of `from` as the
// forms of as many dialects as make `forms` forms, each dialect's ids
// prefixed by its own. With `oneLanguage`, all of them are forms of one
// language, each dialect's concepts its own. Returns the forms written, 0
// when it failed.
int writeSurvey(const QString &from, const QString &to, int forms, bool oneLanguage) {
    // Files left from an earlier survey would make the QFile::copy calls at the end fail, as they
    // do not overwrite.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    const csv::Table table = csv::read(readFile(from + QStringLiteral("/forms.csv")), csv::Dialect(), QStringLiteral("forms.csv"));
    if (table.rows.isEmpty() || table.header.isEmpty()) return 0;
    // Rounded up, so the survey has at least `forms` forms, in whole dialects. For 100,000 forms
    // from 6,000 rows, 105,999 / 6,000 gives 17 dialects and 102,000 forms.
    const int dialects = (forms + table.rows.size() - 1) / table.rows.size();
    csv::Writer out(table.header.first());
    const csv::Table languageTable =
        csv::read(readFile(from + QStringLiteral("/languages.csv")), csv::Dialect(), QStringLiteral("languages.csv"));
    if (languageTable.header.isEmpty()) return 0;
    csv::Writer languages(languageTable.header.first());
    int written = 0;
    for (int k = 0; k < dialects; ++k) {
        const QString language = QStringLiteral("D%1").arg(k);
        // With one language, only D0 gets a row in languages.csv, as every form refers to it.
        if (!oneLanguage || k == 0) {
            QStringList row;
            // The row needs as many cells as the header has columns; those after the first two
            // stay empty.
            for (int c = 0; c < languageTable.header.first().size(); ++c) row << QString();
            row[0] = row[1] = language;
            languages.row(row);
        }
        for (QStringList row : table.rows) {
            // Everything up to the first hyphen is replaced: for dialect 3, "X-12-1" becomes
            // "D3-12-1". Without this, ids would repeat from one dialect to the next.
            row[0] = language + QLatin1Char('-') + row[0].section(QLatin1Char('-'), 1);
            row[1] = oneLanguage ? QStringLiteral("D0") : language;
            // Dialect 0 keeps its concept ids; in dialect 4, concept "12" becomes "D4_12".
            if (oneLanguage && k > 0) row[2] = language + QLatin1Char('_') + row[2];
            out.row(row);
            ++written;
        }
    }
    // The first step that fails skips the rest, and the caller gets 0.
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
    // Adds up the files directly in the export folder.
    for (const QFileInfo &f : QDir(out).entryInfoList(QDir::Files)) size += f.size();
    count("export.cldf.size", size / 1024.0, "KiB");

    const QString project = dir + QStringLiteral("/from-cldf.cb");
    for (const bool whole : {false, true}) {
        const QString survey = dir + (whole ? QStringLiteral("/cldf-one") : QStringLiteral("/cldf-survey"));
        const int forms = writeSurvey(out, survey, 100000, whole);
        if (forms == 0) {
            std::fprintf(stderr, "cannot write the CLDF survey\n");
            // Leaves the whole function, so a failure on the first survey also skips the second.
            return;
        }
        const QString name = whole ? QStringLiteral("import.cldf.whole") : QStringLiteral("import.cldf");
        count((name + QStringLiteral(".forms")).toUtf8().constData(), forms, "forms");
        const QString metadata = survey + QStringLiteral("/cldf-metadata.json");
        // Reading the data set alone, to set beside the full import, which opens it again.
        if (!whole) report("import.cldf.read", measure(o.runs, [&] { cldf::Dataset::open(metadata); }));
        int entries = 0;
        // The project of the last run is removed untimed, so that each run creates its file anew.
        // `made` and `d` are local to the timed part, so freeing them counts too.
        report(name.toUtf8().constData(), measure(o.runs, [&] { QFile::remove(project); }, [&] {
                   std::unique_ptr<Wordlist> made = Wordlist::create(project, &prompter);
                   const cldf::Dataset d = cldf::Dataset::open(metadata);
                   // D0 is one dialect among many in the first survey and the whole survey in the
                   // second. With 17 dialects of 6,000 forms, that is 6,000 forms against 102,000.
                   entries = cldf::import_language(*made, d, QStringLiteral("D0")).entries;
                   made->save();
               }));
        count((name + QStringLiteral(".entries")).toUtf8().constData(), entries, "entries");
        QFile::remove(project);
    }
}

} // namespace bench

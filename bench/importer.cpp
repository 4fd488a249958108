#include "Bench.h"

#include "cli/BatchPrompter.h"

#include "exchange/Import.h"
#include "exchange/SheetReader.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// The headless importer: imports one .xls or .xlsx word list as "从Excel文件导入"
// does, answering the questions from its arguments, and prints what came of
// it with the timings.
//
//   jiyin_bench --import FILE.xls|FILE.xlsx [--columns N,G,T,M] [--row-numbers]
//               [--classify 'C=CLASS,...,*=CLASS'] [--duplicates keep|overwrite]
//               [--output FILE.cb]
//
// --columns    one-based column numbers of number, gloss, transcription and
//              memo, as typed in the column dialog (default 1,2,3,4); a
//              number column of 0 means the row numbers are the entry numbers
// --row-numbers  the row numbers are the entry numbers; gloss, transcription
//              and memo default to columns 1, 2, 3
// --classify   the class of each character that belongs to no class: not,
//              consonant, vowel, diacritic or tone; "*" names the class of
//              every character not listed (default: not)
// --duplicates the answer when a number already exists with another gloss:
//              keep the entry there (default) or overwrite it
// --output     write the resulting project there (refused if the file exists)

namespace bench {

namespace {

int usage(const QString &why) {
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    std::fprintf(stderr,
                 "usage: jiyin_bench --import FILE.xls|FILE.xlsx [--columns N,G,T,M] [--row-numbers]\n"
                 "                   [--classify 'C=CLASS,...,*=CLASS'] [--duplicates keep|overwrite]\n"
                 "                   [--output FILE.cb]\n"
                 "CLASS: not, consonant, vowel, diacritic, tone\n");
    return 2;
}

} // namespace

int run_importer(const QStringList &args) {
    QString file, output, columnsText;
    bool rowNumbers = false;
    BatchPrompter prompter;
    QString why;
    for (int k = 0; k < args.size(); ++k) {
        const QString &a = args[k];
        auto value = [&](QString *to) {
            if (k + 1 >= args.size()) return false;
            *to = args[++k];
            return true;
        };
        QString v;
        if (a == QLatin1String("--import")) {
            if (!value(&file)) return usage(QStringLiteral("--import needs a file"));
        } else if (a == QLatin1String("--columns")) {
            if (!value(&columnsText)) return usage(QStringLiteral("--columns needs N,G,T,M"));
        } else if (a == QLatin1String("--row-numbers")) {
            rowNumbers = true;
        } else if (a == QLatin1String("--classify")) {
            if (!value(&v)) return usage(QStringLiteral("--classify needs C=CLASS,..."));
            if (!prompter.parseClasses(v, &why)) return usage(why);
        } else if (a == QLatin1String("--duplicates")) {
            if (!value(&v)) return usage(QStringLiteral("--duplicates needs keep or overwrite"));
            if (v == QLatin1String("overwrite") || v == QLatin1String("yes")) prompter.overwrite = true;
            else if (v == QLatin1String("keep") || v == QLatin1String("no")) prompter.overwrite = false;
            else return usage(QStringLiteral("--duplicates takes keep or overwrite, not %1").arg(v));
        } else if (a == QLatin1String("--output")) {
            if (!value(&output)) return usage(QStringLiteral("--output needs a file"));
        } else {
            return usage(QStringLiteral("unknown argument %1").arg(a));
        }
    }
    if (file.isEmpty()) return usage(QStringLiteral("no file to import"));
    Columns columns = rowNumbers ? Columns{-1, 0, 1, 2} : defaultColumns;
    if (!columnsText.isEmpty() && !parseColumns(columnsText, rowNumbers, &columns, &why)) return usage(why);

    QTemporaryDir temp;
    QString project = output;
    if (project.isEmpty()) {
        if (!temp.isValid()) return usage(QStringLiteral("no temporary directory: ") + temp.errorString());
        project = temp.path() + QStringLiteral("/imported.cb");
    } else {
        if (!project.endsWith(QLatin1String(".cb"))) project += QLatin1String(".cb");
        // Never replace a project: it may be someone's only copy.
        if (QFileInfo::exists(project)) {
            std::fprintf(stderr, "%s exists already; nothing was imported\n", project.toUtf8().constData());
            return 1;
        }
    }

    // The reading alone, to tell its share from the rest.
    SheetReader reader;
    const Clock r0 = Clock::now();
    const bool readable = reader.open(file);
    const Clock r1 = Clock::now();
    if (!readable) {
        std::fprintf(stderr, "%s\n", reader.errorString().toUtf8().constData());
        return 1;
    }
    count("sheet.rows", reader.rowCount(), "rows");
    count("sheet.columns", reader.columnCount(), "columns");
    figure("read.wall", r1.wall - r0.wall, "ms");
    figure("read.cpu", r1.cpu - r0.cpu, "ms");

    std::unique_ptr<Wordlist> wl;
    try {
        wl = Wordlist::create(project, &prompter);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot write %s: %s\n", project.toUtf8().constData(), e.what());
        return 1;
    }
    std::optional<ImportSummary> summary;
    const Clock a = Clock::now();
    try {
        summary = load(*wl, file, columns);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the import failed: %s\n", e.what());
        return 1;
    }
    const Clock b = Clock::now();
    if (!summary) return 1; // a missing column, already told

    count("rows.imported", summary->succeeded(), "rows");
    count("rows.failed", summary->failures.size(), "rows");
    count("rows.unexpected", summary->unexpected, "rows");
    int variants = 0, syllables = 0;
    for (const auto &item : wl->words)
        for (const Variant &v : item.second->ipalist) {
            ++variants;
            syllables += v.syllables.size();
        }
    count("entries", wl->words.size(), "entries");
    count("variants", variants, "variants");
    count("syllables", syllables, "syllables");
    count("inventory.initials", wl->sm.size(), "initials");
    count("inventory.finals", wl->ym.size(), "finals");
    count("inventory.tones", wl->sd.size(), "tones");
    count("questions.characters", prompter.classified, "questions");
    count("questions.duplicates", prompter.duplicates, "questions");
    figure("import.wall", b.wall - a.wall, "ms");
    figure("import.cpu", b.cpu - a.cpu, "ms");
    figure("memory.peak", peak_rss_mb(), "MB");
    if (!summary->failures.isEmpty())
        std::fprintf(stderr, "失败的编号为：%s。\n", summary->failures.join(QStringLiteral("、")).toUtf8().constData());

    if (!output.isEmpty()) {
        // The closing log entry (the failed numbers) reaches the file too.
        try {
            wl->dump();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "cannot write %s: %s\n", project.toUtf8().constData(), e.what());
            return 1;
        }
        std::fprintf(stderr, "written %s\n", project.toUtf8().constData());
    }
    return 0;
}

} // namespace bench

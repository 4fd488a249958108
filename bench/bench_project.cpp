#include "Bench.h"

#include "cli/BatchPrompter.h"
#include "Generate.h"

#include "analysis/Tongyinzibiao.h"
#include "exchange/Import.h"
#include "exchange/SyllabaryExport.h"
#include "exchange/WordlistExport.h"
#include "model/ProjectFile.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"
#include "report/SoundReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace bench {

namespace {

struct Counts {
    int entries = 0, variants = 0, syllables = 0, distinct = 0;
};

Counts counts(const Wordlist &wl) {
    Counts c;
    QSet<QString> distinct;
    c.entries = wl.words.size();
    for (const auto &item : wl.words)
        for (const Variant &v : item.second->ipalist) {
            ++c.variants;
            c.syllables += v.syllables.size();
            for (const Syllable *s : v.syllables) distinct.insert(s->sm + QLatin1Char('|') + s->ym + QLatin1Char('|') + s->sd);
        }
    c.distinct = distinct.size();
    return c;
}

} // namespace

int run_benchmark(const Options &o) {
    QTemporaryDir temp;
    QString dir = o.dir;
    if (dir.isEmpty()) {
        if (!temp.isValid()) {
            std::fprintf(stderr, "no temporary directory: %s\n", temp.errorString().toUtf8().constData());
            return 1;
        }
        temp.setAutoRemove(!o.keep);
        dir = temp.path();
    } else if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", dir.toUtf8().constData());
        return 1;
    }
    if (o.keep) std::fprintf(stderr, "files in %s\n", dir.toUtf8().constData());
    BatchPrompter prompter;
    prompter.quiet = true;

    count("entries", o.entries, "entries");
    const QVector<Row> rows = generate_rows(o.entries);

    // The import first, while no other word list is in memory: the peak
    // memory is then what one open project and the import need together.
    Counts imported;
    if (o.wants("import")) {
        const QString xls = dir + QStringLiteral("/wordlist.xls");
        const QString error = write_xls(rows, xls);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "cannot write the spreadsheet: %s\n", error.toUtf8().constData());
            return 1;
        }
        count("xls.size", QFileInfo(xls).size() / 1024.0, "KiB");
        std::unique_ptr<Wordlist> wl;
        int run = 0;
        const Timing t = measure(
            o.runs,
            [&] {
                wl.reset();
                wl = Wordlist::create(dir + QStringLiteral("/import%1.cb").arg(run++), &prompter);
            },
            // As the window does: the import, then its save.
            [&] {
                if (wordlist_import::load(*wl, xls)) wl->save();
            });
        report("import", t);
        imported = counts(*wl);

        const QString xlsx = dir + QStringLiteral("/wordlist.xlsx");
        const QString xlsxError = write_xls(rows, xlsx);
        if (!xlsxError.isEmpty()) {
            std::fprintf(stderr, "cannot write the spreadsheet: %s\n", xlsxError.toUtf8().constData());
            return 1;
        }
        count("xlsx.size", QFileInfo(xlsx).size() / 1024.0, "KiB");
        report("import.xlsx", measure(
                                  o.runs,
                                  [&] {
                                      wl.reset();
                                      wl = Wordlist::create(dir + QStringLiteral("/import%1.cb").arg(run++), &prompter);
                                  },
                                  [&] {
                                      if (wordlist_import::load(*wl, xlsx)) wl->save();
                                  }));
        const Counts fromXlsx = counts(*wl);
        if (fromXlsx.entries != imported.entries || fromXlsx.syllables != imported.syllables)
            std::fprintf(stderr, "the .xlsx import gave %d entries and %d syllables, the .xls one %d and %d\n",
                         fromXlsx.entries, fromXlsx.syllables, imported.entries, imported.syllables);
        wl.reset();
        for (int k = 0; k < run; ++k) QFile::remove(dir + QStringLiteral("/import%1.cb").arg(k));
    }

    // The same word list, built without the spreadsheet, with morphemes.
    const QString cb = dir + QStringLiteral("/wordlist.cb");
    {
        std::unique_ptr<Wordlist> wl = Wordlist::create(cb, &prompter);
        add_rows(*wl, rows);
        // About 800 morphemes in 5,000 entries, in proportion for other sizes.
        count("morphemes", add_morphemes(*wl, int(qint64(o.entries) * 800 / 5000)), "morphemes");
        wl->save();
        const Counts c = counts(*wl);
        count("variants", c.variants, "variants");
        count("syllables", c.syllables, "syllables");
        count("syllables.distinct", c.distinct, "syllables");
        count("inventory.initials", wl->sm.size(), "initials");
        count("inventory.finals", wl->ym.size(), "finals");
        count("inventory.tones", wl->sd.size(), "tones");
        if (o.wants("import") && (imported.entries != c.entries || imported.syllables != c.syllables))
            std::fprintf(stderr, "the import gave %d entries and %d syllables, not %d and %d\n",
                         imported.entries, imported.syllables, c.entries, c.syllables);

        count("project.size", QFileInfo(cb).size() / 1024.0, "KiB");
    }

    // Opening: read, upgrade with the re-segmentation, and the save that
    // the main window makes when that changed the file.
    std::unique_ptr<Wordlist> wl;
    const auto open = [&] {
        bool changed = false;
        wl = Wordlist::open(cb, &prompter, &changed);
        if (changed) wl->save();
    };
    if (o.wants("project")) {
        report("open", measure(o.runs, [&] { wl.reset(); }, open));
        report("open.read", measure(o.runs, [&] { ProjectFile::load(cb); }));
        // The save after every change, on the project as opened.
        report("save", measure(o.runs, [&] { wl->save(); }));
        // The bytes of that save without the file: made through the save's
        // own buffer, and dropped.
        report("serialize", measure(o.runs, [&] { ProjectFile::write(*wl, [](const char *, qint64) {}); }));
        // A command as the user makes it: the gloss of the first entry
        // changed, with its undo step and its save. Each is undone before
        // the next, untimed, so that the history holds no more than the
        // command of the undo figure will.
        bool made = false;
        const auto undoLast = [&] {
            if (made) wl->history.undo();
            made = false;
        };
        report("command", measure(o.runs, undoLast, [&] {
                   History::Command command(wl->history, QStringLiteral("修改汉语"));
                   Word *first = wl->words.at(0).second;
                   first->change_gloss(first->gloss + QStringLiteral("又"));
                   wl->save();
                   made = true;
               }));
        undoLast();
        // A hundred commands kept for undo: what the history holds of them
        // and of the project it tells changes apart against.
        for (int k = 0; k < History::kept; ++k) {
            History::Command command(wl->history, QStringLiteral("修改汉语"));
            Word *w = wl->words.at(k % wl->words.size()).second;
            w->change_gloss(w->gloss + QStringLiteral("又"));
        }
        count("undo.memory", double(wl->history.bytes()) / (1024.0 * 1024.0), "MB");
        while (wl->history.canUndo()) wl->history.undo();
        wl->save();
    } else {
        open();
    }

    if (o.wants("analysis")) bench_analysis(*wl, o);
    if (o.wants("pages")) bench_pages(*wl, o);
    if (o.wants("audio")) bench_audio(cb, o, dir, prompter);
    if (o.wants("tones")) bench_tones(o, dir, prompter);
    if (!o.wants("export")) {
        figure("memory.peak", peak_rss_mb(), "MB");
        return 0;
    }

    // More entries than an .xls sheet has rows are refused, with the
    // message the window shows.
    const QString words = dir + QStringLiteral("/export-words.xls");
    try {
        report("export.wordlist", measure(o.runs, [&] { wordlist_export::save_excel(*wl, words); }));
        count("export.wordlist.size", QFileInfo(words).size() / 1024.0, "KiB");
    } catch (const TooManyRowsError &e) {
        std::fprintf(stderr, "export.wordlist: %s\n", e.message.toUtf8().constData());
    }
    const QString syllabary = dir + QStringLiteral("/export-syllabary.xls");
    report("export.syllabary", measure(o.runs, [&] {
               Tongyinzibiao t(wl.get(), true);
               t.set_options(true, true, true, std::nullopt);
               syllabary_export::save_excel(t, syllabary);
           }));
    count("export.syllabary.size", QFileInfo(syllabary).size() / 1024.0, "KiB");
    const QString wordsXlsx = dir + QStringLiteral("/export-words.xlsx");
    report("export.wordlist.xlsx", measure(o.runs, [&] { wordlist_export::save_excel(*wl, wordsXlsx); }));
    count("export.wordlist.xlsx.size", QFileInfo(wordsXlsx).size() / 1024.0, "KiB");
    const QString syllabaryXlsx = dir + QStringLiteral("/export-syllabary.xlsx");
    report("export.syllabary.xlsx", measure(o.runs, [&] {
               Tongyinzibiao t(wl.get(), true);
               t.set_options(true, true, true, std::nullopt);
               syllabary_export::save_excel(t, syllabaryXlsx);
           }));
    count("export.syllabary.xlsx.size", QFileInfo(syllabaryXlsx).size() / 1024.0, "KiB");
    // The sound-system report with the homophone syllabary, as a PDF file.
    const QString soundReport = dir + QStringLiteral("/report.pdf");
    report("export.report", measure(o.runs, [&] { sound_report::save_pdf(*wl, soundReport); }));
    count("export.report.size", QFileInfo(soundReport).size() / 1024.0, "KiB");
    bench_cldf(*wl, o, dir, prompter);

    int made = 0;
    report("create", measure(o.fastRuns, [&] {
               Wordlist::create(dir + QStringLiteral("/new%1.cb").arg(made++), &prompter);
           }));
    for (int k = 0; k < made; ++k) QFile::remove(dir + QStringLiteral("/new%1.cb").arg(k));

    figure("memory.peak", peak_rss_mb(), "MB");
    if (prompter.classified || prompter.duplicates || prompter.others)
        std::fprintf(stderr, "unexpected questions: %d characters, %d duplicates, %d others\n",
                     prompter.classified, prompter.duplicates, prompter.others);
    return 0;
}

} // namespace bench

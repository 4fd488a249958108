#include "Bench.h"

#include "analysis/ToneAnalysis.h"
#include "app/Pages.h"
#include "cli/BatchPrompter.h"
#include "model/Recordings.h"
#include "model/Wordlist.h"
#include "tests/support/Voice.h"
#include "ui/Basics.h"
#include "ui/Master.h"

#include <QApplication>
#include <QFile>

namespace bench {

// A project of 1,000 one-syllable entries, each recorded for one second at
// 44.1 kHz (a synthetic voice, the four tones in turn): the analysis of all
// of them without the cache, and the page "声调分析" built and painted with
// every recording in the cache.
void bench_tones(const Options &o, const QString &dir, BatchPrompter &prompter) {
    constexpr int kRecordings = 1000;
    std::unique_ptr<Wordlist> wl = Wordlist::create(dir + QStringLiteral("/tones.cb"), &prompter);
    const QStringList tones{"55", "35", "214", "51"};
    for (int k = 0; k < kRecordings; ++k) {
        const QString &tone = tones[k % 4];
        const ParseResult parsed = wl->cut_sep(QStringLiteral("ta") + tone);
        Word *w = wl->add_word(wl->make_num(QString::number(k + 1)), QStringLiteral("字%1").arg(k + 1), parsed.variants,
                               QString());
        voice::Options v;
        v.rate = 44100;
        v.seconds = 0.78; // with the onset and the silence around it: one second
        v.scale = 0.9 + 0.002 * (k % 100);
        v.seed = quint32(k + 1);
        recordings::keep(*wl, *w, 0, voice::syllable(tone, v));
    }
    wl->save();
    const QString cacheFile = tones::PitchCache::fileIn(recordings::folder(*wl));

    // The runs of a few seconds each: three are enough for a median.
    const int runs = std::min(o.runs, 3);
    report("tones.analyse_1000", measure(runs, [&] { QFile::remove(cacheFile); }, [&] {
               const tones::ProjectTones p = tones::analyse_project(*wl);
               if (p.analysis.contours.size() != kRecordings) std::fprintf(stderr, "tones: recordings left out\n");
           }));

    Master master(wl.get(), nullptr, page_builders());
    master.resize(basics::desktop_w(), basics::desktop_h() - 100);
    master.show();
    QApplication::processEvents();
    const auto afterSave = [&] {
        master.set_left(Item());
        wl->save();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    report("pages.tones_cached", measure(o.runs, afterSave, [&] {
               master.set_left(Item::tones());
               QApplication::processEvents();
               master.repaint();
           }));
    master.set_left(Item());
}

} // namespace bench

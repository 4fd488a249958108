#include "Bench.h"

#include "analysis/Homophones.h"
#include "analysis/MinimalPairs.h"
#include "analysis/Search.h"
#include "analysis/Tongyinzibiao.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"

#include <QStringList>
#include <random>

namespace {

// A word list of the size of a large survey: 5,000 entries, about 16,000
// syllables, 800 morphemes.
void fill(Wordlist &wl) {
    const QStringList initials{"", "p", "pʰ", "m", "f", "t", "tʰ", "n", "l", "ts", "tsʰ", "s",
                               "tɕ", "tɕʰ", "ɕ", "k", "kʰ", "ŋ", "x", "ʂ"};
    const QStringList finals{"a", "o", "e", "i", "u", "y", "ai", "au", "an", "aŋ", "on", "oŋ", "ia",
                             "iau", "ian", "iaŋ", "ua", "uai", "uan", "uaŋ", "ɤ", "ɿ", "ən", "əŋ"};
    const QStringList tones{"55", "35", "21", "214", "51", "33"};
    std::mt19937 rng(12345);
    auto pick = [&rng](const QStringList &l) { return l[int(rng() % unsigned(l.size()))]; };

    for (int n = 1; n <= 5000; ++n) {
        const int variants = (rng() % 5 == 0) ? 2 : 1;
        QStringList parts;
        for (int v = 0; v < variants; ++v) {
            const int syllables = 1 + int(rng() % 4);
            QStringList syls;
            for (int k = 0; k < syllables; ++k) syls << pick(initials) + pick(finals) + pick(tones);
            parts << syls.join(QLatin1Char(' '));
        }
        const ParseResult r = wl.cut_sep(parts.join(QStringLiteral("；")));
        wl.add_word(wl.make_num(QString::number(n)), QStringLiteral("词%1").arg(n), r.variants, QString());
    }
    // Morphemes of two or three equal free syllables each.
    QHash<QString, QVector<SyllableRef>> free;
    for (const auto &item : wl.words)
        for (int i = 0; i < item.second->ipalist.size(); ++i)
            for (int j = 0; j < item.second->ipalist[i].syllables.size(); ++j)
                free[item.second->ipalist[i].syllables[j]->phoneme].append(SyllableRef{item.first, i, j});
    int made = 0;
    for (auto it = free.begin(); it != free.end() && made < 800; ++it) {
        const QVector<SyllableRef> &refs = it.value();
        for (int k = 0; k + 1 < refs.size() && made < 800; k += 6) {
            if (Morpheme::create(&wl, QStringLiteral("语素%1").arg(made), refs.mid(k, 2))->init) ++made;
        }
    }
    wl.compute_inventories();
}

} // namespace

void bench_analysis() {
    Wordlist wl;
    wl.new_version_init(false);
    fill(wl);
    int syllables = 0;
    for (const auto &item : wl.words)
        for (const Variant &v : item.second->ipalist) syllables += v.syllables.size();
    std::printf("analysis: %d entries, %d syllables, %d morphemes\n", wl.words.size(), syllables,
                int(wl.morphemes.size()));

    const Word &w = *wl.words.at(2500).second;
    volatile int sink = 0;
    bench_mean_ms("same (one syllable)", 2000, [&] { sink = sink + ::same(w, 0, 0).homophones.occurrences(); });
    bench_mean_ms("minimal pairs (one syllable)", 500,
                  [&] { sink = sink + dif_sm_yf_yw(w, 0, 0).sm.keys.size(); });
    bench_mean_ms("homophone index, by final", 50, [&] { sink = sink + int(tyzb(wl).isEmpty()); });
    bench_mean_ms("homophone index, by initial", 50, [&] { sink = sink + int(tyzb(wl, false).isEmpty()); });

    Tongyinzibiao byFinal(&wl);
    byFinal.set_options(true, true, false, std::nullopt);
    bench_mean_ms("syllabary count, by final", 100, [&] { byFinal.refresh_dic(); });
    bench_mean_ms("syllabary tabs, by final", 100, [&] {
        for (const QString &y : byFinal.show_part()) sink = sink + byFinal.tab(y).cells.size();
    });
    Tongyinzibiao byInitial(&wl);
    byInitial.set_options(false, false, false, std::nullopt);
    bench_mean_ms("syllabary count, by initial", 100, [&] { byInitial.refresh_dic(); });

    bench_mean_ms("search (common text)", 200, [&] { sink = sink + search(wl, QStringLiteral("词1")).entries.size(); });
    bench_mean_ms("search (morpheme names)", 200,
                  [&] { sink = sink + search(wl, QStringLiteral("语素")).morphemes.size(); });
}

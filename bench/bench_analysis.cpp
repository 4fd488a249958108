/*
 * Times the phonological analyses of one loaded word list. Two helpers first pick demanding input
 * from the data itself: the commonest gloss character, which becomes the search text, and the
 * entry whose syllables share their initial and final with the most items. The result sizes of the
 * homophone, sandhi and search analyses are reported as counts, so that a change in a timing can
 * be set against a change in the amount of work.
 */
#include "Bench.h"

#include "analysis/Homophones.h"
#include "analysis/MinimalPairs.h"
#include "analysis/SandhiTable.h"
#include "analysis/Search.h"
#include "analysis/Tongyinzibiao.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/SyllableTable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QHash>

namespace bench {

QString common_character(const Wordlist &wl) {
    QHash<uint, int> seen;
    for (const auto &item : wl.words)
        for (uint cp : text::codePoints(item.second->gloss)) ++seen[cp];
    uint best = 0;
    int most = -1;
    // QHash has no fixed order of iteration, so a tie on the count goes to the lower code point.
    // With U+4E8C and U+4E00 both seen 5 times, U+4E00 is chosen whichever comes first, and the
    // search figure stays comparable between runs.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            most = it.value();
            best = it.key();
        }
    return text::fromCodePoint(best);
}


// By the sum, over its syllables, of the items sharing the syllable's
// initial and final.
const Word *busiest_entry(const Wordlist &wl) {
    QHash<QString, int> items;
    for (const auto &item : wl.words)
        for (const Variant &v : item.second->ipalist)
            for (const Syllable *s : v.syllables)
                if (!s->morpheme) ++items[s->sm + QLatin1Char('|') + s->ym];
    for (const Morpheme *m : wl.morphemes)
        if (m->ipa) ++items[m->ipa->sm + QLatin1Char('|') + m->ipa->ym];
    const Word *best = nullptr;
    long bestSum = -1;
    for (const auto &item : wl.words) {
        long sum = 0;
        for (const Variant &v : item.second->ipalist)
            for (const Syllable *s : v.syllables) sum += items.value(s->sm + QLatin1Char('|') + s->ym);
        // Starting from -1 lets an entry with a sum of 0 win, so null comes back only for a list
        // without entries. The strict comparison keeps the first of equal entries. Syllables in
        // groups of 40, 10 and 10 items give a sum of 60.
        if (sum > bestSum) {
            bestSum = sum;
            best = item.second;
        }
    }
    return best;
}

void bench_analysis(const Wordlist &wl, const Options &o) {
    const Word *w = busiest_entry(wl);
    // Null means an empty word list: none of the figures below is reported then.
    if (!w) return;

    // What the analyses read, made again once after each change.
    volatile int sink = 0;
    // Each timed result is added to the volatile `sink`, a write the compiler may not drop, so the
    // computed value stays in use.
    report("syllable_table", measure(o.fastRuns, [&] { sink = sink + SyllableTable(wl).size(); }));

    int syllables = 0, listed = 0, mostListed = 0;
    for (int i = 0; i < w->ipalist.size(); ++i)
        for (int j = 0; j < w->ipalist[i].syllables.size(); ++j) {
            ++syllables;
            const Same r = homophones::same(*w, i, j);
            // `n` covers the homophones alone and feeds the maximum; `listed` also takes in the
            // `same_sy` items.
            const int n = r.homophones.occurrences() + r.homophones.morphemes.size();
            listed += n + r.same_sy.occurrences() + r.same_sy.morphemes.size();
            mostListed = qMax(mostListed, n);
        }
    count("same.entry.syllables", syllables, "syllables");
    count("same.entry.listed", listed, "items");
    count("same.entry.homophones.max", mostListed, "items");

    // What a word page computes: the homophones of every syllable, and with
    // "查看词时的最小对立" the contrasts of every syllable.
    // Per syllable as well: the busiest entry of another size may have
    // another number of syllables.
    const Timing sameTime = measure(o.fastRuns, [&] {
        for (int i = 0; i < w->ipalist.size(); ++i)
            for (int j = 0; j < w->ipalist[i].syllables.size(); ++j)
                sink = sink + homophones::same(*w, i, j).homophones.entries.size();
    });
    report("same.entry", sameTime);
    // The entry's time spread over its syllables: 12 ms for 4 syllables is reported as 3 ms.
    figure("same.syllable.cpu", sameTime.cpu / syllables, "ms");
    const Timing contrastTime = measure(o.fastRuns, [&] {
        for (int i = 0; i < w->ipalist.size(); ++i)
            for (int j = 0; j < w->ipalist[i].syllables.size(); ++j)
                sink = sink + contrasts::dif_sm_yf_yw(*w, i, j).sm.keys.size();
    });
    report("contrasts.entry", contrastTime);
    figure("contrasts.syllable.cpu", contrastTime.cpu / syllables, "ms");

    report("tyzb.by_final", measure(o.fastRuns, [&] { sink = sink + int(homophones::tyzb(wl, true).isEmpty()); }));
    report("tyzb.by_initial", measure(o.fastRuns, [&] { sink = sink + int(homophones::tyzb(wl, false).isEmpty()); }));

    Tongyinzibiao byFinal(const_cast<Wordlist *>(&wl));
    // Set once, outside the timing: both syllabary figures work on this one object, so neither
    // includes its construction.
    byFinal.set_options(true, true, false, std::nullopt);
    report("syllabary.count", measure(o.fastRuns, [&] { byFinal.refresh_dic(); }));
    report("syllabary.tabs", measure(o.fastRuns, [&] {
               for (const QString &y : byFinal.show_part()) sink = sink + byFinal.tab(y).cells.size();
           }));

    // The tone-sandhi table, counted again whenever its page or export is made.
    count("sandhi.pairs", SandhiTable(wl).pairs, "pairs");
    report("sandhi", measure(o.fastRuns, [&] { sink = sink + SandhiTable(wl).pairs; }));

    const QString text = common_character(wl);
    // Searched once untimed for the number of results; the figure below repeats the same search.
    const SearchResult found = wordlist_search::search(wl, text);
    count("search.results", found.entries.size() + found.morphemes.size(), "items");
    report("search", measure(o.fastRuns, [&] { sink = sink + wordlist_search::search(wl, text).entries.size(); }));
}

} // namespace bench

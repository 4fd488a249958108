#include "analysis/SyllableGrid.h"

#include "model/SyllableTable.h"
#include "model/Wordlist.h"

namespace analysis {

SyllableGrid::SyllableGrid(const Wordlist &wl, bool ym_main)
    : ym_main(ym_main), outer(ym_main ? wl.ym : wl.sm), middle(ym_main ? wl.sm : wl.ym), tones(wl.sd) {
    const std::shared_ptr<const SyllableTable> table = wl.syllable_table();
    items.reserve(table->size());

    // The table's segment positions, translated to this grid's keys as they
    // are first met, so that keys missing from the inventories are added in
    // the order the syllables give them.
    const int n = table->segments.size();
    QVector<int> toOuter(n, -1), toMiddle(n, -1), toTone(n, -1);
    const auto place = [&](QVector<int> &to, segments::SegmentIndex &keys, int id) {
        int &k = to[id];
        if (k < 0) k = keys.insert(table->segments.at(id));
        return k;
    };
    const SyllableTable &t = *table;
    for (int k = 0; k < t.size(); ++k) {
        const SyllableTable::Place &p = t.places[k];
        if (p.inMorpheme) continue;
        const int o = place(toOuter, outer, ym_main ? t.ym[k] : t.sm[k]);
        const int m = place(toMiddle, middle, ym_main ? t.sm[k] : t.ym[k]);
        items.append(Item{o, m, place(toTone, tones, t.sd[k]), p.num, p.i, p.j});
    }
}

} // namespace analysis

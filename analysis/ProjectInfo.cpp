#include "analysis/ProjectInfo.h"

#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QHash>

namespace {

constexpr int kExamples = 3;

} // namespace

ProjectInfo inventory::project_info(const Wordlist &wl) {
    ProjectInfo info;
    info.entries = wl.words.size();
    info.morphemes = wl.morphemes.size();

    QVector<SegmentInfo> *tables[] = {&info.initials, &info.finals, &info.tones};
    const QStringList *inventories[] = {&wl.sm, &wl.ym, &wl.sd};
    QHash<QString, int> at[3];
    for (int t = 0; t < 3; ++t)
        for (const QString &s : *inventories[t]) {
            at[t].insert(s, tables[t]->size());
            tables[t]->append(SegmentInfo{s, 0, {}});
        }
    auto segment = [&](int t, const Syllable &s) -> SegmentInfo * {
        const int k = at[t].value(t == 0 ? s.sm : t == 1 ? s.ym : s.sd, -1);
        return k < 0 ? nullptr : &(*tables[t])[k];
    };

    const QVector<WordMap::Item> sorted = wl.sort();
    for (const auto &item : sorted)
        for (const Variant &v : item.second->ipalist) {
            ++info.variants;
            info.syllables += v.syllables.size();
            for (const Syllable *s : v.syllables)
                for (int t = 0; t < 3; ++t)
                    if (SegmentInfo *seg = segment(t, *s)) ++seg->syllables;
        }
    for (const bool single : {true, false})
        for (const auto &item : sorted) {
            const Word &w = *item.second;
            if (w.gloss.isEmpty()) continue;
            for (const Variant &v : w.ipalist) {
                if ((v.syllables.size() == 1) != single) continue;
                for (const Syllable *s : v.syllables)
                    for (int t = 0; t < 3; ++t) {
                        SegmentInfo *seg = segment(t, *s);
                        if (seg && seg->examples.size() < kExamples && !seg->examples.contains(w.gloss))
                            seg->examples << w.gloss;
                    }
            }
        }
    return info;
}

#include "analysis/SyllableGrid.h"

#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

namespace analysis {

SyllableGrid::SyllableGrid(const Wordlist &wl, bool ym_main)
    : ym_main(ym_main), outer(ym_main ? wl.ym : wl.sm), middle(ym_main ? wl.sm : wl.ym), tones(wl.sd) {
    int total = wl.morphemes.size();
    for (const auto &entry : wl.words)
        for (const Variant &v : entry.second->ipalist) total += v.syllables.size();
    items.reserve(total);

    auto add = [this](const Syllable &s, Num *num, int i, int j) {
        items.append(Item{outer.insert(this->ym_main ? s.ym : s.sm), middle.insert(this->ym_main ? s.sm : s.ym),
                          tones.insert(s.sd), num, i, j});
    };
    for (const auto &entry : wl.words) {
        const QVector<Variant> &variants = entry.second->ipalist;
        for (int i = 0; i < variants.size(); ++i) {
            const QVector<Syllable *> &syls = variants[i].syllables;
            for (int j = 0; j < syls.size(); ++j)
                if (!syls[j]->morpheme) add(*syls[j], entry.first, i, j);
        }
    }
    for (int k = 0; k < wl.morphemes.size(); ++k)
        if (const Syllable *s = wl.morphemes[k]->ipa) add(*s, nullptr, k, 0);
}

} // namespace analysis

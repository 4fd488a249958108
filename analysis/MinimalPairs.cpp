#include "analysis/MinimalPairs.h"

#include "analysis/SegmentText.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <stdexcept>

const ContrastGroup *ContrastTable::group(const QString &key) const {
    const int k = keys.indexOf(key);
    return k < 0 ? nullptr : &groups[k];
}

ContrastGroup &ContrastTable::groupFor(const QString &key) {
    // Few keys per table (one per initial, nucleus or coda of the inventory):
    // a scan beats hashing here.
    for (int k = 0; k < keys.size(); ++k)
        if (analysis::sameText(keys[k], key)) return groups[k];
    keys.append(key);
    groups.append(ContrastGroup());
    return groups.last();
}

const ContrastTable &MinimalPairs::table(Contrast kind) const {
    switch (kind) {
    case Contrast::Initial: return sm;
    case Contrast::Nucleus: return yf;
    case Contrast::Coda: break;
    }
    return yw;
}

namespace {

// The table and key a syllable contrasts in, or null when it differs from
// the focus in no segment or in more than one.
ContrastGroup *classify(MinimalPairs &r, const Syllable &focus, const Syllable &s) {
    using analysis::sameText;
    const bool sameSm = sameText(s.sm, focus.sm);
    const bool sameYf = sameText(s.yf, focus.yf);
    // Most syllables differ in both: the coda need not be read then.
    if (!sameSm && !sameYf) return nullptr;
    const bool sameYw = sameText(s.yw, focus.yw);
    if (sameSm && sameYf && !sameYw) return &r.yw.groupFor(s.yw);
    if (sameSm && !sameYf && sameYw) return &r.yf.groupFor(s.yf);
    if (!sameSm && sameYf && sameYw) return &r.sm.groupFor(s.sm);
    return nullptr;
}

} // namespace

MinimalPairs minimal_pairs(const Wordlist &wl, const Syllable &focus) {
    MinimalPairs r;
    for (const auto &item : wl.words) {
        const QVector<Variant> &variants = item.second->ipalist;
        for (int i = 0; i < variants.size(); ++i) {
            const QVector<Syllable *> &syls = variants[i].syllables;
            for (int j = 0; j < syls.size(); ++j) {
                const Syllable &s = *syls[j];
                ContrastGroup *g = classify(r, focus, s);
                if (!g) continue;
                (analysis::sameText(s.sd, focus.sd) ? g->same_tone : g->other_tone).append(item.first, i, j);
            }
        }
    }
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Syllable *s = wl.morphemes[k]->ipa;
        if (!s) continue;
        ContrastGroup *g = classify(r, focus, *s);
        if (!g) continue;
        (analysis::sameText(s->sd, focus.sd) ? g->same_tone : g->other_tone).appendMorpheme(k);
    }
    return r;
}

MinimalPairs dif_sm_yf_yw(const Word &word, int i, int j) {
    const Syllable *focus = word.get_syl(i, j);
    if (!focus) throw std::logic_error("dif_sm_yf_yw: the entry has no such syllable");
    return minimal_pairs(*word.wordlist, *focus);
}

QString mp_title(const Syllable &focus, Contrast kind, const QString &key) {
    QString t;
    switch (kind) {
    case Contrast::Initial: t = key + focus.yf + focus.yw; break;
    case Contrast::Nucleus: t = focus.sm + key + focus.yw; break;
    case Contrast::Coda: t = focus.sm + focus.yf + key; break;
    }
    t.remove(QLatin1Char('0'));
    return t;
}

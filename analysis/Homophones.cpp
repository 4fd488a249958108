#include "analysis/Homophones.h"

#include "analysis/SegmentText.h"
#include "analysis/SyllableGrid.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <stdexcept>

namespace {

const ResultSet &emptyCell() {
    static const ResultSet empty;
    return empty;
}

using analysis::sameText;

// Two number objects stand for the same entry when their texts are equal.
bool sameNum(const Num *a, const Num *b) { return a == b || sameText(a->num, b->num); }

} // namespace

bool HomophoneIndex::contains(const QString &outer, const QString &middle, const QString &tone) const {
    return outer_.contains(outer) && middle_.contains(middle) && tones_.contains(tone);
}

const ResultSet &HomophoneIndex::cell(const QString &outer, const QString &middle,
                                      const QString &tone) const {
    const int o = outer_.indexOf(outer);
    const int m = middle_.indexOf(middle);
    const int t = tones_.indexOf(tone);
    if (o < 0 || m < 0 || t < 0) return emptyCell();
    return cells_[at(o, m, t)];
}

const ResultSet &HomophoneIndex::syllable(const QString &sm, const QString &ym, const QString &sd) const {
    return ym_main ? cell(ym, sm, sd) : cell(sm, ym, sd);
}

HomophoneIndex tyzb(const Wordlist &wl, bool ym_main) {
    analysis::SyllableGrid grid(wl, ym_main);
    HomophoneIndex x;
    x.ym_main = ym_main;
    x.outer_ = std::move(grid.outer);
    x.middle_ = std::move(grid.middle);
    x.tones_ = std::move(grid.tones);
    x.cells_.resize(x.outer_.size() * x.middle_.size() * x.tones_.size());
    for (const analysis::SyllableGrid::Item &item : qAsConst(grid.items)) {
        ResultSet &cell = x.cells_[x.at(item.outer, item.middle, item.tone)];
        if (item.num)
            cell.append(item.num, item.i, item.j);
        else
            cell.appendMorpheme(item.i);
    }
    return x;
}

Same same(const Word &word, int i, int j) {
    const Syllable *focus = word.get_syl(i, j);
    if (!focus) throw std::logic_error("same: the entry has no such syllable");
    const Wordlist &wl = *word.wordlist;
    const SyllableRef own{word.num, i, j};
    Same r;

    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme *m = wl.morphemes[k];
        const Syllable *s = m->ipa;
        if (!s || !sameText(s->ym, focus->ym) || !sameText(s->sm, focus->sm)) continue;
        if (sameText(s->sd, focus->sd)) {
            if (m->syllables.contains(own))
                r.homophones.prependMorpheme(k);
            else
                r.homophones.appendMorpheme(k);
        } else {
            r.same_sy.appendMorpheme(k);
        }
    }

    const QString &sm = focus->sm;
    const QString &ym = focus->ym;
    const QString &sd = focus->sd;
    for (const auto &item : wl.words) {
        if (sameNum(item.first, word.num)) continue;
        const QVector<Variant> &variants = item.second->ipalist;
        for (int vi = 0; vi < variants.size(); ++vi) {
            const QVector<Syllable *> &syls = variants[vi].syllables;
            for (int sj = 0; sj < syls.size(); ++sj) {
                const Syllable &s = *syls[sj];
                if (s.morpheme || !sameText(s.ym, ym) || !sameText(s.sm, sm)) continue;
                if (sameText(s.sd, sd))
                    r.homophones.append(item.first, vi, sj);
                else
                    r.same_sy.append(item.first, vi, sj);
            }
        }
    }
    return r;
}

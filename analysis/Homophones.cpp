#include "analysis/Homophones.h"

#include "analysis/SyllableGrid.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/SyllableTable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Two number objects stand for the same entry when their texts are equal.
bool sameNum(const Num *a, const Num *b) { return a == b || a->num == b->num; }

} // namespace

bool HomophoneIndex::contains(const QString &outer, const QString &middle, const QString &tone) const {
    return outer_.contains(outer) && middle_.contains(middle) && tones_.contains(tone);
}

const ResultSet &HomophoneIndex::cell(const QString &outer, const QString &middle,
                                      const QString &tone) const {
    static const ResultSet empty;
    const int o = outer_.indexOf(outer);
    const int m = middle_.indexOf(middle);
    const int t = tones_.indexOf(tone);
    if (o < 0 || m < 0 || t < 0) return empty;
    return cells_[at(o, m, t)];
}

const ResultSet &HomophoneIndex::syllable(const QString &sm, const QString &ym, const QString &sd) const {
    return ym_main ? cell(ym, sm, sd) : cell(sm, ym, sd);
}

HomophoneIndex homophones::tyzb(const Wordlist &wl, bool ym_main) {
    analysis::SyllableGrid grid(wl, ym_main);
    HomophoneIndex x;
    x.ym_main = ym_main;
    x.outer_ = std::move(grid.outer);
    x.middle_ = std::move(grid.middle);
    x.tones_ = std::move(grid.tones);
    const int cells = x.outer_.size() * x.middle_.size() * x.tones_.size();
    if (cells == 0) return x;
    x.cells_.resize(cells);
    for (const analysis::SyllableGrid::Item &item : qAsConst(grid.items)) {
        ResultSet &r = x.cells_[x.at(item.outer, item.middle, item.tone)];
        if (item.num)
            r.append(item.num, item.i, item.j);
        else
            r.appendMorpheme(item.i);
    }
    return x;
}

Same homophones::same(const Word &word, int i, int j) {
    const Syllable *focus = word.get_syl(i, j);
    if (!focus) throw std::logic_error("same: the entry has no such syllable");
    const Wordlist &wl = *word.wordlist;
    const SyllableRef own{word.num, i, j};
    Same r;

    // A segment that no syllable of the word list has matches nothing.
    const std::shared_ptr<const SyllableTable> table = wl.syllable_table();
    const SyllableTable &t = *table;
    const int sm = t.segment(focus->sm);
    const int ym = t.segment(focus->ym);
    const int sd = t.segment(focus->sd);
    if (sm < 0 || ym < 0) return r;

    // Only the rows of the focus's final can be homophones; entries' rows
    // come before morphemes' in the table, and the two lists are apart.
    int count = 0;
    const SyllableTable::FinalRow *rows = t.rowsOfFinal(ym, &count);
    const SyllableTable::FinalRow *end = rows + count;
    const SyllableTable::FinalRow *firstMorpheme = std::partition_point(
        rows, end, [&](const SyllableTable::FinalRow &f) { return f.row < t.entryRows; });
    for (const SyllableTable::FinalRow *row = firstMorpheme; row != end; ++row) {
        if (row->sm != sm) continue;
        const int m = t.places[row->row].i;
        if (row->sd == sd) {
            if (wl.morphemes[m]->syllables.contains(own))
                r.homophones.prependMorpheme(m);
            else
                r.homophones.appendMorpheme(m);
        } else {
            r.same_sy.appendMorpheme(m);
        }
    }

    // The focus's own entry, by its number object: as a rule the one filed
    // under the focus's number text, so that the number objects of other
    // entries need not be read; only where two filed entries share a number
    // text are the texts compared.
    const bool sharedTexts = wl.words.hasEqualTexts();
    const Num *filed = sharedTexts ? nullptr : wl.words.keyByText(word.num->num);
    const auto ownEntry = [&](const Num *num) {
        return num == word.num || num == filed || (sharedTexts && sameNum(num, word.num));
    };
    for (const SyllableTable::FinalRow *row = rows; row != firstMorpheme; ++row) {
        if (row->sm != sm) continue;
        const SyllableTable::Place &p = t.places[row->row];
        if (p.inMorpheme || ownEntry(p.num)) continue;
        if (row->sd == sd)
            r.homophones.append(p.num, p.i, p.j);
        else
            r.same_sy.append(p.num, p.i, p.j);
    }
    return r;
}

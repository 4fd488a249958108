/*
 * Sorts the syllables of a word list into four contrast tables around one focus syllable. Segments
 * are compared as the numbers the syllable table gives them and turned back into text just for the
 * keys of the groups. One pass over the rows picks the contrast, finds or starts the group of the
 * differing segment, and files the syllable there by whether its tone equals the focus's. The call
 * that takes an entry only looks the focus up and hands it on.
 */
#include "analysis/MinimalPairs.h"

#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/SyllableTable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <stdexcept>

const ContrastGroup *ContrastTable::group(const QString &key) const {
    const int k = keys.indexOf(key);
    return k < 0 ? nullptr : &groups[k];
}

// Appends to both lists together, which keeps them parallel. The reference lasts until the next
// new key, since appending may move the groups, so it has to be used at once.
ContrastGroup &ContrastTable::groupFor(const QString &key) {
    const int k = keys.indexOf(key);
    if (k >= 0) return groups[k];
    keys.append(key);
    groups.append(ContrastGroup());
    return groups.last();
}

const ContrastTable &MinimalPairs::table(Contrast kind) const {
    switch (kind) {
    case Contrast::Initial: return sm;
    case Contrast::Medial: return jy;
    case Contrast::Nucleus: return yf;
    case Contrast::Coda: break;
    }
    return yw;
}

MinimalPairs contrasts::minimal_pairs(const Wordlist &wl, const Syllable &focus) {
    MinimalPairs r;
    const std::shared_ptr<const SyllableTable> table = wl.syllable_table();
    // A segment that no syllable of the word list has is equal to none.
    const int sm = table->segment(focus.sm);
    // One unknown segment does not end the search: with an initial that the table lacks, syllables
    // that share the other three segments still contrast in the initial.
    const int jy = table->segment(focus.jy);
    const int yf = table->segment(focus.yf);
    const int yw = table->segment(focus.yw);
    const int sd = table->segment(focus.sd);
    const segments::SegmentIndex &texts = table->segments;

    const SyllableTable &t = *table;
    const int *initials = t.sm.constData();
    const int *nuclei = t.yf.constData();
    for (int k = 0; k < t.size(); ++k) {
        // The table and key the syllable contrasts in: it differs from the
        // focus in exactly one of initial, medial, nucleus and coda. Most
        // differ in both initial and nucleus, and the rest need not be read
        // then.
        const bool sameSm = initials[k] == sm;
        const bool sameYf = nuclei[k] == yf;
        if (!sameSm && !sameYf) continue;
        const bool sameJy = t.jy[k] == jy;
        const bool sameYw = t.yw[k] == yw;
        // Three equal segments mean exactly one difference: for a focus p-0-a-n, t-0-a-n gives
        // 0+1+1+1 = 3 and goes to the initial table. Four equal segments are the focus's own
        // sound, perhaps in another tone, and are skipped.
        if (int(sameSm) + int(sameJy) + int(sameYf) + int(sameYw) != 3) continue;
        ContrastGroup *g = nullptr;
        if (!sameYw) g = &r.yw.groupFor(texts.at(t.yw[k]));
        else if (!sameYf) g = &r.yf.groupFor(texts.at(t.yf[k]));
        else if (!sameJy) g = &r.jy.groupFor(texts.at(t.jy[k]));
        else g = &r.sm.groupFor(texts.at(t.sm[k]));
        if (!g) continue;
        ResultSet &list = t.sd[k] == sd ? g->same_tone : g->other_tone;
        const SyllableTable::Place &p = t.places[k];
        if (t.isMorpheme(k))
            list.appendMorpheme(p.i);
        else
            list.append(p.num, p.i, p.j);
    }
    return r;
}

MinimalPairs contrasts::dif_sm_yf_yw(const Word &word, int i, int j) {
    const Syllable *focus = word.get_syl(i, j);
    if (!focus) throw std::logic_error("dif_sm_yf_yw: the entry has no such syllable");
    return minimal_pairs(*word.wordlist, *focus);
}

QString contrasts::mp_title(const Syllable &focus, Contrast kind, const QString &key) {
    QString t;
    switch (kind) {
    case Contrast::Initial: t = key + focus.jy + focus.yf + focus.yw; break;
    case Contrast::Medial: t = focus.sm + key + focus.yf + focus.yw; break;
    case Contrast::Nucleus: t = focus.sm + focus.jy + key + focus.yw; break;
    case Contrast::Coda: t = focus.sm + focus.jy + focus.yf + key; break;
    }
    t.remove(QLatin1Char('0'));
    return t;
}

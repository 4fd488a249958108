#pragma once

#include "Fixtures.h"
#include "model/Chars.h"

// Adds an entry from a transcription as typed, normalised as the keyboard
// does (tʂ becomes ʈʂ, g ɡ, superscript digits plain).
inline Word *addTyped(TestProject &p, const QString &num, const QString &gloss, const QString &ipa) {
    return p.add(num, gloss, chars::standardize(ipa));
}

// A small sound system of the Wu kind, for the sound-system tables, page and
// report: aspirated, voiced and glottal stops, an affricate, the zero
// initial, a syllabic nasal, an apical vowel, medials, a nasal and a glottal
// coda; sandhi on the tones of a word; an entry without gloss; an entry of
// two variants; a morpheme (冬, memo 冬天) on entry 14.
inline void fillWu(TestProject &p) {
    addTyped(p, "1", "八", "paʔ5");
    addTyped(p, "2", "怕", "pʰo44");
    addTyped(p, "3", "爬", "bo13");
    addTyped(p, "4", "猪", "tsɿ44");
    addTyped(p, "5", "鱼", "ŋ̍13");
    addTyped(p, "6", "烟", "iɪ44");
    addTyped(p, "7", "碗", "uø44；ʔuø44");
    addTyped(p, "8", "雨", "y13");
    addTyped(p, "9", "东西", "toŋ44₅₅ ɕi44₂₁");
    addTyped(p, "10", "帮", "pɑ̃44");
    addTyped(p, "11", "爱", "ɛ44");
    addTyped(p, "12", "", "pa44");
    addTyped(p, "13", "懂", "toŋ35");
    addTyped(p, "14", "东", "toŋ44");
    p.wl->compute_inventories();
    Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("冬"), {p.ref(p.wl->get_word("14"), 0, 0)});
    if (!m) throw std::logic_error("the morpheme 冬 was not made");
    m->memo = QStringLiteral("冬天");
}

#pragma once

#include <QString>

class Wordlist;
class Word;
class Morpheme;

// One syllable occurrence, segmented into initial (sm, 声母), final (ym,
// 韵母) and citation tone (sd, 声调), the final further into medial (jy,
// 介音), nucleus (yf, 韵腹) and coda (yw, 韵尾); "0" marks an empty initial,
// final, medial, nucleus or coda. A sandhi tone written after the citation
// tone (ʂuei214₃₅) is kept apart in `sandhi`. Two syllables are equal when
// their initial, final and citation tone (syd) are equal.
class Syllable {
public:
    static const QString tp; // "syllable"

    struct Place {
        Word *word = nullptr;
        int i = 0; // variant index
        int j = 0; // syllable index
    };

    QString syllable;           // the transcription, e.g. "kʰa55"
    Wordlist *wordlist = nullptr;
    Place wordij;               // word == nullptr: not in an entry
    Morpheme *morpheme = nullptr;
    bool manual = false;
    bool hasCut = false;        // syllables made from segments have no cut
    // End of initial, start of tone, start of coda, start of nucleus (the
    // end of the medial; the end of the initial when there is none).
    int cut[4] = {0, 0, 0, 0};
    QString sm, ym, sd, jy, yf, yw; // the segments
    QString sandhi;             // ASCII digits; empty when none was written
    QString smym, phoneme;      // initial and final without "0"; the same with the citation tone

    bool inEntry() const { return wordij.word != nullptr; }

    // Equal initial, final and tone.
    bool sameAs(const Syllable &o) const { return sd == o.sd && ym == o.ym && sm == o.sm; }
    // Equal initial and final.
    bool sameSy(const Syllable &o) const { return ym == o.ym && sm == o.sm; }

    // Segmented again (from the settings; from the cut): whether the cut or
    // any segment moved.
    bool refresh();
    bool refresh_by_cut();
    // What refresh() gives, taken from `same`, a syllable of the same text
    // that was just refreshed: whether the cut or any segment moved.
    bool refresh_like(const Syllable &same);
    // Cut by hand: the initial ends at i, the nucleus starts at `medialEnd`
    // (i: no medial) and the coda at j.
    void manual_set(int i, int j) { manual_set(i, j, i); }
    void manual_set(int i, int j, int medialEnd);
    void manual_cancel();

    // Fills the segments of a syllable made from [initial, final, tone].
    void set_segments(const QString &initial, const QString &final_, const QString &tone);

private:
    bool derive();
};

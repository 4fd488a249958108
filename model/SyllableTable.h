#pragma once

#include "model/SegmentIndex.h"

#include <QVector>

class Num;
class Wordlist;

// What the analyses read of every syllable of the word list, in one flat
// array: the homophone lists, the contrasts and the syllabary scan all
// syllables at every page build, and walking entries, variants and syllable
// objects spread over the heap costs a cache miss at each step once the
// word list no longer fits in the cache. Segments are positions in
// `segments`, so comparing two is comparing two numbers.
//
// The word list keeps one table from one save to the next
// (Wordlist::syllable_table).
struct SyllableTable {
    // Where a syllable is.
    struct Place {
        Num *num;        // the entry's number object; null for a morpheme
        int i, j;        // variant and syllable; for a morpheme, i is its position
        bool inMorpheme; // an entry's syllable that belongs to a morpheme
    };

    explicit SyllableTable(const Wordlist &wl);

    int size() const { return places.size(); }
    // -1 for a segment that no syllable of the word list has.
    int segment(const QString &text) const { return segments.indexOf(text); }
    bool isMorpheme(int k) const { return places[k].num == nullptr; }
    bool operator==(const SyllableTable &o) const;
    // Whether the table is the one `wl` would make now: the same rows with
    // the same texts in the same places. One walk without building anything,
    // a fraction of the cost of making the table again.
    bool matches(const Wordlist &wl) const;

    segments::SegmentIndex segments;
    // Row k is every syllable of every entry (entries in the order they were
    // added, variants and syllables in order), then the pronunciation of
    // every morpheme that has one (in list order); `entryRows` of them are
    // entries'. Column by column, so that a scan reads only the columns it
    // compares: the homophone lists read the finals, and the initials only
    // where the final is the focus's.
    QVector<int> sm, ym, sd, jy, yf, yw; // positions in `segments`
    QVector<Place> places;
    int entryRows = 0;

    // The rows of each final, in row order, with what the homophone lists
    // compare of them: the homophones of a syllable are among the rows of
    // its final, a fortieth of the table, read one after the other.
    struct FinalRow {
        int row, sm, sd;
    };
    const FinalRow *rowsOfFinal(int final_, int *count) const {
        if (final_ < 0 || final_ + 1 >= finalStart.size()) {
            *count = 0;
            return nullptr;
        }
        *count = finalStart[final_ + 1] - finalStart[final_];
        return finalRows.constData() + finalStart[final_];
    }
    QVector<int> finalStart; // rows of final f: finalRows[finalStart[f]] up to finalRows[finalStart[f + 1]]
    QVector<FinalRow> finalRows;
};

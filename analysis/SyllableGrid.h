#pragma once

#include "model/SegmentIndex.h"

#include <QVector>

class Num;
class Wordlist;

namespace analysis {

// Every item that the homophone index files and the syllabary counts, with
// the places of its keys: each syllable outside morphemes (entries in the
// order they were added, variants and syllables in order), then each
// morpheme through its pronunciation (in list order). A syllable that
// belongs to a morpheme is represented by its morpheme only.
//
// Keys are arranged by final (final, initial, tone) or initial first
// (initial, final, tone). They start as the inventories, in inventory order;
// a segment that the inventories lack (they date from the last save) is
// added after them rather than dropped.
struct SyllableGrid {
    struct Item {
        int outer, middle, tone;
        Num *num; // null for a morpheme
        int i, j; // variant and syllable index; for a morpheme i is its position
    };

    SyllableGrid(const Wordlist &wl, bool ym_main);

    bool ym_main;
    segments::SegmentIndex outer, middle, tones;
    QVector<Item> items;
};

} // namespace analysis

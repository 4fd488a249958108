#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Wordlist;

// One initial, final or tone of the inventories: how many syllable
// occurrences have it, and up to three glosses to show it by.
struct SegmentInfo {
    QString segment;
    int syllables = 0;
    QStringList examples;
};

// The figures that open a dialect description: the size of the word list
// and its inventories of initials, finals and tones (声韵调).
struct ProjectInfo {
    int entries = 0;
    int variants = 0;  // recorded transcriptions, all entries together
    int syllables = 0; // syllable occurrences
    int morphemes = 0;
    QVector<SegmentInfo> initials, finals, tones; // in inventory order
};

namespace inventory {

// From the entries as they are and the inventories of the last count.
// Examples are the glosses of entries in number order, one-syllable
// transcriptions first (a single character shows a sound best), each gloss
// once.
ProjectInfo project_info(const Wordlist &wl);

} // namespace inventory

#pragma once

#include "model/Word.h"

#include <QVector>

class Num;

// The syllables of one entry that a result list highlights.
struct EntryPositions {
    Num *num = nullptr; // the number object that keys the entry
    QVector<Pos> positions;
};
// A list of hundreds of entries grows by moving its memory, not by copying
// every entry's list.
Q_DECLARE_TYPEINFO(EntryPositions, Q_MOVABLE_TYPE);

// What a result list shows: morphemes by their position in the word list's
// `morphemes`, then entries with the places of the syllables concerned,
// entries in the order they were first met.
//
// Every producer walks the entries in the order they were added, so all
// positions of one entry arrive together: appending only ever has to look at
// the last entry, which keeps the inner loops free of lookups.
struct ResultSet {
    QVector<int> morphemes;
    QVector<EntryPositions> entries;

    bool isEmpty() const { return morphemes.isEmpty() && entries.isEmpty(); }
    bool hasEntries() const { return !entries.isEmpty(); }

    void appendMorpheme(int k) { morphemes.append(k); }
    void prependMorpheme(int k) { morphemes.prepend(k); }

    // Appends under `num`, starting a new entry unless `num` is the entry
    // appended to last. Callers walk the entries in word-list order.
    void append(Num *num, Pos pos) {
        if (entries.isEmpty() || entries.constLast().num != num) entries.append(EntryPositions{num, {}});
        entries.last().positions.append(pos);
    }
    void append(Num *num, int i, int j) { append(num, Pos{i, j}); }

    // The positions listed for the entry keyed by `num`; null when none.
    const QVector<Pos> *positions(const Num *num) const {
        for (const EntryPositions &e : entries)
            if (e.num == num) return &e.positions;
        return nullptr;
    }
    // Number of listed syllable occurrences outside morphemes.
    int occurrences() const {
        int n = 0;
        for (const EntryPositions &e : entries) n += e.positions.size();
        return n;
    }
};

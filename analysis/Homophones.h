#pragma once

#include "analysis/ResultSet.h"
#include "model/SegmentIndex.h"

#include <QString>
#include <QStringList>
#include <QVector>

class HomophoneIndex;
class Word;
class Wordlist;

namespace homophones {
HomophoneIndex tyzb(const Wordlist &wl, bool ym_main);
}

// The homophone index (同音字表 data): every syllable of the word list filed
// under its final, initial and tone (by final, `ym_main`) or its initial,
// final and tone (initial first). A syllable that belongs to a morpheme is
// filed only through its morpheme, once. Every combination of the
// inventories has a cell, most of them empty.
class HomophoneIndex {
public:
    bool ym_main = true;

    // Keys of the three levels, in inventory order (segments that the
    // inventories of the last save lack follow them).
    const QStringList &outerKeys() const { return outer_.keys(); }
    const QStringList &middleKeys() const { return middle_.keys(); }
    const QStringList &tones() const { return tones_.keys(); }

    // No recorded syllable: no key at all.
    bool isEmpty() const { return cells_.isEmpty(); }
    bool contains(const QString &outer, const QString &middle, const QString &tone) const;

    // The cell under the keys of this index's orientation; a key that is not
    // filed gives the empty cell. A cell stays where it is as long as the
    // index.
    const ResultSet &cell(const QString &outer, const QString &middle, const QString &tone) const;
    // The cell of the syllable (initial, final, tone), whatever the orientation.
    const ResultSet &syllable(const QString &sm, const QString &ym, const QString &sd) const;

private:
    friend HomophoneIndex homophones::tyzb(const Wordlist &wl, bool ym_main);
    int at(int o, int m, int t) const { return (o * middle_.size() + m) * tones_.size() + t; }

    segments::SegmentIndex outer_, middle_, tones_;
    QVector<ResultSet> cells_; // every combination of the keys, at at()
};

// The homophones of one syllable occurrence (`same` of an entry).
struct Same {
    // Values 1 and 2: morphemes pronounced exactly like the focus (the one
    // holding the focus first) and free syllables of other entries that are.
    ResultSet homophones;
    // Values 3 and 4: same initial and final, another tone.
    ResultSet same_sy;
};

namespace homophones {

// Builds the index from the entries and morphemes as they are now; the keys
// come from the inventories computed at the last save.
HomophoneIndex tyzb(const Wordlist &wl, bool ym_main = true);

// Focus: syllable j of variant i of `word` (it must exist). No syllable of
// `word` itself is listed among the entries, in any variant.
Same same(const Word &word, int i, int j);

} // namespace homophones

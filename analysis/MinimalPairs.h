#pragma once

#include "analysis/ResultSet.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Syllable;
class Word;
class Wordlist;

// Syllables that differ from a focus syllable in exactly one of initial
// (sm), medial (jy), nucleus (yf) and coda (yw). The final as a whole is never compared,
// and a difference of tone alone is no contrast: tone only splits each group
// into minimal pairs (same tone) and near-minimal pairs (other tone).

// What a contrast is found in.
enum class Contrast { Initial, Medial, Nucleus, Coda };

struct ContrastGroup {
    ResultSet same_tone;  // minimal pairs
    ResultSet other_tone; // near-minimal pairs
};

// One kind of contrast: the contrasting segments in the order first met
// (entries first, then morphemes), each with its group.
struct ContrastTable {
    QStringList keys;
    QVector<ContrastGroup> groups; // parallel to keys

    bool isEmpty() const { return keys.isEmpty(); }
    // The group of `key`; null when that segment never contrasts.
    const ContrastGroup *group(const QString &key) const;
    ContrastGroup &groupFor(const QString &key);
};

struct MinimalPairs {
    ContrastTable sm; // initial contrast (声母对立)
    ContrastTable jy; // medial contrast (介音对立)
    ContrastTable yf; // nucleus contrast (韵腹对立)
    ContrastTable yw; // coda contrast (韵尾对立)

    const ContrastTable &table(Contrast kind) const;
};

namespace contrasts {

// Every syllable of the word list takes part, also morpheme members (which
// then show both in their entry and through their morpheme) and the other
// syllables of the focus's own entry.
MinimalPairs minimal_pairs(const Wordlist &wl, const Syllable &focus);
// Focus: syllable j of variant i of `word` (it must exist).
MinimalPairs dif_sm_yf_yw(const Word &word, int i, int j);

// The title of a contrast tab: the contrasting syllable without tone, every
// "0" removed (focus pan, nucleus key o: "pon"; coda key 0: "pa").
QString mp_title(const Syllable &focus, Contrast kind, const QString &key);

} // namespace contrasts

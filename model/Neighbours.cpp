#include "model/Neighbours.h"

#include "model/Wordlist.h"

namespace {

// Place of an entry in the sorted list: its number, then the order in which
// entries were added (the sort is stable).
struct Place {
    const Num *num = nullptr;
    int added = -1;
    bool operator<(const Place &o) const {
        if (numLess(*num, *o.num)) return true;
        if (numLess(*o.num, *num)) return false;
        return added < o.added;
    }
};

struct Best {
    Word *word = nullptr;
    Place place;
    // Keeps the greatest (or the smallest) place offered.
    void offer(Word *w, const Place &p, bool greatest) {
        if (!word || (greatest ? place < p : p < place)) {
            word = w;
            place = p;
        }
    }
};

} // namespace

Neighbours Neighbours::of(const Wordlist &wl, const Num *reference) {
    const int own = wl.words.indexOf(reference);
    Best prevRec, prevUnrec, nextUnrec, nextRec;
    int added = 0;
    for (const auto &[num, word] : wl.words) {
        const Place p{num, added++};
        if (p.added == own) continue;
        bool before = numLess(*num, *reference);
        bool after = numLess(*reference, *num);
        if (!before && !after && own >= 0) {
            before = p.added < own;
            after = !before;
        }
        const bool recorded = !word->ipalist.isEmpty();
        if (before) (recorded ? prevRec : prevUnrec).offer(word, p, true);
        if (after) (recorded ? nextRec : nextUnrec).offer(word, p, false);
    }

    Neighbours n;
    n.previousRecorded = prevRec.word;
    n.previousUnrecorded = prevUnrec.word;
    n.nextUnrecorded = nextUnrec.word;
    n.nextRecorded = nextRec.word;
    // Between a recorded and a not recorded candidate: the nearer one; on a
    // tie of numbers (only around a number without entry) the recorded one.
    const auto nearer = [&](const Best &rec, const Best &unrec, bool greatest) -> Word * {
        if (!rec.word || !unrec.word) return rec.word ? rec.word : unrec.word;
        const bool tie = !numLess(*rec.place.num, *unrec.place.num) && !numLess(*unrec.place.num, *rec.place.num);
        if (tie && own < 0) return rec.word;
        const bool unrecFurther = greatest ? unrec.place < rec.place : rec.place < unrec.place;
        return unrecFurther ? rec.word : unrec.word;
    };
    n.previous = nearer(prevRec, prevUnrec, true);
    n.next = nearer(nextRec, nextUnrec, false);
    return n;
}

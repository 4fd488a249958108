#pragma once

#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"

#include <cstring>

// Entries lie scattered over the heap in many small objects each, and a walk
// through them waits on memory at every step once the word list outgrows the
// caches. Called with each k in turn before entry k of `entries` (pairs of
// number object and entry, with at()) is read, prefetch_ahead asks for the
// parts of the entries a few places ahead, level by level, each level found
// through what an earlier call brought in.

namespace prefetch {

// Where the elements of an implicitly shared Qt container begin: its only
// member, the pointer to the shared block. Read without touching the block,
// which is what is to be fetched. Should the layout ever differ, a prefetch
// of a wrong address costs a wasted line and nothing else: it never faults.
template <typename Container>
const void *sharedBlock(const Container &c) {
    static_assert(sizeof(Container) == sizeof(void *), "an implicitly shared container is one pointer");
    const void *p;
    std::memcpy(&p, &c, sizeof p);
    return p;
}

inline void fetch(const void *p) { __builtin_prefetch(p); }

} // namespace prefetch

// What a walk reads of each entry: only that is fetched, for a fetch of
// what the walk never reads takes the memory bus from the fetches it waits
// on.
enum PrefetchParts : unsigned {
    EntryTexts = 1,     // the number's text, the gloss, the memo and the variant names
    Syllables = 2,      // the syllable objects
    SyllableTexts = 4,  // the syllables' own texts and their morphemes
    AllParts = EntryTexts | Syllables | SyllableTexts,
};

template <typename Entries>
void prefetch_ahead(const Entries &entries, int k, unsigned parts = AllParts) {
    using prefetch::fetch;
    using prefetch::sharedBlock;
    // The distances leave each level a few entries' time to arrive before
    // the next one reads it.
    const int n = int(entries.size());
    if (k + 24 < n) {
        if (parts & EntryTexts) fetch(entries.at(k + 24).first);
        fetch(entries.at(k + 24).second);
    }
    if (k + 16 < n) {
        const Word *w = entries.at(k + 16).second;
        if (parts & EntryTexts) {
            fetch(sharedBlock(entries.at(k + 16).first->num));
            fetch(sharedBlock(w->gloss));
            fetch(sharedBlock(w->memo));
        }
        fetch(sharedBlock(w->ipalist));
    }
    if (k + 10 < n)
        for (const Variant &v : entries.at(k + 10).second->ipalist) {
            if (parts & EntryTexts) fetch(sharedBlock(v.name));
            if (parts & (Syllables | SyllableTexts)) fetch(sharedBlock(v.syllables));
        }
    if (!(parts & (Syllables | SyllableTexts))) return;
    if (k + 6 < n)
        for (const Variant &v : entries.at(k + 6).second->ipalist)
            for (const Syllable *s : v.syllables) fetch(s);
    if ((parts & SyllableTexts) && k + 2 < n)
        for (const Variant &v : entries.at(k + 2).second->ipalist)
            for (const Syllable *s : v.syllables) {
                fetch(sharedBlock(s->syllable));
                fetch(s->morpheme);
            }
}

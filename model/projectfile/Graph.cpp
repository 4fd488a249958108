/*
 * Collects the objects reachable from a word list and gives them serials, one numbering for each
 * of the four kinds. The constructor enters the filed entries and the morphemes, then follows
 * their pointers until the lists stop growing; serial() afterwards turns a Point into the number
 * of its target.
 */
#include "model/projectfile/Graph.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <stdexcept>

namespace projectfile {

Graph::Graph(const Wordlist &wl) {
    // Filed objects are nearly all there is: room for them at once.
    int filedSyllables = 0;
    for (const auto &item : wl.words)
        if (item.second)
            for (const Variant &v : item.second->ipalist) filedSyllables += v.syllables.size();
    nums.reserve(wl.words.size());
    words.reserve(wl.words.size());
    syllables.reserve(filedSyllables + wl.morphemes.size());
    morphemes.reserve(wl.morphemes.size());
    for (const auto &item : wl.words) {
        // Numbering ignores null, so without this test a null entry would vanish silently.
        if (!item.first || !item.second) throw std::logic_error("the word list files a null entry or number");
        nums.add(item.first);
        words.add(item.second);
    }
    for (const Morpheme *m : wl.morphemes) {
        if (!m) throw std::logic_error("the word list holds a null morpheme");
        morphemes.add(m);
    }
    // Breadth-first over the four kinds until nothing new turns up.
    size_t n = 0, w = 0, s = 0, m = 0;
    // Each cursor marks how far its list has been visited. Known objects are not added again, so
    // circular references end. The lists grow during the walk, hence the access by index and the
    // repeated look at size().
    while (n < nums.size() || w < words.size() || s < syllables.size() || m < morphemes.size()) {
        for (; w < words.size(); ++w) {
            const Word *word = words.at(w);
            nums.add(word->num);
            add(word->point);
            for (const Variant &v : word->ipalist)
                for (const Syllable *syl : v.syllables) {
                    if (!syl) throw std::logic_error("an entry holds a null syllable");
                    syllables.add(syl);
                }
        }
        for (; s < syllables.size(); ++s) {
            const Syllable *syl = syllables.at(s);
            words.add(syl->wordij.word);
            morphemes.add(syl->morpheme);
        }
        for (; m < morphemes.size(); ++m) {
            const Morpheme *mo = morphemes.at(m);
            syllables.add(mo->ipa);
            for (const SyllableRef &r : mo->syllables) nums.add(r.num);
            add(mo->point);
        }
        for (; n < nums.size(); ++n) add(nums.at(n)->point);
    }
}

// Enters whichever pointers are set, without looking at the kind; null ones are ignored.
void Graph::add(const Point &p) {
    words.add(p.word);
    nums.add(p.num);
    morphemes.add(p.morpheme);
}

// Follows the kind alone, and throws when the walk did not meet the target.
int Graph::serial(const Point &p) const {
    switch (p.kind) {
    case Point::Kind::Word: return words.serial(p.word);
    case Point::Kind::Num: return nums.serial(p.num);
    case Point::Kind::Morpheme: return morphemes.serial(p.morpheme);
    case Point::Kind::None: break;
    }
    return 0;
}

} // namespace projectfile

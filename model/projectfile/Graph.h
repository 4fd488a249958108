#pragma once

#include "model/Point.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class Morpheme;
class Num;
class Syllable;
class Word;
class Wordlist;

namespace projectfile {

// Object ids by address.
template <class T>
class Ids {
public:
    void reserve(size_t n) { ids_.reserve(n); }
    // The address's id; `id` when it had none (and then *added is true).
    int add(const T *p, int id, bool *added) {
        const auto [it, inserted] = ids_.try_emplace(p, id);
        *added = inserted;
        return it->second;
    }

private:
    std::unordered_map<const T *, int> ids_;
};

// Every object reachable from the project, numbered in the order the walk
// meets them: filed entries first, in the order of `words`, then the
// morphemes, then whatever only redirections and back-references reach.
//
// The ids of all references are kept as the walk meets them, in the order
// the writer needs them: looking every one up again by address while
// writing jumped all over tables larger than the cache.
class Graph {
public:
    explicit Graph(const Wordlist &wl);

    // An id as written: the kind's letter and a serial number; 0 for none.
    struct Id {
        char prefix;
        int serial;
    };

    std::vector<const Num *> nums;
    std::vector<const Word *> words;
    std::vector<const Syllable *> syllables;
    std::vector<const Morpheme *> morphemes;
    // Serials, in walk order: the syllables of each entry (those of
    // words[k] from wordSyllablesFrom[k] on), and the entry and morpheme of
    // each syllable (0 for none).
    std::vector<int> wordSyllables;
    std::vector<size_t> wordSyllablesFrom;
    std::vector<int> syllableWord, syllableMorpheme;
    // Likewise the other references, by the serial of the record holding
    // them: a point's serial is that of its target of the point's kind.
    std::vector<std::pair<int, int>> filed; // number and entry of each of `words`
    std::vector<int> listed;                 // each of `morphemes`
    std::vector<int> numPoint, wordNum, wordPoint, morphemeIpa, morphemePoint;
    std::vector<int> morphemeMembers; // those of morphemes[k] from morphemeMembersFrom[k] on
    std::vector<size_t> morphemeMembersFrom;

private:
    template <class T, class Ids>
    static int addTo(const T *p, std::vector<const T *> &list, Ids &ids) {
        if (!p) return 0;
        bool added = false;
        const int serial = ids.add(p, int(list.size()) + 1, &added);
        if (added) list.push_back(p);
        return serial;
    }
    int add(const Num *p) { return addTo(p, nums, numIds); }
    int add(const Word *p) { return addTo(p, words, wordIds); }
    int add(const Syllable *p) { return addTo(p, syllables, syllableIds); }
    int add(const Morpheme *p) { return addTo(p, morphemes, morphemeIds); }
    // An object whose serial is known without looking it up: the record
    // being walked, or what it is filed under. Most references are to these,
    // and looking each up in tables larger than the cache cost more than
    // the rest of the walk.
    struct Known {
        const void *p = nullptr;
        int serial = 0;
    };
    template <class T> int add(const T *p, Known known) {
        return p && p == known.p ? known.serial : add(p);
    }
    int add(const Point &p, Known word, Known num, Known morpheme) {
        const int wordSerial = add(p.word, word);
        const int numSerial = add(p.num, num);
        const int morphemeSerial = add(p.morpheme, morpheme);
        switch (p.kind) {
        case Point::Kind::Word: return wordSerial;
        case Point::Kind::Num: return numSerial;
        case Point::Kind::Morpheme: return morphemeSerial;
        case Point::Kind::None: break;
        }
        return 0;
    }

    Ids<Num> numIds;
    Ids<Word> wordIds;
    Ids<Syllable> syllableIds;
    Ids<Morpheme> morphemeIds;
    std::vector<int> syllableFoundIn; // by syllable: the serial of the entry it was found in, or 0
};

} // namespace projectfile

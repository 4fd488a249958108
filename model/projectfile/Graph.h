#pragma once

#include "model/Point.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class Morpheme;
class Num;
class Syllable;
class Word;
class Wordlist;

namespace projectfile {

// The objects of one kind, numbered from 1 in the order they were met.
template <class T>
class Numbering {
public:
    // The object's serial, giving it the next one when it has none; 0 for null.
    int add(const T *p) {
        if (!p) return 0;
        const auto [it, added] = serials_.try_emplace(p, int(list_.size()) + 1);
        if (added) list_.push_back(p);
        return it->second;
    }
    // 0 for null, and for an object the walk did not meet.
    int serial(const T *p) const {
        const auto it = p ? serials_.find(p) : serials_.end();
        return it == serials_.end() ? 0 : it->second;
    }
    size_t size() const { return list_.size(); }
    const T *at(size_t k) const { return list_[k]; }
    const std::vector<const T *> &list() const { return list_; }

private:
    std::vector<const T *> list_;
    std::unordered_map<const T *, int> serials_;
};

// Every object reachable from the project, numbered in the order the walk
// meets them: filed entries first, in the order of `words`, then the
// morphemes, then whatever only redirections and back-references reach.
// The file writes each object once, under its serial, and refers to it by
// that serial everywhere else.
class Graph {
public:
    explicit Graph(const Wordlist &wl);

    // The serial of a point's target, of the point's kind; 0 for none.
    int serial(const Point &p) const;

    Numbering<Num> nums;
    Numbering<Word> words;
    Numbering<Syllable> syllables;
    Numbering<Morpheme> morphemes;

private:
    void add(const Point &p);
};

} // namespace projectfile

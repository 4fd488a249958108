#pragma once

#include "model/Point.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

class Morpheme;
class Num;
class Syllable;
class Word;
class Wordlist;

namespace projectfile {

// The objects of one kind, numbered from 1 in the order they were met.
// Serials are kept in an open-addressed table of pointers rather than a
// QHash: a save at 50,000 entries spent a third of its time numbering its
// objects in QHash nodes and freeing them (command and undo within 300 ms).
template <class T>
class Numbering {
public:
    // The object's serial, giving it the next one when it has none; 0 for null.
    int add(const T *p) {
        if (!p) return 0;
        if ((list_.size() + 1) * 2 > slots_.size()) rehash(std::max<size_t>(16, slots_.size() * 2));
        Slot &slot = slots_[find(p)];
        if (!slot.key) {
            slot.key = p;
            list_.push_back(p);
            slot.serial = int(list_.size());
        }
        return slot.serial;
    }
    // 0 for null. Every object the file refers to was met by the walk; one
    // that was not is a fault of ours, and the save fails rather than write
    // a wrong reference.
    int serial(const T *p) const {
        if (!p) return 0;
        const Slot *slot = slots_.empty() ? nullptr : &slots_[find(p)];
        if (!slot || !slot->key) throw std::logic_error("the project file refers to an object its walk did not meet");
        return slot->serial;
    }
    // Room for n objects, so that the numbering grows without rehashing.
    void reserve(int n) {
        size_t want = 16;
        while (want < size_t(n) * 2) want *= 2;
        if (want > slots_.size()) rehash(want);
        list_.reserve(size_t(n));
    }
    size_t size() const { return list_.size(); }
    const T *at(size_t k) const { return list_[k]; }
    const std::vector<const T *> &list() const { return list_; }

private:
    struct Slot {
        const T *key = nullptr;
        int serial = 0;
    };
    // The slot holding p, or the empty one where it would go. The table is
    // at most half full, and its size a power of two.
    size_t find(const T *p) const {
        quint64 h = quint64(quintptr(p));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        const size_t mask = slots_.size() - 1;
        size_t k = size_t(h) & mask;
        while (slots_[k].key && slots_[k].key != p) k = (k + 1) & mask;
        return k;
    }
    void rehash(size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot &s : old)
            if (s.key) slots_[find(s.key)] = s;
    }

    std::vector<const T *> list_;
    std::vector<Slot> slots_;
};

// Every object reachable from the project, numbered in the order the walk
// meets them: filed entries first, in the order of `words`, then the
// morphemes, then whatever only redirections and back-references reach.
// The file writes each object once, under its serial, and refers to it by
// that serial everywhere else.
class Graph {
public:
    explicit Graph(const Wordlist &wl);
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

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

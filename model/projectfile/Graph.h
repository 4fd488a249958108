#pragma once

#include "model/Point.h"

#include <QHash>
#include <QtGlobal>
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
template <class T>
class Numbering {
public:
    // The object's serial, giving it the next one when it has none; 0 for null.
    int add(const T *p) {
        if (!p) return 0;
        int &serial = serials_[p]; // 0 when new
        if (serial == 0) {
            list_.push_back(p);
            serial = int(list_.size());
        }
        return serial;
    }
    // 0 for null. Every object the file refers to was met by the walk; one
    // that was not is a fault of ours, and the save fails rather than write
    // a wrong reference.
    int serial(const T *p) const {
        if (!p) return 0;
        const auto it = serials_.constFind(p);
        if (it == serials_.cend()) throw std::logic_error("the project file refers to an object its walk did not meet");
        return *it;
    }
    size_t size() const { return list_.size(); }
    const T *at(size_t k) const { return list_[k]; }
    const std::vector<const T *> &list() const { return list_; }

private:
    std::vector<const T *> list_;
    QHash<const T *, int> serials_;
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

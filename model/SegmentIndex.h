#pragma once

#include "model/SegmentText.h"

#include <QStringList>
#include <QVector>

namespace segments {

// The positions of a few dozen segment texts (initials, finals or tones),
// in the order they were inserted. Looked up for every syllable of the word
// list, so it hashes and compares inline and never allocates on a lookup.
class SegmentIndex {
public:
    SegmentIndex() = default;
    explicit SegmentIndex(const QStringList &keys) {
        for (const QString &k : keys) insert(k);
    }

    const QStringList &keys() const { return keys_; }
    int size() const { return keys_.size(); }
    bool isEmpty() const { return keys_.isEmpty(); }
    const QString &at(int k) const { return keys_[k]; }

    // -1 when absent.
    int indexOf(const QString &key) const {
        if (slots_.isEmpty()) return -1;
        const uint h = segmentHash(key);
        const int mask = slots_.size() - 1;
        for (int p = int(h) & mask;; p = (p + 1) & mask) {
            const int k = slots_[p];
            if (k < 0) return -1;
            if (hashes_[k] == h && sameText(keys_[k], key)) return k;
        }
    }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }

    // The key's position, appending the key when it is new.
    int insert(const QString &key) {
        const int found = indexOf(key);
        if (found >= 0) return found;
        if ((keys_.size() + 1) * 2 > slots_.size()) grow();
        keys_.append(key);
        hashes_.append(segmentHash(key));
        place(keys_.size() - 1);
        return keys_.size() - 1;
    }

private:
    void place(int k) {
        const int mask = slots_.size() - 1;
        int p = int(hashes_[k]) & mask;
        while (slots_[p] >= 0) p = (p + 1) & mask;
        slots_[p] = k;
    }
    void grow() {
        slots_.fill(-1, qMax(16, slots_.size() * 2));
        for (int k = 0; k < keys_.size(); ++k) place(k);
    }

    QStringList keys_;
    QVector<uint> hashes_;
    QVector<int> slots_; // open addressing, at most half full; -1 free
};

} // namespace segments

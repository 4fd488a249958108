#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// Values by address (or any other non-zero word): open addressing in one
// array. The save numbers every object by its address and the analyses
// number every segment text by its address, tens of thousands of lookups at
// a time, where a node-based hash spends more time on its nodes than on the
// lookups.
template <typename V>
class AddressMap {
public:
    void reserve(size_t n) {
        size_t cap = 16;
        while (cap < n * 2) cap <<= 1;
        if (cap > slots_.size()) rehash(cap);
    }

    // The value under `key`, first set to `fresh` when the key is new (and
    // then *added is true). The reference holds until the next insertion.
    V &findOrAdd(quintptr key, const V &fresh, bool *added) {
        if ((count_ + 1) * 2 > slots_.size()) rehash(qMax<size_t>(16, slots_.size() * 2));
        Slot &s = slots_[place(key)];
        *added = !s.key;
        if (!s.key) {
            s = {key, fresh};
            ++count_;
        }
        return s.value;
    }

    // The value under `key`; null when the key is absent.
    const V *find(quintptr key) const {
        if (slots_.empty()) return nullptr;
        const Slot &s = slots_[place(key)];
        return s.key ? &s.value : nullptr;
    }

private:
    struct Slot {
        quintptr key = 0; // 0: free
        V value{};
    };
    size_t place(quintptr key) const {
        const size_t mask = slots_.size() - 1;
        quint64 x = quint64(key);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        size_t i = size_t(x) & mask;
        while (slots_[i].key && slots_[i].key != key) i = (i + 1) & mask;
        return i;
    }
    void rehash(size_t cap) {
        std::vector<Slot> old(cap);
        old.swap(slots_);
        for (const Slot &s : old)
            if (s.key) slots_[place(s.key)] = s;
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

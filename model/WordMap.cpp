/*
 * Keeps the entries in a vector in insertion order, with two hashes that give positions in it, by
 * number object and by number text. Removing or assigning entries rebuilds both. The text is read
 * when an entry is filed, so changing it in a filed number object would leave the lookup stale.
 */
#include "model/WordMap.h"

#include "model/Num.h"

Word *WordMap::value(const Num *num) const {
    const int k = index_.value(num, -1);
    return k < 0 ? nullptr : items_[size_t(k)].second;
}

void WordMap::insert(Num *num, Word *word) {
    const int k = index_.value(num, -1);
    if (k >= 0) {
        items_[size_t(k)].second = word;
        return;
    }
    items_.emplace_back(num, word);
    index_.insert(num, int(items_.size()) - 1);
    // The earliest entry keeps the text lookup and later ones are counted: three entries numbered
    // "12" make equalTexts_ 2.
    if (!byText_.contains(num->num))
        byText_.insert(num->num, int(items_.size()) - 1);
    else
        ++equalTexts_;
}

void WordMap::remove(const Num *num) {
    const int k = index_.value(num, -1);
    if (k < 0) return;
    items_.erase(items_.begin() + k);
    // Later positions have dropped by one, and a later entry with the same text may now be the
    // first.
    reindex();
}

Word *WordMap::byText(const QString &text) const {
    const int k = byText_.value(text, -1);
    return k < 0 ? nullptr : items_[size_t(k)].second;
}

Num *WordMap::keyByText(const QString &text) const {
    const int k = byText_.value(text, -1);
    return k < 0 ? nullptr : items_[size_t(k)].first;
}

void WordMap::clear() {
    items_.clear();
    index_.clear();
    byText_.clear();
    equalTexts_ = 0;
}

void WordMap::assign(std::vector<Item> items) {
    items_ = std::move(items);
    reindex();
}

void WordMap::reindex() {
    index_.clear();
    byText_.clear();
    equalTexts_ = 0;
    for (int k = 0; k < int(items_.size()); ++k) {
        index_.insert(items_[size_t(k)].first, k);
        if (!byText_.contains(items_[size_t(k)].first->num))
            byText_.insert(items_[size_t(k)].first->num, k);
        else
            ++equalTexts_;
    }
}

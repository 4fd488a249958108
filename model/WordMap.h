#pragma once

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

class Num;
class Word;

// The entries in insertion order, keyed by their number objects (identity,
// not text), with a lookup by number text.
class WordMap {
public:
    using Item = std::pair<Num *, Word *>;

    int size() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Word *value(const Num *num) const;
    bool contains(const Num *num) const { return index_.contains(num); }
    // Appends, or replaces the entry in place when the key is already filed.
    void insert(Num *num, Word *word);
    void remove(const Num *num);
    // The first entry (insertion order) whose number text is `text`, and
    // its number object.
    Word *byText(const QString &text) const;
    Num *keyByText(const QString &text) const;
    // Whether two filed entries have number objects with equal texts.
    bool hasEqualTexts() const { return equalTexts_ > 0; }
    int indexOf(const Num *num) const { return index_.value(num, -1); }

    std::vector<Item>::const_iterator begin() const { return items_.begin(); }
    std::vector<Item>::const_iterator end() const { return items_.end(); }
    const Item &at(int k) const { return items_[size_t(k)]; }
    void clear();
    // Every entry at once, in order: what undo restores.
    const std::vector<Item> &items() const { return items_; }
    void assign(std::vector<Item> items);

private:
    void reindex();
    std::vector<Item> items_;
    QHash<const Num *, int> index_;
    QHash<QString, int> byText_; // first position of each number text
    int equalTexts_ = 0;         // entries whose number text an earlier one has
};

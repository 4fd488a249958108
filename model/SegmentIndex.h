#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace segments {

// The positions of segment texts (initials, finals or tones), in the order
// they were inserted.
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
    int indexOf(const QString &key) const { return positions_.value(key, -1); }
    bool contains(const QString &key) const { return positions_.contains(key); }

    // The key's position, appending the key when it is new.
    int insert(const QString &key) {
        const auto it = positions_.constFind(key);
        if (it != positions_.constEnd()) return *it;
        keys_.append(key);
        positions_.insert(key, keys_.size() - 1);
        return keys_.size() - 1;
    }

private:
    QStringList keys_;
    QHash<QString, int> positions_;
};

} // namespace segments

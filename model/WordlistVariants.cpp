/*
 * Reads, writes and checks the mapping from a key to the segments that count as the same. A new
 * mapping arrives as text in change_variants, is read by MappingReader, brought into standard form
 * and checked by check_variants, and reaches the settings only when both succeed; resegment() then
 * runs. The map is a sequence of pairs searched one by one, so the order of its entries is kept
 * and shows in the text form.
 */
#include "model/Wordlist.h"

#include "model/Chars.h"

#include <QSet>
#include <algorithm>

// The variant mapping: which segments count as one, its text form as the
// settings dialog shows and reads it, and its check.

VariantMap Wordlist::defaultVariants() {
    return {
        {QStringLiteral("v"), {QStringLiteral("v"), QStringLiteral("\u028B")}},
        {QStringLiteral("s"), {QStringLiteral("s"), QStringLiteral("s\u02B2")}},
        {QStringLiteral("h"), {QStringLiteral("h"), QStringLiteral("x"), QStringLiteral("\u03C7")}},
    };
}

bool Wordlist::check_variants() { return check_variants(settings.variants); }

// Works on the map in place, and may have changed it even when the answer is false. A caller that
// must keep the old mapping passes a copy, as change_variants does.
bool Wordlist::check_variants(VariantMap &map) {
    // The loop erases from and appends to map, which would upset an iteration over map itself.
    const VariantMap snapshot = map;
    for (const auto &entry : snapshot) {
        const QString key = entry.first;
        const QString norm = chars::standardize(key);
        if (norm == key) continue;
        auto it = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == key; });
        if (it == map.end()) continue;
        const QStringList list = it->second;
        map.erase(it);
        auto target = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == norm; });
        // Two keys with the same standard form become one entry holding both lists; a renamed key
        // without such a partner moves to the end.
        if (target != map.end()) target->second += list;
        else map.push_back({norm, list});
    }
    for (auto &entry : map) {
        const int k = entry.second.indexOf(entry.first);
        // The key leads its own list from here on: for key h, ['x', 'h'] becomes ['h', 'x'], and
        // ['x'] becomes ['h', 'x'].
        if (k < 0) entry.second.prepend(entry.first);
        else entry.second.move(k, 0);
    }
    // Shared by the entries, so a segment listed under two keys fails the check as well as one
    // listed twice under the same key.
    QSet<QString> seen;
    for (auto &entry : map) {
        for (QString &segment : entry.second) {
            if (segment.isEmpty() || seen.contains(segment)) return false;
            segment = chars::standardize(segment);
            seen.insert(segment);
        }
    }
    return true;
}

QString Wordlist::variants_text(const VariantMap &map) {
    QStringList entries;
    for (const auto &entry : map) {
        QStringList segments;
        for (const QString &s : entry.second) segments << QLatin1Char('\'') + s + QLatin1Char('\'');
        entries << QStringLiteral("'%1': [%2]").arg(entry.first, segments.join(QStringLiteral(", ")));
    }
    return entries.join(QStringLiteral(", "));
}

namespace {
// Reads the text form of the variant mapping: 'k': ['a', 'b'], ...
class MappingReader {
public:
    // Keeps a reference to the text, which has to live until read() returns.
    explicit MappingReader(const QString &t) : s(t) {}

    std::optional<VariantMap> read() {
        VariantMap map;
        skip();
        while (pos < s.size()) {
            auto key = quoted();
            if (!key) return std::nullopt;
            skip();
            if (!eat(QLatin1Char(':'))) return std::nullopt;
            skip();
            if (!eat(QLatin1Char('['))) return std::nullopt;
            QStringList list;
            skip();
            while (!peek(QLatin1Char(']'))) {
                auto seg = quoted();
                if (!seg) return std::nullopt;
                list << *seg;
                skip();
                // A comma may stand before the closing bracket, and likewise after the last entry.
                // Text that ends inside a list fails in quoted() on the next round.
                if (eat(QLatin1Char(','))) { skip(); continue; }
                if (!peek(QLatin1Char(']'))) return std::nullopt;
            }
            eat(QLatin1Char(']'));
            auto it = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == *key; });
            // A key given again replaces the earlier list but keeps the earlier place.
            if (it != map.end()) it->second = list;
            else map.push_back({*key, list});
            skip();
            if (pos >= s.size()) break;
            if (!eat(QLatin1Char(','))) return std::nullopt;
            skip();
        }
        return map;
    }

private:
    void skip() { while (pos < s.size() && s.at(pos).isSpace()) ++pos; }
    bool peek(QChar c) const { return pos < s.size() && s.at(pos) == c; }
    bool eat(QChar c) { if (!peek(c)) return false; ++pos; return true; }
    // There are no escapes: the string runs to the next quote of the kind that opened it, so the
    // other kind may stand inside. pos moves only on success.
    std::optional<QString> quoted() {
        if (pos >= s.size()) return std::nullopt;
        const QChar q = s.at(pos);
        if (q != QLatin1Char('\'') && q != QLatin1Char('"')) return std::nullopt;
        const int end = s.indexOf(q, pos + 1);
        if (end < 0) return std::nullopt;
        QString out = s.mid(pos + 1, end - pos - 1);
        pos = end + 1;
        return out;
    }
    const QString &s;
    int pos = 0;
};
} // namespace

std::optional<VariantMap> Wordlist::parse_variants(const QString &text) {
    return MappingReader(text).read();
}

std::optional<bool> Wordlist::change_variants(const QString &text) {
    std::optional<VariantMap> candidate = parse_variants(text);
    if (!candidate) return std::nullopt;
    // An unchanged mapping returns before the costlier work. The three answers are: no value for
    // unreadable text, false for a failed check, true for a mapping in force.
    if (*candidate == settings.variants) return true;
    if (!check_variants(*candidate)) return false;
    settings.variants = *candidate;
    resegment();
    return true;
}

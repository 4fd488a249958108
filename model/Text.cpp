/*
 * Measures, cuts, searches and orders strings by Unicode code point, although QString stores
 * UTF-16 units. A high surrogate directly followed by a low one counts as one character, and a
 * lone surrogate counts as one by itself. Cutting goes through a UCS-4 copy of the whole text.
 */
#include "model/Text.h"

namespace text {

int length(const QString &s) {
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString mid(const QString &s, int from, int count) {
    return fromCodePoints(codePoints(s), from, count);
}

uint first(const QString &s) {
    if (s.isEmpty()) return 0;
    if (s.at(0).isHighSurrogate() && s.size() > 1 && s.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(s.at(0), s.at(1));
    return s.at(0).unicode();
}

uint last(const QString &s) {
    const int n = s.size();
    if (n == 0) return 0;
    if (s.at(n - 1).isLowSurrogate() && n > 1 && s.at(n - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(s.at(n - 2), s.at(n - 1));
    return s.at(n - 1).unicode();
}

bool contains(const QString &s, uint cp) {
    // A code point above U+FFFF needs two units; the cast below would cut it down to a different
    // character.
    if (QChar::requiresSurrogates(cp))
        return s.contains(fromCodePoint(cp));
    return s.contains(QChar(ushort(cp)));
}

int compare(const QString &a, const QString &b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const ushort x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x == y) continue;
        // Surrogates (U+D800..U+DFFF) encode code points above U+FFFF: they
        // order after every other UTF-16 unit.
        const bool sx = x >= 0xD800 && x <= 0xDFFF, sy = y >= 0xD800 && y <= 0xDFFF;
        // U+FF5E against U+20000 compares 0xFF5E with 0xD840: only the second is a surrogate, so
        // the result is -1 although its unit is smaller.
        if (sx != sy) return sx ? 1 : -1;
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString html(const QString &s) { return s.toHtmlEscaped(); }

} // namespace text

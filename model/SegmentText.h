#pragma once

#include <QString>

namespace segments {

// Equality of two segment texts, inline. The analyses compare segments of
// every syllable of the word list at every page build; segments are one to
// three characters long, where the out-of-line QString comparison costs more
// than the comparison itself.
inline bool sameText(const QString &a, const QString &b) {
    const int n = a.size();
    if (n != b.size()) return false;
    const QChar *p = a.constData();
    const QChar *q = b.constData();
    if (p == q) return true;
    for (int k = 0; k < n; ++k)
        if (p[k] != q[k]) return false;
    return true;
}

// A cheap hash of a short text, inline for the same reason.
inline uint segmentHash(const QString &s) {
    uint h = uint(s.size());
    const QChar *p = s.constData();
    for (int k = 0, n = s.size(); k < n; ++k) h = h * 31u + p[k].unicode();
    return h;
}

} // namespace segments

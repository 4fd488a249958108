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
    if (QChar::requiresSurrogates(cp))
        return s.contains(fromCodePoint(cp));
    return s.contains(QChar(ushort(cp)));
}

QString html(const QString &s) { return s.toHtmlEscaped(); }

} // namespace text

#include "analysis/Search.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QSet>

namespace {

bool isHigh(QChar c) { return c.isHighSurrogate(); }
bool isLow(QChar c) { return c.isLowSurrogate(); }

// Containment in code points: a needle that starts or ends with half of a
// surrogate pair must not match inside a whole character of the haystack.
bool containsText(const QString &hay, const QString &needle) {
    if (needle.isEmpty()) return true;
    const bool risky = isLow(needle.front()) || isHigh(needle.back());
    int from = 0;
    for (;;) {
        const int p = hay.indexOf(needle, from);
        if (p < 0) return false;
        if (!risky) return true;
        const int end = p + needle.size();
        const bool splitsStart = p > 0 && isHigh(hay[p - 1]) && isLow(hay[p]);
        const bool splitsEnd = end < hay.size() && isHigh(hay[end - 1]) && isLow(hay[end]);
        if (!splitsStart && !splitsEnd) return true;
        from = p + 1;
    }
}

} // namespace

SearchResult search(const Wordlist &wl, const QString &typed) {
    const QString text = typed.trimmed();
    SearchResult r;

    // Entry numbers stand for the same entry when their texts are equal.
    QSet<QString> covered;
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme *m = wl.morphemes[k];
        if (!containsText(m->name, text)) continue;
        for (const SyllableRef &ref : m->syllables) covered.insert(ref.num->num);
        if (m->name == text)
            r.morphemes.prepend(k);
        else
            r.morphemes.append(k);
    }

    for (const auto &item : wl.words) {
        if (!covered.isEmpty() && covered.contains(item.first->num)) continue;
        const Word *w = item.second;
        if (containsText(w->gloss, text)) {
            if (w->gloss == text)
                r.entries.prepend(item.first);
            else
                r.entries.append(item.first);
            continue;
        }
        for (const Variant &v : w->ipalist) {
            if (containsText(v.name, text)) {
                r.entries.append(item.first);
                break;
            }
        }
    }
    return r;
}

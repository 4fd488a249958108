#include "analysis/Search.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QSet>

namespace {

// Whether `text` contains `needle` as whole characters: a needle that starts
// or ends with half of a surrogate pair matches no whole character.
bool holds(const QString &text, const QString &needle) {
    const int n = needle.size();
    for (int p = text.indexOf(needle); p >= 0; p = text.indexOf(needle, p + 1)) {
        const int end = p + n;
        const bool splits = (p > 0 && text[p - 1].isHighSurrogate() && text[p].isLowSurrogate()) ||
                            (end > 0 && end < text.size() && text[end - 1].isHighSurrogate() &&
                             text[end].isLowSurrogate());
        if (!splits) return true;
    }
    return false;
}

} // namespace

SearchResult wordlist_search::search(const Wordlist &wl, const QString &typed) {
    const QString text = typed.trimmed();
    SearchResult r;

    // Entry numbers stand for the same entry when their texts are equal.
    QSet<QString> covered;
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme *m = wl.morphemes[k];
        if (!holds(m->name, text)) continue;
        for (const SyllableRef &ref : m->syllables) covered.insert(ref.num->num);
        if (m->name == text)
            r.morphemes.prepend(k);
        else
            r.morphemes.append(k);
    }

    for (const auto &item : wl.words) {
        const Word *w = item.second;
        bool found = holds(w->gloss, text);
        for (int i = 0; !found && i < w->ipalist.size(); ++i) found = holds(w->ipalist[i].name, text);
        if (!found) continue;
        Num *num = item.first;
        if (!covered.isEmpty() && covered.contains(num->num)) continue;
        if (w->gloss == text)
            r.entries.prepend(num);
        else
            r.entries.append(num);
    }
    return r;
}

#include "model/SearchTexts.h"

#include "model/Morpheme.h"
#include "model/Word.h"
#include "model/Wordlist.h"

SearchTexts::SearchTexts(const Wordlist &wl) {
    const QChar sep(separator);
    const int n = wl.words.size();
    glosses.ends.reserve(n);
    names.ends.reserve(n);
    for (int k = 0; k < n; ++k) {
        const Word &w = *wl.words.at(k).second;
        glosses.text += w.gloss;
        glosses.text += sep;
        glosses.ends.append(glosses.text.size());
        for (const Variant &v : w.ipalist) {
            names.text += v.name;
            names.text += sep;
        }
        names.ends.append(names.text.size());
    }
    morphemes.ends.reserve(wl.morphemes.size());
    for (const Morpheme *m : wl.morphemes) {
        morphemes.text += m->name;
        morphemes.text += sep;
        morphemes.ends.append(morphemes.text.size());
    }
}

QVector<char> SearchTexts::Column::find(const QString &needle) const {
    QVector<char> hits(ends.size(), 0);
    const int n = needle.size();
    if (needle.contains(QChar(separator))) return hits;
    // A needle that starts or ends with half of a surrogate pair must not
    // match inside a whole character of the text.
    const bool risky = n > 0 && (needle.front().isLowSurrogate() || needle.back().isHighSurrogate());
    const auto splits = [&](int p) {
        const int end = p + n;
        return (p > 0 && text[p - 1].isHighSurrogate() && text[p].isLowSurrogate()) ||
               (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate());
    };
    // Matches come in order, so the items are walked once; a match never
    // spans a separator. The empty needle is found at the start of every text.
    int k = 0;
    for (int from = 0; k < ends.size();) {
        const int p = text.indexOf(needle, from);
        if (p < 0) break;
        // Items without any text (an entry without transcriptions has no
        // variant names) end where they start and hold no match; the empty
        // needle is also found at the very end, after the last item.
        while (k < ends.size() && ends[k] <= p) ++k;
        if (k == ends.size()) break;
        if (risky && splits(p)) {
            from = p + 1;
            continue;
        }
        hits[k] = (p == start(k) && p + n + 1 == ends[k]) ? 2 : 1;
        from = ends[k];
        ++k;
    }
    return hits;
}

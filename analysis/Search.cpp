#include "analysis/Search.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/SearchTexts.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QSet>

SearchResult wordlist_search::search(const Wordlist &wl, const QString &typed) {
    const QString text = typed.trimmed();
    const std::shared_ptr<const SearchTexts> texts = wl.search_texts();
    SearchResult r;

    // Entry numbers stand for the same entry when their texts are equal.
    QSet<QString> covered;
    const QVector<char> names = texts->morphemes.find(text);
    for (int k = 0; k < names.size(); ++k) {
        if (!names[k]) continue;
        const Morpheme *m = wl.morphemes[k];
        for (const SyllableRef &ref : m->syllables) covered.insert(ref.num->num);
        if (names[k] == 2)
            r.morphemes.prepend(k);
        else
            r.morphemes.append(k);
    }

    const QVector<char> glosses = texts->glosses.find(text);
    const QVector<char> variants = texts->names.find(text);
    for (int k = 0; k < glosses.size(); ++k) {
        if (!glosses[k] && !variants[k]) continue;
        Num *num = wl.words.at(k).first;
        if (!covered.isEmpty() && covered.contains(num->num)) continue;
        if (glosses[k] == 2)
            r.entries.prepend(num);
        else
            r.entries.append(num);
    }
    return r;
}

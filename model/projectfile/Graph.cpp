#include "model/projectfile/Graph.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <stdexcept>

namespace projectfile {

Graph::Graph(const Wordlist &wl) {
    numIds.reserve(wl.words.size() + 16);
    wordIds.reserve(wl.words.size() + 16);
    syllableIds.reserve(4 * wl.words.size() + 16);
    morphemeIds.reserve(wl.morphemes.size() + 16);
    wordSyllablesFrom.reserve(size_t(wl.words.size()) + 16);
    wordSyllables.reserve(4 * size_t(wl.words.size()) + 16);
    syllableWord.reserve(4 * size_t(wl.words.size()) + 16);
    syllableMorpheme.reserve(4 * size_t(wl.words.size()) + 16);
    filed.reserve(size_t(wl.words.size()));
    // The number each entry is filed under, by the entry's serial: most
    // entries name it, and so do their points.
    std::vector<std::pair<const Num *, int>> filedNum;
    filedNum.reserve(size_t(wl.words.size()));
    for (const auto &item : wl.words) {
        if (!item.first || !item.second)
            throw std::logic_error("the word list files a null entry or number");
        const int num = add(item.first);
        const size_t before = words.size();
        filed.push_back({num, add(item.second)});
        if (words.size() > before) filedNum.push_back({item.first, num});
    }
    listed.reserve(size_t(wl.morphemes.size()));
    for (const Morpheme *m : wl.morphemes) {
        if (!m) throw std::logic_error("the word list holds a null morpheme");
        listed.push_back(add(m));
    }
    // Breadth-first over the four tables until nothing new turns up.
    size_t n = 0, w = 0, s = 0, m = 0;
    while (n < nums.size() || w < words.size() || s < syllables.size() ||
           m < morphemes.size()) {
        for (; w < words.size(); ++w) {
            const Word *word = words[w];
            const int serial = int(w) + 1;
            const Known filedUnder = w < filedNum.size() ? Known{filedNum[w].first, filedNum[w].second}
                                                          : Known{};
            const int num = add(word->num, filedUnder);
            wordNum.push_back(num);
            wordPoint.push_back(add(word->point, {word, serial}, {word->num, num}, {}));
            wordSyllablesFrom.push_back(wordSyllables.size());
            for (const Variant &v : word->ipalist)
                for (const Syllable *syl : v.syllables) {
                    if (!syl) throw std::logic_error("an entry holds a null syllable");
                    const size_t before = syllables.size();
                    wordSyllables.push_back(add(syl));
                    if (syllables.size() > before) syllableFoundIn.push_back(serial);
                }
        }
        for (; s < syllables.size(); ++s) {
            const Syllable *syl = syllables[s];
            const int in = syllableFoundIn[s];
            syllableWord.push_back(add(syl->wordij.word, in ? Known{words[size_t(in - 1)], in} : Known{}));
            syllableMorpheme.push_back(add(syl->morpheme));
        }
        for (; m < morphemes.size(); ++m) {
            const Morpheme *mo = morphemes[m];
            const size_t before = syllables.size();
            morphemeIpa.push_back(add(mo->ipa));
            if (syllables.size() > before) syllableFoundIn.push_back(0);
            morphemeMembersFrom.push_back(morphemeMembers.size());
            for (const SyllableRef &r : mo->syllables) morphemeMembers.push_back(add(r.num));
            morphemePoint.push_back(add(mo->point, {}, {}, {mo, int(m) + 1}));
        }
        for (; n < nums.size(); ++n) numPoint.push_back(add(nums[n]->point, {}, {nums[n], int(n) + 1}, {}));
    }
}

} // namespace projectfile

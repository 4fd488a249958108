/*
 * Finds the morphemes and entries that a typed text names, numbers or transcribes. The text is
 * first turned into a syllable predicate, which is empty when it cannot be a syllable. Morphemes
 * are walked before entries, since each found morpheme covers the numbers of its entries and the
 * second walk leaves those out. The predicate reads tone characters off the end of the text and
 * then compares either a wildcard pattern or the initial and final cut from the letters.
 */
#include "analysis/Search.h"

#include "model/Chars.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Word.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Whether `text` contains `needle` as whole characters: a needle that starts
// or ends with half of a surrogate pair matches no whole character.
bool holds(const QString &text, const QString &needle) {
    // An empty needle is found at position 0 and so counts as contained, which makes an empty
    // search list all morphemes and the entries they do not cover.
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

QString orZero(const QString &s) { return s.isEmpty() ? QStringLiteral("0") : s; }

} // namespace

std::function<bool(const Syllable &)> wordlist_search::syllable_matcher(const Wordlist &wl, const QString &typed) {
    const text::CodePoints cps = text::codePoints(chars::standardize(typed.trimmed()));
    const uint star = '*';
    // Letters (with the wildcard), then the tone.
    int toneAt = cps.size();
    while (toneAt > 0 && wl.isTone(cps[toneAt - 1])) --toneAt;
    // The tone characters were taken off the end, so pan35 leaves pan here if 3 and 5 count as
    // tones. A text of tones alone has neither letter nor wildcard and gives the empty function,
    // as does a character of no known kind.
    bool letter = false, wildcard = false;
    for (int k = 0; k < toneAt; ++k) {
        if (cps[k] == star) {
            wildcard = true;
            continue;
        }
        if (!wl.isConsonant(cps[k]) && !wl.isVowel(cps[k]) && !wl.isDiacritic(cps[k])) return {};
        letter = true;
    }
    if (!letter && !wildcard) return {};
    const QString tone =
        toneAt < cps.size() ? wl.to_phoneme(chars::splitTone(text::fromCodePoints(cps, toneAt)).citation) : QString();
    const auto toneMatches = [tone](const Syllable &s) { return tone.isEmpty() || s.sd == tone; };
    const QString letters = text::fromCodePoints(cps, 0, toneAt);
    if (wildcard) {
        // The text *iaŋ splits into an empty part and iaŋ and becomes .*iaŋ. Each part is escaped
        // first, so that only the star has a meaning in the pattern.
        QStringList parts = letters.split(QLatin1Char('*'));
        for (QString &part : parts) part = QRegularExpression::escape(part);
        const QRegularExpression re(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))));
        return [re, toneMatches](const Syllable &s) { return toneMatches(s) && re.match(s.smym).hasMatch(); };
    }
    // Cut as a recorded syllable is, so that it meets the syllables its
    // letters stand for.
    const std::array<int, 4> c = wl.cut(letters);
    const text::CodePoints l = text::codePoints(letters);
    // c[0] and c[1] mark the ends of the initial and the final. When c[0] is 0 the initial is
    // empty and becomes "0", the text that stands for a missing segment.
    const QString sm = wl.to_phoneme(orZero(text::fromCodePoints(l, 0, c[0])));
    const QString ym = wl.to_phoneme(orZero(text::fromCodePoints(l, c[0], c[1] - c[0])));
    return [sm, ym, toneMatches](const Syllable &s) { return toneMatches(s) && s.sm == sm && s.ym == ym; };
}

SearchResult wordlist_search::search(const Wordlist &wl, const QString &typed) {
    const QString text = typed.trimmed();
    SearchResult r;
    const auto matches = syllable_matcher(wl, text);

    // Entry numbers stand for the same entry when their texts are equal.
    QSet<QString> covered;
    // Kept apart until the walk ends, so that they follow all matches by name.
    QVector<int> byPronunciation;
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme *m = wl.morphemes[k];
        if (!holds(m->name, text)) {
            if (matches && m->ipa && matches(*m->ipa)) {
                for (const SyllableRef &ref : m->syllables) covered.insert(ref.num->num);
                byPronunciation << k;
            }
            continue;
        }
        for (const SyllableRef &ref : m->syllables) covered.insert(ref.num->num);
        if (m->name == text)
            r.morphemes.prepend(k);
        else
            r.morphemes.append(k);
    }

    r.morphemes << byPronunciation;

    Num *numbered = nullptr;
    for (const auto &item : wl.words) {
        const Word *w = item.second;
        Num *num = item.first;
        if (num->num == text && !text.isEmpty()) {
            // Set aside for the front. Skipping the rest means that it gets no marked syllables
            // and is not listed twice.
            numbered = num;
            continue;
        }
        bool found = holds(w->gloss, text);
        for (int i = 0; !found && i < w->ipalist.size(); ++i) found = holds(w->ipalist[i].name, text);
        // Gathered even when the gloss already matched, so that the listed entry still carries its
        // matching syllables.
        QVector<Pos> heard;
        if (matches)
            for (int i = 0; i < w->ipalist.size(); ++i)
                for (int j = 0; j < w->ipalist[i].syllables.size(); ++j)
                    if (matches(*w->ipalist[i].syllables[j])) heard.push_back({i, j});
        if (!found && heard.isEmpty()) continue;
        if (!covered.isEmpty() && covered.contains(num->num)) continue;
        if (!heard.isEmpty()) r.syllables.insert(num, heard);
        if (w->gloss == text)
            r.entries.prepend(num);
        else
            r.entries.append(num);
    }
    // The entry of that number first of all, shown even inside a morpheme.
    if (numbered) r.entries.prepend(numbered);
    return r;
}

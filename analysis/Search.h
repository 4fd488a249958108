#pragma once

#include "model/Word.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

class Num;
class Syllable;
class Wordlist;

// What the search pane lists for a text.
struct SearchResult {
    QVector<int> morphemes; // positions in the word list's morphemes
    QVector<Num *> entries; // number objects keying the entries
    // For entries found by a transcription: the syllables that matched.
    QHash<const Num *, QVector<Pos>> syllables;

    bool isEmpty() const { return morphemes.isEmpty() && entries.isEmpty(); }
};

namespace wordlist_search {

// Morphemes whose name contains the text (blanks around it ignored), then
// entries whose gloss or a variant name contains it. An exact name or gloss
// goes to the front of its list. An entry already shown inside a found
// morpheme's row is not listed again. Containment is plain, code point by
// code point: no case folding, no normalisation.
//
// Besides: the entry whose number is the text (first of all), and, for a
// text of transcription characters, the morphemes whose pronunciation and
// the entries one of whose syllables it matches (see syllable_matcher).
SearchResult search(const Wordlist &wl, const QString &text);

// A syllable as typed in the search: with a tone it matches the syllables
// equal to it (initial, final and citation tone, after the word list's
// merging of variants), without one the syllables of any tone with that
// initial and final; "*" stands for any letters, matched against the
// initial and final written together ("*iaŋ": every syllable whose final
// ends in iaŋ). Empty when the text is not a syllable of the word list's
// characters (a gloss, a number).
std::function<bool(const Syllable &)> syllable_matcher(const Wordlist &wl, const QString &text);

} // namespace wordlist_search

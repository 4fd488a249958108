#pragma once

#include <QString>
#include <QVector>

class Num;
class Wordlist;

// What the search pane lists for a text.
struct SearchResult {
    QVector<int> morphemes; // positions in the word list's morphemes
    QVector<Num *> entries; // number objects keying the entries

    bool isEmpty() const { return morphemes.isEmpty() && entries.isEmpty(); }
};

namespace wordlist_search {

// Morphemes whose name contains the text (blanks around it ignored), then
// entries whose gloss or a variant name contains it. An exact name or gloss
// goes to the front of its list. An entry already shown inside a found
// morpheme's row is not listed again. Containment is plain, code point by
// code point: no case folding, no normalisation.
SearchResult search(const Wordlist &wl, const QString &text);

} // namespace wordlist_search

#pragma once

#include <QString>
#include <QVector>

class Wordlist;

// The texts a search looks through, end to end: the gloss of every entry,
// the variant names of every entry and the name of every morpheme. A
// search is then a few scans of three long texts instead of a walk through
// every entry, its variants and their names spread over the heap.
//
// The word list keeps one from one save to the next (Wordlist::search_texts).
struct SearchTexts {
    // Every text ends with the separator; the texts of one item (the
    // variant names of one entry) follow each other. Item k's texts are
    // text[start(k), ends[k]), the separators between them included.
    struct Column {
        QString text;
        QVector<int> ends;

        int start(int k) const { return k == 0 ? 0 : ends[k - 1]; }
        // For every item: 0 when none of its texts contains `needle`, 1 when
        // one does, 2 when the item's whole text (one text, without its
        // separator) is `needle`. The needle must not contain the separator.
        QVector<char> find(const QString &needle) const;
        bool operator==(const Column &o) const { return text == o.text && ends == o.ends; }
    };

    static constexpr ushort separator = 0; // a character no typed text has

    explicit SearchTexts(const Wordlist &wl);
    bool operator==(const SearchTexts &o) const {
        return glosses == o.glosses && names == o.names && morphemes == o.morphemes;
    }

    Column glosses;   // item k: the gloss of entry k (entries in the order they were added)
    Column names;     // item k: the variant names of entry k
    Column morphemes; // item k: the name of morpheme k
};

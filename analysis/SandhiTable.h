#pragma once

#include "model/Word.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Wordlist;

// One surface pattern of a pair of adjacent syllables: the tone each is
// pronounced with (its sandhi tone when it has one, else its citation tone),
// how often the pair occurs so, and a few places to show it by.
struct SandhiPattern {
    QString first, second; // surface tones
    int count = 0;
    // The first syllable of the pair in a few entries, each entry once, in
    // number order.
    QVector<SyllableRef> examples;

    // "35+214".
    QString text() const { return first + QLatin1Char('+') + second; }
    // "35+214 ×12".
    QString label() const;
};

// One cell of the table: the pairs whose first syllable has the row's
// citation tone and whose second has the column's.
struct SandhiCell {
    int row = 0;    // position in SandhiTable::rows
    int column = 0; // position in SandhiTable::columns
    QVector<SandhiPattern> patterns; // most frequent first, ties as first met
};

// The tone-sandhi table (连读变调表): every pair of adjacent syllables inside
// a variant where at least one of the two carries a sandhi tone, counted by
// the citation tones of the pair and the surface tones it has. Entries are
// walked in number order, so examples and ties follow the list.
class SandhiTable {
public:
    static constexpr int kExamples = 3; // per pattern

    explicit SandhiTable(const Wordlist &wl);

    // Citation tones of first (rows) and second (columns) syllables that
    // occur in a pair, in the order of the tone inventory; a tone the
    // inventory lacks (it dates from the last save) after them.
    QStringList rows, columns;
    QVector<SandhiCell> cells; // the cells that have a pair, row by row, columns in order
    int pairs = 0;             // all pairs counted

    bool isEmpty() const { return cells.isEmpty(); }
    // The cell at a row and column; null when no pair has those tones.
    const SandhiCell *cell(int row, int column) const;

    // The corner of the grid, naming its axes: first syllables down, second
    // across.
    static QString corner() { return QStringLiteral("前字＼后字"); }
    // How an example is named: the entry number and its gloss ("12 老虎").
    static QString example_text(const Wordlist &wl, const SyllableRef &place);
    // A pattern with its examples, as the export and the command line write
    // it: "35+214 ×12：2 水果、3 老虎".
    static QString pattern_line(const Wordlist &wl, const SandhiPattern &pattern);
};

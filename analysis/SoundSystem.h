#pragma once

#include "model/Word.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class Wordlist;

// An example of a segment: a syllable that has it, in its entry.
struct SoundExample {
    SyllableRef place;
    QString gloss;
    QString syllable; // the syllable as written

    // "八 pa55".
    QString text() const { return gloss + QLatin1Char(' ') + syllable; }
};

// One initial, final or tone of the inventories as the sound system shows
// it: how many syllable occurrences have it, its first occurrence in number
// order (whose syllable page lists them) and a few examples.
struct SoundSegment {
    QString segment;
    int syllables = 0;
    SyllableRef first;
    QVector<SoundExample> examples;
    // Where it stands in its table: row and column (-1: the row has no
    // columns, as the zero initial and "其他"), and for an initial whether
    // it is voiced (浊), shown right of the voiceless (清) of its place.
    int row = 0;
    int column = -1;
    bool voiced = false;
    // Tones only: the sandhi tones its syllables carry in words, most
    // frequent first, each with its count ("35 ×12").
    QStringList sandhi;
};

// A table of the sound system: rows and columns by name, the segments in
// row order, columns in order, inventory order within a cell.
struct SoundTable {
    QStringList rows, columns;
    QVector<SoundSegment> segments;

    // The rows and columns that hold a segment, in order.
    QVector<int> usedRows() const;
    QVector<int> usedColumns() const;
    // The segments of a cell, in order (column -1: the whole row).
    QVector<const SoundSegment *> cell(int row, int column) const;
    const SoundSegment *find(const QString &segment) const;
};

// Where an initial stands in the chart of initials.
struct InitialPlace {
    int row = 0;     // in SoundSystem::initialRows()
    int column = -1; // in SoundSystem::places(); -1 for the zero initial and "其他"
    bool voiced = false;
};

// One cell of the homophone syllabary as the report prints it: the
// characters of its items, morphemes first, then the syllables outside
// morphemes in number order.
struct HomophoneCell {
    int row = 0;    // position in the block's initials
    int column = 0; // position in the block's tones
    QStringList words;
};

// One block of the homophone syllabary: a final, its initials down, the
// tones across (every tone, so that the blocks' columns line up).
struct HomophoneBlock {
    QString final_;
    QStringList initials, tones;
    QVector<HomophoneCell> cells; // row by row, tones in order
};

// The sound system (音系) of the word list at a glance: the initials placed
// by manner and place as in the IPA chart, the finals by medial and coda,
// the tones with the sandhi tones they show in words; each segment with its
// number of syllables and examples. Built from the entries as they are and
// the inventories of the last save.
class SoundSystem {
public:
    static constexpr int kExamples = 2; // per segment

    explicit SoundSystem(const Wordlist &wl, int examples = kExamples);

    SoundTable initials, finals;
    QVector<SoundSegment> tones; // inventory order

    bool isEmpty() const { return tones.isEmpty(); }

    // Every initial, final and tone of the inventories, in inventory order,
    // with its number of syllables, first occurrence and up to `examples`
    // examples: glosses of entries in number order, one-syllable
    // transcriptions first (a single character shows a sound best), each
    // gloss once. Not yet placed in a table.
    struct Uses {
        QVector<SoundSegment> initials, finals, tones;
    };
    static Uses uses(const Wordlist &wl, int examples);

    // Rows and columns of the tables.
    static const QStringList &initialRows(); // manner, stops and affricates split by aspiration
    static const QStringList &places();
    static const QStringList &finalRows();   // 开口 齐齿 合口 撮口, syllabic nasals, apical vowels
    static const QStringList &codaColumns();

    // Where an initial stands, by the letters of the consonant table (one
    // data file of the program, read once) with its diacritics set aside:
    // "0" is the zero initial; ʰ, ʱ or a trailing h ɦ after a stop or an
    // affricate makes it aspirated; a stop and a fricative are an affricate
    // at the fricative's place; a nasal before a stop or an affricate
    // (prenasalised) goes with what follows it; ◌̥ ◌̊ make it voiceless, ◌̬
    // voiced. Anything else goes to "其他".
    static InitialPlace place_initial(const QString &sm);
    // The row of a final: its medial (when finals are cut so), else its
    // first letter: i j → 齐齿, u w → 合口, y ɥ → 撮口; a syllabic nasal or
    // an apical vowel (ɿ ʅ ʮ ʯ, z̩) has a row of its own.
    static int final_row(const QString &ym, const QString &jy);
    // The column of a coda ("0": none), its letters told apart by `isVowel`.
    static int coda_column(const QString &yw, const std::function<bool(uint)> &isVowel);

    // The homophone syllabary in its traditional layout: a block per final
    // in inventory order, the cells the characters of its items (a
    // morpheme's name, with its memo in brackets; a syllable's character
    // taken from its entry's gloss when the gloss has a character per
    // syllable, else the gloss), each followed by the sandhi tones it shows
    // in subscript digits (more than one apart by "/").
    static QVector<HomophoneBlock> homophone_syllabary(const Wordlist &wl);
    // "35" as "₃₅".
    static QString subscript(const QString &digits);
};

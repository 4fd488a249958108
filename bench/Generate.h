#pragma once

#include "model/Word.h"

#include <QString>
#include <QVector>

class Wordlist;

namespace bench {

// One row of a generated elicitation list, both as the entry it stands for
// and as the cells a spreadsheet holds for it.
struct Row {
    QString num;
    QString gloss;
    RawVariants variants; // [name, transcription]
    QString ipa;          // the transcription cell: variants joined by "；", names in "（）"
    QString memo;
};

// A realistic word list of `n` entries, the same for the same `n` and seed:
// Chinese glosses of one to three characters, one to three variants of one
// to four syllables (the variants of a few entries named 文, 白, 又...),
// memos on about a fifth of the entries, a few numbers with a suffix.
// Syllables come from about 25 initials, 40 finals and 6 tones, and their
// frequencies fall off like those of a real language, so that the common
// syllables have hundreds of homophones. A list of more than 20,000 entries
// is a survey of several dialects, 10,000 entries each, each dialect with
// initials, finals and tones of its own.
QVector<Row> generate_rows(int n, unsigned seed = 20241215u);

// The entries, added to the word list as the import adds them.
void add_rows(Wordlist &wl, const QVector<Row> &rows);

// About `count` morphemes of two to four equal syllables each, common
// syllables more often, some with a memo. Returns how many were made.
int add_morphemes(Wordlist &wl, int count, unsigned seed = 7u);

// Writes the rows, after a header row, as the first sheet of an .xls
// workbook with Spreadsheet::WriteExcel (of an .xlsx workbook with
// Excel::Writer::XLSX when the path ends in .xlsx), so that the import reads
// what an independent writer made. Numbers without suffix are numeric cells.
// An empty text on success, else why it failed.
QString write_xls(const QVector<Row> &rows, const QString &path);

} // namespace bench

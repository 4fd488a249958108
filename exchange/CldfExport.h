#pragma once

#include "exchange/Export.h"

#include <QString>
#include <QStringList>

class Syllable;
class Wordlist;

namespace cldf {

// Writes the word list as a CLDF 1.0 Wordlist into the folder `dir` (made
// when missing), replacing our files there one by one and leaving any other
// file alone:
//   cldf-metadata.json  the table group (title, licence), tables, columns, keys
//   languages.csv       the one language, with its metadata (Wordlist::language)
//   parameters.csv      one concept per entry: its number and gloss
//   forms.csv           one form per recorded variant
//   cognatesets.csv     one set per morpheme: its name and memo
//   cognates.csv        one row per morpheme member, with its syllable
//   sources.bib         the language's source, when it has one
//   media.csv, audio/   the recordings, when there are any: one row per file,
//                       copied into audio/; a form names its row (Media_ID)
// Forms, cognate sets, cognates and recordings carry the language's ID before
// their own, so that the exports of two dialects merge without colliding;
// concepts are shared. A recording whose file is missing or unreadable is
// left out, logged, and told in *leftOut (a line each, in Chinese). Returns
// the file names written, metadata first, the recordings last
// ("audio/12-1.wav"). Throws ExportAccessDenied when a file may not be
// written and ExportError for any other failure.
QStringList save_cldf(const Wordlist &wl, const QString &dir, QStringList *leftOut = nullptr);

// The file names every export writes, metadata first.
QStringList cldf_files();

// The language's ID in the export: the one the user gave, else one proposed
// from its name (or the project's), else the name made an identifier.
QString language_id(const Wordlist &wl);

// A syllable's segments for the Segments column: one per sound (a letter with
// the diacritics, modifier letters and length marks after it; letters joined
// by a tie bar as one), then the tone as one segment, its digits written as
// superscripts.
QStringList cldf_segments(const Syllable &s);

// The Han characters of a text, in order: what a memo holds of the word's
// characters (本字), for the Chinese_Characters column.
QString han_characters(const QString &text);

// An identifier made of the characters CLDF allows ([A-Za-z0-9_-]): those
// kept, any other written as "_" and its code point in hexadecimal.
QString cldf_id(const QString &text);

} // namespace cldf

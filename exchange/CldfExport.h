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
//   Wordlist-metadata.json  the table group, tables, columns and keys
//   languages.csv           one language, named after the project
//   parameters.csv          one concept per entry: its number and gloss
//   forms.csv               one form per recorded variant
//   cognatesets.csv         one set per morpheme: its name and memo
//   cognates.csv            one row per morpheme member, with its syllable
// Throws ExportAccessDenied when a file may not be written and ExportError
// for any other failure.
void save_cldf(const Wordlist &wl, const QString &dir);

// The file names written, metadata first.
QStringList cldf_files();

// A syllable's segments for the Segments column: initial, nucleus, coda and
// tone of its text as cut, empty ones left out, separated by spaces.
QStringList cldf_segments(const Syllable &s);

// An identifier made of the characters CLDF allows ([A-Za-z0-9_-]): those
// kept, any other written as "_" and its code point in hexadecimal.
QString cldf_id(const QString &text);

} // namespace cldf

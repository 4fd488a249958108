#pragma once

#include "exchange/Export.h"

#include <QString>

class Tongyinzibiao;
class Wordlist;
struct ResultSet;

namespace syllabary_export {

// Writes the syllabary with its options to an Excel workbook at `path`
// (.xlsx when the name ends so, the legacy .xls otherwise), replacing the
// file: one sheet per shown final (or initial), a row per
// initial (or final) and a column per tone, each cell naming its items.
// Throws ExportAccessDenied when the file may not be written and ExportError
// for any other refusal (a final the format refuses as a sheet name, nothing
// to write).
void save_excel(Tongyinzibiao &tyzb, const QString &path);

// The text of one cell. With `show_ipa`: morpheme names and the glosses of
// one-syllable items on the first line, separated by "、", then a line per
// multi-syllable item with "～" for the syllables of this cell. Without:
// "[name]" per morpheme and per syllable occurrence, the latter followed by
// the syllable's place when its variant has more than one.
QString syllabary_cell(const Wordlist &wl, const ResultSet &cell, bool show_ipa);

} // namespace syllabary_export

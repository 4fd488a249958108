#pragma once

#include "exchange/Export.h"

#include <QString>

class Wordlist;

namespace sandhi_export {

// Writes the tone-sandhi table to an Excel workbook at `path` (.xlsx when
// the name ends so, the legacy .xls otherwise), replacing the file: one
// sheet, a row per citation tone of the first syllable and a column per
// citation tone of the second, each cell a line per surface pattern with its
// count and examples. Throws ExportAccessDenied when the file may not be
// written and ExportError for any other refusal (no pair with a sandhi tone,
// a cell the format refuses).
void save_excel(const Wordlist &wl, const QString &path);

} // namespace sandhi_export

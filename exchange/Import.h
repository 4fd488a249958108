#pragma once

#include "exchange/Columns.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

class Wordlist;

// The workbook could not be read at all: no such file, not a workbook,
// damaged. The message says so in Chinese, naming the file. Nothing was
// imported.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// What one import did, as its closing message sums it up.
struct ImportSummary {
    int counted = 0;      // rows imported or failed
    QStringList failures; // the failed rows' number texts, in sheet order
    int unexpected = 0;   // rows that failed in an unforeseen way
    int succeeded() const { return counted - failures.size(); }
};

// The rows done so far, and the rows of the sheet.
using ImportProgress = std::function<void(int done, int rows)>;

namespace wordlist_import {

// Reads the first sheet of the workbook at `path` into the word list, one
// entry per row, through add_word with its duplicate question. Every problem
// of a row is logged and makes that row a failure; the import goes on with
// the next row, then logs the failed numbers and tells the counts. The
// caller saves.
//
// No value when the sheet lacks the gloss or the number column (the user has
// been told, nothing was imported). Throws ImportError when the workbook
// cannot be read.
// `progress`, when given, hears of the rows done before each row and once
// more when all are.
std::optional<ImportSummary> load(Wordlist &wl, const QString &path,
                                  const Columns &columns = defaultColumns,
                                  const ImportProgress &progress = {});

// The end of an import: the remembered answer to the duplicate question
// forgotten (it holds for one import only and must not reach the file), then
// `message` told. The caller saves.
void finish(Wordlist &wl, const QString &message);

// The text a numeric cell gives as a gloss or memo: the shortest decimal
// form of the value, whole numbers with ".0" (12 gives "12.0").
QString numeric_cell_text(double value);

} // namespace wordlist_import

#pragma once

#include "exchange/Csv.h"
#include "exchange/Import.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

class Wordlist;

namespace cldf {

// A data set that cannot be read: no metadata, not JSON, a table missing,
// damaged or too large. The message says in Chinese what and where.
class DatasetError : public std::runtime_error {
public:
    explicit DatasetError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// One language of a data set, as the user chooses among them.
struct DatasetLanguage {
    QString id;
    QString name;
    int forms = 0;
};

// A CLDF Wordlist as its metadata file describes it: the tables the import
// needs (languages, parameters, forms), read whole, each in the CSV dialect
// the metadata gives it (its own, else the table group's, else CSVW's
// defaults). Columns are found by their CLDF term, else by CLDF's name for
// it; tables by their component, else by CLDF's file name for it.
class Dataset {
public:
    // Larger files are refused before they are read.
    static constexpr qint64 maxMetadataSize = qint64(16) << 20;
    static constexpr qint64 maxTableSize = qint64(1) << 30;

    struct Table {
        QString file;
        QStringList columns;         // by position
        QHash<QString, int> byTerm;  // "form" -> position
        csv::Table data;
        bool present() const { return !file.isEmpty(); }
        // The column of a CLDF term, else of one of the names; -1 when none.
        int column(const QString &term, const QStringList &names = {}) const;
    };

    // Reads the metadata file at `path` and the tables it names. `progress`
    // hears of the kilobytes read. Throws DatasetError.
    static Dataset open(const QString &path, const ImportProgress &progress = {});
    // The same from a metadata file's bytes and the tables' bytes by file
    // name, as the fuzz target feeds them; `where` names the data set.
    static Dataset parse(const QByteArray &metadata, const std::function<QByteArray(const QString &file)> &tableBytes,
                         const QString &where);

    // The languages, in the order of LanguageTable (else of the forms), each
    // with its number of forms.
    QVector<DatasetLanguage> languages() const;

    QString title;
    QString license;
    QString sources; // the BibTeX file the metadata names, when there is one
    Table languageTable, parameterTable, formTable;
};

// What the import did, as its closing message sums it up.
struct CldfImportSummary {
    int entries = 0;      // entries made, one per parameter
    int forms = 0;        // forms imported as variants
    QStringList failures; // the ids of the forms refused, in order
};

// Fills `wl`, a new project, with the language `languageId` of the data set:
// one entry per parameter (its number from the Number column when it makes a
// number, else the parameter's place in its table; its gloss from
// Chinese_Gloss, else Name), one variant per form (Form, else Value, cut by
// the word list's rules; Variant names it), the memo from Chinese_Characters
// or Benzi (a Comment whose Han characters are those is the memo whole; any
// other Comment follows them), the language's metadata from LanguageTable and
// the metadata's title and licence. A form the rules refuse is logged and
// listed, as the spreadsheet import lists its failed rows; then the project
// is saved once and the counts told. Throws DatasetError when the language is
// not in the data set.
CldfImportSummary import_language(Wordlist &wl, const Dataset &dataset, const QString &languageId,
                                  const ImportProgress &progress = {});

} // namespace cldf

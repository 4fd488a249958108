#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The OLE2 compound document ("structured storage") that holds the workbook
// stream of a legacy Excel file. Written and read through libgsf.
namespace compound {

// A compound document holding one stream named `name`. Empty, with the
// reason in *error, when it cannot be made.
QByteArray build(const QString &name, const QByteArray &data, QString *error);

enum class ReadResult {
    Read,
    NotCompound, // not a compound document, or one too damaged to open
    NoStream,    // none of the streams asked for is in it
    Failed,      // the stream is there but cannot be read
};

// Reads the first of `names` that the compound document at path holds;
// its name goes to *found.
ReadResult readStream(const QString &path, const QStringList &names, QByteArray *data, QString *found);

} // namespace compound

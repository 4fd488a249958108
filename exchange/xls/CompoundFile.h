#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The OLE2 compound document ("structured storage") that holds the workbook
// stream of a legacy Excel file. Written and read through libgsf.
namespace compound {

// A compound document holding one stream named `name`. Empty, with the
// reason in *error, when it cannot be made.
QByteArray build(const QString &name, const QByteArray &data, QString *error);

// A compound document holding one stream `name`, whose bytes are given in
// pieces as they are made, so that the stream is never held whole beside the
// document.
class StreamWriter {
public:
    // bytes() gives the document once finished.
    explicit StreamWriter(const QString &name);
    ~StreamWriter();
    StreamWriter(const StreamWriter &) = delete;
    StreamWriter &operator=(const StreamWriter &) = delete;

    // The next bytes of the stream. False once anything failed.
    bool write(const char *data, qint64 size);
    // Closes the stream and the document; false when some of it could not be
    // written.
    bool finish();
    // The document; empty on failure.
    QByteArray bytes() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

enum class ReadResult {
    Read,
    NotCompound, // not a compound document, or one too damaged to open
    NoStream,    // none of the streams asked for is in it
    Failed,      // the stream is there but cannot be read
};

// Reads the first of `names` that the compound document `file` (the whole
// file) holds; its name goes to *found.
ReadResult readStream(const QByteArray &file, const QStringList &names, QByteArray *data, QString *found);

} // namespace compound

// GLib names struct members "signals", which Qt's keyword macro would
// rewrite: libgsf comes before anything from Qt.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include "exchange/xls/CompoundFile.h"


namespace compound {

namespace {

// Writes and reads a compound document through libgsf, in memory on both sides. Writing goes
// through a StreamWriter: the constructor stacks a memory sink, a document and one stream, write()
// feeds the stream, and finish() closes the three and copies out the result, which bytes() then
// returns; build() runs that sequence for data already at hand. Reading opens the caller's bytes
// in place and copies out one stream.
void ensureGsfInitialised() {
    static const bool done = (gsf_init(), true);
    (void)done;
}

void ignoreLog(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// A damaged compound document makes libgsf complain on standard error before
// it fails; the failure is what counts.
class QuietGsf {
public:
    QuietGsf()
        : m_id(g_log_set_handler("libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                 ignoreLog, nullptr)) {}
    // The handler is registered for the whole process, so it has to go again by its id when the
    // scope ends.
    ~QuietGsf() { g_log_remove_handler("libgsf:msole", m_id); }
    // A copy would remove the same handler id a second time.
    QuietGsf(const QuietGsf &) = delete;
    QuietGsf &operator=(const QuietGsf &) = delete;

private:
    guint m_id;
};

} // namespace

struct StreamWriter::State {
    GsfOutput *sink = nullptr;
    GsfOutfile *ole = nullptr;
    GsfOutput *stream = nullptr;
    bool ok = false;
    bool finished = false;
    QByteArray bytes;

    // Takes over the reference to `to`. An early return leaves ok false and the later pointers
    // null, and finish() releases whatever was made.
    void open(GsfOutput *to, const QString &name) {
        sink = to;
        if (!sink) return;
        ole = gsf_outfile_msole_new(sink);
        if (!ole) return;
        stream = gsf_outfile_new_child(ole, name.toUtf8().constData(), FALSE);
        ok = stream != nullptr;
    }
};

StreamWriter::StreamWriter(const QString &name) : d(new State) {
    ensureGsfInitialised();
    d->open(gsf_output_memory_new(), name);
}

StreamWriter::~StreamWriter() { finish(); }

bool StreamWriter::write(const char *data, qint64 size) {
    if (!d->ok || d->finished) return false;
    // A failure sticks: later writes are refused and finish() reports it. A size of 0 writes
    // nothing and returns the current state.
    if (size > 0 && !gsf_output_write(d->stream, size_t(size), reinterpret_cast<const guint8 *>(data)))
        d->ok = false;
    return d->ok;
}

// Runs once; a repeated call, such as the destructor's, returns the stored result.
bool StreamWriter::finish() {
    if (d->finished) return d->ok;
    d->finished = true;
    bool ok = d->ok;
    if (d->stream) {
        // The close stands before `&& ok` so that it runs even after a failed write. The stream
        // must close before the document that contains it.
        ok = gsf_output_close(d->stream) && ok;
        g_object_unref(d->stream);
        d->stream = nullptr;
    }
    if (d->ole) {
        ok = gsf_output_close(GSF_OUTPUT(d->ole)) && ok;
        g_object_unref(d->ole);
        d->ole = nullptr;
    }
    if (d->sink) {
        // Closing the compound document closes what it was written to.
        if (ok && !gsf_output_is_closed(d->sink)) ok = gsf_output_close(d->sink);
        if (ok) {
            const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(d->sink));
            const gsf_off_t size = gsf_output_size(d->sink);
            // The size has to fit the int cast below: 2147483647 bytes pass, 2147483648 fail. The
            // copy is made before the sink, which owns the buffer, is released.
            if (bytes && size > 0 && size < (gsf_off_t(1) << 31))
                d->bytes = QByteArray(reinterpret_cast<const char *>(bytes), int(size));
            else
                ok = false;
        }
        g_object_unref(d->sink);
        d->sink = nullptr;
    }
    d->ok = ok;
    return ok;
}

QByteArray StreamWriter::bytes() const { return d->ok ? d->bytes : QByteArray(); }

QByteArray build(const QString &name, const QByteArray &data, QString *error) {
    StreamWriter writer(name);
    // The result can be ignored here, since finish() returns false after a failed write.
    writer.write(data.constData(), data.size());
    QByteArray result;
    if (writer.finish()) result = writer.bytes();
    if (result.isEmpty()) *error = QStringLiteral("Cannot make the compound document.");
    return result;
}

ReadResult readStream(const QByteArray &file, const QStringList &names, QByteArray *data, QString *found) {
    ensureGsfInitialised();
    QuietGsf quiet;
    data->clear();
    // FALSE leaves the buffer with `file`, which is read without a copy.
    GsfInput *input =
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), gsf_off_t(file.size()), FALSE);
    if (!input) return ReadResult::NotCompound;
    GsfInfile *ole = gsf_infile_msole_new(input, nullptr);
    // The opened document holds its own reference to the input.
    g_object_unref(input);
    if (!ole) return ReadResult::NotCompound;
    ReadResult result = ReadResult::NoStream;
    for (const QString &name : names) {
        GsfInput *stream = gsf_infile_child_by_name(ole, name.toUtf8().constData());
        if (!stream) continue;
        *found = name;
        const gsf_off_t size = gsf_input_size(stream);
        // Stands unless the read below succeeds. The first name present decides, so a later name
        // is not tried even when this stream fails.
        result = ReadResult::Failed;
        if (size >= 0 && size < (gsf_off_t(1) << 30)) {
            data->resize(int(size));
            // An empty stream counts as read, with empty data.
            if (size == 0 || gsf_input_read(stream, size_t(size), reinterpret_cast<guint8 *>(data->data())))
                result = ReadResult::Read;
            else
                data->clear();
        }
        g_object_unref(stream);
        break;
    }
    g_object_unref(ole);
    return result;
}

} // namespace compound

// GLib names struct members "signals", which Qt's keyword macro would
// rewrite: libgsf comes before anything from Qt.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include "exchange/CompoundFile.h"


#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace compound {

namespace {

// The static initialiser runs gsf_init() once, however often this is called, also when threads
// meet here. Both StreamWriter constructors and readStream() call it before they touch libgsf.
void ensureGsfInitialised() {
    static const bool done = (gsf_init(), true);
    (void)done;
}

void ignoreLog(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// A damaged compound document makes libgsf complain on standard error before
// it fails; the failure is what counts.
class QuietGsf {
public:
    // Silences criticals and warnings of the msole domain alone; other domains still reach their
    // handlers. GLib's handlers belong to the whole process, so the object should live only as
    // long as the read does.
    QuietGsf()
        : m_id(g_log_set_handler("libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                 ignoreLog, nullptr)) {}
    ~QuietGsf() { g_log_remove_handler("libgsf:msole", m_id); }
    QuietGsf(const QuietGsf &) = delete;
    QuietGsf &operator=(const QuietGsf &) = delete;

private:
    guint m_id;
};

} // namespace

// Owns the three libgsf objects, built as sink, document, stream and released by finish() in the
// reverse order. `ok` stays false until the stream exists, so a half-opened state refuses writes
// yet can still be finished.
struct StreamWriter::State {
    GsfOutput *sink = nullptr;
    GsfOutfile *ole = nullptr;
    GsfOutput *stream = nullptr;
    FILE *file = nullptr; // the file's own stream, on a copy of its descriptor
    bool memory = false;
    bool ok = false;
    bool finished = false;
    int error = 0;
    QByteArray bytes;

    void open(GsfOutput *to, const QString &name) {
        sink = to;
        if (!sink) return;
        ole = gsf_outfile_msole_new(sink);
        if (!ole) return;
        stream = gsf_outfile_new_child(ole, name.toUtf8().constData(), FALSE);
        ok = stream != nullptr;
    }

    // libgsf gives the error number of a failed write to a file as the code
    // of the sink's error.
    void noteError() {
        if (error) return;
        const GError *e = sink ? gsf_output_error(sink) : nullptr;
        if (e && e->code > 0) error = e->code;
    }
};

StreamWriter::StreamWriter(const QString &name) : d(new State) {
    ensureGsfInitialised();
    d->memory = true;
    d->open(gsf_output_memory_new(), name);
}

StreamWriter::StreamWriter(const QString &name, int fd) : d(new State) {
    ensureGsfInitialised();
    // The stream is closed when finished; the caller's descriptor is not.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        d->error = errno;
        return;
    }
    d->file = ::fdopen(copy, "wb");
    if (!d->file) {
        d->error = errno;
        ::close(copy);
        return;
    }
    // TRUE keeps libgsf from closing the FILE, which leaves that to the fclose() in finish(),
    // where its result is checked.
    d->open(gsf_output_stdio_new_FILE(name.toUtf8().constData(), d->file, TRUE), name);
}

// Releases what is still open if the caller did not finish, but the result is lost here; call
// finish() to learn it.
StreamWriter::~StreamWriter() { finish(); }

bool StreamWriter::write(const char *data, qint64 size) {
    if (!d->ok || d->finished) return false;
    // A size of 0 skips libgsf and succeeds. One failed write clears `ok` for good, so later
    // writes and finish() fail too.
    if (size > 0 && !gsf_output_write(d->stream, size_t(size), reinterpret_cast<const guint8 *>(data))) {
        d->ok = false;
        d->noteError();
    }
    return d->ok;
}

bool StreamWriter::finish() {
    if (d->finished) return d->ok;
    d->finished = true;
    bool ok = d->ok;
    if (d->stream) {
        // The close stands before `&& ok` so that it runs even after a failed write. The child
        // must be closed before its document, whose own close writes the directory and allocation
        // tables.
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
        // Must come before the unref below, as the error is read from the sink.
        if (!ok) d->noteError();
        if (ok && d->memory) {
            const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(d->sink));
            const gsf_off_t size = gsf_output_size(d->sink);
            // The int conversion needs a size below 2^31; a larger result counts as failed rather
            // than being cut. The bytes are copied because the buffer goes with the sink.
            if (bytes && size > 0 && size < (gsf_off_t(1) << 31))
                d->bytes = QByteArray(reinterpret_cast<const char *>(bytes), int(size));
            else
                ok = false;
        }
        g_object_unref(d->sink);
        d->sink = nullptr;
    }
    if (d->file) {
        // fclose() flushes what is still buffered, so a full disk may show only here. An earlier
        // failure keeps its own error number.
        if (::fclose(d->file) != 0 && ok) {
            ok = false;
            d->error = errno;
        }
        d->file = nullptr;
    }
    d->ok = ok;
    return ok;
}

QByteArray StreamWriter::bytes() const { return d->ok ? d->bytes : QByteArray(); }

int StreamWriter::systemError() const { return d->error; }

QByteArray build(const QString &name, const QByteArray &data, QString *error) {
    StreamWriter writer(name);
    writer.write(data.constData(), data.size());
    QByteArray result;
    if (writer.finish()) result = writer.bytes();
    if (result.isEmpty()) *error = QStringLiteral("Cannot make the compound document.");
    return result;
}

// The first name present decides: if its stream cannot be read the result is Failed, and later
// names are not tried.
ReadResult readStream(const QByteArray &file, const QStringList &names, QByteArray *data, QString *found) {
    ensureGsfInitialised();
    QuietGsf quiet;
    data->clear();
    // FALSE leaves the buffer with `file`, which must outlive the input and the document opened on
    // it.
    GsfInput *input =
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), gsf_off_t(file.size()), FALSE);
    if (!input) return ReadResult::NotCompound;
    GsfInfile *ole = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!ole) return ReadResult::NotCompound;
    ReadResult result = ReadResult::NoStream;
    for (const QString &name : names) {
        GsfInput *stream = gsf_infile_child_by_name(ole, name.toUtf8().constData());
        if (!stream) continue;
        *found = name;
        const gsf_off_t size = gsf_input_size(stream);
        result = ReadResult::Failed;
        if (size >= 0 && size < (gsf_off_t(1) << 30)) {
            data->resize(int(size));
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

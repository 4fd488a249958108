// GLib names struct members "signals", which Qt's keyword macro would
// rewrite: libgsf comes before anything from Qt.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include "exchange/CompoundFile.h"

#include <QFile>

namespace compound {

namespace {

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
    ~QuietGsf() { g_log_remove_handler("libgsf:msole", m_id); }
    QuietGsf(const QuietGsf &) = delete;
    QuietGsf &operator=(const QuietGsf &) = delete;

private:
    guint m_id;
};

} // namespace

QByteArray build(const QString &name, const QByteArray &data, QString *error) {
    ensureGsfInitialised();
    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(memory);
    QByteArray result;
    if (ole) {
        bool ok = false;
        if (GsfOutput *stream = gsf_outfile_new_child(ole, name.toUtf8().constData(), FALSE)) {
            ok = gsf_output_write(stream, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
            ok = gsf_output_close(stream) && ok;
            g_object_unref(stream);
        }
        ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
        g_object_unref(ole);
        // Closing the compound document closes the memory it was written to.
        if (ok && !gsf_output_is_closed(memory)) ok = gsf_output_close(memory);
        if (ok) {
            const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
            const gsf_off_t size = gsf_output_size(memory);
            if (bytes && size > 0 && size < (gsf_off_t(1) << 31))
                result = QByteArray(reinterpret_cast<const char *>(bytes), int(size));
        }
    }
    g_object_unref(memory);
    if (result.isEmpty()) *error = QStringLiteral("Cannot make the compound document.");
    return result;
}

ReadResult readStream(const QString &path, const QStringList &names, QByteArray *data, QString *found) {
    ensureGsfInitialised();
    QuietGsf quiet;
    data->clear();
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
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

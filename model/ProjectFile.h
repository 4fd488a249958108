#pragma once

#include "model/SaveFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class Wordlist;

// A project file that cannot be read: not one of ours, written by a newer
// version, or damaged. `detail` says in Chinese what the file is not and
// where it is damaged, the same words for the window, the change log and
// standard error.
class ProjectFileError : public std::runtime_error {
public:
    ProjectFileError(const QString &path, const QString &detail)
        : std::runtime_error(
              (path.isEmpty() ? detail : QStringLiteral("%1: %2").arg(path, detail)).toStdString()),
          path(path), detail(detail) {}
    QString path;
    QString detail;
    // Each thing found wrong, when the file could be read to its end; empty
    // when one fault stopped the reading.
    QStringList problems;
    // What the reading could not check because of them ("其余部分无法读取，
    // 没有检查。"), for a check that lists them; empty when it checked all.
    QString unchecked;
};

// The project file (.cb): the whole word list as UTF-8 JSON. Every entry,
// number, syllable and morpheme reachable from the project is written once,
// under an id, and referred to by that id everywhere else, so that reading
// gives back the same sharing of objects (see docs/project-file.md).
class ProjectFile {
public:
    static const QString formatName; // "jiyin-wordlist"
    // 2: the subscript digits are tone characters that end a syllable, and
    // ⁰ ⁶ ⁷ ⁸ ⁹ are normalised to ASCII digits; version 1 cut such texts
    // otherwise, so its projects are cut again when opened.
    // 3: a syllable's tone is its citation tone, its sandhi tone (the
    // subscripts) kept apart, and finals have a medial; version 2 stored the
    // tone as written, so its syllables are segmented again when opened.
    // 4: a variant names its recording in the project's audio folder
    // ("audio") and the syllables marked on it ("spans"); an older version
    // would drop them on its next save.
    static constexpr int version = 4;
    // Larger files are refused before they are read: a real word list is a
    // few megabytes, and parsing a huge file would exhaust memory first.
    static constexpr qint64 maxFileSize = qint64(128) << 20;

    // What the upgrade after reading needs to know about the file.
    struct LoadInfo {
        bool hadNotIpa = true; // false: the character classes must be derived again
        int version = ProjectFile::version; // the format version the file was written in
        Fingerprint disk; // the file as read, by load()
        // The inconsistencies mended on reading (also in the change log).
        QStringList repairs;
        bool beforeToneNotations() const { return version < 2; }
        bool beforeSandhi() const { return version < 3; }
    };

    static QByteArray serialize(const Wordlist &wl);
    // The same bytes handed to `sink` piece by piece, through a buffer of
    // fixed size, as save() writes them: the whole file is never in memory.
    using Sink = std::function<void(const char *data, qint64 size)>;
    static void write(const Wordlist &wl, const Sink &sink);

    // Writes atomically, piece by piece as write() makes them: on any failure
    // the previous file stays as it was and SaveError (model/Wordlist.h)
    // carries the system's reason. Returns what the file is now.
    static Fingerprint save(const Wordlist &wl, const QString &path);
    // The file at `path` replaced as SaveFile (model/SaveFile.h) does by what
    // `produce` hands to its sink; on any failure (SaveError, or whatever
    // `produce` throws) the previous file stays as it was.
    static Fingerprint replace(const QString &path, const std::function<void(const Sink &)> &produce);

    // Reads and validates a whole project; throws ProjectFileError and builds
    // nothing the caller sees when anything is wrong. The result is as stored:
    // the caller runs the upgrade and sets path and name.
    static std::unique_ptr<Wordlist> load(const QString &path, LoadInfo *info = nullptr);
    // The same from bytes already in memory; `path` only names the file in errors.
    static std::unique_ptr<Wordlist> parse(const QByteArray &data, LoadInfo *info = nullptr,
                                           const QString &path = QString());
};

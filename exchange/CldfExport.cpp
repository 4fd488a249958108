/*
 * Exports a word list as a CLDF dataset: CSV tables, a JSON description of them, a bibliography if
 * there is one, and copies of the recordings. save_cldf builds the tables in memory and collects
 * the recordings that can be copied; only then does writeTables touch the disk. The ids tie the
 * tables together, so the code that makes form ids and the code that refers to them must build
 * them alike. Column names appear both in metadata() and in the CSV headings and have to agree.
 * Failures to write end as ExportError or ExportAccessDenied, whereas a recording that cannot be
 * used is just reported and left out.
 */
#include "exchange/CldfExport.h"

#include "exchange/Csv.h"

#include "model/Morpheme.h"
#include "model/Log.h"
#include "model/Num.h"
#include "model/Recordings.h"
#include "model/SaveFile.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prefix of the CLDF terms: column(), table() and metadata() append a bare term such as "id" or
// "FormTable" to it. The file names below serve as table urls, as targets of foreign keys and as
// names on disk, so each is spelled in one place.
const QString kTerms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");
const QString kMetadata = QStringLiteral("cldf-metadata.json");
const QString kLanguages = QStringLiteral("languages.csv");
const QString kParameters = QStringLiteral("parameters.csv");
const QString kForms = QStringLiteral("forms.csv");
const QString kCognatesets = QStringLiteral("cognatesets.csv");
const QString kCognates = QStringLiteral("cognates.csv");
const QString kSources = QStringLiteral("sources.bib");
const QString kMedia = QStringLiteral("media.csv");
// The folder in the dataset that holds the recordings' files.
const QString kAudio = QStringLiteral("audio");

// The characters that the "id" format in column() admits; the two sets must stay the same, or
// exported ids would break the dataset's own description.
bool idCharacter(uint cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_' ||
           cp == '-';
}

// Describes one CSV column. With an empty `property` it gets no propertyUrl, which marks a column
// of this export's own such as Speaker. The property also picks the datatype: ids are held to a
// pattern, coordinates to their range in degrees, and the rest are plain strings.
QJsonObject column(const QString &name, const QString &property, bool required = false,
                   const QString &separator = QString()) {
    QJsonObject c{{QStringLiteral("name"), name}, {QStringLiteral("required"), required}};
    if (!property.isEmpty()) c.insert(QStringLiteral("propertyUrl"), kTerms + property);
    if (property == QLatin1String("id"))
        c.insert(QStringLiteral("datatype"),
                 QJsonObject{{QStringLiteral("base"), QStringLiteral("string")},
                             {QStringLiteral("format"), QStringLiteral("[a-zA-Z0-9_\\-]+")}});
    else if (property == QLatin1String("latitude") || property == QLatin1String("longitude"))
        c.insert(QStringLiteral("datatype"),
                 QJsonObject{{QStringLiteral("base"), QStringLiteral("decimal")},
                             {QStringLiteral("minimum"), property == QLatin1String("latitude") ? -90 : -180},
                             {QStringLiteral("maximum"), property == QLatin1String("latitude") ? 90 : 180}});
    else
        c.insert(QStringLiteral("datatype"), QStringLiteral("string"));
    // A separator makes the cell a list: with " " the Segments cell "a b" reads as two items.
    if (!separator.isEmpty()) c.insert(QStringLiteral("separator"), separator);
    return c;
}

// A foreign key: the cells of `column` hold values from the ID column of the file `table`.
struct Reference {
    QString column, table;
};

// Describes one CSV file. It assumes that the table has an ID column, which becomes the primary
// key and is what foreign keys of other tables point to. The foreignKeys entry is left out when
// there are no references.
QJsonObject table(const QString &url, const QString &component, const QJsonArray &columns,
                  const QVector<Reference> &references = {}) {
    QJsonArray keys;
    for (const Reference &r : references)
        keys.append(QJsonObject{
            {QStringLiteral("columnReference"), r.column},
            {QStringLiteral("reference"), QJsonObject{{QStringLiteral("resource"), r.table},
                                                       {QStringLiteral("columnReference"), QStringLiteral("ID")}}}});
    QJsonObject schema{{QStringLiteral("columns"), columns}, {QStringLiteral("primaryKey"), QStringLiteral("ID")}};
    if (!keys.isEmpty()) schema.insert(QStringLiteral("foreignKeys"), keys);
    return QJsonObject{{QStringLiteral("url"), url},
                       {QStringLiteral("dc:conformsTo"), kTerms + component},
                       {QStringLiteral("tableSchema"), schema}};
}

// Builds cldf-metadata.json. Columns are listed in the order of the headings save_cldf gives its
// CSV writers, so a column added, renamed or moved there needs the same change here. The two flags
// keep the description from naming sources.bib or media.csv when they are not written.
QByteArray metadata(const Wordlist &wl, bool withSources, bool withMedia) {
    QJsonArray formColumns{column(QStringLiteral("ID"), QStringLiteral("id"), true),
                           column(QStringLiteral("Language_ID"), QStringLiteral("languageReference"), true),
                           column(QStringLiteral("Parameter_ID"), QStringLiteral("parameterReference"), true),
                           column(QStringLiteral("Value"), QStringLiteral("value"), true),
                           column(QStringLiteral("Form"), QStringLiteral("form"), true),
                           column(QStringLiteral("Segments"), QStringLiteral("segments"), false, QStringLiteral(" ")),
                           column(QStringLiteral("Comment"), QStringLiteral("comment")),
                           column(QStringLiteral("Chinese_Characters"), QString()),
                           column(QStringLiteral("Variant"), QString()),
                           column(QStringLiteral("Source"), QStringLiteral("source"), false, QStringLiteral(";"))};
    QVector<Reference> formReferences{{QStringLiteral("Language_ID"), kLanguages},
                                      {QStringLiteral("Parameter_ID"), kParameters}};
    // The column and its foreign key come and go together with media.csv; without that table the
    // key would point to nothing.
    if (withMedia) {
        formColumns.append(column(QStringLiteral("Media_ID"), QStringLiteral("mediaReference")));
        formReferences.append({QStringLiteral("Media_ID"), kMedia});
    }
    QJsonArray tables{
        table(kLanguages, QStringLiteral("LanguageTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Name"), QStringLiteral("name")),
               column(QStringLiteral("Glottocode"), QStringLiteral("glottocode")),
               column(QStringLiteral("ISO639P3code"), QStringLiteral("iso639P3code")),
               column(QStringLiteral("Latitude"), QStringLiteral("latitude")),
               column(QStringLiteral("Longitude"), QStringLiteral("longitude")),
               column(QStringLiteral("Dialect_Group"), QString()),
               column(QStringLiteral("Speaker"), QString()),
               column(QStringLiteral("Investigator"), QString()),
               column(QStringLiteral("Recording_Date"), QString()),
               column(QStringLiteral("Recording_Place"), QString()),
               column(QStringLiteral("Source"), QStringLiteral("source"), false, QStringLiteral(";"))}),
        table(kParameters, QStringLiteral("ParameterTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Name"), QStringLiteral("name")),
               column(QStringLiteral("Chinese_Gloss"), QString()),
               column(QStringLiteral("Number"), QString())}),
        table(kForms, QStringLiteral("FormTable"), formColumns, formReferences),
        table(kCognatesets, QStringLiteral("CognatesetTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Name"), QStringLiteral("name")),
               column(QStringLiteral("Description"), QStringLiteral("description"))}),
        table(kCognates, QStringLiteral("CognateTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Form_ID"), QStringLiteral("formReference"), true),
               column(QStringLiteral("Cognateset_ID"), QStringLiteral("cognatesetReference"), true),
               column(QStringLiteral("Segment_Slice"), QStringLiteral("segmentSlice"), false, QStringLiteral(" "))},
              {{QStringLiteral("Form_ID"), kForms}, {QStringLiteral("Cognateset_ID"), kCognatesets}}),
    };
    if (withMedia) {
        // column() knows no type for this property and sets "string"; the insert below overwrites
        // that with the URI type.
        QJsonObject downloadUrl = column(QStringLiteral("Download_URL"), QStringLiteral("downloadUrl"));
        downloadUrl.insert(QStringLiteral("datatype"), QStringLiteral("anyURI"));
        tables.append(table(kMedia, QStringLiteral("MediaTable"),
                            {column(QStringLiteral("ID"), QStringLiteral("id"), true),
                             column(QStringLiteral("Name"), QStringLiteral("name")),
                             column(QStringLiteral("Media_Type"), QStringLiteral("mediaType"), true), downloadUrl}));
    }
    const Language &l = wl.language;
    // The title falls back from the language's title to its name and then to the list's name. A
    // null commentPrefix turns comment rows off, so no row of data is skipped because of the
    // character it begins with.
    QJsonObject group{
        {QStringLiteral("@context"), QStringLiteral("http://www.w3.org/ns/csvw")},
        {QStringLiteral("dc:conformsTo"), kTerms + QStringLiteral("Wordlist")},
        {QStringLiteral("dc:title"), !l.title.isEmpty() ? l.title : !l.name.isEmpty() ? l.name : wl.name},
        {QStringLiteral("dialect"), QJsonObject{{QStringLiteral("commentPrefix"), QJsonValue::Null}}},
        {QStringLiteral("tables"), tables},
    };
    if (!l.license.isEmpty()) group.insert(QStringLiteral("dc:license"), l.license);
    if (withSources) group.insert(QStringLiteral("dc:source"), kSources);
    return QJsonDocument(group).toJson(QJsonDocument::Indented);
}

// Ids unique within one table: a text that comes out like an earlier one
// (two entries numbered alike) gets "-dup" and a count.
class Ids {
public:
    // Returns `base` itself the first time, then "12-dup2", "12-dup3" for further entries numbered
    // "12". Each candidate is looked up too, so a text that really reads "12-dup2" cannot collide
    // with a made one. The suffix uses only characters allowed in ids.
    QString take(const QString &base) {
        QString id = base;
        for (int k = 2; used.contains(id); ++k) id = base + QStringLiteral("-dup%1").arg(k);
        used.insert(id);
        return id;
    }

private:
    QSet<QString> used;
};

// The syllables run together without a separator, for the Form column; the boundaries between them
// are kept in Segments only.
QString variantText(const Variant &v) {
    QString out;
    for (const Syllable *s : v.syllables) out += s->syllable;
    return out;
}

// Turns the outcome of SaveFile into exceptions. Denied access has its own type, which carries the
// path, so that a caller can tell it from other failures.
void writeFile(const QString &path, const QByteArray &bytes) {
    const SaveFile::Outcome saved = SaveFile::replace(path, bytes);
    if (saved.result == SaveFile::Result::AccessDenied) throw ExportAccessDenied(path, saved.message);
    if (!saved.saved()) throw ExportError(saved.message);
}

// The media type of a recording by its file name's suffix.
QString mediaType(const QString &name) {
    // The lower case makes "12.WAV" and "12.wav" alike. An unknown suffix still gets a type at the
    // end, because Media_Type is a required column.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("wav")) return QStringLiteral("audio/x-wav");
    if (suffix == QLatin1String("flac")) return QStringLiteral("audio/flac");
    if (suffix == QLatin1String("ogg")) return QStringLiteral("audio/ogg");
    if (suffix == QLatin1String("mp3")) return QStringLiteral("audio/mpeg");
    return QStringLiteral("application/octet-stream");
}

// The digits of a tone as superscripts, as published Chinese data sets write
// the tone segment ("⁵⁵"); sandhi subscripts and tone letters stay.
QString superscriptDigits(const QString &tone) {
    // Indexed by the digit's value. A table is needed because the superscripts are not contiguous
    // in Unicode: 1, 2 and 3 lie in the Latin-1 range, apart from the others.
    static const char16_t digits[] = u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    QString out = tone;
    for (QChar &c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QChar(digits[c.unicode() - '0']);
    return out;
}

} // namespace

// Keeps ASCII letters, digits, "_" and "-", and writes any other character as "_" and its code
// point in upper-case hex: "12.5" becomes "12_2E5". Different texts can still come out alike, as
// "12.5" and "12_2E5" do, so ids that must be unique go through Ids as well.
QString cldf::cldf_id(const QString &text) {
    QString out;
    for (uint cp : text::codePoints(text)) {
        if (idCharacter(cp)) out += QChar(ushort(cp));
        else out += QStringLiteral("_%1").arg(cp, 0, 16).toUpper();
    }
    return out;
}

// Splits a syllable into its sounds, followed by its tone as one last segment. With 5 among the
// list's tone characters, "tʰa55" gives "tʰ", "a", "⁵⁵": the modifier letter joins the t, the
// vowel starts a segment, and the digits become superscripts.
QStringList cldf::cldf_segments(const Syllable &s) {
    const text::CodePoints cps = text::codePoints(s.syllable);
    const Wordlist *wl = s.wordlist;
    // Index of the first code point of the tone; the text's length means there is none. It stays
    // there when the syllable has neither a cut of its own nor a word list to ask, and everything
    // then counts as sound.
    int tone = cps.size();
    if (s.hasCut) {
        // A cut made for the syllable wins over the guess from its characters. The bounds keep a
        // cut beyond the text from indexing outside it. Without a cut, the loop below walks back
        // from the end, so only tone characters at the very end are taken.
        tone = qBound(0, s.cut[1], int(cps.size()));
    } else if (wl) {
        while (tone > 0 && wl->isTone(cps[tone - 1])) --tone;
    }
    QStringList out;
    QString sound;
    bool tied = false;
    for (int k = 0; k < tone; ++k) {
        const uint cp = cps[k];
        if (QChar::isSpace(cp)) continue; // a blank inside a segment would split it in two
        const QChar::Category category = QChar::category(cp);
        // What belongs to the letter before it: a diacritic, a modifier
        // letter (ʰ ʲ ʷ ː), a combining mark, or any letter after a tie bar.
        const bool attached = tied || (wl && wl->isDiacritic(cp)) || category == QChar::Letter_Modifier ||
                              category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
                              category == QChar::Mark_SpacingCombining;
        // A new letter closes the segment before it. An attached mark at the very start has
        // nothing to join and so begins a segment itself.
        if (!attached && !sound.isEmpty()) {
            out << sound;
            sound.clear();
        }
        sound += text::fromCodePoint(cp);
        // The two tie bars, above and below. The bar joins the letter before it as a combining
        // mark, and the flag pulls in the next character that is not a blank, so "t͡s" stays one
        // segment.
        tied = cp == 0x0361 || cp == 0x035C;
    }
    // The loop stores a segment only when the next one begins, so the last is still pending here.
    if (!sound.isEmpty()) out << sound;
    QString toneText;
    // The tone stays whole however many characters it has; blanks are dropped, so "5 5" gives the
    // same segment as "55".
    for (int k = tone; k < cps.size(); ++k)
        if (!QChar::isSpace(cps[k])) toneText += text::fromCodePoint(cps[k]);
    if (!toneText.isEmpty()) out << superscriptDigits(toneText);
    return out;
}

// Goes by code points, not by QChar, so characters beyond the basic plane, which take two QChars,
// are kept whole. Punctuation, Latin letters and digits drop out.
QString cldf::han_characters(const QString &text) {
    QString out;
    for (uint cp : text::codePoints(text))
        if (QChar::script(cp) == QChar::Script_Han) out += text::fromCodePoint(cp);
    return out;
}

// The files written by each export; sources.bib and media.csv depend on the data and are added by
// save_cldf. onlyTables recognizes an earlier export by this list, so a new table has to be
// entered here, or the folder would seem to hold files of the user's.
QStringList cldf::cldf_files() { return {kMetadata, kLanguages, kParameters, kForms, kCognatesets, kCognates}; }

namespace {

using Tables = QVector<QPair<QString, QByteArray>>;

// A recording's file copied into the dataset: `name` relative to its folder
// ("audio/12a-1.wav"), `source` where the project keeps it.
struct MediaFile {
    QString name, source;
};
using MediaFiles = QVector<MediaFile>;

// isFile() follows links, so a link to a file has to be ruled out separately.
bool plainFile(const QFileInfo &f) { return f.isFile() && !f.isSymLink(); }

// Whether `dir` holds nothing but what an export writes (its tables and the
// folder of recordings): it may then be replaced whole.
bool onlyTables(const QString &dir) {
    const QStringList names = cldf::cldf_files() << kSources << kMedia;
    // Hidden and System entries are listed as well, since a folder that passes may be removed
    // whole and anything not seen here would go with it. An empty folder passes.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfoList held = QDir(dir).entryInfoList(filter);
    return std::all_of(held.begin(), held.end(), [&](const QFileInfo &f) {
        // The audio folder may hold plain files only: a folder or a link inside it makes the whole
        // answer false.
        if (f.fileName() == kAudio && f.isDir() && !f.isSymLink()) {
            const QFileInfoList recordings = QDir(f.filePath()).entryInfoList(filter);
            return std::all_of(recordings.begin(), recordings.end(), plainFile);
        }
        return names.contains(f.fileName()) && plainFile(f);
    });
}

// A recording replaced at `target` as any file the export writes, read from
// `source` piece by piece.
void replaceFile(const QString &target, const QString &source) {
    const SaveFile::Outcome saved = SaveFile::replace(target, [&](const SaveFile::Sink &sink) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw ExportError(QStringLiteral("无法读取录音文件%1（%2）。").arg(source, in.errorString()));
        // 64 KiB at a time, so a long recording is never held in memory whole.
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            // A negative count is a read error and zero is the end of the file. Taking one for the
            // other would let a broken read pass as a shorter recording.
            if (n < 0) throw ExportError(QStringLiteral("无法读取录音文件%1（%2）。").arg(source, in.errorString()));
            if (n == 0) break;
            sink(buffer.constData(), n);
        }
    });
    if (saved.result == SaveFile::Result::AccessDenied) throw ExportAccessDenied(target, saved.message);
    if (!saved.saved()) throw ExportError(saved.message);
}

// Tables and recordings written into `dir` one by one, each replacing its
// file there.
void writeInPlace(const QString &dir, const Tables &tables, const MediaFiles &media) {
    // There is no way back from here: if a later file fails, those already replaced stay replaced.
    // writeTables therefore comes here only when it cannot put a whole folder in place.
    for (const auto &t : tables) writeFile(QDir(dir).filePath(t.first), t.second);
    if (media.isEmpty()) return;
    const QString audio = QDir(dir).filePath(kAudio);
    if (!QDir().mkpath(audio)) throw ExportError(QStringLiteral("无法建立文件夹%1。").arg(audio));
    // m.name already begins with "audio/", so it is joined to the dataset's folder and not to
    // `audio`.
    for (const MediaFile &m : media) replaceFile(QDir(dir).filePath(m.name), m.source);
}

// Throws for an errno value and never returns; writeTables relies on that and has no other exit
// after a call. `path` is the one shown to the user, not that of the temporary folder.
void refuse(const QString &path, int error) {
    const SaveFile::Outcome failed = SaveFile::failure(path, error);
    if (failed.result == SaveFile::Result::AccessDenied) throw ExportAccessDenied(path, failed.message);
    throw ExportError(failed.message);
}

// The folders of exports killed before they took their place, beside `dir`.
void removeLeftovers(const QString &dir, const QDateTime &before) {
    const QFileInfo target(dir);
    // The six characters are those mkdtemp puts in for the Xs, as in "data.saving-a1B2c3". The
    // listing below filters by wildcards, in which characters of the folder's own name could have
    // a meaning; the escaped pattern here decides.
    const QRegularExpression leftover(
        QStringLiteral("^%1\\.saving-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    const QDir parent = target.absoluteDir();
    for (const QString &name : parent.entryList({target.fileName() + QStringLiteral(".saving-??????")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo found(parent.filePath(name));
        // Folders changed since this export began are spared, as another export may be filling
        // them. Of the rest, only those holding nothing but an export's files are removed.
        if (!leftover.match(name).hasMatch() || found.isSymLink() || found.lastModified() >= before) continue;
        if (onlyTables(found.filePath())) QDir(found.filePath()).removeRecursively();
    }
}

// The tables and recordings written into a folder beside `dir`, which then
// takes its place (trading places with the folder of an earlier export), so
// that a kill never leaves the files of two exports mixed. A folder that
// holds files of the user's too keeps them: there the files are replaced one
// by one.
void writeTables(const QString &dir, const Tables &tables, const MediaFiles &media) {
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) throw ExportError(QStringLiteral("%1不是文件夹。").arg(dir));
    if (info.exists() && !onlyTables(dir)) {
        writeInPlace(dir, tables, media);
        return;
    }
    // Taken before anything is written: removeLeftovers compares the age of the folders it finds
    // with it.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const QString target = info.absoluteFilePath();
    // Makes the parent only. The dataset's folder itself appears through the rename below.
    if (!QDir().mkpath(info.absolutePath())) throw ExportError(QStringLiteral("无法建立文件夹%1。").arg(dir));
    // What may not be written is not replaced, as one file would not be.
    if (info.exists()) {
        // Has to be asked explicitly: renaming needs rights on the parent folder, not on the files
        // within, so a write-protected export would otherwise be replaced without an error. A
        // table that does not exist yet is no obstacle.
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0) refuse(dir, errno);
        for (const auto &t : tables) {
            const QByteArray table = QFile::encodeName(QDir(target).filePath(t.first));
            if (::access(table.constData(), F_OK) == 0 && ::access(table.constData(), W_OK) != 0)
                refuse(QDir(dir).filePath(t.first), errno);
        }
    }
    // mkdtemp overwrites the Xs in this array, which afterwards holds the real path. The folder
    // lies beside the target because a rename cannot cross file systems, and removeLeftovers looks
    // for this same pattern.
    QByteArray name = QFile::encodeName(target + QStringLiteral(".saving-XXXXXX"));
    if (!::mkdtemp(name.data())) refuse(dir, errno);
    const QString temporary = QFile::decodeName(name);
    // mkdtemp makes the folder private: the mode of the folder it replaces,
    // or the usual one.
    struct stat old;
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is set to 0 and put back at once. A mask
        // of 022 gives the mode 0755.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0777 & ~mask;
    }
    ::chmod(name.constData(), mode);
    // Until the rename below, all work happens in the temporary folder. Any failure removes it and
    // goes on to the caller, with an earlier export still as it was.
    try {
        for (const auto &t : tables) {
            const QString table = QDir(temporary).filePath(t.first);
            writeFile(table, t.second);
            struct stat before;
            if (::stat(QFile::encodeName(QDir(target).filePath(t.first)).constData(), &before) == 0) {
                // As one file replaced keeps them: its owner where allowed, and its mode.
                const QByteArray path = QFile::encodeName(table);
                // The owner is set before the mode because chown may clear the set-user and
                // set-group bits. Its result is ignored, since an ordinary user may not give files
                // away.
                if (before.st_uid != ::geteuid() || before.st_gid != ::getegid())
                    (void)::chown(path.constData(), before.st_uid, before.st_gid);
                ::chmod(path.constData(), before.st_mode & 07777);
            }
        }
        if (!media.isEmpty()) {
            const QString audio = QDir(temporary).filePath(kAudio);
            if (!QDir().mkpath(audio)) throw ExportError(QStringLiteral("无法建立文件夹%1。").arg(audio));
            // New files in a new folder: one sync for them all before the
            // folder takes its place.
            for (const MediaFile &m : media) {
                // An empty answer means the copy succeeded; otherwise it is the reason, which
                // becomes the message of the exception.
                const QString failed = recordings::copy_new(m.source, QDir(temporary).filePath(m.name), false);
                if (!failed.isEmpty()) throw ExportError(failed + QStringLiteral("。"));
            }
            recordings::sync_under(temporary);
        }
    } catch (...) {
        QDir(temporary).removeRecursively();
        throw;
    }
    const QByteArray to = QFile::encodeName(target);
    int error = 0;
    // With nothing at the target a plain rename is enough. Otherwise the two folders swap names in
    // one step, so the target's name refers to a complete export throughout; `temporary` is then
    // the path of the old one, and removing it is right.
    if (!info.exists()) {
        if (::rename(name.constData(), to.constData()) != 0) error = errno;
    } else if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        QDir(temporary).removeRecursively(); // the earlier export's tables
    } else {
        // Kept in a variable because the cleanup below makes system calls that may change errno.
        error = errno;
    }
    // These codes say that the swap is not supported here, not that writing is forbidden. After
    // writing file by file the error is cleared, so the export counts as done; other codes lead to
    // refuse below.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system that cannot trade places: file by file.
        try {
            writeInPlace(dir, tables, media);
        } catch (...) {
            QDir(temporary).removeRecursively();
            throw;
        }
        QDir(temporary).removeRecursively();
        error = 0;
    }
    if (error) {
        // Must come before refuse, which throws and would leave the folder behind.
        QDir(temporary).removeRecursively();
        refuse(dir, error);
    }
    // Reached only after success. A folder shared with the user's files returns earlier and is not
    // tidied this way.
    removeLeftovers(target, started);
}

} // namespace

// A set id is used as it stands; otherwise one is proposed from the first name that is not empty.
// Form, media and cognate set ids all begin with the result, so changing it renames them too.
QString cldf::language_id(const Wordlist &wl) {
    const Language &l = wl.language;
    if (!l.id.isEmpty()) return l.id;
    const QString name = !l.name.isEmpty() ? l.name : !wl.name.isEmpty() ? wl.name : QStringLiteral("language");
    const QString proposed = Language::propose_id(name);
    // When nothing can be proposed, the name is spelled out in code points, as "太" becomes
    // "_592A". The name is never empty here, so neither is the id.
    return proposed.isEmpty() ? cldf_id(name) : proposed;
}

// Returns the files written, relative to `dir`. A recording that cannot be exported does not stop
// the export: its form keeps an empty Media_ID, and `leftOut`, if given, receives a line that
// tells why.
QStringList cldf::save_cldf(const Wordlist &wl, const QString &dir, QStringList *leftOut) {
    const Language &l = wl.language;

    const QString language = language_id(wl);
    QString sourceKey;
    // Also fills sourceKey, which goes into the Source cells of the language and the forms, so
    // this must run before those rows are built. An empty text means that no sources.bib is
    // written.
    const QByteArray bib = l.bibtex(language, &sourceKey).toUtf8();
    csv::Writer languages({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Glottocode"),
                           QStringLiteral("ISO639P3code"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
                           QStringLiteral("Dialect_Group"), QStringLiteral("Speaker"), QStringLiteral("Investigator"),
                           QStringLiteral("Recording_Date"), QStringLiteral("Recording_Place"), QStringLiteral("Source")});
    // Drops surrounding blanks and a leading plus sign: " +30.5" becomes "30.5".
    auto coordinate = [](const QString &text) {
        QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
        return t;
    };
    languages.row({language, !l.name.isEmpty() ? l.name : wl.name.isEmpty() ? QStringLiteral("language") : wl.name,
                   l.glottocode, l.iso639_3, coordinate(l.latitude), coordinate(l.longitude), l.dialect_group,
                   l.speaker, l.investigator, l.recording_date, l.recording_place, sourceKey});

    csv::Writer parameters({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Chinese_Gloss"),
                            QStringLiteral("Number")});
    QStringList formColumns{QStringLiteral("ID"),       QStringLiteral("Language_ID"),
                            QStringLiteral("Parameter_ID"), QStringLiteral("Value"),
                            QStringLiteral("Form"),     QStringLiteral("Segments"),
                            QStringLiteral("Comment"),  QStringLiteral("Chinese_Characters"),
                            QStringLiteral("Variant"),  QStringLiteral("Source")};
    // Written once it is known whether any recording went with them: only
    // then do the forms have a Media_ID column.
    QVector<QStringList> formRows;
    // One row per recording file, its file copied into the dataset's audio
    // folder; a form names its recording's row.
    csv::Writer media({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Media_Type"),
                       QStringLiteral("Download_URL")});
    MediaFiles mediaFiles;
    Ids mediaIds;
    QHash<QString, QString> mediaOf; // a file name in the audio folder -> its row's ID, empty when left out
    QStringList missing;
    // Returns the media row's id for variant `i`, or an empty text if it has no recording or the
    // file is left out. Answers are remembered by file name, so variants sharing a recording share
    // one row, one copy and, if it fails, one message.
    auto recording = [&](const Word &w, int i) {
        const QString name = w.ipalist[i].audio;
        if (name.isEmpty()) return QString();
        const auto known = mediaOf.constFind(name);
        if (known != mediaOf.constEnd()) return *known;
        const QString source = recordings::path_of(wl, w, i);
        const QFileInfo file(source);
        // The first problem found is the one reported. The name is tested because it is used
        // unchanged as the file's name in the dataset.
        QString why = recordings::name_problem(name);
        if (!why.isEmpty()) why = QStringLiteral("文件名%1").arg(why);
        else if (recordings::folder(wl).isEmpty()) why = QStringLiteral("词表还没有保存，没有录音文件夹");
        else if (!file.exists()) why = QStringLiteral("录音文件缺失");
        else if (!file.isFile()) why = QStringLiteral("不是文件");
        else if (!file.isReadable()) why = QStringLiteral("无法读取");
        QString id;
        if (why.isEmpty()) {
            // The suffix is not part of the id, so "12.wav" and "12.flac" start out alike and the
            // second gets "-dup2".
            id = mediaIds.take(language + QLatin1Char('-') + cldf_id(QFileInfo(name).completeBaseName()));
            const QString path = kAudio + QLatin1Char('/') + name;
            // Only the URL is percent-encoded, a blank becoming "%20"; Name and the copied file
            // keep the name as it is. The slash is added outside the encoding, which would turn it
            // into "%2F".
            media.row({id, name, mediaType(name),
                       kAudio + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name))});
            mediaFiles.push_back({path, source});
        } else {
            const QString line = QStringLiteral("词条%1第%2个读音的录音%3没有导出：%4")
                                     .arg(w.num ? w.num->num : QString())
                                     .arg(i + 1)
                                     .arg(source.isEmpty() ? name : source, why);
            core_log::write(line);
            missing << line;
        }
        // Stored for failures too, as an empty id, so that the next variant with this file does
        // not report it again.
        mediaOf.insert(name, id);
        return id;
    };

    Ids parameterIds;
    // The form id of every recorded variant less its index, for the cognate rows.
    QHash<const Word *, QString> formBase;
    for (const auto &item : workbook::number_order(wl)) {
        const Word &w = *item.second;
        const QString parameter = parameterIds.take(cldf_id(item.first->num));
        parameters.row({parameter, w.gloss, w.gloss, item.first->num});
        const QString base = language + QLatin1Char('-') + parameter;
        formBase.insert(&w, base);
        // Value is the whole entry on one line and repeats for each of its variants, while Form
        // holds the single variant.
        const QString value = w.one_line();
        const QString characters = han_characters(w.memo);
        for (int i = 0; i < w.ipalist.size(); ++i) {
            const Variant &v = w.ipalist[i];
            // A variant without syllables gives no form but still counts: if the second of three
            // is empty, the ids end in "-1" and "-3". The cognate rows build the same ids from the
            // variant's index and depend on this.
            if (v.syllables.isEmpty()) continue;
            QStringList segments;
            for (const Syllable *s : v.syllables) {
                // A "+" of its own stands between syllables: "tʰai51" and "iaŋ35" give "tʰ a i ⁵¹
                // + i a ŋ ³⁵".
                if (!segments.isEmpty()) segments << QStringLiteral("+");
                segments << cldf_segments(*s);
            }
            const QString form = QStringLiteral("%1-%2").arg(base).arg(i + 1);
            // The recording's id must remain the last cell, because it is cut off below when there
            // is no media table.
            formRows.push_back({form, language, parameter, value, variantText(v), segments.join(QLatin1Char(' ')),
                                w.memo, characters, v.name, sourceKey, recording(w, i)});
        }
    }
    // Handed over before anything is written, so the caller has the list even if writing then
    // throws.
    if (leftOut) *leftOut = missing;
    const bool withMedia = !mediaFiles.isEmpty();
    if (withMedia) formColumns << QStringLiteral("Media_ID");
    csv::Writer forms(formColumns);
    for (QStringList &row : formRows) {
        if (!withMedia) row.removeLast();
        forms.row(row);
    }

    csv::Writer cognatesets({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")});
    csv::Writer cognates({QStringLiteral("ID"), QStringLiteral("Form_ID"), QStringLiteral("Cognateset_ID"),
                          QStringLiteral("Segment_Slice")});
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme &m = *wl.morphemes[k];
        // Cognate sets are numbered from 1 by their place in the list's morphemes, so reordering
        // those changes the ids in the next export.
        const QString set = QStringLiteral("%1-m%2").arg(language).arg(k + 1);
        cognatesets.row({set, m.name, m.memo});
        for (const SyllableRef &ref : m.syllables) {
            const Syllable *s = wl.get_syl(ref);
            // Skips references that lead to no syllable, to one outside an entry, or to an entry
            // that got no rows above. A row for them would name a form that is not in forms.csv.
            if (!s || !s->inEntry() || !formBase.contains(s->wordij.word)) continue;
            // Must be spelled exactly as in the loop over the variants: base, hyphen, index from
            // 1. The cognate's own id adds the syllable's place, so the second syllable of a first
            // variant ends in "-1-2".
            const QString form = QStringLiteral("%1-%2").arg(formBase.value(s->wordij.word)).arg(ref.i + 1);
            cognates.row({QStringLiteral("%1-%2").arg(form).arg(ref.j + 1), form, set, QString::number(ref.j + 1)});
        }
    }

    // The metadata can be built only now that it is settled whether sources and recordings go
    // along.
    Tables tables{{kMetadata, metadata(wl, !bib.isEmpty(), withMedia)},
                  {kLanguages, languages.out},
                  {kParameters, parameters.out},
                  {kForms, forms.out},
                  {kCognatesets, cognatesets.out},
                  {kCognates, cognates.out}};
    QStringList written = cldf_files();
    if (!bib.isEmpty()) {
        tables.push_back({kSources, bib});
        written << kSources;
    }
    if (withMedia) {
        tables.push_back({kMedia, media.out});
        written << kMedia;
        for (const MediaFile &m : mediaFiles) written << m.name;
    }
    writeTables(dir, tables, mediaFiles);
    return written;
}

#include "exchange/CldfExport.h"

#include "model/Morpheme.h"
#include "model/Num.h"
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
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTerms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");
const QString kMetadata = QStringLiteral("Wordlist-metadata.json");
const QString kLanguages = QStringLiteral("languages.csv");
const QString kParameters = QStringLiteral("parameters.csv");
const QString kForms = QStringLiteral("forms.csv");
const QString kCognatesets = QStringLiteral("cognatesets.csv");
const QString kCognates = QStringLiteral("cognates.csv");

bool idCharacter(uint cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_' ||
           cp == '-';
}

// One CSV table, RFC 4180: a header line, then a line per row; a field
// holding a comma, a quote or a line break is quoted, its quotes doubled.
class Csv {
public:
    explicit Csv(const QStringList &header) : columns(header.size()) { row(header); }
    void row(const QStringList &fields) {
        Q_ASSERT(fields.size() == columns);
        for (int k = 0; k < fields.size(); ++k) {
            if (k > 0) out += ',';
            field(fields[k]);
        }
        out += "\r\n";
    }
    QByteArray out;

private:
    void field(const QString &text) {
        const QByteArray bytes = text.toUtf8();
        if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r')) {
            out += bytes;
            return;
        }
        out += '"';
        for (char c : bytes) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    int columns;
};

QJsonObject column(const QString &name, const QString &property, bool required = false,
                   const QString &separator = QString()) {
    QJsonObject c{{QStringLiteral("name"), name}, {QStringLiteral("required"), required}};
    if (!property.isEmpty()) c.insert(QStringLiteral("propertyUrl"), kTerms + property);
    if (property == QLatin1String("id"))
        c.insert(QStringLiteral("datatype"),
                 QJsonObject{{QStringLiteral("base"), QStringLiteral("string")},
                             {QStringLiteral("format"), QStringLiteral("[a-zA-Z0-9_\\-]+")}});
    else
        c.insert(QStringLiteral("datatype"), QStringLiteral("string"));
    if (!separator.isEmpty()) c.insert(QStringLiteral("separator"), separator);
    return c;
}

struct Reference {
    QString column, table;
};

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

QByteArray metadata(const Wordlist &wl) {
    const QJsonArray tables{
        table(kLanguages, QStringLiteral("LanguageTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Name"), QStringLiteral("name"))}),
        table(kParameters, QStringLiteral("ParameterTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Name"), QStringLiteral("name")),
               column(QStringLiteral("Number"), QString())}),
        table(kForms, QStringLiteral("FormTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Language_ID"), QStringLiteral("languageReference"), true),
               column(QStringLiteral("Parameter_ID"), QStringLiteral("parameterReference"), true),
               column(QStringLiteral("Value"), QStringLiteral("value")),
               column(QStringLiteral("Form"), QStringLiteral("form"), true),
               column(QStringLiteral("Segments"), QStringLiteral("segments"), false, QStringLiteral(" ")),
               column(QStringLiteral("Comment"), QStringLiteral("comment")),
               column(QStringLiteral("Variant"), QString())},
              {{QStringLiteral("Language_ID"), kLanguages}, {QStringLiteral("Parameter_ID"), kParameters}}),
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
    const QJsonObject group{
        {QStringLiteral("@context"), QStringLiteral("http://www.w3.org/ns/csvw")},
        {QStringLiteral("dc:conformsTo"), kTerms + QStringLiteral("Wordlist")},
        {QStringLiteral("dc:title"), wl.name},
        {QStringLiteral("dialect"), QJsonObject{{QStringLiteral("commentPrefix"), QJsonValue::Null}}},
        {QStringLiteral("tables"), tables},
    };
    return QJsonDocument(group).toJson(QJsonDocument::Indented);
}

// Ids unique within one table: a text that comes out like an earlier one
// (two entries numbered alike) gets "-dup" and a count.
class Ids {
public:
    QString take(const QString &base) {
        QString id = base;
        for (int k = 2; used.contains(id); ++k) id = base + QStringLiteral("-dup%1").arg(k);
        used.insert(id);
        return id;
    }

private:
    QSet<QString> used;
};

QString variantText(const Variant &v) {
    QString out;
    for (const Syllable *s : v.syllables) out += s->syllable;
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    const SaveFile::Outcome saved = SaveFile::replace(path, bytes);
    if (saved.result == SaveFile::Result::AccessDenied) throw ExportAccessDenied(path, saved.message);
    if (!saved.saved()) throw ExportError(saved.message);
}

} // namespace

QString cldf::cldf_id(const QString &text) {
    QString out;
    for (uint cp : text::codePoints(text)) {
        if (idCharacter(cp)) out += QChar(ushort(cp));
        else out += QStringLiteral("_%1").arg(cp, 0, 16).toUpper();
    }
    return out;
}

QStringList cldf::cldf_segments(const Syllable &s) {
    const text::CodePoints cps = text::codePoints(s.syllable);
    QStringList out;
    auto piece = [&](int from, int to) {
        QString p = text::fromCodePoints(cps, from, to - from);
        // A blank inside a segment would split it in two.
        p.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!p.isEmpty()) out << p;
    };
    if (!s.hasCut) {
        piece(0, cps.size());
        return out;
    }
    const int end = cps.size();
    const int initial = qBound(0, s.cut[0], end), tone = qBound(initial, s.cut[1], end),
              coda = qBound(initial, s.cut[2], tone), nucleus = qBound(initial, s.cut[3], coda);
    piece(0, initial);
    piece(initial, nucleus);
    piece(nucleus, coda);
    piece(coda, tone);
    piece(tone, end);
    return out;
}

QStringList cldf::cldf_files() { return {kMetadata, kLanguages, kParameters, kForms, kCognatesets, kCognates}; }

namespace {

using Tables = QVector<QPair<QString, QByteArray>>;

// Whether `dir` holds nothing but tables of an export: it may then be
// replaced whole.
bool onlyTables(const QString &dir) {
    const QStringList names = cldf::cldf_files();
    const QFileInfoList held =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(held.begin(), held.end(), [&](const QFileInfo &f) {
        return names.contains(f.fileName()) && f.isFile() && !f.isSymLink();
    });
}

void refuse(const QString &path, int error) {
    const SaveFile::Outcome failed = SaveFile::failure(path, error);
    if (failed.result == SaveFile::Result::AccessDenied) throw ExportAccessDenied(path, failed.message);
    throw ExportError(failed.message);
}

// The folders of exports killed before they took their place, beside `dir`.
void removeLeftovers(const QString &dir, const QDateTime &before) {
    const QFileInfo target(dir);
    const QRegularExpression leftover(
        QStringLiteral("^%1\\.saving-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    const QDir parent = target.absoluteDir();
    for (const QString &name : parent.entryList({target.fileName() + QStringLiteral(".saving-??????")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo found(parent.filePath(name));
        if (!leftover.match(name).hasMatch() || found.isSymLink() || found.lastModified() >= before) continue;
        if (onlyTables(found.filePath())) QDir(found.filePath()).removeRecursively();
    }
}

// The tables written into a folder beside `dir`, which then takes its place
// (trading places with the folder of an earlier export), so that a kill
// never leaves the tables of two exports mixed. A folder that holds files
// of the user's too keeps them: there the tables are replaced one by one.
void writeTables(const QString &dir, const Tables &tables) {
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) throw ExportError(QStringLiteral("%1不是文件夹。").arg(dir));
    if (info.exists() && !onlyTables(dir)) {
        for (const auto &t : tables) writeFile(QDir(dir).filePath(t.first), t.second);
        return;
    }
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const QString target = info.absoluteFilePath();
    if (!QDir().mkpath(info.absolutePath())) throw ExportError(QStringLiteral("无法建立文件夹%1。").arg(dir));
    // What may not be written is not replaced, as one file would not be.
    if (info.exists()) {
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0) refuse(dir, errno);
        for (const auto &t : tables) {
            const QByteArray table = QFile::encodeName(QDir(target).filePath(t.first));
            if (::access(table.constData(), F_OK) == 0 && ::access(table.constData(), W_OK) != 0)
                refuse(QDir(dir).filePath(t.first), errno);
        }
    }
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
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0777 & ~mask;
    }
    ::chmod(name.constData(), mode);
    try {
        for (const auto &t : tables) {
            const QString table = QDir(temporary).filePath(t.first);
            writeFile(table, t.second);
            struct stat before;
            if (::stat(QFile::encodeName(QDir(target).filePath(t.first)).constData(), &before) == 0) {
                // As one file replaced keeps them: its owner where allowed, and its mode.
                const QByteArray path = QFile::encodeName(table);
                if (before.st_uid != ::geteuid() || before.st_gid != ::getegid())
                    (void)::chown(path.constData(), before.st_uid, before.st_gid);
                ::chmod(path.constData(), before.st_mode & 07777);
            }
        }
    } catch (...) {
        QDir(temporary).removeRecursively();
        throw;
    }
    const QByteArray to = QFile::encodeName(target);
    int error = 0;
    if (!info.exists()) {
        if (::rename(name.constData(), to.constData()) != 0) error = errno;
    } else if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        QDir(temporary).removeRecursively(); // the earlier export's tables
    } else {
        error = errno;
    }
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system that cannot trade places: table by table.
        for (const auto &t : tables) writeFile(QDir(dir).filePath(t.first), t.second);
        QDir(temporary).removeRecursively();
        error = 0;
    }
    if (error) {
        QDir(temporary).removeRecursively();
        refuse(dir, error);
    }
    removeLeftovers(target, started);
}

} // namespace

void cldf::save_cldf(const Wordlist &wl, const QString &dir) {

    const QString languageName = wl.name.isEmpty() ? QStringLiteral("language") : wl.name;
    const QString language = cldf_id(languageName);
    Csv languages({QStringLiteral("ID"), QStringLiteral("Name")});
    languages.row({language, languageName});

    Csv parameters({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Number")});
    Csv forms({QStringLiteral("ID"), QStringLiteral("Language_ID"), QStringLiteral("Parameter_ID"),
               QStringLiteral("Value"), QStringLiteral("Form"), QStringLiteral("Segments"), QStringLiteral("Comment"),
               QStringLiteral("Variant")});
    Ids parameterIds;
    // The form id of every recorded variant, for the cognate rows.
    QHash<const Word *, QString> formBase;
    for (const auto &item : workbook::number_order(wl)) {
        const Word &w = *item.second;
        const QString parameter = parameterIds.take(cldf_id(item.first->num));
        parameters.row({parameter, w.gloss, item.first->num});
        formBase.insert(&w, parameter);
        const QString value = w.one_line();
        for (int i = 0; i < w.ipalist.size(); ++i) {
            const Variant &v = w.ipalist[i];
            if (v.syllables.isEmpty()) continue;
            QStringList segments;
            for (const Syllable *s : v.syllables) {
                if (!segments.isEmpty()) segments << QStringLiteral("+");
                segments << cldf_segments(*s);
            }
            forms.row({QStringLiteral("%1-%2").arg(parameter).arg(i + 1), language, parameter, value, variantText(v),
                       segments.join(QLatin1Char(' ')), w.memo, v.name});
        }
    }

    Csv cognatesets({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")});
    Csv cognates({QStringLiteral("ID"), QStringLiteral("Form_ID"), QStringLiteral("Cognateset_ID"),
                  QStringLiteral("Segment_Slice")});
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme &m = *wl.morphemes[k];
        const QString set = QStringLiteral("m%1").arg(k + 1);
        cognatesets.row({set, m.name, m.memo});
        for (const SyllableRef &ref : m.syllables) {
            const Syllable *s = wl.get_syl(ref);
            if (!s || !s->inEntry() || !formBase.contains(s->wordij.word)) continue;
            const QString form = QStringLiteral("%1-%2").arg(formBase.value(s->wordij.word)).arg(ref.i + 1);
            cognates.row({QStringLiteral("%1-%2").arg(form).arg(ref.j + 1), form, set, QString::number(ref.j + 1)});
        }
    }

    writeTables(dir, {{kMetadata, metadata(wl)},
                      {kLanguages, languages.out},
                      {kParameters, parameters.out},
                      {kForms, forms.out},
                      {kCognatesets, cognatesets.out},
                      {kCognates, cognates.out}});
}

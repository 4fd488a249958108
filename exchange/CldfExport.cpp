#include "exchange/CldfExport.h"

#include "exchange/Csv.h"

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
#include <QSet>

namespace {

const QString kTerms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");
const QString kMetadata = QStringLiteral("cldf-metadata.json");
const QString kLanguages = QStringLiteral("languages.csv");
const QString kParameters = QStringLiteral("parameters.csv");
const QString kForms = QStringLiteral("forms.csv");
const QString kCognatesets = QStringLiteral("cognatesets.csv");
const QString kCognates = QStringLiteral("cognates.csv");
const QString kSources = QStringLiteral("sources.bib");

bool idCharacter(uint cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_' ||
           cp == '-';
}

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

QByteArray metadata(const Wordlist &wl, bool withSources) {
    const QJsonArray tables{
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
        table(kForms, QStringLiteral("FormTable"),
              {column(QStringLiteral("ID"), QStringLiteral("id"), true),
               column(QStringLiteral("Language_ID"), QStringLiteral("languageReference"), true),
               column(QStringLiteral("Parameter_ID"), QStringLiteral("parameterReference"), true),
               column(QStringLiteral("Value"), QStringLiteral("value"), true),
               column(QStringLiteral("Form"), QStringLiteral("form"), true),
               column(QStringLiteral("Segments"), QStringLiteral("segments"), false, QStringLiteral(" ")),
               column(QStringLiteral("Comment"), QStringLiteral("comment")),
               column(QStringLiteral("Chinese_Characters"), QString()),
               column(QStringLiteral("Variant"), QString()),
               column(QStringLiteral("Source"), QStringLiteral("source"), false, QStringLiteral(";"))},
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
    const Language &l = wl.language;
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

// The digits of a tone as superscripts, as published Chinese data sets write
// the tone segment ("⁵⁵"); sandhi subscripts and tone letters stay.
QString superscriptDigits(const QString &tone) {
    static const char16_t digits[] = u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    QString out = tone;
    for (QChar &c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QChar(digits[c.unicode() - '0']);
    return out;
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
    const Wordlist *wl = s.wordlist;
    int tone = cps.size();
    if (s.hasCut) {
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
        if (!attached && !sound.isEmpty()) {
            out << sound;
            sound.clear();
        }
        sound += text::fromCodePoint(cp);
        tied = cp == 0x0361 || cp == 0x035C;
    }
    if (!sound.isEmpty()) out << sound;
    QString toneText;
    for (int k = tone; k < cps.size(); ++k)
        if (!QChar::isSpace(cps[k])) toneText += text::fromCodePoint(cps[k]);
    if (!toneText.isEmpty()) out << superscriptDigits(toneText);
    return out;
}

QString cldf::han_characters(const QString &text) {
    QString out;
    for (uint cp : text::codePoints(text))
        if (QChar::script(cp) == QChar::Script_Han) out += text::fromCodePoint(cp);
    return out;
}

QStringList cldf::cldf_files() { return {kMetadata, kLanguages, kParameters, kForms, kCognatesets, kCognates}; }

QString cldf::language_id(const Wordlist &wl) {
    const Language &l = wl.language;
    if (!l.id.isEmpty()) return l.id;
    const QString name = !l.name.isEmpty() ? l.name : !wl.name.isEmpty() ? wl.name : QStringLiteral("language");
    const QString proposed = Language::propose_id(name);
    return proposed.isEmpty() ? cldf_id(name) : proposed;
}

QStringList cldf::save_cldf(const Wordlist &wl, const QString &dir) {
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) throw ExportError(QStringLiteral("%1不是文件夹。").arg(dir));
    if (!QDir().mkpath(dir)) throw ExportError(QStringLiteral("无法建立文件夹%1。").arg(dir));
    const QDir to(dir);
    const Language &l = wl.language;

    const QString language = language_id(wl);
    QString sourceKey;
    const QByteArray bib = l.bibtex(language, &sourceKey).toUtf8();
    csv::Writer languages({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Glottocode"),
                           QStringLiteral("ISO639P3code"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
                           QStringLiteral("Dialect_Group"), QStringLiteral("Speaker"), QStringLiteral("Investigator"),
                           QStringLiteral("Recording_Date"), QStringLiteral("Recording_Place"), QStringLiteral("Source")});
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
    csv::Writer forms({QStringLiteral("ID"), QStringLiteral("Language_ID"), QStringLiteral("Parameter_ID"),
                       QStringLiteral("Value"), QStringLiteral("Form"), QStringLiteral("Segments"),
                       QStringLiteral("Comment"), QStringLiteral("Chinese_Characters"), QStringLiteral("Variant"),
                       QStringLiteral("Source")});
    Ids parameterIds;
    // The form id of every recorded variant less its index, for the cognate rows.
    QHash<const Word *, QString> formBase;
    for (const auto &item : workbook::number_order(wl)) {
        const Word &w = *item.second;
        const QString parameter = parameterIds.take(cldf_id(item.first->num));
        parameters.row({parameter, w.gloss, w.gloss, item.first->num});
        const QString base = language + QLatin1Char('-') + parameter;
        formBase.insert(&w, base);
        const QString value = w.one_line();
        const QString characters = han_characters(w.memo);
        for (int i = 0; i < w.ipalist.size(); ++i) {
            const Variant &v = w.ipalist[i];
            if (v.syllables.isEmpty()) continue;
            QStringList segments;
            for (const Syllable *s : v.syllables) {
                if (!segments.isEmpty()) segments << QStringLiteral("+");
                segments << cldf_segments(*s);
            }
            forms.row({QStringLiteral("%1-%2").arg(base).arg(i + 1), language, parameter, value, variantText(v),
                       segments.join(QLatin1Char(' ')), w.memo, characters, v.name, sourceKey});
        }
    }

    csv::Writer cognatesets({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")});
    csv::Writer cognates({QStringLiteral("ID"), QStringLiteral("Form_ID"), QStringLiteral("Cognateset_ID"),
                          QStringLiteral("Segment_Slice")});
    for (int k = 0; k < wl.morphemes.size(); ++k) {
        const Morpheme &m = *wl.morphemes[k];
        const QString set = QStringLiteral("%1-m%2").arg(language).arg(k + 1);
        cognatesets.row({set, m.name, m.memo});
        for (const SyllableRef &ref : m.syllables) {
            const Syllable *s = wl.get_syl(ref);
            if (!s || !s->inEntry() || !formBase.contains(s->wordij.word)) continue;
            const QString form = QStringLiteral("%1-%2").arg(formBase.value(s->wordij.word)).arg(ref.i + 1);
            cognates.row({QStringLiteral("%1-%2").arg(form).arg(ref.j + 1), form, set, QString::number(ref.j + 1)});
        }
    }

    QStringList written = cldf_files();
    writeFile(to.filePath(kMetadata), metadata(wl, !bib.isEmpty()));
    writeFile(to.filePath(kLanguages), languages.out);
    writeFile(to.filePath(kParameters), parameters.out);
    writeFile(to.filePath(kForms), forms.out);
    writeFile(to.filePath(kCognatesets), cognatesets.out);
    writeFile(to.filePath(kCognates), cognates.out);
    if (!bib.isEmpty()) {
        writeFile(to.filePath(kSources), bib);
        written << kSources;
    }
    return written;
}

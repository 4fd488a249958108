/*
 * Reads a CLDF data set, a JSON metadata file and the CSV tables it describes, and brings the
 * forms of one chosen language into a word list. Dataset::open supplies file bytes to
 * Dataset::parse, which finds the form, language and parameter tables, settles each one's CSV
 * dialect and columns, and refuses rows whose width differs from the columns. languages() and
 * import_language() rely on that check when they index rows without testing bounds.
 * import_language() then groups the forms by concept, fills in the language's metadata and adds
 * one entry per concept. Structural faults throw DatasetError, while a form or entry that cannot
 * be taken is logged and passed over.
 */
#include "exchange/CldfImport.h"

#include "exchange/CldfExport.h"
#include "model/Chars.h"
#include "model/Language.h"
#include "model/Limits.h"
#include "model/Log.h"
#include "model/Num.h"
#include "model/Prompter.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace cldf {

namespace {

const QString kTerms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");
// Log lines of the first refused forms are also said (core_log), as the
// spreadsheet import does.
constexpr int kPrintedFailures = 20;

// Reduces a term's URL to its local name, so that one ending in "#languageReference" gives
// "languageReference", whichever vocabulary it comes from. A value that is no string, or has no
// "#" in it, gives an empty string, which callers take as "no term" and fall back to names.
QString termOf(const QJsonValue &v) {
    QString t = v.toString();
    if (t.startsWith(kTerms)) return t.mid(kTerms.size());
    const int hash = t.lastIndexOf(QLatin1Char('#'));
    return hash >= 0 ? t.mid(hash + 1) : QString();
}

// The dialect of a table: CSVW's defaults, then the group's description,
// then the table's own.
void applyDialect(csv::Dialect &d, const QJsonValue &value, const QString &where) {
    // A missing dialect leaves `d` as it came in, which is how a table inherits the group's
    // settings. Below, likewise, only the keys that are present change anything.
    if (value.isUndefined() || value.isNull()) return;
    if (!value.isObject()) throw DatasetError(QStringLiteral("%1的CSV格式说明（dialect）应为对象。").arg(where));
    const QJsonObject o = value.toObject();
    auto bad = [&](const char *key) {
        return DatasetError(QStringLiteral("%1的CSV格式说明（dialect）中的%2无法识别或不受支持。").arg(where, QLatin1String(key)));
    };
    auto character = [&](const char *key) -> std::optional<char> {
        const QString s = o.value(QLatin1String(key)).toString();
        // Exactly one ASCII character is accepted, since the result is narrowed to a char, and a
        // line break can't serve as delimiter or quote.
        if (s.size() != 1 || s[0].unicode() >= 0x80 || s[0] == QLatin1Char('\n') || s[0] == QLatin1Char('\r'))
            throw bad(key);
        return char(s[0].unicode());
    };
    auto count = [&](const char *key, int limit) {
        const QJsonValue v = o.value(QLatin1String(key));
        const double x = v.toDouble(-1);
        // The range is tested before the cast, so that int(x) is only evaluated for a value that
        // fits; the last comparison then refuses fractions such as 1.5.
        if (!v.isDouble() || x < 0 || x > limit || x != int(x)) throw bad(key);
        return int(x);
    };
    auto flag = [&](const char *key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool()) throw bad(key);
        return v.toBool();
    };
    if (o.contains(QLatin1String("encoding"))) {
        const QString e = o.value(QLatin1String("encoding")).toString().toLower();
        if (e != QLatin1String("utf-8") && e != QLatin1String("utf8"))
            throw DatasetError(QStringLiteral("%1的编码是“%2”，只能读取UTF-8编码的表格。")
                                   .arg(where, o.value(QLatin1String("encoding")).toString()));
    }
    if (o.contains(QLatin1String("delimiter"))) d.delimiter = *character("delimiter");
    if (o.contains(QLatin1String("quoteChar"))) {
        // An explicit null turns quoting off, which differs from leaving the key out: that keeps
        // the inherited quote character.
        if (o.value(QLatin1String("quoteChar")).isNull()) d.quoteChar.reset();
        else d.quoteChar = character("quoteChar");
    }
    // Tested even when only one of the two keys is given, because a table's own delimiter may
    // clash with a quote character inherited from the group.
    if (d.quoteChar && *d.quoteChar == d.delimiter) throw bad("quoteChar");
    if (o.contains(QLatin1String("doubleQuote"))) d.doubleQuote = flag("doubleQuote");
    if (o.contains(QLatin1String("commentPrefix"))) {
        const QJsonValue v = o.value(QLatin1String("commentPrefix"));
        if (v.isNull()) d.commentPrefix.clear();
        else if (v.isString()) d.commentPrefix = v.toString();
        else throw bad("commentPrefix");
    }
    if (o.contains(QLatin1String("header"))) {
        d.header = flag("header");
        if (!d.header) d.headerRowCount = 0;
    }
    // Read after "header" so that the count wins when both are given: header false with
    // headerRowCount 2 ends as two header rows and header true.
    if (o.contains(QLatin1String("headerRowCount"))) {
        d.headerRowCount = count("headerRowCount", 100);
        d.header = d.headerRowCount > 0;
    }
    if (o.contains(QLatin1String("skipRows"))) d.skipRows = count("skipRows", 1000);
    if (o.contains(QLatin1String("skipColumns"))) d.skipColumns = count("skipColumns", 1000);
    if (o.contains(QLatin1String("skipBlankRows"))) d.skipBlankRows = flag("skipBlankRows");
    if (o.contains(QLatin1String("skipInitialSpace"))) d.trimStart = flag("skipInitialSpace");
    // Comes after skipInitialSpace and sets both ends, so it overrides that key when both are
    // present.
    if (o.contains(QLatin1String("trim"))) {
        const QJsonValue v = o.value(QLatin1String("trim"));
        // The value may be a JSON boolean or a string. Both are turned into text so that true and
        // "true" take the same branch.
        const QString t = v.isBool() ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false")) : v.toString();
        if (t == QLatin1String("true")) d.trimStart = d.trimEnd = true;
        else if (t == QLatin1String("false")) d.trimStart = d.trimEnd = false;
        else if (t == QLatin1String("start")) d.trimStart = true, d.trimEnd = false;
        else if (t == QLatin1String("end")) d.trimStart = false, d.trimEnd = true;
        else throw bad("trim");
    }
}

// The component a table is, by its dc:conformsTo, else by CLDF's file name.
QString componentOf(const QJsonObject &table, const QString &url) {
    // A declared term wins over the file name even when it names a component not imported here: a
    // forms.csv declared as ExampleTable is skipped, not read as forms.
    const QString declared = termOf(table.value(QLatin1String("dc:conformsTo")));
    if (!declared.isEmpty()) return declared;
    const QString file = QFileInfo(url).fileName();
    if (file == QLatin1String("forms.csv")) return QStringLiteral("FormTable");
    if (file == QLatin1String("languages.csv")) return QStringLiteral("LanguageTable");
    if (file == QLatin1String("parameters.csv")) return QStringLiteral("ParameterTable");
    return QString();
}

// The file of a table, which must lie in the data set's folder.
QString checkedFile(const QString &url, const QString &where) {
    if (url.isEmpty()) throw DatasetError(QStringLiteral("%1的表格没有文件名（url）。").arg(where));
    // The path is cleaned before the test for "..", so that a detour in the middle is seen too:
    // "a/../../x.csv" becomes "../x.csv" and is refused.
    if (url.contains(QLatin1String("://")) || QDir::isAbsolutePath(url) ||
        QDir::cleanPath(url).startsWith(QLatin1String("..")))
        throw DatasetError(QStringLiteral("表格“%1”不在数据集的文件夹中：只能读取元数据文件旁边的表格。").arg(url));
    return QDir::cleanPath(url);
}

// A regular file (never a device or a folder a hostile data set names) of at
// most `limit` bytes, whatever size it claims.
QByteArray readLimited(const QString &path, qint64 limit, const QString &what) {
    const QFileInfo info(path);
    if (!info.exists()) throw DatasetError(QStringLiteral("找不到%1%2。").arg(what, path));
    if (!info.isFile()) throw DatasetError(QStringLiteral("%1%2不是文件。").arg(what, path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DatasetError(QStringLiteral("无法读取%1%2：%3").arg(what, path, f.errorString()));
    // Asks for one byte more than allowed: a file of exactly `limit` bytes passes, and a longer
    // one shows itself by filling the extra byte, without its reported size being consulted or the
    // rest being read.
    const QByteArray data = f.read(limit + 1);
    if (data.size() > limit)
        throw DatasetError(QStringLiteral("%1%2超过了上限%3字节。").arg(what, path).arg(limit));
    return data;
}

// A whole BibTeX entry of `key` in `bib`, from its "@" to its closing brace;
// empty when there is none.
QString bibEntry(const QString &bib, const QString &key) {
    // The key is escaped because it may hold regex characters, and the comma after it makes the
    // match whole: "Li2001" does not find the entry "Li2001a".
    const QRegularExpression head(QStringLiteral("@\\s*[A-Za-z]+\\s*\\{\\s*%1\\s*,").arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch m = head.match(bib);
    if (!m.hasMatch()) return QString();
    int depth = 0;
    // Counts braces from the "@" on, so nested values don't end the entry early: in "@book{k,
    // title = {A}}" the depth runs 1, 2, 1, 0 and the text is cut after the last brace. An entry
    // that never closes yields an empty string.
    for (int k = m.capturedStart(); k < bib.size(); ++k) {
        if (bib[k] == QLatin1Char('{')) ++depth;
        else if (bib[k] == QLatin1Char('}') && --depth == 0) return bib.mid(m.capturedStart(), k + 1 - m.capturedStart());
    }
    return QString();
}

} // namespace

// Finds a column's position, first by its CLDF term and then by the names in the order given, or
// returns -1. An empty term goes straight to the names, for columns that have no term to look up.
// The result indexes the table's rows directly, so callers must test for -1 first.
int Dataset::Table::column(const QString &term, const QStringList &names) const {
    if (!term.isEmpty()) {
        const auto it = byTerm.constFind(term);
        if (it != byTerm.cend()) return *it;
    }
    for (const QString &n : names) {
        const int k = columns.indexOf(n);
        if (k >= 0) return k;
    }
    return -1;
}

namespace {
// Positions of the key columns in the form table. After parse() has accepted a data set, language
// and parameter are at least 0 and are used untested; id may still be -1.
struct Columns {
    int id, language, parameter;
};
Columns formColumns(const Dataset::Table &t) {
    return {t.column(QStringLiteral("id"), {QStringLiteral("ID")}),
            t.column(QStringLiteral("languageReference"), {QStringLiteral("Language_ID")}),
            t.column(QStringLiteral("parameterReference"), {QStringLiteral("Parameter_ID")})};
}
} // namespace

Dataset Dataset::open(const QString &path, const ImportProgress &progress) {
    const QByteArray metadata = readLimited(path, maxMetadataSize, QStringLiteral("元数据文件"));
    const QDir folder = QFileInfo(path).absoluteDir();
    // Each table's size, for the progress of reading them all.
    qint64 total = 0, done = 0;
    {
        // A first reading just to add up sizes. Broken JSON gives an empty object and a total of 0
        // here; parse() reads the same bytes again and reports the error.
        const QJsonObject root = QJsonDocument::fromJson(metadata).object();
        for (const QJsonValue &t : root.value(QLatin1String("tables")).toArray())
            total += QFileInfo(folder.filePath(t.toObject().value(QLatin1String("url")).toString())).size();
    }
    auto bytes = [&](const QString &file) {
        const QByteArray data = readLimited(folder.filePath(file), maxTableSize, QStringLiteral("表格"));
        done += data.size();
        // Progress is told in units of 1024 bytes to keep large sizes within an int. The total is
        // raised to `done` when needed, because the sources file is read through here too but is
        // not in the sum. Tables that parse() skips are in it, so the count may end short of the
        // total.
        if (progress) progress(int(done >> 10), int(qMax<qint64>(total, done) >> 10));
        return data;
    };
    return parse(metadata, bytes, path);
}

// Builds the data set from metadata already in memory. It calls `tableBytes` with a cleaned
// relative path for each table it imports and for the sources file, so the bytes need not come
// from a folder. `where` only names the metadata in messages.
Dataset Dataset::parse(const QByteArray &metadata, const std::function<QByteArray(const QString &)> &tableBytes,
                       const QString &where) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(metadata, &error);
    // The parser's offset counts from 0, the message from 1.
    if (error.error != QJsonParseError::NoError)
        throw DatasetError(QStringLiteral("元数据文件%1不是JSON：第%2字节处%3。").arg(where).arg(error.offset + 1).arg(error.errorString()));
    if (!doc.isObject()) throw DatasetError(QStringLiteral("元数据文件%1的最外层不是对象。").arg(where));
    const QJsonObject root = doc.object();
    const QJsonValue tables = root.value(QLatin1String("tables"));
    if (!tables.isArray())
        throw DatasetError(QStringLiteral("元数据文件%1中没有表格列表（tables），不是CLDF数据集的元数据。").arg(where));

    Dataset d;
    d.title = root.value(QLatin1String("dc:title")).toString();
    const QJsonValue license = root.value(QLatin1String("dc:license"));
    // The licence may be a plain string or an object whose "@id" holds it.
    d.license = license.isObject() ? license.toObject().value(QLatin1String("@id")).toString() : license.toString();
    csv::Dialect groupDialect;
    applyDialect(groupDialect, root.value(QLatin1String("dialect")), QStringLiteral("元数据"));

    for (const QJsonValue &tv : tables.toArray()) {
        if (!tv.isObject()) throw DatasetError(QStringLiteral("元数据文件%1的表格列表中有一项不是对象。").arg(where));
        const QJsonObject t = tv.toObject();
        const QString url = t.value(QLatin1String("url")).toString();
        const QString component = componentOf(t, url);
        Table *table = component == QLatin1String("FormTable")       ? &d.formTable
                       : component == QLatin1String("LanguageTable")  ? &d.languageTable
                       : component == QLatin1String("ParameterTable") ? &d.parameterTable
                                                                      : nullptr;
        if (!table) continue; // cognates, examples, media…: not imported
        // Each component has a single slot, so a second table would overwrite the first.
        if (table->present())
            throw DatasetError(QStringLiteral("元数据文件%1中有两个%2。").arg(where, component));
        table->file = checkedFile(url, where);
        // A fresh copy for each table, so that one table's own settings don't carry over to the
        // next.
        csv::Dialect dialect = groupDialect;
        applyDialect(dialect, t.value(QLatin1String("dialect")), table->file);
        const QJsonValue schema = t.value(QLatin1String("tableSchema"));
        // A missing schema is allowed, since the header can stand in for it below. One given as a
        // string, a reference to a separate schema, is refused and not followed.
        if (!schema.isUndefined() && !schema.isObject())
            throw DatasetError(QStringLiteral("%1的表格结构（tableSchema）不是元数据中的对象，不受支持。").arg(table->file));
        for (const QJsonValue &cv : schema.toObject().value(QLatin1String("columns")).toArray()) {
            const QJsonObject c = cv.toObject();
            // A virtual column has no field in the CSV. Counting it would shift the position of
            // each column after it and fail the width check.
            if (c.value(QLatin1String("virtual")).toBool()) continue;
            QString name = c.value(QLatin1String("name")).toString();
            if (name.isEmpty()) {
                // Without a name the title serves, and of a list of titles the first.
                const QJsonValue titles = c.value(QLatin1String("titles"));
                const QJsonArray list = titles.toArray();
                name = titles.isArray() ? (list.isEmpty() ? QString() : list.first().toString()) : titles.toString();
            }
            const QString term = termOf(c.value(QLatin1String("propertyUrl")));
            // The position is the number of columns so far, taken before the name is appended.
            // When two columns carry the same term, the first keeps it. The name is appended even
            // when empty, to keep positions in step with the fields.
            if (!term.isEmpty() && !table->byTerm.contains(term)) table->byTerm.insert(term, table->columns.size());
            table->columns << name;
        }
        try {
            // CSV faults are rethrown as DatasetError, so that callers have one type to catch for
            // a data set that can't be read.
            table->data = csv::read(tableBytes(table->file), dialect, table->file);
        } catch (const csv::CsvError &e) {
            throw DatasetError(e.message);
        }
        // A table described without columns is read by its header.
        if (table->columns.isEmpty() && !table->data.header.isEmpty()) table->columns = table->data.header.first();
        if (table->columns.isEmpty())
            throw DatasetError(QStringLiteral("%1既没有表格结构，也没有表头。").arg(table->file));
        // From here on each row has as many fields as the table has columns, so any position
        // column() finds is valid in every row. Later code depends on this and doesn't check
        // again.
        for (int r = 0; r < table->data.rows.size(); ++r)
            if (table->data.rows[r].size() != table->columns.size())
                throw DatasetError(QStringLiteral("%1第%2行有%3个字段，而表格有%4列。")
                                       .arg(table->file)
                                       .arg(table->data.lines[r])
                                       .arg(table->data.rows[r].size())
                                       .arg(table->columns.size()));
    }
    if (!d.formTable.present())
        throw DatasetError(QStringLiteral("元数据文件%1中没有形式表（FormTable），不是CLDF词表（Wordlist）。").arg(where));
    const Columns fc = formColumns(d.formTable);
    if (fc.language < 0) throw DatasetError(QStringLiteral("%1缺少语言（Language_ID）列。").arg(d.formTable.file));
    if (fc.parameter < 0) throw DatasetError(QStringLiteral("%1缺少概念（Parameter_ID）列。").arg(d.formTable.file));
    // One of the two is enough, because the import takes the value wherever the form is blank.
    if (d.formTable.column(QStringLiteral("form"), {QStringLiteral("Form")}) < 0 &&
        d.formTable.column(QStringLiteral("value"), {QStringLiteral("Value")}) < 0)
        throw DatasetError(QStringLiteral("%1既没有Form列，也没有Value列。").arg(d.formTable.file));
    const QString source = root.value(QLatin1String("dc:source")).toString();
    // A zipped bibliography isn't unpacked; its keys are then cited as they stand.
    if (!source.isEmpty() && !source.endsWith(QLatin1String(".zip"))) {
        try {
            const QByteArray bib = tableBytes(checkedFile(source, where));
            // Text past the limit is dropped. An entry cut in two has no closing brace, so
            // bibEntry() finds nothing and the key is used instead.
            d.sources = QString::fromUtf8(bib.left(int(maxMetadataSize)));
        } catch (const DatasetError &) {
            // Without its sources the data set is still read; the source is
            // then only cited by key.
        }
    }
    return d;
}

// Lists the languages of the language table in its order, including those with no forms, then any
// that only the form table mentions, in order of first use and without a name. `at` maps an ID to
// its place in `out`, so each ID appears once and the counts reach the right item.
QVector<DatasetLanguage> Dataset::languages() const {
    const Columns fc = formColumns(formTable);
    QVector<DatasetLanguage> out;
    QHash<QString, int> at;
    if (languageTable.present()) {
        const int id = languageTable.column(QStringLiteral("id"), {QStringLiteral("ID")});
        const int name = languageTable.column(QStringLiteral("name"), {QStringLiteral("Name")});
        if (id >= 0)
            for (const QStringList &row : languageTable.data.rows) {
                // Of two rows with one ID the first is kept, the same row import_language() takes
                // its metadata from.
                if (at.contains(row[id])) continue;
                at.insert(row[id], out.size());
                out.push_back({row[id], name >= 0 ? row[name] : QString(), 0});
            }
    }
    for (const QStringList &row : formTable.data.rows) {
        const QString &language = row[fc.language];
        auto it = at.find(language);
        if (it == at.end()) {
            // The place is recorded before the push, while out.size() is still the index the new
            // item will get.
            it = at.insert(language, out.size());
            out.push_back({language, QString(), 0});
        }
        ++out[*it].forms;
    }
    return out;
}

// Adds one language's concepts and forms to `wl` and replaces its language metadata. Numbers
// already in `wl` are kept and the new entries renumbered around them. An unknown language throws
// before `wl` is changed; later, refused forms and entries are logged and the import goes on.
CldfImportSummary import_language(Wordlist &wl, const Dataset &d, const QString &languageId,
                                  const ImportProgress &progress) {
    const Dataset::Table &forms = d.formTable;
    const Columns fc = formColumns(forms);
    const int formColumn = forms.column(QStringLiteral("form"), {QStringLiteral("Form")});
    const int valueColumn = forms.column(QStringLiteral("value"), {QStringLiteral("Value")});
    const int variantColumn = forms.column(QString(), {QStringLiteral("Variant")});
    const int charactersColumn = forms.column(QString(), {QStringLiteral("Chinese_Characters"), QStringLiteral("Benzi")});
    const int commentColumn = forms.column(QStringLiteral("comment"), {QStringLiteral("Comment")});

    // The language's forms by parameter, in the order of the table.
    QHash<QString, QVector<int>> byParameter;
    QStringList parameterOrder; // of the forms, for a data set without ParameterTable
    bool found = false;
    // One pass sorts the row numbers by parameter, which spares scanning the whole table again for
    // each concept.
    for (int r = 0; r < forms.data.rows.size(); ++r) {
        const QStringList &row = forms.data.rows[r];
        if (row[fc.language] != languageId) continue;
        found = true;
        auto it = byParameter.find(row[fc.parameter]);
        if (it == byParameter.end()) {
            it = byParameter.insert(row[fc.parameter], {});
            parameterOrder << row[fc.parameter];
        }
        it->push_back(r);
    }
    const QVector<DatasetLanguage> languages = d.languages();
    // A language that is listed but has no forms is accepted; only an ID found in neither table is
    // an error.
    if (!found && std::none_of(languages.begin(), languages.end(), [&](const DatasetLanguage &l) { return l.id == languageId; }))
        throw DatasetError(QStringLiteral("数据集中没有语言“%1”。").arg(languageId));

    // The language's metadata, each field checked: one the project would not
    // take is left out and said.
    Language language;
    language.id = languageId;
    language.title = d.title;
    language.license = d.license;
    if (d.languageTable.present()) {
        const Dataset::Table &lt = d.languageTable;
        const int id = lt.column(QStringLiteral("id"), {QStringLiteral("ID")});
        for (const QStringList &row : lt.data.rows) {
            if (id < 0 || row[id] != languageId) continue;
            // Leaves the field empty when the table has no such column.
            auto take = [&](QString &field, const QString &term, const QString &name) {
                const int k = lt.column(term, {name});
                if (k >= 0) field = row[k].trimmed();
            };
            take(language.name, QStringLiteral("name"), QStringLiteral("Name"));
            take(language.glottocode, QStringLiteral("glottocode"), QStringLiteral("Glottocode"));
            take(language.iso639_3, QStringLiteral("iso639P3code"), QStringLiteral("ISO639P3code"));
            take(language.latitude, QStringLiteral("latitude"), QStringLiteral("Latitude"));
            take(language.longitude, QStringLiteral("longitude"), QStringLiteral("Longitude"));
            take(language.dialect_group, QString(), QStringLiteral("Dialect_Group"));
            take(language.speaker, QString(), QStringLiteral("Speaker"));
            take(language.investigator, QString(), QStringLiteral("Investigator"));
            take(language.recording_date, QString(), QStringLiteral("Recording_Date"));
            take(language.recording_place, QString(), QStringLiteral("Recording_Place"));
            QString cited;
            take(cited, QStringLiteral("source"), QStringLiteral("Source"));
            QStringList entries;
            // Several sources are separated by semicolons: "a[12];b" gives the keys a and b. A key
            // with no entry in the bibliography is kept as text.
            for (QString key : cited.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                key = key.section(QLatin1Char('['), 0, 0).trimmed(); // "key[12-14]": pages
                const QString entry = bibEntry(d.sources, key);
                entries << (entry.isEmpty() ? key : entry);
            }
            // Our own export writes a source of free text as a note.
            static const QRegularExpression note(QStringLiteral("\\A@misc\\{[^,]+,\\s*note = \\{(.*)\\}\\s*\\}\\z"),
                                                 QRegularExpression::DotMatchesEverythingOption);
            // Undoes that wrapping: "@misc{x, note = {Field notes}}" becomes "Field notes". The
            // anchors demand that the note be the entry's only field, and the text may span lines.
            // With more than one source the entries are joined whole, since unwrapping just the
            // first would lose the others.
            const QRegularExpressionMatch m = note.match(entries.value(0));
            language.source = entries.size() == 1 && m.hasMatch() ? m.captured(1) : entries.join(QLatin1Char('\n'));
            break;
        }
    }
    QStringList dropped;
    // Each field is checked alone in an otherwise empty Language, so a problem found belongs to
    // that field, and clearing it leaves the good ones in place.
    for (const Language::Field &f : Language::fields()) {
        Language alone;
        alone.*f.member = language.*f.member;
        const QString problem = alone.problem();
        if (!problem.isEmpty()) {
            dropped << problem;
            language.*f.member = QString();
        }
    }
    wl.language = language;
    for (const QString &problem : dropped) wl.add_log(QStringLiteral("语言信息未导入：") + problem);

    // The parameters in order: number, gloss, id.
    struct Parameter {
        QString id, number, gloss;
    };
    QVector<Parameter> parameters;
    if (d.parameterTable.present()) {
        const Dataset::Table &pt = d.parameterTable;
        const int id = pt.column(QStringLiteral("id"), {QStringLiteral("ID")});
        const int number = pt.column(QString(), {QStringLiteral("Number")});
        const int chinese = pt.column(QString(), {QStringLiteral("Chinese_Gloss")});
        const int name = pt.column(QStringLiteral("name"), {QStringLiteral("Name")});
        if (id < 0) throw DatasetError(QStringLiteral("%1缺少ID列。").arg(pt.file));
        QSet<QString> listed;
        for (const QStringList &row : pt.data.rows) {
            // A repeated ID would bring in the same forms twice, because they are looked up by ID.
            if (listed.contains(row[id])) continue;
            listed.insert(row[id]);
            // The Chinese gloss comes first when filled in, then the Name column, and the ID only
            // when there is no Name column.
            const QString gloss = chinese >= 0 && !row[chinese].isEmpty() ? row[chinese] : name >= 0 ? row[name] : row[id];
            parameters.push_back({row[id], number >= 0 ? row[number].trimmed() : QString(), gloss});
        }
        // Forms of parameters the table does not list still come in.
        for (const QString &p : parameterOrder)
            if (!listed.contains(p)) parameters.push_back({p, QString(), p});
    } else {
        for (const QString &p : parameterOrder) parameters.push_back({p, QString(), p});
    }

    CldfImportSummary summary;
    // Records a refused form. The ID is added before the size is compared, so exactly the first 20
    // failures are also said, while each one goes to the log.
    auto fail = [&](const QString &form, const QString &line) {
        summary.failures << form;
        wl.add_log(line, QString(), summary.failures.size() <= kPrintedFailures);
    };
    // Held in a named variable so that it lasts until the function returns, through the finishing
    // call as well; a temporary would be destroyed at once.
    const Wordlist::SegmentOnce segmentOnce(wl);
    for (int k = 0; k < parameters.size(); ++k) {
        if (progress) progress(k, parameters.size());
        const Parameter &p = parameters[k];
        QString numText = p.number;
        // A missing number, or one Num can't read, is replaced by the concept's position counted
        // from 1: the fifth parameter gets "5". This may meet a number already in use, so it comes
        // before the test for duplicates.
        if (numText.isEmpty() || !Num::make(numText)) numText = QString::number(k + 1);
        // Two parameters of one number are kept apart by a suffix.
        if (wl.words.byText(numText)) {
            // Suffixes start at 2: when 12 is taken the concept becomes 12-2, or 12-3 if that is
            // taken too.
            int n = 2;
            while (wl.words.byText(QStringLiteral("%1-%2").arg(numText).arg(n))) ++n;
            const QString apart = QStringLiteral("%1-%2").arg(numText).arg(n);
            wl.add_log(QStringLiteral("概念%1的编号%2已有，改为%3。").arg(p.id, numText, apart));
            numText = apart;
        }
        RawVariants variants;
        QString memo;
        // A concept without forms in this language gives an empty list here and still goes on to
        // become an entry, with no variants.
        for (int r : byParameter.value(p.id)) {
            const QStringList &row = forms.data.rows[r];
            // Without an ID column the form is named in the log by its line in the file.
            const QString id = fc.id >= 0 ? row[fc.id] : QString::number(forms.data.lines[r]);
            QString text = formColumn >= 0 ? row[formColumn] : QString();
            if (text.trimmed().isEmpty() && valueColumn >= 0) text = row[valueColumn];
            // The entry has one memo, taken from the first form that yields any. This happens
            // before the form is checked, so even a form refused below can supply it.
            if (memo.isEmpty()) {
                const QString characters = charactersColumn >= 0 ? row[charactersColumn].trimmed() : QString();
                const QString comment = commentColumn >= 0 ? row[commentColumn].trimmed() : QString();
                // A comment that already holds the same Han characters is used alone, so they
                // aren't repeated: characters "天" with comment "天 (sky)" gives "天 (sky)", but with
                // comment "sky" gives "天 sky".
                if (!comment.isEmpty() && han_characters(comment) == han_characters(characters)) memo = comment;
                else if (!comment.isEmpty() && !characters.isEmpty()) memo = characters + QLatin1Char(' ') + comment;
                else memo = characters;
            }
            if (text.trimmed().isEmpty()) {
                fail(id, QStringLiteral("形式%1没有记音。").arg(id));
                continue;
            }
            // The text is standardized before it is cut. One cell may hold several variants, and a
            // non-empty message means that none of them is taken.
            const ParseResult parsed = wl.cut_sep(chars::standardize(text));
            if (!parsed.message.isEmpty()) {
                fail(id, QStringLiteral("形式%1（%2）未导入：%3").arg(id, text, parsed.message));
                continue;
            }
            RawVariants got = parsed.variants;
            const QString name = variantColumn >= 0 ? row[variantColumn].trimmed() : QString();
            // The Variant column applies only when the cell gave a single variant with no name of
            // its own. With several, one name could not tell them apart.
            if (got.size() == 1 && got[0].name.isEmpty()) got[0].name = name;
            variants += got;
            // Counts table rows, not variants: a cell cut into three adds one.
            ++summary.forms;
        }
        // Checked before the number and word are made, so an oversized gloss or memo leaves no
        // half-built entry. When both are too long, only the gloss is reported.
        QString over = limits::overCell(QStringLiteral("汉语"), p.gloss);
        if (over.isEmpty()) over = limits::overCell(QStringLiteral("备注"), memo);
        if (!over.isEmpty()) {
            wl.add_log(QStringLiteral("概念%1（编号%2）未导入：%3。").arg(p.id, numText, over));
            continue;
        }
        Num *num = wl.make_num(numText);
        if (!num || !wl.add_word(num, p.gloss, variants, memo)) {
            wl.add_log(QStringLiteral("概念%1（编号%2）未能建立条目。").arg(p.id, numText));
            continue;
        }
        ++summary.entries;
    }
    // The loop reports before each concept, so this last call is what brings the progress to its
    // end.
    if (progress) progress(parameters.size(), parameters.size());
    // Marks that more forms failed than were said one by one. The full list of their IDs follows
    // in the log.
    if (summary.failures.size() > kPrintedFailures) core_log::write(QStringLiteral("……"));
    if (!summary.failures.isEmpty())
        wl.add_log(QStringLiteral("未能导入的形式为：") + summary.failures.join(QStringLiteral("、")) + QStringLiteral("。"),
                   QString(), false);
    wordlist_import::finish(wl, QStringLiteral("共导入%1个条目、%2个形式，%3个形式未能导入。%4")
                                           .arg(summary.entries)
                                           .arg(summary.forms)
                                           .arg(summary.failures.size())
                                           .arg(summary.failures.isEmpty() ? QString() : QStringLiteral("具体错误信息见日志。")));
    return summary;
}

} // namespace cldf

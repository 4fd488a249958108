/*
 * Tests the import of a CLDF dataset's language into a word list project. The helpers write
 * metadata JSON and CSV tables into a temporary folder. Dataset::open reads and checks them there,
 * newProject makes an empty project beside them, and import_language fills that project for one
 * language ID. Results are mostly compared through entries(), which flattens the word list to
 * text, and otherwise through the log, the language fields or the exported files. Damaged datasets
 * have to fail at Dataset::open, whereas an unusable single form, concept or language field is
 * left out and logged.
 */
#include "Fixtures.h"
#include "exchange/CldfExport.h"
#include "exchange/CldfImport.h"
#include "model/Limits.h"
#include "model/Morpheme.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The closing # is part of the prefix: column() and table() append the bare term, so "FormTable"
// becomes "...terms.rdf#FormTable".
const QString kTerms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");

// Makes the parent folder first, since refused() writes into a subfolder that does not exist yet.
// It throws because a QVERIFY here would only return from the helper and let the test run on
// without its file. A short write counts as a failure too.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) throw std::runtime_error("cannot write fixture");
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Without a term the column gets no propertyUrl, which leaves its name as the only thing to
// recognise it by. Chinese_Gloss, Number and Benzi are declared this way.
QJsonObject column(const QString &name, const QString &term = QString()) {
    QJsonObject c{{"name", name}};
    if (!term.isEmpty()) c.insert("propertyUrl", kTerms + term);
    return c;
}

QJsonObject table(const QString &url, const QString &component, const QJsonArray &columns) {
    return {{"url", url}, {"dc:conformsTo", kTerms + component}, {"tableSchema", QJsonObject{{"columns", columns}}}};
}

// A published dialect Wordlist in small: two languages, a concept with two
// forms, Number and Chinese_Gloss columns, a form the rules refuse (no tone
// at its end), a concept without a form in one language, and a CSV with
// quoted commas and line breaks.
QJsonObject metadata() {
    // The column lists have to agree with the header lines writeDataset() writes, in number and
    // order: a row whose field count differs from the declared columns is refused, as the "short
    // row" case shows.
    return {
        {"@context", "http://www.w3.org/ns/csvw"},
        {"dc:conformsTo", kTerms + "Wordlist"},
        {"dc:title", "吴语方言词汇"},
        {"dc:license", "CC-BY-4.0"},
        {"dc:source", "sources.bib"},
        {"tables",
         QJsonArray{
             table("languages.csv", "LanguageTable",
                   {column("ID", "id"), column("Name", "name"), column("Glottocode", "glottocode"),
                    column("Latitude", "latitude"), column("Longitude", "longitude"), column("Source", "source")}),
             table("parameters.csv", "ParameterTable",
                   {column("ID", "id"), column("Name", "name"), column("Chinese_Gloss"), column("Number")}),
             table("forms.csv", "FormTable",
                   {column("ID", "id"), column("Language_ID", "languageReference"),
                    column("Parameter_ID", "parameterReference"), column("Value", "value"), column("Form", "form"),
                    column("Segments", "segments"), column("Comment", "comment"), column("Benzi")}),
         }},
    };
}

// Several tests count on these exact rows: four forms for Suzhou, two for Shanghai, three
// concepts. Adding or moving a row changes the expected counts, numbers and order.
void writeDataset(const QString &dir) {
    writeFile(dir + "/cldf-metadata.json", QJsonDocument(metadata()).toJson());
    writeFile(dir + "/languages.csv",
              "ID,Name,Glottocode,Latitude,Longitude,Source\r\n"
              "Suzhou,苏州话,suzh1234,31.3,120.6,qian1992[12]\r\n"
              "Shanghai,上海话,shan1293,31.2,121.5,\r\n");
    // The order of the rows matters because sky has no Number and falls back on its place, the
    // third. Water already holds 3 through its Number column, so sky comes out as "3-2".
    writeFile(dir + "/parameters.csv",
              "ID,Name,Chinese_Gloss,Number\r\n"
              "water,water,水,3\r\n"
              "\"say, speak\",\"say, speak\",\"说,讲\",7\r\n"
              "sky,sky,天,\r\n");
    // In sz-2 Value holds two forms and Form just one; the expected entry has kɑ̃51 once, so the
    // transcription comes from Form. sz-3 ends without a tone and is the one to be refused. Suzhou
    // has no row for sky, which should still give an entry, with an empty transcription.
    writeFile(dir + "/forms.csv",
              "ID,Language_ID,Parameter_ID,Value,Form,Segments,Comment,Benzi\r\n"
              "sz-1,Suzhou,water,sɿ⁵¹,sɿ⁵¹,s ɿ ⁵¹,,水\r\n"
              "sz-2,Suzhou,\"say, speak\",\"kɑ̃⁵¹, kɑ̃³¹\",kɑ̃⁵¹,k ɑ̃ ⁵¹,\"常用,\n口语\",讲\r\n"
              "sz-3,Suzhou,\"say, speak\",kɑ̃,kɑ̃,k ɑ̃,,\r\n"
              "sz-4,Suzhou,\"say, speak\",kɑ̃³¹,kɑ̃³¹,k ɑ̃ ³¹,,\r\n"
              "sh-1,Shanghai,water,sɿ³⁴,sɿ³⁴,s ɿ ³⁴,,水\r\n"
              "sh-2,Shanghai,sky,tʰi⁵³,tʰi⁵³,tʰ i ⁵³,,天\r\n");
    writeFile(dir + "/sources.bib", "@book{qian1992,\n  title = {当代吴语研究},\n  year = {1992}\n}\n");
}

// The entries of a word list as "number|gloss|transcription|memo", in order.
QStringList entries(const Wordlist &wl) {
    // The order is that of sort(), not of the CSV rows. Empty fields keep their bars, so an entry
    // with neither form nor memo reads "3-2|天||". Variants appear in one field, joined by "；", and
    // line breaks within a gloss or memo stay as they are.
    QStringList out;
    for (const auto &item : wl.sort())
        out << QStringList{item.first->num, item.second->gloss, item.second->one_line(), item.second->memo}.join('|');
    return out;
}

// A new project in `dir`, made as "从CLDF数据集新建…" makes it.
std::unique_ptr<Wordlist> newProject(const QString &dir, ScriptedPrompter &prompter) {
    // The prompter is still used after create: the message told during the import lands in it. It
    // has to outlive the word list, which is why the tests declare it first.
    return Wordlist::create(dir + "/new.cb", &prompter);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another plus "_data" supplies its
// rows. The class has no fields, and the tests that touch the disk make their own temporary folder
// or TestProject, so they do not depend on running order.
class TestCldfImport : public QObject {
    Q_OBJECT

private slots:
    void languagesToChooseFrom() {
        QTemporaryDir dir;
        writeDataset(dir.path());
        const cldf::Dataset d = cldf::Dataset::open(dir.filePath("cldf-metadata.json"));
        QStringList seen;
        // The two-string arg() replaces %1 and %2 in one pass, then the count fills %3. The count
        // is of rows in the form table, so Suzhou shows 4 although the import later accepts 3.
        for (const cldf::DatasetLanguage &l : d.languages()) seen << QStringLiteral("%1|%2|%3").arg(l.id, l.name).arg(l.forms);
        QCOMPARE(seen, QStringList({"Suzhou|苏州话|4", "Shanghai|上海话|2"}));
    }

    // One entry per concept, a variant per form, the refused form listed
    // and logged, the language's metadata taken along; the saved file has it all.
    void oneLanguageBecomesAProject() {
        QTemporaryDir dir;
        writeDataset(dir.path());
        const cldf::Dataset d = cldf::Dataset::open(dir.filePath("cldf-metadata.json"));
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(dir.path(), prompter);
        const cldf::CldfImportSummary s = cldf::import_language(*wl, d, "Suzhou");
        wl->save();
        // Three entries are water, "say, speak" and sky; three forms are sz-1, sz-2 and sz-4. Sky
        // counts as an entry though it has no form, and sz-3 counts only as a failure.
        QCOMPARE(s.entries, 3);
        QCOMPARE(s.forms, 3);
        QCOMPARE(s.failures, QStringList{"sz-3"});
        QCOMPARE(prompter.texts("tell"), QStringList{"共导入3个条目、3个形式，1个形式未能导入。具体错误信息见日志。"});
        QVERIFY2(wl->log.contains("形式sz-3（kɑ̃）未导入：kɑ̃最后一位不是声调。"), qPrintable(wl->log));
        QVERIFY(wl->log.contains("未能导入的形式为：sz-3。"));

        // The checks below read the project back from disk, so they cover what save() wrote and
        // not just what the import left in memory.
        ScriptedPrompter again;
        const std::unique_ptr<Wordlist> saved = Wordlist::open(wl->path, &again);
        // Numbers from the Number column, else the concept's place; glosses
        // from Chinese_Gloss; the memo from Benzi, with the comment after it.
        QCOMPARE(entries(*saved), QStringList({"3|水|sɿ51|水", "3-2|天||", "7|说,讲|kɑ̃51；kɑ̃31|讲 常用,\n口语"}));
        const Language &l = saved->language;
        QCOMPARE(l.id, QStringLiteral("Suzhou"));
        QCOMPARE(l.name, QStringLiteral("苏州话"));
        QCOMPARE(l.glottocode, QStringLiteral("suzh1234"));
        QCOMPARE(l.latitude, QStringLiteral("31.3"));
        // The Source cell is "qian1992[12]". The key before the bracket picks the entry in
        // sources.bib, and the whole entry is stored, without the page reference and the final
        // line break.
        QCOMPARE(l.source, QStringLiteral("@book{qian1992,\n  title = {当代吴语研究},\n  year = {1992}\n}"));
        QCOMPARE(l.title, QStringLiteral("吴语方言词汇"));
        QCOMPARE(l.license, QStringLiteral("CC-BY-4.0"));
    }

    // Our export read back and exported again: the same forms, segments,
    // concepts and language, down to the byte.
    void roundTrip() {
        // The words are picked for what could get lost on the way: two variants with a note,
        // quotes and a comma in a gloss, a line break in a memo, a number that is not purely
        // digits, and an entry without a form. The language source is plain text, not BibTeX, and
        // has to return unchanged as well.
        TestProject p;
        p.wl->name = QStringLiteral("温州话");
        p.wl->language.id = QStringLiteral("Wenzhou");
        p.wl->language.name = QStringLiteral("温州话");
        p.wl->language.latitude = QStringLiteral("28.0");
        p.wl->language.source = QStringLiteral("钱乃荣1992");
        p.wl->language.title = QStringLiteral("温州话词表");
        p.add("1", "水", "sɿ35；ɕy35（文）");
        p.add("2", "喝水", "xɤ55ʂuei214", "口语");
        p.add("3", "说,\"话\"", "t͡sʰaː35", "第一行\n第二行 note");
        p.add("5甲", "天", "tʰi33");
        p.add("6", "地");
        const QString first = p.dir.filePath("first"), second = p.dir.filePath("second");
        cldf::save_cldf(*p.wl, first);
        const cldf::Dataset d = cldf::Dataset::open(first + "/cldf-metadata.json");
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(p.dir.path(), prompter);
        const cldf::CldfImportSummary s = cldf::import_language(*wl, d, "Wenzhou");
        QCOMPARE(s.failures, QStringList());
        QCOMPARE(entries(*wl), entries(*p.wl));
        QVERIFY(wl->language == p.wl->language);
        // Comparing the two exports catches differences entries() cannot show, such as those in
        // form IDs or segments.
        cldf::save_cldf(*wl, second);
        for (const char *file : {"forms.csv", "parameters.csv", "languages.csv", "sources.bib", "cldf-metadata.json"})
            QCOMPARE(readFile(second + '/' + file), readFile(first + '/' + file));
    }

    // A dataset whose forms link recordings in a MediaTable opens as one
    // without: the table and the links are passed over.
    void mediaTablePassedOver() {
        TestProject p;
        p.wl->language.id = QStringLiteral("Wenzhou");
        Word *w = p.add("1", "水", "sɿ35；ɕy35（文）");
        p.add("2", "天", "tʰi33");
        QVERIFY(QDir().mkpath(p.dir.filePath("test.audio")));
        QVERIFY(writeAged(p.dir.filePath("test.audio/1-1.wav"), "RIFF", 0));
        w->ipalist[0].audio = QStringLiteral("1-1.wav");
        const QString dir = p.dir.filePath("cldf");
        // Makes sure the export really wrote a media table; without this check the test could pass
        // on a dataset that has none.
        QVERIFY(cldf::save_cldf(*p.wl, dir).contains("media.csv"));
        const cldf::Dataset d = cldf::Dataset::open(dir + "/cldf-metadata.json");
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(p.dir.path(), prompter);
        const cldf::CldfImportSummary s = cldf::import_language(*wl, d, "Wenzhou");
        QCOMPARE(s.failures, QStringList());
        // Two variants of 水 and one form of 天; the recording linked to the first variant adds
        // nothing to the count.
        QCOMPARE(s.forms, 3);
        QCOMPARE(entries(*wl), entries(*p.wl));
    }

    // The CSVW dialects a metadata file may give, for the group or a table.
    void dialects_data() {
        QTest::addColumn<QJsonObject>("dialect");
        QTest::addColumn<QByteArray>("forms");
        // The second concept ID contains a comma and a line break, so a reader that splits on
        // either without regard to quotes fails. The other rows encode the same two records, which
        // lets dialects() expect one result for them all.
        const QByteArray plain = "ID,Language_ID,Parameter_ID,Form\r\nf1,L,p1,pa55\r\nf2,L,\"p,\n2\",tʰa33\r\n";
        QTest::newRow("default") << QJsonObject() << plain;
        QTest::newRow("LF line ends, no last line end") << QJsonObject()
            << QByteArray("ID,Language_ID,Parameter_ID,Form\nf1,L,p1,pa55\nf2,L,\"p,\n2\",tʰa33");
        // Read as text, the mark would become part of the first header cell, so it has to be
        // dropped before the fields are split.
        QTest::newRow("byte-order mark") << QJsonObject() << "\xEF\xBB\xBF" + plain;
        // With no dialect given, lines starting with # are skipped, both before the header and
        // between records.
        QTest::newRow("comment lines") << QJsonObject()
            << QByteArray("# made by hand\r\nID,Language_ID,Parameter_ID,Form\r\nf1,L,p1,pa55\r\n# p2 next\r\nf2,L,\"p,\n2\",tʰa33\r\n");
        QTest::newRow("tab, single quotes") << QJsonObject{{"delimiter", "\t"}, {"quoteChar", "'"}}
            << QByteArray("ID\tLanguage_ID\tParameter_ID\tForm\nf1\tL\tp1\tpa55\nf2\tL\t'p,\n2'\ttʰa33\n");
        // Trimming removes the space after "pa55" and those before "tʰa33", but the line break
        // inside the quoted cell has to survive.
        QTest::newRow("semicolons, trimmed") << QJsonObject{{"delimiter", ";"}, {"trim", true}}
            << QByteArray("ID ; Language_ID ; Parameter_ID ; Form\nf1 ; L ; p1 ; pa55 \nf2;L;\"p,\n2\";  tʰa33\n");
        // A null prefix turns comment skipping off, so "#by hand" goes only because it is the
        // second of the two skipped rows. The header is then the third line.
        QTest::newRow("skipped rows, no comments") << QJsonObject{{"skipRows", 2}, {"commentPrefix", QJsonValue::Null}}
            << QByteArray("exported 2024\n#by hand\nID,Language_ID,Parameter_ID,Form\nf1,L,p1,pa55\nf2,L,\"p,\n2\",tʰa33\n");
        // With doubleQuote false the backslash is the escape character: the one before the line
        // break is dropped and the break itself stays in the cell.
        QTest::newRow("backslash escapes") << QJsonObject{{"doubleQuote", false}, {"delimiter", "|"}}
            << QByteArray("ID|Language_ID|Parameter_ID|Form\nf1|L|p1|pa55\nf2|L|\"p,\\\n2\"|tʰa33\n");
        // The first line is already data here, so the columns can only come from the tableSchema.
        QTest::newRow("no header") << QJsonObject{{"header", false}}
            << QByteArray("f1,L,p1,pa55\nf2,L,\"p,\n2\",tʰa33\n");
    }
    void dialects() {
        QFETCH(QJsonObject, dialect);
        QFETCH(QByteArray, forms);
        QTemporaryDir dir;
        // The dataset has neither a language table nor a parameter table. Language L is known only
        // from the Language_ID cells, and a concept takes its ID as gloss and its place as number,
        // hence "1|p1" in the result.
        QJsonObject formTable = table("forms.csv", "FormTable",
                                      {column("ID", "id"), column("Language_ID", "languageReference"),
                                       column("Parameter_ID", "parameterReference"), column("Form", "form")});
        // The key is left out for an empty dialect, so those rows test the defaults of metadata
        // that names no dialect.
        if (!dialect.isEmpty()) formTable.insert("dialect", dialect);
        writeFile(dir.filePath("Wordlist-metadata.json"),
                  QJsonDocument(QJsonObject{{"tables", QJsonArray{formTable}}}).toJson());
        writeFile(dir.filePath("forms.csv"), forms);
        const cldf::Dataset d = cldf::Dataset::open(dir.filePath("Wordlist-metadata.json"));
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(dir.path(), prompter);
        cldf::import_language(*wl, d, "L");
        QCOMPARE(entries(*wl), QStringList({"1|p1|pa55|", "2|p,\n2|tʰa33|"}));
    }

    // A concept or form longer than a cell may hold is left out and said,
    // as an import from a workbook says it; the rest comes in.
    void cellsOverTheLimit() {
        QTemporaryDir dir;
        const QJsonObject formTable = table("forms.csv", "FormTable",
                                            {column("ID", "id"), column("Language_ID", "languageReference"),
                                             column("Parameter_ID", "parameterReference"), column("Form", "form")});
        writeFile(dir.filePath("Wordlist-metadata.json"),
                  QJsonDocument(QJsonObject{{"tables", QJsonArray{formTable}}}).toJson());
        // One character over the limit is the shortest length that has to be refused. The long
        // concept in f1 takes its whole entry with it, while the long form in f2 leaves entry 2 in
        // place without a transcription. Number 1 is not given out again, so the result starts at
        // 2.
        const QByteArray concept(limits::cellCharacters + 1, 'c');
        const QByteArray form(limits::cellCharacters + 1, 'a');
        writeFile(dir.filePath("forms.csv"), "ID,Language_ID,Parameter_ID,Form\nf1,L," + concept + ",pa55\nf2,L,p2," +
                                                 form + "\nf3,L,p3,ta33\n");
        const cldf::Dataset d = cldf::Dataset::open(dir.filePath("Wordlist-metadata.json"));
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(dir.path(), prompter);
        cldf::import_language(*wl, d, "L");
        QCOMPARE(entries(*wl), QStringList({"2|p2||", "3|p3|ta33|"}));
        const QString over = QStringLiteral("有%1个字符，超过了一个单元格的上限%2个字符")
                                 .arg(limits::cellCharacters + 1)
                                 .arg(limits::cellCharacters);
        // The log quotes the overlong form in full, so a failure prints only its last 600
        // characters.
        QVERIFY2(wl->log.contains(QStringLiteral("（编号1）未导入：汉语") + over), qPrintable(wl->log.right(600)));
        QVERIFY(wl->log.contains(QStringLiteral("形式f2（") + QString::fromLatin1(form) + QStringLiteral("）未导入：记音") + over));
    }

    // Damaged and hostile data sets are refused whole with a Chinese message
    // that says where; nothing is made.
    void refused_data() {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QByteArray>("forms");
        QTest::addColumn<QString>("message");
        const QJsonObject formTable = table("forms.csv", "FormTable",
                                            {column("ID", "id"), column("Language_ID", "languageReference"),
                                             column("Parameter_ID", "parameterReference"), column("Form", "form")});
        // Wraps a single table as complete metadata. The cases below copy formTable and change one
        // property, so that only this property can cause the refusal.
        auto meta = [&](const QJsonObject &t) {
            return QJsonDocument(QJsonObject{{"tables", QJsonArray{t}}}).toJson();
        };
        const QByteArray good = meta(formTable);
        const QByteArray header = "ID,Language_ID,Parameter_ID,Form\n";
        QTest::newRow("not JSON") << QByteArray("{\"tables\": [") << header << "不是JSON";
        QTest::newRow("an array") << QByteArray("[]") << header << "的最外层不是对象。";
        QTest::newRow("no tables") << QByteArray("{\"dc:title\": \"x\"}") << header << "中没有表格列表（tables）";
        QJsonObject other = formTable;
        other.insert("dc:conformsTo", kTerms + "ExampleTable");
        other.insert("url", "examples.csv");
        QTest::newRow("no FormTable") << meta(other) << header << "中没有形式表（FormTable）";
        QTest::newRow("open quote") << good << header + "f1,L,p1,\"pa55\n" << "forms.csv第2行的引号没有结束。";
        QTest::newRow("short row") << good << header + "f1,L,pa55\n" << "forms.csv第2行有3个字段，而表格有4列。";
        // The byte E1 opens a three-byte UTF-8 sequence, but a line break follows it.
        QTest::newRow("not UTF-8") << good << header + "f1,L,p1,p\xE1\n" << "forms.csv不是UTF-8编码的文字。";
        // A relative path that climbs out of the folder and a web address further down have to end
        // in the same message: a table is read only from within the dataset's folder.
        QJsonObject away = formTable;
        away.insert("url", "../../etc/forms.csv");
        QTest::newRow("outside the folder") << meta(away) << header << "不在数据集的文件夹中";
        QJsonObject remote = formTable;
        remote.insert("url", "http://example.org/forms.csv");
        QTest::newRow("remote") << meta(remote) << header << "不在数据集的文件夹中";
        QJsonObject latin = formTable;
        latin.insert("dialect", QJsonObject{{"encoding", "latin-1"}});
        QTest::newRow("latin-1") << meta(latin) << header << "只能读取UTF-8编码的表格";
        QJsonObject wide = formTable;
        wide.insert("dialect", QJsonObject{{"delimiter", "||"}});
        QTest::newRow("long delimiter") << meta(wide) << header << "中的delimiter无法识别或不受支持";
        QJsonObject linked = formTable;
        linked.insert("tableSchema", "forms.json");
        QTest::newRow("schema elsewhere") << meta(linked) << header << "的表格结构（tableSchema）不是元数据中的对象";
        QTest::newRow("no language column")
            << meta(table("forms.csv", "FormTable", {column("ID", "id"), column("Form", "form")})) << QByteArray("ID,Form\n")
            << "缺少语言（Language_ID）列";
        // Empty bytes are the sign for refused() not to write forms.csv at all, so this tests an
        // absent table and not an empty one.
        QTest::newRow("missing table") << good << QByteArray() << "找不到表格";
    }
    void refused() {
        QFETCH(QByteArray, meta);
        QFETCH(QByteArray, forms);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeFile(dir.filePath("d/cldf-metadata.json"), meta);
        if (!forms.isEmpty()) writeFile(dir.filePath("d/forms.csv"), forms);
        // The message column needs to be only a part of the error text, which leaves room for
        // paths around it. QFAIL records the failure and returns without throwing, so the catch
        // below does not see it. An exception of another type is not caught and fails the test.
        try {
            cldf::Dataset::open(dir.filePath("d/cldf-metadata.json"));
            QFAIL("a damaged data set was read");
        } catch (const cldf::DatasetError &e) {
            QVERIFY2(e.message.contains(message), qPrintable(e.message));
        }
    }

    // The dataset itself is sound, so open() succeeds and the unknown ID is refused by
    // import_language. The word list has to be still empty afterwards, with no partly imported
    // entries.
    void unknownLanguageRefused() {
        QTemporaryDir dir;
        writeDataset(dir.path());
        const cldf::Dataset d = cldf::Dataset::open(dir.filePath("cldf-metadata.json"));
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(dir.path(), prompter);
        QVERIFY_EXCEPTION_THROWN(cldf::import_language(*wl, d, "Beijing"), cldf::DatasetError);
        QVERIFY(wl->words.isEmpty());
    }

    // Metadata the project would refuse (a Glottocode of the wrong form) is
    // left out and said in the log; the rest comes in.
    void badMetadataLeftOut() {
        QTemporaryDir dir;
        writeDataset(dir.path());
        // Replaces the table from writeDataset(). "SUZHOU" lacks the digits of a code like
        // suzh1234, and a latitude of 131.3 lies beyond 90 degrees. The longitude is valid and has
        // to be kept, so the fields are judged one by one.
        writeFile(dir.filePath("languages.csv"),
                  "ID,Name,Glottocode,Latitude,Longitude,Source\r\nSuzhou,苏州话,SUZHOU,131.3,120.6,\r\n");
        const cldf::Dataset d = cldf::Dataset::open(dir.filePath("cldf-metadata.json"));
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = newProject(dir.path(), prompter);
        cldf::import_language(*wl, d, "Suzhou");
        wl->save();
        QCOMPARE(wl->language.glottocode, QString());
        QCOMPARE(wl->language.latitude, QString());
        QCOMPARE(wl->language.longitude, QStringLiteral("120.6"));
        QVERIFY(wl->log.contains("语言信息未导入：Glottocode应为"));
        QVERIFY(wl->log.contains("语言信息未导入：纬度应为"));
        // Opening the saved file again shows that the project accepts what was kept, and that the
        // name came through beside the refused fields.
        ScriptedPrompter again;
        QCOMPARE(Wordlist::open(wl->path, &again)->language.name, QStringLiteral("苏州话"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCldfImport)
#include "tst_cldfimport.moc"

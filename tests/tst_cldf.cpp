/*
 * Exports small word lists as CLDF datasets and compares what lands on disk with what the project
 * holds. Most tests build a Fixture, call save_cldf on its word list and pass the folder to
 * check(), which runs a Python checker and returns the tables as a Dataset; rows() then flattens a
 * table into strings to compare. Other tests look at the folder itself: what is replaced, what is
 * kept, which recordings are copied, and which error is thrown when the folder cannot be written.
 */
#include "Fixtures.h"
#include "Unprivileged.h"
#include "exchange/Audio.h"
#include "exchange/CldfExport.h"
#include "model/Morpheme.h"
#include "model/Recordings.h"
#include "model/Syllable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <ctime>
#include <sys/time.h>

#include <sys/stat.h>

namespace {

// The dataset as Python's csv and json modules read it, after
// tests/tools/cldf_check.py has checked the rules of CLDF on it: a table's
// rows, each as "column=value" joined by "|" in the order given.
struct Dataset {
    // Maps a file name such as "forms.csv" to an array of row objects; stays empty unless the
    // checker succeeded.
    QJsonObject tables;
    // What the checker wrote to standard error, or why it did not finish; the tests print it when
    // ok is false.
    QString problems;
    bool ok = false;

    // A missing table gives an empty list and a missing column an empty field, so neither stops
    // the test here; the comparison with the expected rows has to show it. Fields are joined
    // without escaping, so a "|" inside a value would look like a column border.
    QStringList rows(const QString &file, const QStringList &columns) const {
        QStringList out;
        for (const QJsonValue &row : tables.value(file).toArray()) {
            QStringList fields;
            for (const QString &c : columns) fields << row.toObject().value(c).toString();
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
};

// The marker text keeps a file that cannot be opened from passing for an empty one.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

Dataset check(const QString &dir) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(JIYIN_SOURCE_DIR "/tests/tools/cldf_check.py"), dir});
    Dataset d;
    // False both when python3 cannot be started and when it runs longer than a minute; errorString
    // tells which. Returning here leaves ok false and the tables empty.
    if (!p.waitForFinished(60000)) {
        d.problems = QStringLiteral("the checker did not finish: ") + p.errorString();
        return d;
    }
    d.problems = QString::fromUtf8(p.readAllStandardError());
    // The exit code means something only after a normal exit, so a crashed checker must be ruled
    // out as well as one that reports broken rules.
    d.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (d.ok) d.tables = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return d;
}

// A dialect list in small: a named variant, a two-syllable word sharing the
// morpheme 水 with the entry 水, a syllable cut by hand, a number and texts
// that CLDF ids and CSV fields must cope with, and an entry not yet recorded.
struct Fixture : TestProject {
    Fixture() {
        wl->name = QStringLiteral("温州话");
        // Two readings divided by ；, the second marked as the variant 文. They become two forms of
        // one parameter.
        Word *water = add("1", "水", "ʂuei214；ʂui214（文）");
        Word *drink = add("2", "喝水", "xɤ55ʂuei214", "口语");
        Word *hand = add("3", "关", "kuan55");
        hand->ipalist[0].syllables[0]->manual_set(2, 3); // ku | a | n | 55
        // The comma and the quotes in the gloss and the line break in the note are what a CSV
        // writer has to quote.
        add("4", "说,\"话\"", "ʂuo55", "第一行\n第二行");
        add("5甲", "天", "tʰian55");
        add("6", "地");
        // The references count from 0: the first syllable of 水, and the second syllable of the
        // first reading of 喝水, which is ʂuei214 in both.
        Morpheme *m = Morpheme::create(wl.get(), QStringLiteral("水"), {ref(water, 0, 0), ref(drink, 0, 1)});
        // A refused morpheme would leave the cognate tables empty and make later comparisons fail
        // for no visible reason, so the fixture stops at once.
        if (!m) throw std::logic_error("fixture morpheme was refused");
        m->memo = QStringLiteral("常用");
        wl->compute_inventories();
    }
};

} // namespace

class TestCldf : public QObject {
    Q_OBJECT

private slots:
    void followsTheRules() {
        Fixture f;
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        cldf::save_cldf(*f.wl, dir);
        const Dataset d = check(dir);
        QVERIFY2(d.ok, qPrintable(d.problems));
        QStringList files = QDir(dir).entryList(QDir::Files);
        // Sorting by code unit makes the order independent of how QDir sorts. The list is exact:
        // with no source and no recording in the fixture, neither sources.bib nor media.csv may
        // appear.
        std::sort(files.begin(), files.end());
        QCOMPARE(files, QStringList({"cldf-metadata.json", "cognates.csv", "cognatesets.csv", "forms.csv",
                                     "languages.csv", "parameters.csv"}));
    }

    void tablesMatchTheProject() {
        Fixture f;
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        cldf::save_cldf(*f.wl, dir);
        const Dataset d = check(dir);
        QVERIFY2(d.ok, qPrintable(d.problems));

        // Without metadata the language is named after the project; a name
        // of no ASCII letters keeps its code points as the ID.
        QCOMPARE(d.rows("languages.csv", {"ID", "Name", "Glottocode", "Source"}), QStringList{"_6E29_5DDE_8BDD|温州话||"});
        // Entry 6 has no reading but still counts as a parameter; it has no row in forms.csv
        // below. In 5甲 the last character is U+7532, hence the ID 5_7532, while Number keeps the
        // text as typed.
        QCOMPARE(d.rows("parameters.csv", {"ID", "Name", "Chinese_Gloss", "Number"}),
                 QStringList({"1|水|水|1", "2|喝水|喝水|2", "3|关|关|3", "4|说,\"话\"|说,\"话\"|4", "5_7532|天|天|5甲",
                              "6|地|地|6"}));
        // The language ID starts the IDs of forms, cognate sets and cognates, but not those of
        // parameters.
        const QString lang = QStringLiteral("_6E29_5DDE_8BDD");
        // A form's ID is language, entry and reading, the reading counted from 1, so the second
        // reading of entry 1 ends in -1-2. Value repeats the whole cell as typed, while Form holds
        // the one reading without its variant mark. A " + " divides syllables in Segments. The
        // hand-made cut ku | a | n does not show there: k and u are still two segments.
        QCOMPARE(d.rows("forms.csv", {"ID", "Language_ID", "Parameter_ID", "Value", "Form", "Segments", "Comment",
                                      "Chinese_Characters", "Variant"}),
                 QStringList({
                     lang + "-1-1|" + lang + "|1|ʂuei214；ʂui214（文）|ʂuei214|ʂ u e i ²¹⁴|||",
                     lang + "-1-2|" + lang + "|1|ʂuei214；ʂui214（文）|ʂui214|ʂ u i ²¹⁴|||文",
                     lang + "-2-1|" + lang + "|2|xɤ55ʂuei214|xɤ55ʂuei214|x ɤ ⁵⁵ + ʂ u e i ²¹⁴|口语|口语|",
                     lang + "-3-1|" + lang + "|3|kuan55|kuan55|k u a n ⁵⁵|||",
                     lang + "-4-1|" + lang + "|4|ʂuo55|ʂuo55|ʂ u o ⁵⁵|第一行\n第二行|第一行第二行|",
                     lang + "-5_7532-1|" + lang + "|5_7532|tʰian55|tʰian55|tʰ i a n ⁵⁵|||",
                 }));
        QCOMPARE(d.rows("cognatesets.csv", {"ID", "Name", "Description"}), QStringList{lang + "-m1|水|常用"});
        // The cognate's ID adds the syllable, counted from 1, to the form's ID. Segment_Slice
        // counts syllables too, not sounds: 水 is syllable 2 of 喝水, so the ID ends in -2-1-2 and
        // the slice is 2.
        QCOMPARE(d.rows("cognates.csv", {"ID", "Form_ID", "Cognateset_ID", "Segment_Slice"}),
                 QStringList({lang + "-1-1-1|" + lang + "-1-1|" + lang + "-m1|1",
                              lang + "-2-1-2|" + lang + "-2-1|" + lang + "-m1|2"}));
    }

    // The language's metadata goes into LanguageTable, its source into
    // sources.bib cited by every form, title and licence into the metadata.
    void languageMetadata_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("bib");
        // A source that is already BibTeX is written as it stands, and its own key, qian1992, is
        // the one cited.
        QTest::newRow("BibTeX entry") << "@book{qian1992, title={当代吴语研究}, year={1992}}" << "qian1992"
                                      << "@book{qian1992, title={当代吴语研究}, year={1992}}\n";
        // Free text is wrapped in a @misc entry whose key is the language's ID. Its braces become
        // parentheses, as BibTeX reads braces as delimiters of the field.
        QTest::newRow("free text") << "钱乃荣 {1992}" << "Wenzhou"
                                   << "@misc{Wenzhou,\n  note = {钱乃荣 (1992)}\n}\n";
        // Without a source there is no sources.bib and the Source columns stay empty.
        QTest::newRow("none") << "" << "" << "";
    }
    void languageMetadata() {
        QFETCH(QString, source);
        QFETCH(QString, key);
        QFETCH(QString, bib);
        Fixture f;
        Language &l = f.wl->language;
        l.name = QStringLiteral("温州话");
        l.id = QStringLiteral("Wenzhou");
        l.glottocode = QStringLiteral("wenz1234");
        l.iso639_3 = QStringLiteral("wuu");
        // The plus sign is accepted here but must be gone in the table, where the latitude reads
        // 28.0.
        l.latitude = QStringLiteral("+28.0");
        l.longitude = QStringLiteral("120.65");
        l.dialect_group = QStringLiteral("吴语");
        l.speaker = QStringLiteral("张三");
        l.source = source;
        l.title = QStringLiteral("温州话词表");
        l.license = QStringLiteral("CC-BY-4.0");
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        // The names of the files written come back relative to the folder, which is why a bare
        // "sources.bib" can be looked up.
        const QStringList written = cldf::save_cldf(*f.wl, dir);
        QCOMPARE(written.contains("sources.bib"), !bib.isEmpty());
        const Dataset d = check(dir);
        QVERIFY2(d.ok, qPrintable(d.problems));
        QCOMPARE(d.rows("languages.csv", {"ID", "Name", "Glottocode", "ISO639P3code", "Latitude", "Longitude",
                                          "Dialect_Group", "Speaker", "Source"}),
                 QStringList{"Wenzhou|温州话|wenz1234|wuu|28.0|120.65|吴语|张三|" + key});
        // Checks that the source is cited by the forms and not just by the language. With no
        // source the key is empty, so a row has to end right after "|Wenzhou|".
        for (const QString &row : d.rows("forms.csv", {"ID", "Language_ID", "Source"}))
            QVERIFY2(row.startsWith("Wenzhou-") && row.endsWith("|Wenzhou|" + key), qPrintable(row));
        QFile sources(dir + "/sources.bib");
        QCOMPARE(sources.exists(), !bib.isEmpty());
        if (!bib.isEmpty()) {
            QVERIFY(sources.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(sources.readAll()), bib);
        }
        QFile file(dir + "/cldf-metadata.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject meta = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(meta.value("dc:title").toString(), QStringLiteral("温州话词表"));
        QCOMPARE(meta.value("dc:license").toString(), QStringLiteral("CC-BY-4.0"));
        // A key absent from the JSON reads as an empty string, which is what the row without a
        // source expects.
        QCOMPARE(meta.value("dc:source").toString(), bib.isEmpty() ? QString() : QStringLiteral("sources.bib"));
    }

    // One segment per sound, the tone one segment in superscript digits.
    void segmentsPerSound_data() {
        QTest::addColumn<QString>("syllable");
        QTest::addColumn<QString>("segments");
        QTest::newRow("aspirate") << "tʰian55" << "tʰ i a n ⁵⁵";
        // The tie bar binds t and s into one sound, and ʰ and ː go with the sound before them:
        // t͡sʰ, aː and the tone make three segments.
        QTest::newRow("tie bar and length") << "t͡sʰaː35" << "t͡sʰ aː ³⁵";
        // The sandhi tone keeps its subscripts and shares the segment of the tone it follows:
        // 214₃₅ becomes ²¹⁴₃₅.
        QTest::newRow("sandhi tone") << "ʂuei214₃₅" << "ʂ u e i ²¹⁴₃₅";
        QTest::newRow("syllabic nasal") << "m̩31" << "m̩ ³¹";
        // The tilde is a combining character of its own, U+0303, and has to stay with its vowel.
        QTest::newRow("nasal vowel") << QStringLiteral("pa\u0303" "33") << QStringLiteral("p a\u0303 ³³");
        QTest::newRow("retroflex coda") << "uər51" << "u ə r ⁵¹";
    }
    void segmentsPerSound() {
        QFETCH(QString, syllable);
        QFETCH(QString, segments);
        TestProject p;
        Word *w = p.add("1", "x", syllable);
        // Both sizes are checked before the indexing below, since a failed QCOMPARE leaves the
        // function.
        QCOMPARE(w->ipalist.size(), 1);
        QCOMPARE(w->ipalist[0].syllables.size(), 1);
        QCOMPARE(cldf::cldf_segments(*w->ipalist[0].syllables[0]).join(' '), segments);
    }

    // Two dialects exported into one folder each and merged table by table:
    // concepts are shared, everything else keeps apart.
    void twoDialectsMerge() {
        // The two lists hold the same entries under the same numbers, so nothing but the language
        // ID can keep their rows apart.
        Fixture a, b;
        b.wl->name = QStringLiteral("北京话");
        b.wl->language.id = QStringLiteral("Beijing");
        a.wl->language.id = QStringLiteral("Wenzhou");
        QSet<QString> ids;
        for (Fixture *f : {&a, &b}) {
            const QString dir = f->dir.filePath(QStringLiteral("cldf"));
            cldf::save_cldf(*f->wl, dir);
            const Dataset d = check(dir);
            QVERIFY2(d.ok, qPrintable(d.problems));
            // parameters.csv is left out on purpose: both lists give the concepts the same IDs,
            // which is how they come to be shared.
            for (const QString &file : {"forms.csv", "cognates.csv", "cognatesets.csv", "languages.csv"})
                for (const QString &id : d.rows(file, {"ID"})) {
                    // The file name is part of the key because an ID has to be unique within its
                    // table, not across tables.
                    QVERIFY2(!ids.contains(file + id), qPrintable(file + ": " + id));
                    ids.insert(file + id);
                }
        }
        // Per list six forms (two from entry 1, one each from 2, 3, 4 and 5甲), two cognates, one
        // cognate set and one language: 2 * 10 = 20.
        QCOMPARE(ids.size(), 2 * (6 + 2 + 1 + 1));
    }

    void metadataNamesTheModule() {
        Fixture f;
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        cldf::save_cldf(*f.wl, dir);
        QFile file(dir + QStringLiteral("/cldf-metadata.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject meta = QJsonDocument::fromJson(file.readAll()).object();
        const QString terms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");
        QCOMPARE(meta.value("dc:conformsTo").toString(), terms + "Wordlist");
        QStringList components;
        for (const QJsonValue &t : meta.value("tables").toArray())
            components << t.toObject().value("url").toString() + "=" +
                              t.toObject().value("dc:conformsTo").toString().remove(terms);
        // The order of the tables in the metadata is compared too. Stripping the common address of
        // the terms leaves the component's name after the equals sign.
        QCOMPARE(components, QStringList({"languages.csv=LanguageTable", "parameters.csv=ParameterTable",
                                          "forms.csv=FormTable", "cognatesets.csv=CognatesetTable",
                                          "cognates.csv=CognateTable"}));
    }

    // Kept characters stay, any other becomes its code point.
    void idsAreWellFormed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "12a" << "12a";
        QTest::newRow("hyphen and underscore") << "1-2_b" << "1-2_b";
        QTest::newRow("Chinese suffix") << "5甲" << "5_7532";
        // The character beyond the BMP must give one number, 20000, and not one for each half of
        // its surrogate pair.
        QTest::newRow("beyond the BMP") << QString::fromUcs4(U"7\U00020000") << "7_20000";
        // The full stop is U+002E and the blank U+0020, written in hex without leading zeros: 1,
        // _2E, _20 and 2 join to 1_2E_202.
        QTest::newRow("blank and dot") << "1. 2" << "1_2E_202";
    }
    void idsAreWellFormed() {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QCOMPARE(cldf::cldf_id(text), id);
    }

    void otherFilesInTheFolderStay() {
        Fixture f;
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        QVERIFY(QDir().mkpath(dir));
        QFile mine(dir + QStringLiteral("/README.md"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("notes");
        mine.close();
        // A file with the name of a table is no file of the user's to keep: the export has to
        // overwrite it, or the checker would read "old" as the forms.
        QFile old(dir + QStringLiteral("/forms.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        cldf::save_cldf(*f.wl, dir);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("notes"));
        QVERIFY(check(dir).ok);
        // The six files of the dataset and README.md.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 7); // no temporary file left
    }

    // The folder of tables is replaced whole: a second export of another
    // list leaves its own tables only, and the folder of an export killed
    // before it took its place is removed by the next.
    void exportsNeverMixed() {
        Fixture f;
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        // The first export fills the folder with six entries and a morpheme, so that anything left
        // of them would show after the second.
        cldf::save_cldf(*f.wl, dir);
        const QString killed = dir + QStringLiteral(".saving-Ab12Cd");
        QVERIFY(QDir().mkpath(killed));
        QVERIFY(writeAged(killed + QStringLiteral("/forms.csv"), "half", 3600));
        // Written an hour ago.
        struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        // The folder's own time is set last, because creating forms.csv in it has just moved that
        // time to now. The age is what marks it as left over and not as an export still running.
        QCOMPARE(::utimes(QFile::encodeName(killed).constData(), old), 0);

        TestProject other;
        other.wl->name = QStringLiteral("另一个");
        other.add("7", "山", "san55");
        other.wl->compute_inventories();
        cldf::save_cldf(*other.wl, dir);
        const Dataset d = check(dir);
        QVERIFY2(d.ok, qPrintable(d.problems));
        QCOMPARE(d.rows(QStringLiteral("parameters.csv"), {QStringLiteral("Name")}), QStringList{QStringLiteral("山")});
        // The second list has no morphemes, so a row here could only come from the first export.
        QCOMPARE(d.rows(QStringLiteral("cognates.csv"), {QStringLiteral("ID")}), QStringList());
        QVERIFY(!QFileInfo::exists(killed));
        // Neither list was saved to disk, so the dataset must be all there is: no folder left by
        // the killed export and none by the two that succeeded.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("cldf")}));
    }

    // Two recordings go into a MediaTable, their files copied into audio/
    // and named by their forms; a third, whose file is gone, is left out
    // and told, and the export goes on.
    void recordingsGoToTheMediaTable() {
        Fixture f;
        const QString audio = recordings::folder(*f.wl);
        QVERIFY(QDir().mkpath(audio));
        // The variable audio declared above does not hide the namespace here, as a name before ::
        // is looked up among namespaces and types alone.
        audio::Sound sound;
        sound.rate = 16000;
        // 1600 samples at 16000 a second make a tenth of a second of sound.
        sound.samples.assign(1600, 0.25f);
        audio::write_wav(audio + "/1-1.wav", sound);
        // Not a playable recording. The export is expected to copy its bytes unchanged, so any
        // content will do.
        QVERIFY(writeAged(audio + "/5甲-1.flac", "fLaC not really", 0));
        Word *water = f.wl->words.value(f.wl->words.keyByText("1"));
        Word *drink = f.wl->words.value(f.wl->words.keyByText("2"));
        Word *sky = f.wl->words.value(f.wl->words.keyByText("5甲"));
        // An entry not found would come back as null, so the three are checked before they are
        // used.
        QVERIFY(water && drink && sky);
        water->ipalist[0].audio = "1-1.wav";
        drink->ipalist[0].audio = "2-1.wav"; // no such file
        sky->ipalist[0].audio = "5甲-1.flac";

        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        QStringList leftOut, written;
        {
            // The block ends the collecting of log lines before the later exports. The lines
            // logged must be the very ones handed back in leftOut, so a caller that ignores the
            // list still has them in the log.
            LogLines log;
            written = cldf::save_cldf(*f.wl, dir, &leftOut);
            QCOMPARE(log.lines, leftOut);
        }

        QCOMPARE(leftOut.size(), 1);
        QVERIFY2(leftOut[0].startsWith("词条2第1个读音的录音") && leftOut[0].contains("2-1.wav") &&
                     leftOut[0].endsWith("录音文件缺失"),
                 qPrintable(leftOut[0]));
        QVERIFY(written.contains("media.csv"));
        // The recording left out must not be listed as written either.
        QCOMPARE(written.filter("audio/"), QStringList({"audio/1-1.wav", "audio/5甲-1.flac"}));

        const Dataset d = check(dir);
        QVERIFY2(d.ok, qPrintable(d.problems));
        const QString lang = QStringLiteral("_6E29_5DDE_8BDD");
        // A recording takes the ID of its form. Name and the file on disk keep 甲, but Download_URL
        // is a URL, so its UTF-8 bytes are percent-encoded as %E7%94%B2.
        QCOMPARE(d.rows("media.csv", {"ID", "Name", "Media_Type", "Download_URL"}),
                 QStringList({lang + "-1-1|1-1.wav|audio/x-wav|audio/1-1.wav",
                              lang + "-5_7532-1|5甲-1.flac|audio/flac|audio/5%E7%94%B2-1.flac"}));
        // Media_ID is empty for a reading without a recording, and also for 2-1, whose file is
        // missing: a link to a row that media.csv lacks would break the foreign key.
        QCOMPARE(d.rows("forms.csv", {"ID", "Media_ID"}),
                 QStringList({lang + "-1-1|" + lang + "-1-1", lang + "-1-2|", lang + "-2-1|", lang + "-3-1|",
                              lang + "-4-1|", lang + "-5_7532-1|" + lang + "-5_7532-1"}));
        for (const QString &name : {"1-1.wav", "5甲-1.flac"})
            QCOMPARE(readFile(dir + "/audio/" + name), readFile(audio + "/" + name));
        // Hidden files are counted too, so a temporary copy left in audio/ would be noticed.
        QCOMPARE(QDir(dir + "/audio").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

        // The metadata describes the table and the forms' link to it.
        QFile file(dir + "/cldf-metadata.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString terms = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#");
        QHash<QString, QJsonObject> tables;
        for (const QJsonValue &t : QJsonDocument::fromJson(file.readAll()).object().value("tables").toArray())
            tables.insert(t.toObject().value("url").toString(), t.toObject());
        QCOMPARE(tables.value("media.csv").value("dc:conformsTo").toString(), terms + "MediaTable");
        QStringList columns;
        for (const QJsonValue &c : tables.value("media.csv").value("tableSchema").toObject().value("columns").toArray())
            columns << c.toObject().value("name").toString() + "=" +
                           c.toObject().value("propertyUrl").toString().remove(terms);
        QCOMPARE(columns, QStringList({"ID=id", "Name=name", "Media_Type=mediaType", "Download_URL=downloadUrl"}));
        const QJsonObject formSchema = tables.value("forms.csv").value("tableSchema").toObject();
        // Media_ID is the last column of forms.csv, added after the others.
        QCOMPARE(formSchema.value("columns").toArray().last().toObject().value("propertyUrl").toString(),
                 terms + "mediaReference");
        QVERIFY(formSchema.value("foreignKeys").toArray().contains(QJsonObject{
            {"columnReference", "Media_ID"},
            {"reference", QJsonObject{{"resource", "media.csv"}, {"columnReference", "ID"}}}}));

        // Exported again without the flac: the folder is replaced whole, its
        // audio/ holding the one recording left.
        sky->ipalist[0].audio.clear();
        cldf::save_cldf(*f.wl, dir);
        QVERIFY(check(dir).ok);
        QCOMPARE(QDir(dir + "/audio").entryList(QDir::Files), QStringList{"1-1.wav"});
        // The name filter is needed because the recordings' own folder lies in the project's
        // folder as well; it would still catch a leftover such as cldf.saving-Ab12Cd.
        QCOMPARE(QDir(f.dir.path()).entryList({"cldf*"}, QDir::AllEntries | QDir::Hidden), QStringList{"cldf"});

        // None left: no MediaTable, no Media_ID, no audio/.
        water->ipalist[0].audio.clear();
        cldf::save_cldf(*f.wl, dir);
        QVERIFY(check(dir).ok);
        // The previous export wrote media.csv and audio/, so their absence shows that they were
        // removed and not merely left unwritten.
        QVERIFY(!QFileInfo::exists(dir + "/media.csv"));
        QVERIFY(!QFileInfo::exists(dir + "/audio"));
    }

    // A folder that holds the user's files too: the recordings are copied
    // into its audio/ one by one, beside what was there.
    void recordingsBesideTheUsersFiles() {
        Fixture f;
        QVERIFY(QDir().mkpath(recordings::folder(*f.wl)));
        QVERIFY(writeAged(recordings::folder(*f.wl) + "/3-1.wav", "RIFF new", 0));
        f.wl->words.value(f.wl->words.keyByText("3"))->ipalist[0].audio = "3-1.wav";
        const QString dir = f.dir.filePath(QStringLiteral("cldf"));
        QVERIFY(QDir().mkpath(dir + "/audio"));
        // A file the export does not know is what keeps the folder from being replaced whole.
        QVERIFY(writeAged(dir + "/README.md", "notes", 0));
        // Same name as the recording to be exported, with other content: the new bytes must win,
        // as media.csv points to this name.
        QVERIFY(writeAged(dir + "/audio/3-1.wav", "RIFF old", 0));
        cldf::save_cldf(*f.wl, dir);
        const Dataset d = check(dir);
        QVERIFY2(d.ok, qPrintable(d.problems));
        QCOMPARE(d.rows("media.csv", {"Download_URL"}), QStringList{"audio/3-1.wav"});
        QCOMPARE(readFile(dir + "/audio/3-1.wav"), QByteArray("RIFF new"));
        QCOMPARE(readFile(dir + "/README.md"), QByteArray("notes"));
        // One file means that the copy took the old one's place and left no temporary file beside
        // it.
        QCOMPARE(QDir(dir + "/audio").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"3-1.wav"});
    }

    void aFileWhereTheFolderGoesIsRefused() {
        Fixture f;
        const QString path = f.dir.filePath(QStringLiteral("taken"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The name is taken by an ordinary file, so no folder can be made there; the caller gets
        // an ExportError.
        QVERIFY_EXCEPTION_THROWN(cldf::save_cldf(*f.wl, path), ExportError);
    }

    void aFolderThatMayNotBeWrittenIsDenied() {
        Fixture f;
        const QString dir = f.dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(dir));
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0555), 0);
        // The project's folder must let another user pass through, or the test would fail to reach
        // the locked folder instead of failing to write in it. At 0755 that user cannot write
        // beside it either.
        QCOMPARE(::chmod(QFile::encodeName(f.dir.path()).constData(), 0755), 0);
        // Taken up after the folders are prepared, since the permissions have to be set by their
        // owner. Being declared after f, it is destroyed before f is.
        Unprivileged user;
        if (!user.ok()) QSKIP("no unprivileged user to test permissions with");
        // A refusal for lack of permission has a type of its own, so that a caller can tell it
        // from other failed exports.
        QVERIFY_EXCEPTION_THROWN(cldf::save_cldf(*f.wl, dir), ExportAccessDenied);
    }
};

QTEST_GUILESS_MAIN(TestCldf)
#include "tst_cldf.moc"

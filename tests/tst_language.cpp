/*
 * Tests the language record of a word list, from single values up to the project file. The first
 * tests work on a bare Language: what problem() says of a value, and which ID propose_id() makes
 * of a name. The others save a TestProject and read it back, either unchanged through reopen() or
 * through ProjectFile::parse() after withLanguage() has altered the JSON. No state is shared
 * between tests, so they can run singly.
 */
#include "model/Language.h"
#include "model/ProjectFile.h"
#include "model/Wordlist.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A filled-in record of acceptable values. A field left blank here could be lost in saving without
// the comparison noticing, so a new field should get a value too.
Language beijing() {
    Language l;
    l.name = QStringLiteral("北京话");
    l.id = QStringLiteral("Beijing");
    l.glottocode = QStringLiteral("beij1234");
    l.iso639_3 = QStringLiteral("cmn");
    l.latitude = QStringLiteral("39.9");
    l.longitude = QStringLiteral("116.4");
    l.dialect_group = QStringLiteral("北京官话");
    l.speaker = QStringLiteral("王某，男，1950年生");
    l.investigator = QStringLiteral("李某");
    l.recording_date = QStringLiteral("2024-05-01");
    l.recording_place = QStringLiteral("北京西城");
    l.source = QStringLiteral("@book{li2024, title={北京话词汇}}");
    l.title = QStringLiteral("北京话词表");
    l.license = QStringLiteral("CC-BY-4.0");
    return l;
}

// The project file's JSON with the language record replaced (or removed).
QByteArray withLanguage(const QString &path, const QJsonValue &language) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    // Undefined asks for removal. Any other value, even one of the wrong type, is put in as it is.
    if (language.isUndefined()) root.remove(QStringLiteral("language"));
    else root.insert(QStringLiteral("language"), language);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void problems_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem"); // the start of the message; empty: accepted
        QTest::newRow("glottocode") << "glottocode" << "beij1234" << "";
        QTest::newRow("glottocode upper case") << "glottocode" << "BEIJ1234" << "Glottocode应为";
        QTest::newRow("glottocode short") << "glottocode" << "beij123" << "Glottocode应为";
        QTest::newRow("iso") << "iso639_3" << "cmn" << "";
        QTest::newRow("iso long") << "iso639_3" << "cmnx" << "ISO 639-3代码应为";
        QTest::newRow("latitude") << "latitude" << "-33.5" << "";
        QTest::newRow("latitude too far") << "latitude" << "91" << "纬度应为";
        QTest::newRow("latitude not a number") << "latitude" << "北纬39度" << "纬度应为";
        // Well-formed as a number, but too large for a double, so it must not pass as a latitude.
        QTest::newRow("latitude infinite") << "latitude" << "1e999" << "纬度应为";
        // The bound itself is accepted; the next row lies just beyond it.
        QTest::newRow("longitude") << "longitude" << "180" << "";
        QTest::newRow("longitude too far") << "longitude" << "180.5" << "经度应为";
        QTest::newRow("id") << "id" << "Bei-jing_2" << "";
        QTest::newRow("id with blank") << "id" << "Bei jing" << "语言ID只能";
        QTest::newRow("id Chinese") << "id" << "北京" << "语言ID只能";
        QTest::newRow("free source") << "source" << "钱乃荣1992" << "";
        // Braces may nest as long as they balance: three open and three close here. The next row
        // opens two and closes one.
        QTest::newRow("BibTeX source") << "source" << "@article{a1, title={x {y}}}" << "";
        QTest::newRow("BibTeX unbalanced") << "source" << "@article{a1, title={x}" << "来源以@开头";
        // The braces balance here, but the entry starts with a field where its key belongs.
        QTest::newRow("BibTeX without key") << "source" << "@article{title={x}}" << "来源以@开头";
    }
    void problems() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        Language l;
        // field() finds the entry for the key, and its member is a pointer to member that selects
        // the string in l. The result is used unchecked, so the key must be a known one. All other
        // fields stay blank and must not cause a problem of their own.
        l.*Language::field(key)->member = value;
        if (problem.isEmpty()) QCOMPARE(l.problem(), QString());
        else QVERIFY2(l.problem().startsWith(problem) && l.problem().contains(value.left(4)) == (key != "source"),
                      qPrintable(l.problem()));
    }

    void proposedId_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("ASCII") << "Beijing" << "Beijing";
        QTest::newRow("blanks and accents") << "Hải Phòng dialect" << "Hai_Phong_dialect";
        // The Chinese part goes together with the blank after it, so the ID does not begin with an
        // underscore.
        QTest::newRow("mixed") << "温州 Wenzhou 2" << "Wenzhou_2";
        // Nothing usable is left, and the proposal is empty rather than made up.
        QTest::newRow("Chinese only") << "北京话" << "";
    }
    void proposedId() {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QCOMPARE(Language::propose_id(name), id);
    }

    void savedAndReopened() {
        TestProject p;
        p.add("1", "水", "ʂuei214");
        p.wl->language = beijing();
        p.wl->save();
        const std::unique_ptr<Wordlist> again = p.reopen();
        QVERIFY(again->language == beijing());
    }

    // Files written before the record existed open with nothing known.
    void olderFileOpensEmpty() {
        TestProject p;
        // Saved with a full record, so that removing the key really changes the file.
        p.wl->language = beijing();
        p.wl->save();
        const QByteArray data = withLanguage(p.wl->path, QJsonValue::Undefined);
        // Makes sure the key is gone before the parser's answer is taken as proof.
        QVERIFY(!data.contains("\"language\""));
        QVERIFY(ProjectFile::parse(data)->language.isEmpty());
    }

    void damagedRecordRefused_data() {
        QTest::addColumn<QJsonValue>("record");
        QTest::addColumn<QString>("detail");
        QTest::newRow("bad glottocode") << QJsonValue(QJsonObject{{"glottocode", "Beijing"}})
                                        << "文件不是记音词表：语言信息（language）有误：Glottocode应为四个小写字母或数字加四个数字（如beij1234），“Beijing”不是。";
        QTest::newRow("bad latitude") << QJsonValue(QJsonObject{{"latitude", "100"}})
                                      << "文件不是记音词表：语言信息（language）有误：纬度应为-90到90之间的十进制度数（如39.9），“100”不是。";
        // 39.9 would be a valid latitude as text; it is refused for its JSON type alone.
        QTest::newRow("number for text") << QJsonValue(QJsonObject{{"latitude", 39.9}})
                                         << "文件不是记音词表：语言信息（language）的“latitude”应为文字，实为数字。";
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("北京话"))
                                       << "文件不是记音词表：语言信息（language）应为对象，实为文字。";
    }
    void damagedRecordRefused() {
        // The detail is compared in full, so a change to the wording of a message in problem() has
        // to be made in these rows too.
        QFETCH(QJsonValue, record);
        QFETCH(QString, detail);
        TestProject p;
        p.wl->save();
        try {
            ProjectFile::parse(withLanguage(p.wl->path, record));
            // Reached only if parse() returns normally, so that a record accepted by mistake does
            // not pass silently.
            QFAIL("a damaged language record was read");
        } catch (const ProjectFileError &e) {
            QCOMPARE(e.detail, detail);
        }
    }

    // A change of the metadata is a command like any other: undone, the
    // record is as it was, in memory and in the file.
    void undone() {
        TestProject p;
        p.wl->save();
        {
            // The block ends the command before undo() is called, which makes the new record and
            // its save one step to take back.
            History::Command command(p.wl->history, QStringLiteral("语言信息"));
            p.wl->language = beijing();
            p.wl->save();
        }
        p.wl->history.undo();
        // Writes the restored state, so that reopen() below checks the file and not just the
        // memory.
        p.wl->save();
        QVERIFY(p.wl->language.isEmpty());
        QVERIFY(p.reopen()->language.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"

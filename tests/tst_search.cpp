#include "Fixtures.h"
#include "analysis/Search.h"
#include "model/Morpheme.h"
#include "model/Num.h"

#include <QtTest>

namespace {

// Results as "M:name,name E:num,num".
QString resultText(const Wordlist &wl, const SearchResult &r) {
    QStringList ms, es;
    for (int k : r.morphemes) ms << wl.morphemes[k]->name;
    for (const Num *n : r.entries) es << n->num;
    return QStringLiteral("M:%1 E:%2").arg(ms.join(QLatin1Char(',')), es.join(QLatin1Char(',')));
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    // Fixture for every row:
    //   entries 1 水, 2 喝水, 3 水牛, 4 冷水, 5 水, 6 卡 (variant named 水边),
    //           7 水 (added last), 8 𠀀字
    //   morphemes 水 (members in 1 and 2), 冰水 (member in 4), 水 (member in 5)
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Exact names to the front in reverse list order; entries covered
        // by found morphemes are left out; the exact gloss 7 goes before
        // the variant-name match met earlier.
        QTest::newRow("exact and partial") << "水" << "M:水,水,冰水 E:7,3,6";
        QTest::newRow("blanks around") << " \t水\u3000" << "M:水,水,冰水 E:7,3,6";
        QTest::newRow("partial only") << "冰" << "M:冰水 E:";
        // An entry is covered only through a morpheme that was found.
        QTest::newRow("gloss of a member entry") << "喝" << "M: E:2";
        QTest::newRow("variant name") << "边" << "M: E:6";
        QTest::newRow("variant name once") << "水边" << "M: E:6";
        // Blanks only: everything, as the stripped text is empty.
        QTest::newRow("blanks only") << "  " << "M:水,冰水,水 E:3,6,7,8";
        QTest::newRow("no match") << "火" << "M: E:";
        QTest::newRow("no case folding") << "Ka" << "M: E:";
        QTest::newRow("beyond the BMP") << "𠀀" << "M: E:8";
        // Half of a surrogate pair is no character of the gloss.
        QTest::newRow("half a character") << QString(QChar(0xDC00)) << "M: E:";
        // An entry number, exactly.
        QTest::newRow("number") << "6" << "M: E:6";
        QTest::newRow("number of a member entry") << "2" << "M: E:2";
        QTest::newRow("no such number") << "757" << "M: E:";
        // A syllable with its tone: the equal syllables, morphemes by their
        // pronunciation (their members inside them).
        QTest::newRow("syllable with tone") << "ʂuei214" << "M:水,冰水 E:3";
        QTest::newRow("superscript tone") << "ʂuei²¹⁴" << "M:水,冰水 E:3";
        // Without its tone: any tone.
        QTest::newRow("syllable without tone") << "ʂuei" << "M:水,冰水,水 E:3";
        QTest::newRow("other initial") << "suei" << "M: E:7";
        // "*": any letters before what follows.
        QTest::newRow("any initial") << "*uei214" << "M:水,冰水 E:3,7";
        QTest::newRow("any final ending in a") << "*a55" << "M: E:6,8";
        QTest::newRow("any syllable but a tone") << "*33" << "M: E:6";
        QTest::newRow("a letter of no syllable") << "ou" << "M: E:";
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TestProject p;
        Word *w1 = p.add("1", "水", "ʂuei214");
        Word *w2 = p.add("2", "喝水", "xɤ55 ʂuei214");
        p.add("3", "水牛", "ʂuei214 niou35");
        Word *w4 = p.add("4", "冷水", "lɤŋ214 ʂuei214");
        Word *w5 = p.add("5", "水", "ʂuei21");
        p.add("6", "卡", "ka55；kʰa33（水边）");
        p.add("7", "水", "suei214");
        p.add("8", "𠀀字", "ta55");
        Wordlist *wl = p.wl.get();
        QVERIFY(Morpheme::create(wl, QString("水"), {p.ref(w1, 0, 0), p.ref(w2, 0, 1)}));
        QVERIFY(Morpheme::create(wl, QString("冰水"), {p.ref(w4, 0, 1)}));
        QVERIFY(Morpheme::create(wl, QString("水"), {p.ref(w5, 0, 0)}));

        QCOMPARE(resultText(*wl, wordlist_search::search(*wl, text)), expected);
    }

    // The syllables a transcription found are given for the rows to show.
    void foundSyllables() {
        TestProject p;
        p.add("1", "水牛", "ʂuei214 niou35；ʂuei21（又）");
        p.add("2", "山", "ʂan55");
        const SearchResult r = wordlist_search::search(*p.wl, "ʂuei");
        QCOMPARE(resultText(*p.wl, r), QString("M: E:1"));
        QCOMPARE(r.syllables.value(r.entries.first()), (QVector<Pos>{{0, 0}, {1, 0}}));
        QVERIFY(wordlist_search::search(*p.wl, "水").syllables.isEmpty());
    }

    // Entries 水, 冷水 and, added last, 水: the last 水 first, then the first
    // 水, then 冷水 — the order of adding, not of numbers.
    void exactGlossesGoFirst() {
        TestProject p;
        p.add("9", "水");
        p.add("10", "冷水");
        p.add("2", "水");
        QCOMPARE(resultText(*p.wl, wordlist_search::search(*p.wl, "水")), QString("M: E:2,9,10"));
    }

    // Blanks only list every entry, also those without any transcription
    // at the end of the list (they have no variant name to look through).
    void blanksWithEntriesWithoutTranscription() {
        TestProject p;
        p.add("1", "水", "ʂuei214");
        p.add("2", "火");
        p.add("3", "山");
        QCOMPARE(resultText(*p.wl, wordlist_search::search(*p.wl, " ")), QString("M: E:1,2,3"));
        QCOMPARE(resultText(*p.wl, wordlist_search::search(*p.wl, "山")), QString("M: E:3"));
    }

    void emptyWordlist() {
        TestProject p;
        QVERIFY(wordlist_search::search(*p.wl, "水").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"

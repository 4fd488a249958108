#include "Fixtures.h"
#include "ResultText.h"
#include "analysis/Homophones.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"

#include <QtTest>

namespace {

Morpheme *morpheme(TestProject &p, const QString &name, const QVector<SyllableRef> &refs) {
    Morpheme *m = Morpheme::create(p.wl.get(), name, refs);
    if (!m) throw std::logic_error("fixture morpheme was refused");
    return m;
}

} // namespace

class TestHomophones : public QObject {
    Q_OBJECT
private slots:
    // A morpheme is filed once, in the cell of its pronunciation; its
    // members never show on their own; free syllables keep entry order.
    void indexFilesMorphemesOnce() {
        TestProject p;
        Word *w10 = p.add("10", "他", "ta55");
        Word *w2 = p.add("2", "她", "ta55");
        p.add("3", "大卡", "ta55 kʰa33");
        p.add("4", "塔", "ta33；ta55（老）");
        morpheme(p, "他", {p.ref(w10, 0, 0), p.ref(w2, 0, 0)});
        p.wl->compute_inventories();

        const HomophoneIndex x = homophones::tyzb(*p.wl);
        QVERIFY(x.ym_main);
        QCOMPARE(resultText(x.cell("a", "t", "55")), QString("M[0] 3(0.0) 4(1.0)"));
        QCOMPARE(resultText(x.cell("a", "t", "33")), QString("M[] 4(0.0)"));
        QCOMPARE(resultText(x.cell("a", "kʰ", "33")), QString("M[] 3(0.1)"));
        QCOMPARE(x.syllable("t", "a", "55").morphemes, QVector<int>{0});
    }

    // Cells exist for every combination of the inventories, also unused
    // ones; anything outside the inventories reads as an empty cell.
    void everyCombinationHasACell() {
        TestProject p;
        p.add("1", "八", "pa55");
        p.add("2", "刀", "tau33");
        p.wl->compute_inventories();

        const HomophoneIndex x = homophones::tyzb(*p.wl);
        QCOMPARE(x.outerKeys(), (QStringList{"a", "au"}));
        QCOMPARE(x.middleKeys(), (QStringList{"p", "t"}));
        QCOMPARE(x.tones(), (QStringList{"33", "55"}));
        for (const QString &y : x.outerKeys())
            for (const QString &s : x.middleKeys())
                for (const QString &d : x.tones()) QVERIFY(x.contains(y, s, d));
        QVERIFY(x.cell("au", "p", "55").isEmpty());
        QVERIFY(!x.contains("o", "p", "55"));
        QVERIFY(x.cell("o", "p", "55").isEmpty());
        QVERIFY(x.cell("a", "p", "21").isEmpty());
    }

    void emptyWordlistGivesEmptyIndex() {
        TestProject p;
        p.add("1", "空");
        p.wl->compute_inventories();
        const HomophoneIndex x = homophones::tyzb(*p.wl);
        QVERIFY(x.isEmpty());
        QVERIFY(x.outerKeys().isEmpty());
        QVERIFY(x.cell("a", "p", "55").isEmpty());
        QVERIFY(homophones::tyzb(*p.wl, false).isEmpty());
    }

    // Both orientations hold the same contents, reached with the keys in
    // their own order; the empty initial "0" is an ordinary key.
    void orientationsAgree() {
        TestProject p;
        Word *w1 = p.add("1", "八", "pa55 a33");
        Word *w2 = p.add("2", "爸", "pa55");
        p.add("3", "包", "pau33 pa21；a33");
        morpheme(p, "八", {p.ref(w1, 0, 0), p.ref(w2, 0, 0)});
        p.wl->compute_inventories();

        const HomophoneIndex byFinal = homophones::tyzb(*p.wl, true);
        const HomophoneIndex byInitial = homophones::tyzb(*p.wl, false);
        QVERIFY(!byInitial.ym_main);
        QCOMPARE(byInitial.outerKeys(), byFinal.middleKeys());
        QCOMPARE(byInitial.middleKeys(), byFinal.outerKeys());
        for (const QString &sm : p.wl->sm)
            for (const QString &ym : p.wl->ym)
                for (const QString &sd : p.wl->sd) {
                    QCOMPARE(resultText(byInitial.cell(sm, ym, sd)), resultText(byFinal.cell(ym, sm, sd)));
                    QCOMPARE(resultText(byInitial.syllable(sm, ym, sd)),
                             resultText(byFinal.syllable(sm, ym, sd)));
                }
        QCOMPARE(resultText(byInitial.cell("0", "a", "33")), QString("M[] 1(0.1) 3(1.0)"));
        QCOMPARE(resultText(byInitial.cell("p", "a", "55")), QString("M[0]"));
    }

    // An index built before the inventories caught up still files
    // everything instead of losing it.
    void staleInventoriesLoseNothing() {
        TestProject p;
        p.add("1", "八", "pa55");
        p.wl->compute_inventories();
        p.add("2", "刀", "tau33");
        const HomophoneIndex x = homophones::tyzb(*p.wl);
        QCOMPARE(resultText(x.cell("au", "t", "33")), QString("M[] 2(0.0)"));
        QCOMPARE(resultText(x.cell("a", "p", "55")), QString("M[] 1(0.0)"));
    }

    // A realistic number of finals: every one is found in its own cell.
    void manyKeys() {
        TestProject p;
        int n = 0;
        QStringList finals;
        for (const QString &v : {"a", "e", "o", "ɛ", "ɔ", "ə", "ɤ", "ɯ", "ø", "æ"})
            for (const QString &c : {"", "n", "ŋ", "m"}) {
                finals << v + c;
                p.add(QString::number(++n), "字", "p" + v + c + "55");
            }
        p.wl->compute_inventories();
        const HomophoneIndex x = homophones::tyzb(*p.wl);
        QCOMPARE(x.outerKeys().size(), finals.size());
        for (int k = 0; k < finals.size(); ++k)
            QCOMPARE(resultText(x.cell(finals[k], "p", "55")), QStringLiteral("M[] %1(0.0)").arg(k + 1));
    }

    // `same` on one fixture, for several foci. Entries in the fixture:
    //   1 ta55            member of morpheme 0 (他, with entry 2)
    //   2 ta55 ta33       first syllable in morpheme 0, second in morpheme 1
    //   3 ta55            member of morpheme 2 (大)
    //   4 ta33；ta55      free (same syllable in its two variants, other tone)
    //   5 ta55 ka55；ta21 free
    //   6 ta33            member of morpheme 1 (塔, with entry 2)
    void same_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("j");
        QTest::addColumn<QString>("homophones");
        QTest::addColumn<QString>("same_sy");

        // The focus's own morpheme comes first although morpheme 0 stands
        // earlier; the focus's entry is left out in every variant.
        QTest::newRow("focus in later morpheme") << "3" << 0 << 0 << "M[2,0] 4(1.0) 5(0.0)"
                                                 << "M[1] 4(0.0) 5(1.0)";
        QTest::newRow("focus in first morpheme") << "1" << 0 << 0 << "M[0,2] 4(1.0) 5(0.0)"
                                                 << "M[1] 4(0.0) 5(1.0)";
        // Morphemes with a member in the focus's entry are listed all the same.
        QTest::newRow("free focus, other tone") << "4" << 0 << 0 << "M[1]" << "M[0,2] 5(0.0,1.0)";
        QTest::newRow("free focus, second variant") << "4" << 1 << 0 << "M[0,2] 5(0.0)"
                                                    << "M[1] 5(1.0)";
        QTest::newRow("focus with nothing alike") << "5" << 0 << 1 << "M[]" << "M[]";
        QTest::newRow("focus in second syllable") << "2" << 0 << 1 << "M[1] 4(0.0)"
                                                  << "M[0,2] 4(1.0) 5(0.0,1.0)";
    }
    void same() {
        QFETCH(QString, num);
        QFETCH(int, i);
        QFETCH(int, j);
        QFETCH(QString, homophones);
        QFETCH(QString, same_sy);

        TestProject p;
        Word *w1 = p.add("1", "他", "ta55");
        Word *w2 = p.add("2", "他塔", "ta55 ta33");
        Word *w3 = p.add("3", "大", "ta55");
        p.add("4", "塔", "ta33；ta55");
        p.add("5", "打卡", "ta55 ka55；ta21");
        Word *w6 = p.add("6", "塔", "ta33");
        morpheme(p, "他", {p.ref(w1, 0, 0), p.ref(w2, 0, 0)});
        morpheme(p, "塔", {p.ref(w2, 0, 1), p.ref(w6, 0, 0)});
        morpheme(p, "大", {p.ref(w3, 0, 0)});

        const Same r = homophones::same(*p.wl->get_word(num), i, j);
        QCOMPARE(resultText(r.homophones), homophones);
        QCOMPARE(resultText(r.same_sy), same_sy);
    }

    // Morphemes 0 (tone 55) and 1 (tone 33); a free focus with tone 33 in
    // the second variant of its entry.
    void sameSplitsMorphemesByTone() {
        TestProject p;
        Word *a = p.add("1", "八", "pa55");
        Word *b = p.add("2", "爸", "pa33");
        Word *f = p.add("3", "把", "ta21；pa33");
        morpheme(p, "八", {p.ref(a, 0, 0)});
        morpheme(p, "爸", {p.ref(b, 0, 0)});
        const Same r = homophones::same(*f, 1, 0);
        QCOMPARE(r.homophones.morphemes, QVector<int>{1});
        QCOMPARE(r.same_sy.morphemes, QVector<int>{0});
        QVERIFY(!r.homophones.hasEntries());
        QVERIFY(!r.same_sy.hasEntries());
    }

    // An entry whose two variants hold the same syllable: neither occurrence
    // is a homophone of the other, and other entries follow in the order
    // they were added, not by number.
    void sameLeavesOwnEntryOut() {
        TestProject p;
        p.add("20", "哥", "ko55");
        Word *f = p.add("5", "歌", "ko55；ko55 ko33");
        p.add("3", "锅", "ko55 ko55");
        for (int i = 0; i < 2; ++i) {
            const Same r = homophones::same(*f, i, 0);
            QCOMPARE(resultText(r.homophones), QString("M[] 20(0.0) 3(0.0,0.1)"));
            QCOMPARE(resultText(r.same_sy), QString("M[]"));
        }
    }

    void sameFollowsMappedSegments() {
        // x is merged into h: xa55 and ha55 are the same syllable.
        TestProject p;
        Word *f = p.add("1", "哈", "xa55");
        p.add("2", "虾", "ha55");
        QCOMPARE(resultText(homophones::same(*f, 0, 0).homophones), QString("M[] 2(0.0)"));
    }
};

QTEST_GUILESS_MAIN(TestHomophones)
#include "tst_homophones.moc"

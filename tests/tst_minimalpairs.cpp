#include "Fixtures.h"
#include "ResultText.h"
#include "analysis/MinimalPairs.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"

#include <QtTest>

class TestMinimalPairs : public QObject {
    Q_OBJECT
private slots:
    // Focus pan33: pon33 is a minimal pair and pon55 a near-minimal one in
    // the nucleus tab pon; pa33 goes to the coda tab pa, an33 to the initial
    // tab an; pan55 (tone only) and pɔŋ33 (two segments) go nowhere.
    void panExample() {
        TestProject p;
        Word *f = p.add("1", "盘", "pan33");
        for (const auto &[num, ipa] : QVector<QPair<QString, QString>>{
                 {"2", "pon33"}, {"3", "pon55"}, {"4", "pa33"}, {"5", "an33"}, {"6", "pan55"}, {"7", "pɔŋ33"}})
            p.add(num, "字" + num, ipa);

        const MinimalPairs mp = contrasts::dif_sm_yf_yw(*f, 0, 0);
        const Syllable &focus = *f->get_syl(0, 0);

        QCOMPARE(mp.yf.keys, QStringList{"o"});
        QCOMPARE(contrasts::mp_title(focus, Contrast::Nucleus, "o"), QString("pon"));
        QCOMPARE(resultText(mp.yf.group("o")->same_tone), QString("M[] 2(0.0)"));
        QCOMPARE(resultText(mp.yf.group("o")->other_tone), QString("M[] 3(0.0)"));

        QCOMPARE(mp.yw.keys, QStringList{"0"});
        QCOMPARE(contrasts::mp_title(focus, Contrast::Coda, "0"), QString("pa"));
        QCOMPARE(resultText(mp.yw.group("0")->same_tone), QString("M[] 4(0.0)"));
        QVERIFY(mp.yw.group("0")->other_tone.isEmpty());

        QCOMPARE(mp.sm.keys, QStringList{"0"});
        QCOMPARE(contrasts::mp_title(focus, Contrast::Initial, "0"), QString("an"));
        QCOMPARE(resultText(mp.sm.group("0")->same_tone), QString("M[] 5(0.0)"));
        QCOMPARE(&mp.table(Contrast::Initial), &mp.sm);
        QVERIFY(!mp.sm.group("p"));
    }

    // Keys stand in the order first met, entries before morphemes: tan is
    // met first in entry 2 although morpheme 0 (kan) is walked later and k
    // sorts before t; the focus entry's second syllable takes part, and a
    // morpheme member shows both in its entry and through its morpheme.
    void orderAndMorphemes() {
        TestProject p;
        Word *f = p.add("1", "盘子", "pan33 man55");
        p.add("2", "摊", "tan33");
        Word *k1 = p.add("3", "看", "kan33");
        Word *k2 = p.add("4", "刊", "kan55");
        Morpheme *m = Morpheme::create(p.wl.get(), QString("看"), {p.ref(k1, 0, 0)});
        QVERIFY(m);
        QVERIFY(Morpheme::create(p.wl.get(), QString("刊"), {p.ref(k2, 0, 0)}));

        const MinimalPairs mp = contrasts::dif_sm_yf_yw(*f, 0, 0);
        QCOMPARE(mp.sm.keys, (QStringList{"m", "t", "k"}));
        QCOMPARE(resultText(mp.sm.group("m")->other_tone), QString("M[] 1(0.1)"));
        QCOMPARE(resultText(mp.sm.group("k")->same_tone), QString("M[0] 3(0.0)"));
        QCOMPARE(resultText(mp.sm.group("k")->other_tone), QString("M[1] 4(0.0)"));
        QVERIFY(mp.yf.isEmpty());
        QVERIFY(mp.yw.isEmpty());
    }

    void titles_data() {
        QTest::addColumn<bool>("medials");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("initial of ti") << false << "ti55" << int(Contrast::Initial) << "p" << "pi";
        QTest::newRow("nucleus into empty nucleus") << false << "ti55" << int(Contrast::Nucleus) << "a" << "tai";
        QTest::newRow("coda of ti") << false << "ti55" << int(Contrast::Coda) << "0" << "t";
        QTest::newRow("zero initial") << false << "tau33" << int(Contrast::Initial) << "0" << "au";
        QTest::newRow("aspirate") << false << "pa55" << int(Contrast::Initial) << "pʰ" << "pʰa";
        QTest::newRow("nucleus of ti, medials cut") << true << "ti55" << int(Contrast::Nucleus) << "a" << "ta";
        QTest::newRow("medial taken away") << true << "tian55" << int(Contrast::Medial) << "0" << "tan";
        QTest::newRow("medial put in") << true << "tan55" << int(Contrast::Medial) << "u" << "tuan";
        QTest::newRow("nucleus behind a medial") << true << "tiau55" << int(Contrast::Nucleus) << "ə" << "tiəu";
    }
    void titles() {
        QFETCH(bool, medials);
        QFETCH(QString, focus);
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, title);
        TestProject p;
        p.wl->settings.cut_medials = medials;
        Word *w = p.add("1", "字", focus);
        QCOMPARE(contrasts::mp_title(*w->get_syl(0, 0), Contrast(kind), key), title);
    }

    // With medials cut, tian and tan contrast in the medial; without, they
    // differ in nucleus and coda and do not contrast at all.
    void medialContrast() {
        for (bool medials : {true, false}) {
            TestProject p;
            p.wl->settings.cut_medials = medials;
            Word *f = p.add("1", "天", "tʰian55");
            p.add("2", "摊", "tʰan55");
            p.add("3", "贪", "tʰan33");
            p.add("4", "偏", "pʰian55");
            const MinimalPairs mp = contrasts::dif_sm_yf_yw(*f, 0, 0);
            QCOMPARE(mp.sm.keys, QStringList{"pʰ"});
            if (medials) {
                QCOMPARE(mp.jy.keys, QStringList{"0"});
                QCOMPARE(&mp.table(Contrast::Medial), &mp.jy);
                QCOMPARE(resultText(mp.jy.group("0")->same_tone), QString("M[] 2(0.0)"));
                QCOMPARE(resultText(mp.jy.group("0")->other_tone), QString("M[] 3(0.0)"));
            } else {
                QVERIFY(mp.jy.isEmpty());
            }
            QVERIFY(mp.yf.isEmpty());
            QVERIFY(mp.yw.isEmpty());
        }
    }

    // Tone-only differences and identical syllables are no contrast; a
    // syllable differing in two segments is none either.
    void nothingToContrast() {
        TestProject p;
        Word *f = p.add("1", "刀", "tau33");
        p.add("2", "到", "tau55 tau33 kai33");
        const MinimalPairs mp = contrasts::dif_sm_yf_yw(*f, 0, 0);
        QVERIFY(mp.sm.isEmpty());
        QVERIFY(mp.yf.isEmpty());
        QVERIFY(mp.yw.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMinimalPairs)
#include "tst_minimalpairs.moc"

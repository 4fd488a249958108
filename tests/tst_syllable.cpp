#include "Fixtures.h"
#include "model/ProjectFile.h"
#include "model/Syllable.h"

#include <QtTest>

class TestSyllable : public QObject {
    Q_OBJECT
private slots:
    void segmentation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("cut");
        QTest::addColumn<QStringList>("segments"); // sm, ym, yf, yw, sd
        QTest::newRow("ta55") << "ta55" << QList<int>{1, 2, 2} << QStringList{"t", "a", "a", "0", "55"};
        QTest::newRow("tai55") << "tai55" << QList<int>{1, 3, 2} << QStringList{"t", "ai", "a", "i", "55"};
        QTest::newRow("taŋ33") << "taŋ33" << QList<int>{1, 3, 2} << QStringList{"t", "aŋ", "a", "ŋ", "33"};
        QTest::newRow("tʰa55") << "tʰa55" << QList<int>{2, 3, 3} << QStringList{"tʰ", "a", "a", "0", "55"};
        QTest::newRow("a21") << "a21" << QList<int>{0, 1, 1} << QStringList{"0", "a", "a", "0", "21"};
        QTest::newRow("au33") << "au33" << QList<int>{0, 2, 1} << QStringList{"0", "au", "a", "u", "33"};
        QTest::newRow("m̩55") << "m̩55" << QList<int>{2, 2, 2} << QStringList{"m̩", "0", "0", "0", "55"};
        QTest::newRow("ti55") << "ti55" << QList<int>{1, 2, 1} << QStringList{"t", "i", "0", "i", "55"};
        QTest::newRow("tiau55") << "tiau55" << QList<int>{1, 4, 1} << QStringList{"t", "iau", "0", "iau", "55"};
        QTest::newRow("tja55") << "tja55" << QList<int>{1, 3, 3} << QStringList{"t", "ja", "ja", "0", "55"};
        QTest::newRow("xa55") << "xa55" << QList<int>{1, 2, 2} << QStringList{"h", "a", "a", "0", "55"};
        QTest::newRow("sʲa33") << "sʲa33" << QList<int>{2, 3, 3} << QStringList{"s", "a", "a", "0", "33"};
        QTest::newRow("ŋ55") << "ŋ55" << QList<int>{1, 1, 1} << QStringList{"ŋ", "0", "0", "0", "55"};
        // Texts no transcription gives, as a damaged file may hold: the
        // points stay in order.
        QTest::newRow("letters after the tone") << "ka5ta" << QList<int>{1, 2, 2}
                                                << QStringList{"k", "a", "a", "0", "5ta"};
        QTest::newRow("nucleus only after the tone") << "@a5ka" << QList<int>{2, 2, 2}
                                                     << QStringList{"@a", "0", "0", "0", "5ka"};
        QTest::newRow("extension B inside") << QString::fromUcs4(U"t\U00020BB7a55")
                                            << QList<int>{0, 3, 3}
                                            << QStringList{"0", QString::fromUcs4(U"t\U00020BB7a"),
                                                           QString::fromUcs4(U"t\U00020BB7a"), "0", "55"};
    }
    void segmentation() {
        QFETCH(QString, text);
        QFETCH(QList<int>, cut);
        QFETCH(QStringList, segments);
        TestProject p;
        const auto c = p.wl->cut(text);
        QCOMPARE((QList<int>{c[0], c[1], c[2]}), cut);
        Syllable *s = p.wl->syllable_from_text(text);
        QCOMPARE((QStringList{s->sm, s->ym, s->yf, s->yw, s->sd}), segments);
    }

    void mappingMergesSegments() {
        TestProject p;
        Syllable *x = p.wl->syllable_from_text(QStringLiteral("xa55"));
        Syllable *h = p.wl->syllable_from_text(QStringLiteral("ha55"));
        QVERIFY(x->sameAs(*h));
        QCOMPARE(x->phoneme, QStringLiteral("ha55"));
        QCOMPARE(x->syllable, QStringLiteral("xa55"));
        Syllable *ng = p.wl->syllable_from_text(QStringLiteral("ŋ55"));
        QCOMPARE(ng->smym, QStringLiteral("ŋ"));
        QCOMPARE(ng->phoneme, QStringLiteral("ŋ55"));
    }

    void manualCut() {
        TestProject p;
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("掉"), QStringLiteral("tiau55"));
        Syllable *s = w->get_syl(0, 0);
        s->manual_set(1, 3);
        QVERIFY(s->manual);
        QCOMPARE(s->yf, QStringLiteral("ia"));
        QCOMPARE(s->yw, QStringLiteral("u"));
        p.prompter.clear();
        p.wl->change_yw_vowels(QStringLiteral("u"));
        QCOMPARE(s->yf, QStringLiteral("ia"));
        s->manual_cancel();
        QVERIFY(!s->manual);
        QCOMPARE(s->yf, QStringLiteral("ia"));  // with yw_vowels "u" the coda starts at u
        QCOMPARE(s->yw, QStringLiteral("u"));
        p.wl->change_yw_vowels(QStringLiteral("iuy"));
        QCOMPARE(s->yf, QStringLiteral("0"));
        QCOMPARE(s->yw, QStringLiteral("iau"));
    }

    // Points given out of order are put in order: the project saved with
    // them opens again.
    void manualCutOutOfOrder() {
        TestProject p;
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("掉"), QStringLiteral("tiau55"));
        Syllable *s = w->get_syl(0, 0);
        s->manual_set(3, 1);
        QVERIFY(s->cut[0] <= s->cut[2] && s->cut[2] <= s->cut[1]);
        QCOMPARE(s->cut[1], 4);
        const QByteArray bytes = ProjectFile::serialize(*p.wl);
        QCOMPARE(ProjectFile::serialize(*ProjectFile::parse(bytes)), bytes);
    }

    void fromSegments() {
        TestProject p;
        Syllable *s = p.wl->syllable_from_segments(QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("55"));
        QCOMPARE(s->phoneme, QStringLiteral("a55"));
        QCOMPARE(s->syllable, QStringLiteral("a55"));
        QVERIFY(!s->inEntry());
        QVERIFY(!s->hasCut);
        QCOMPARE(s->yf, QStringLiteral("a"));
        QCOMPARE(s->yw, QStringLiteral("0"));
    }

    void variantsText() {
        QCOMPARE(Wordlist::variants_text(Wordlist::defaultVariants()),
                 QStringLiteral("'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']"));
        QCOMPARE(Wordlist::variants_text({}), QString());
    }

    void readVariants_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("roundTrip");
        QTest::newRow("default form") << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']" << true
                                      << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']";
        QTest::newRow("free space, double quotes, trailing commas")
            << " \"v\" :[ 'v' ,\"ʋ\", ] ,\n 'h':['h'],  " << true << "'v': ['v', 'ʋ'], 'h': ['h']";
        QTest::newRow("repeated key: first place, last list")
            << "'a': ['a'], 'b': ['b'], 'a': ['a', 'e']" << true << "'a': ['a', 'e'], 'b': ['b']";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("blank") << "   " << true << "";
        QTest::newRow("braces") << "{'v': ['v']}" << false << "";
        QTest::newRow("missing colon") << "'v' ['v']" << false << "";
        QTest::newRow("unquoted") << "v: [v]" << false << "";
        QTest::newRow("unterminated") << "'v': ['v'" << false << "";
        QTest::newRow("double comma") << "'v': ['v'],, 'h': ['h']" << false << "";
        QTest::newRow("junk after") << "'v': ['v'] x" << false << "";
    }
    void readVariants() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, roundTrip);
        const std::optional<VariantMap> map = Wordlist::parse_variants(text);
        QCOMPARE(map.has_value(), ok);
        if (ok) QCOMPARE(Wordlist::variants_text(*map), roundTrip);
    }

    void checkVariants_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("default") << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']" << true
                                 << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']";
        QTest::newRow("x under h and k") << "'h': ['h', 'x'], 'k': ['k', 'x']" << false << "";
        QTest::newRow("empty segment") << "'h': ['h', '']" << false << "";
        QTest::newRow("key normalised") << "'ʦ': ['ʦʰ']" << true << "'ts': ['ts', 'tsʰ']";
        QTest::newRow("key moved to front") << "'h': ['x', 'h']" << true << "'h': ['h', 'x']";
        QTest::newRow("key added to its list") << "'h': ['x']" << true << "'h': ['h', 'x']";
    }
    void checkVariants() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        VariantMap map = *Wordlist::parse_variants(text);
        QCOMPARE(Wordlist::check_variants(map), valid);
        if (valid) QCOMPARE(Wordlist::variants_text(map), normalised);
    }

    void changeVariants() {
        TestProject p;
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("哈"), QStringLiteral("xa55"));
        QCOMPARE(w->get_syl(0, 0)->sm, QStringLiteral("h"));
        QCOMPARE(p.wl->change_variants(QStringLiteral("nonsense")), std::optional<bool>());
        QCOMPARE(p.wl->change_variants(QStringLiteral("'h': ['h', 'x'], 'k': ['k', 'x']")), std::optional<bool>(false));
        QCOMPARE(Wordlist::variants_text(p.wl->variants), Wordlist::variants_text(Wordlist::defaultVariants()));
        QCOMPARE(p.wl->change_variants(QString()), std::optional<bool>(true));
        QVERIFY(p.wl->variants.isEmpty());
        QCOMPARE(w->get_syl(0, 0)->sm, QStringLiteral("x"));
        QVERIFY(p.prompter.texts(QStringLiteral("tell")).contains(QStringLiteral("设置成功。")));
    }
};

QTEST_GUILESS_MAIN(TestSyllable)
#include "tst_syllable.moc"

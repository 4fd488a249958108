/*
 * Checks how a typed or imported cell of transcription is cut into variants, and how those become
 * the syllables of an entry. cut_sep returns a ParseResult with the variants it could read and one
 * message string for what it could not; add_word then turns variants into a Word whose syllables
 * the later tests inspect. Every test builds its own TestProject with a scripted prompter: answers
 * are queued before the call, and asked records the questions put.
 */
#include "Fixtures.h"
#include "model/Syllable.h"
#include "model/Text.h"

#include <QtTest>

// Qt Test stores the cells of a row by metatype, so addColumn and QFETCH need this for
// RawVariants.
Q_DECLARE_METATYPE(RawVariants)

static RawVariants vs(std::initializer_list<std::pair<const char *, const char *>> l) {
    RawVariants out;
    for (const auto &p : l) out.push_back({QString::fromUtf8(p.first), QString::fromUtf8(p.second)});
    return out;
}

class TestParse : public QObject {
    Q_OBJECT
private slots:
    void cutSep_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RawVariants>("variants"); // [name, transcription]
        QTest::addColumn<QString>("message");
        QTest::newRow("separator with name") << "ka55；kʰa33（老）" << vs({{"", "ka55"}, {"老", "kʰa33"}}) << "";
        QTest::newRow("ipa first") << "ka55天kʰa33地" << vs({{"天", "ka55"}, {"地", "kʰa33"}}) << "";
        QTest::newRow("ipa last") << "天ka55地kʰa33" << vs({{"天", "ka55"}, {"地", "kʰa33"}}) << "";
        QTest::newRow("trailing remark") << "天ka55。" << vs({{"天。", "ka55"}}) << "";
        // Here the blank stands after a tone, so it marks no boundary of its own; without a
        // separator or gloss both syllables form one variant.
        QTest::newRow("blanks vanish") << "ka55 kʰa33" << vs({{"", "ka55kʰa33"}}) << "";
        // A faulty chunk costs only itself: the empty one gives a message while the variants on
        // both sides are kept.
        QTest::newRow("empty middle chunk") << "ka55;;kʰa33" << vs({{"", "ka55"}, {"", "kʰa33"}}) << "没有记音。";
        QTest::newRow("no tone at the end") << "ka" << vs({}) << "ka最后一位不是声调。";
        QTest::newRow("tone first") << "55ka33" << vs({}) << "55ka33第一位是声调。";
        // A separator at the end is silent, one at the start leaves an empty chunk that is
        // reported.
        QTest::newRow("trailing separator") << "ka55；" << vs({{"", "ka55"}}) << "";
        QTest::newRow("leading separator") << "；ka55" << vs({{"", "ka55"}}) << "没有记音。";
        // The brackets do not shield ta, which is made of transcription letters: it joins ka55 to
        // ka55ta, and that ends without a tone.
        QTest::newRow("name of letters joins transcription") << "ka55（ta）" << vs({}) << "ka55ta最后一位不是声调。";
        QTest::newRow("或 in a gloss") << "天或地ka55" << vs({{"地", "ka55"}}) << "天没有记音。";
        QTest::newRow("messages in chunk order") << "ka；55ta3；ti33" << vs({{"", "ti33"}})
                                                 << "ka最后一位不是声调。55ta3第一位是声调。";
        // U+3000 inside a name survives when separators divide the text and is dropped when the
        // text is divided by transcription and gloss alone.
        QTest::newRow("ideographic space in name, separator mode")
            << "ka55（老\u3000派）；ta33" << vs({{"老\u3000派", "ka55"}, {"", "ta33"}}) << "";
        QTest::newRow("ideographic space dropped, ipa first") << "ka55（老\u3000派）" << vs({{"老派", "ka55"}}) << "";
        QTest::newRow("white space only") << " \t " << vs({}) << "";
        // The empty list is only a filler: cutSep knows this row by its tag, checks it by hand and
        // returns before comparing the column. A renamed row would be compared with the filler and
        // fail.
        QTest::newRow("extension B gloss") << QString::fromUcs4(U"\U00020BB7ka55") << vs({}) << "";
    }
    void cutSep() {
        QFETCH(QString, text);
        QFETCH(RawVariants, variants);
        QFETCH(QString, message);
        TestProject p;
        const ParseResult r = p.wl->cut_sep(text);
        QCOMPARE(r.message, message);
        if (QString(QTest::currentDataTag()) == QLatin1String("extension B gloss")) {
            QCOMPARE(r.variants.size(), 1);
            QCOMPARE(r.variants[0].name, QString::fromUcs4(U"\U00020BB7"));
            QCOMPARE(r.variants[0].text, QStringLiteral("ka55"));
            return;
        }
        QCOMPARE(r.variants, variants);
        QVERIFY(p.prompter.asked.isEmpty());
    }

    void freeSeparatorSkipsLettersInText() {
        TestProject p;
        // The queued 不是 is for the letter A, which then counts as gloss text: it joins the name A天
        // instead of the transcription.
        p.prompter.answers << QStringLiteral("不是");
        const ParseResult r = p.wl->cut_sep(QStringLiteral("ka55A天kʰa33地"));
        QCOMPARE(r.variants, vs({{"A天", "ka55"}, {"地", "kʰa33"}}));
        QCOMPARE(r.message, QString());
    }

    void importMessages() {
        TestProject p;
        // The context counts rows from zero: 4 comes out as 第5行 in the messages.
        ImportContext ctx{4, QStringLiteral("12")};
        // Four faults in a row: an empty chunk, no tone, a tone first, and a blank that ends teŋ
        // before any tone. Each gets its own sentence, in this order.
        const ParseResult r = p.wl->cut_sep(QStringLiteral("；ka；55a3；teŋ ta3"), &ctx);
        QCOMPARE(r.message, QStringLiteral("第5行编号为12的，“”没有记音。"
                                           "请检查第5行编号为12的记音，ka最后一位不是声调。"
                                           "请检查第5行编号为12的记音，55a3第一位是声调。"
                                           "请检查第5行编号为12的记音，teŋ最后一位不是声调。"));
    }

    void questionNamesWholeText() {
        TestProject p;
        p.prompter.answers << QStringLiteral("不是");
        const ParseResult r = p.wl->cut_sep(QStringLiteral("ka55!"));
        QCOMPARE(p.prompter.asked.size(), 1);
        QVERIFY(p.prompter.asked[0].text.startsWith(QStringLiteral("在 ka55! 中，字符 !")));
        QCOMPARE(r.variants, vs({{"!", "ka55"}}));
        // Answered once: the next text with it asks nothing.
        p.wl->cut_sep(QStringLiteral("ta33!"));
        QCOMPARE(p.prompter.asked.size(), 1);
    }

    void userToneCharacter() {
        TestProject p;
        p.prompter.answers << QStringLiteral("声调字母");
        const ParseResult r = p.wl->cut_sep(QStringLiteral("kaX"));
        QCOMPARE(r.message, QString());
        QCOMPARE(r.variants, vs({{"", "kaX"}}));
        // Only the fixed tone characters end syllables.
        Word *w = p.wl->add_word(p.wl->make_num(QStringLiteral("1")), QStringLiteral("天"),
                                 vs({{"", "kaXta5"}}), QString());
        // Were X to end a syllable, kaXta5 would be cut into kaX and ta5.
        QCOMPARE(w->ipalist[0].syllables.size(), 1);
    }

    // Cells of published dialect lists, as the import reads them
    // (normalised, parsed, cut): each variant as its syllables with their
    // tones, variants apart by "；".
    void toneNotations_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("message");
        QTest::newRow("neutral tone") << "ʂaŋ⁰" << "ʂaŋ0(0)" << "";
        QTest::newRow("neutral tone ends a syllable") << "pan⁰ʂaŋr²¹⁴" << "pan0(0) ʂaŋr214(214)" << "";
        QTest::newRow("tone number six") << "ma⁶" << "ma6(6)" << "";
        QTest::newRow("seven to nine") << "ta⁷ka⁸pa⁹" << "ta7(7) ka8(8) pa9(9)" << "";
        QTest::newRow("sandhi tone in subscript") << "pʰianr⁵¹₅₅" << "pʰianr51₅₅(51+55)" << "";
        QTest::newRow("sandhi tone before the next syllable")
            << "tʰiɛn⁵⁵₂₁ʂaŋ⁰" << "tʰiɛn55₂₁(55+21) ʂaŋ0(0)" << "";
        QTest::newRow("two variants") << "iaŋ²¹⁴₂₁；iaŋ²¹⁴" << "iaŋ214₂₁(214+21)；iaŋ214(214)" << "";
        QTest::newRow("subscript run at the start") << "₂₁ʂaŋ⁰" << "" << "₂₁ʂaŋ0第一位是声调。";
        // The three ways of writing citation and sandhi tone come out as one.
        QTest::newRow("superscript minus") << "ʂuei²¹⁴⁻³⁵" << "ʂuei214₃₅(214+35)" << "";
        QTest::newRow("hyphen between digits") << "ʂuei214-35" << "ʂuei214₃₅(214+35)" << "";
        QTest::newRow("superscript minus, syllables apart")
            << "fa²¹⁻⁵⁵ tʰu⁵³ lo²¹" << "fa21₅₅(21+55) tʰu53(53) lo21(21)" << "";
        QTest::newRow("subscripts only") << "ma₅₅" << "ma₅₅(55)" << "";
        QTest::newRow("neutral tone stays a tone") << "tsɿ⁰" << "tsɿ0(0)" << "";
        QTest::newRow("stray superscript minus left out") << "ma⁻⁵⁵" << "ma55(55)" << "";
        // A blank between letters ends the syllable before it.
        QTest::newRow("blank ends a toneless syllable")
            << "tʰeŋ dʑia²¹⁻⁴⁴" << "" << "tʰeŋ最后一位不是声调。";
        QTest::newRow("blank before a tone") << "ka 55" << "ka55(55)" << "";
        QTest::newRow("blank after a tone") << "ka55 ta33" << "ka55(55) ta33(33)" << "";
        QTest::newRow("blank, separator mode") << "ka55；tʰeŋ dʑia21（老）" << "ka55(55)" << "tʰeŋ最后一位不是声调。";
        QTest::newRow("tab ends a syllable") << "ka\tta33" << "" << "ka最后一位不是声调。";
    }
    void toneNotations() {
        QFETCH(QString, cell);
        QFETCH(QString, cut);
        QFETCH(QString, message);
        TestProject p;
        // standardize runs first, as in the import, so messages quote the normalised text: ₂₁ʂaŋ⁰
        // is reported as ₂₁ʂaŋ0.
        const ParseResult r = p.wl->cut_sep(chars::standardize(cell));
        QCOMPARE(r.message, message);
        QVERIFY(p.prompter.asked.isEmpty());
        QStringList variants;
        // No variants means nothing to add, and cut is then compared with an empty string.
        if (!r.variants.isEmpty()) {
            Word *w = p.wl->add_word(p.wl->make_num(QStringLiteral("1")), QStringLiteral("天"), r.variants, QString());
            for (const Variant &v : w->ipalist) {
                QStringList syllables;
                // Each syllable prints as text(sd+sandhi), with the plus only when there is a
                // sandhi tone: ʂuei214₃₅ gives ʂuei214₃₅(214+35).
                for (const Syllable *s : v.syllables)
                    syllables << QStringLiteral("%1(%2%3)").arg(s->syllable, s->sd,
                                                               s->sandhi.isEmpty() ? QString() : "+" + s->sandhi);
                variants << syllables.join(QLatin1Char(' '));
            }
        }
        QCOMPARE(variants.join(QStringLiteral("；")), cut);
    }

    void syllables_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("syllables");
        QTest::newRow("two") << "ka55ta33" << QStringList{"ka55", "ta33"};
        QTest::newRow("one") << "tʰau214" << QStringList{"tʰau214"};
        // Here the text goes to add_word without chars::standardize, so superscript digits must
        // end a syllable themselves and stay in its text.
        QTest::newRow("superscript tones") << "ka⁵⁵ta³" << QStringList{"ka⁵⁵", "ta³"};
    }
    void syllables() {
        QFETCH(QString, text);
        QFETCH(QStringList, syllables);
        TestProject p;
        Word *w = p.wl->add_word(p.wl->make_num(QStringLiteral("1")), QStringLiteral("天"),
                                 RawVariants{{QString(), text}}, QString());
        QStringList got;
        for (int j = 0; j < w->ipalist[0].syllables.size(); ++j) {
            Syllable *s = w->ipalist[0].syllables[j];
            got << s->syllable;
            // Each syllable carries the way back to its entry: word, variant index and position,
            // here (w, 0, j).
            QCOMPARE(s->wordij.word, w);
            QCOMPARE(s->wordij.i, 0);
            QCOMPARE(s->wordij.j, j);
        }
        QCOMPARE(got, syllables);
    }
};

QTEST_GUILESS_MAIN(TestParse)
#include "tst_parse.moc"

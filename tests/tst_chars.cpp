/*
 * Checks the character classes, the rewriting of typed IPA into standard form, and the question
 * put to the user about a character that none of the classes covers. The functions in chars are
 * called on plain strings or code points. The class tests go through the word list of a fresh
 * TestProject, whose prompter hands out the answers queued in it and records the questions in
 * asked. An answer therefore has to be queued before the isipa call that needs it.
 */
#include "Fixtures.h"
#include "model/Chars.h"
#include "model/Text.h"

#include <QtTest>

class TestChars : public QObject {
    Q_OBJECT
private slots:
    void baseSets() {
        const QString sets[] = {chars::baseConsonants(), chars::baseVowels(), chars::baseDiacritics(),
                                chars::baseTones()};
        // In the order of sets: consonants, vowels, diacritics, tones, 162 + 59 + 35 + 25 = 281
        // different characters. A character added to a base set means a new number here.
        const int sizes[] = {162, 59, 35, 25};
        QSet<uint> all;
        // The set all lives across the four rounds, so a character listed in two sets is caught as
        // well as one repeated within a set.
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(text::length(sets[k]), sizes[k]);
            for (uint cp : text::codePoints(sets[k])) {
                QVERIFY2(!all.contains(cp), "base sets overlap or repeat a character");
                all.insert(cp);
            }
        }
    }

    void standardize_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The t turns retroflex because ʂ follows it, and the tone letters become digits: ˥ is 5
        // and ˩ is 1, so ˥˩ gives 51.
        QTest::newRow("retroflex affricate and tone letters") << "tʂʰa˥˩" << "ʈʂʰa51";
        QTest::newRow("ligature, colon, superscripts") << "ʦʰa:²¹" << "tsʰaː21";
        QTest::newRow("full-width letters") << "ｋａ55" << "ka55";
        // The full-width letter ends as ASCII g and not as ɡ, although an ASCII g typed directly
        // becomes ɡ in the next row: the result of one rule is not fed to the other.
        QTest::newRow("full-width g stays ASCII") << "ｇa55" << "ga55";
        QTest::newRow("ASCII g becomes script g") << "ga55" << "ɡa55";
        QTest::newRow("dz ligature") << "ʣa33" << "dza33";
        QTest::newRow("palatal affricates") << "tça dʝa ȶɕa ȡʑa" << "cça ɟʝa tɕa dʑa";
        QTest::newRow("dʐ") << "dʐa" << "ɖʐa";
        QTest::newRow("neutral tone and tone numbers above five") << "ʂaŋ⁰ma⁶⁷⁸⁹" << "ʂaŋ0ma6789";
        // Superscripts turn into plain digits but subscripts stay, which keeps the sandhi tone ₅₅
        // apart from the tone 51 before it.
        QTest::newRow("subscript sandhi tone kept") << "pʰianr⁵¹₅₅" << "pʰianr51₅₅";
        // In ttʂʦʂ the first t stays, tʂ gives ʈʂ, and ʦ opens into ts. The s then stands between
        // that t and the last ʂ, so the t is left as it is.
        QTest::newRow("rules side by side and repeated") << "ttʂʦʂ:˥ ggʦʦ" << "tʈʂtsʂː5 ɡɡtsts";
        QTest::newRow("untouched") << "天 ka55；" << "天 ka55；";
    }
    void standardize() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(chars::standardize(in), out);
    }

    void classes() {
        TestProject p;
        for (uint cp : text::codePoints(QStringLiteral("jwɥʋᶹ"))) {
            QVERIFY(p.wl->isVowel(cp));
            QVERIFY(!p.wl->isConsonant(cp));
        }
        QVERIFY(p.wl->isTone('7'));
        QVERIFY(p.wl->isTone(0x2085)); // ₅, a sandhi tone
        QVERIFY(p.wl->isDiacritic(':'));
        QVERIFY(p.prompter.asked.isEmpty());
    }

    void neverAsked_data() {
        QTest::addColumn<uint>("cp");
        QTest::newRow("Chinese") << uint(0x6C34);
        QTest::newRow("full-width semicolon") << uint(0xFF1B);
        QTest::newRow("blank") << uint(' ');
        QTest::newRow("ideographic space") << uint(0x3000);
        QTest::newRow("extension B") << uint(0x20BB7);
        QTest::newRow("curly quote") << uint(0x201C);
        QTest::newRow("low line") << uint('_');
    }
    void neverAsked() {
        QFETCH(uint, cp);
        TestProject p;
        // The second argument is the text around the character, which the question would quote.
        QVERIFY(!p.wl->isipa(cp, QStringLiteral("x")));
        QVERIFY(p.prompter.asked.isEmpty());
    }

    void question_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ipa");
        QTest::newRow("不是") << "不是" << false;
        QTest::newRow("辅音字母") << "辅音字母" << true;
        QTest::newRow("元音字母") << "元音字母" << true;
        QTest::newRow("附加符号") << "附加符号" << true;
        QTest::newRow("声调字母") << "声调字母" << true;
    }
    void question() {
        QFETCH(QString, answer);
        QFETCH(bool, ipa);
        TestProject p;
        p.prompter.answers << answer;
        QCOMPARE(p.wl->isipa('!', QStringLiteral("ka!55")), ipa);
        QCOMPARE(p.prompter.asked.size(), 1);
        const auto &q = p.prompter.asked.first();
        QCOMPARE(q.title, QStringLiteral("提示"));
        QCOMPARE(q.text, QStringLiteral("在 ka!55 中，字符 !（U+0021 EXCLAMATION MARK） 是否是IPA字母？\n"
                                        "选择后将所有字符!按所选处理。"));
        // An answer is the text of a button; the first means not IPA, the other four name the
        // class to put the character in.
        QCOMPARE(q.buttons, (QStringList{"不是", "辅音字母", "元音字母", "附加符号", "声调字母"}));
        QCOMPARE(q.parent, Prompter::Parent::Frame);
        // Asked once per character per word list.
        QCOMPARE(p.wl->isipa('!'), ipa);
        QCOMPARE(p.prompter.asked.size(), 1);
    }

    void questionWithoutContext() {
        TestProject p;
        p.prompter.answers << QStringLiteral("不是");
        p.wl->isipa('-');
        // With no surrounding text given, the opening "在 … 中，" is left out.
        QCOMPARE(p.prompter.asked.first().text,
                 QStringLiteral("字符 -（U+002D HYPHEN-MINUS） 是否是IPA字母？\n选择后将所有字符-按所选处理。"));
    }

    // What the question shows beside a character the fonts may not draw.
    void describe_data() {
        QTest::addColumn<uint>("cp");
        QTest::addColumn<QString>("text");
        QTest::newRow("Thai") << uint(0x0E45) << "U+0E45 THAI CHARACTER LAKKHANGYAO";
        // The number is padded to four digits, so 0x07 shows as U+0007, while 0x1D400 keeps its
        // five.
        QTest::newRow("control character") << uint(0x07) << "U+0007 BELL";
        QTest::newRow("beyond the BMP") << uint(0x1D400) << "U+1D400 MATHEMATICAL BOLD CAPITAL A";
        QTest::newRow("in a range") << uint(0xAC01) << "U+AC01 HANGUL SYLLABLE";
        // A code point without a name gives the number alone, with no blank after it.
        QTest::newRow("unassigned") << uint(0x0378) << "U+0378";
    }
    void describe() {
        QFETCH(uint, cp);
        QFETCH(QString, text);
        QCOMPARE(chars::describe(cp), text);
    }

    void changeAsVowelsAsksAgain() {
        TestProject p;
        // Answers are used in order: Q becomes a consonant and ~ a diacritic.
        p.prompter.answers << QStringLiteral("辅音字母") << QStringLiteral("附加符号");
        QVERIFY(p.wl->isipa('Q'));
        QVERIFY(p.wl->isipa('~'));
        p.wl->change_as_vowels(QStringLiteral("jw"));
        QVERIFY(p.prompter.texts(QStringLiteral("tell")).contains(QStringLiteral("设置成功。")));
        // ɥ is a consonant again, Q was dropped with the rebuild, ~ stays a diacritic.
        QVERIFY(p.wl->isConsonant(0x0265));
        QVERIFY(!p.wl->isVowel(0x0265));
        QVERIFY(p.wl->isDiacritic('~'));
        // Forgets the earlier questions, so that the count below covers the second question about
        // Q alone.
        p.prompter.clear();
        p.prompter.answers << QStringLiteral("元音字母");
        QVERIFY(p.wl->isipa('Q'));
        QCOMPARE(p.prompter.texts(QStringLiteral("ask")).size(), 1);
        QVERIFY(p.wl->isVowel('Q'));
    }
};

QTEST_GUILESS_MAIN(TestChars)
#include "tst_chars.moc"

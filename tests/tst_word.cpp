/*
 * Checks the text a Word makes of its variants and what happens to the word list and its morphemes
 * when words are renumbered, overwritten, merged or given new variants. Apart from the letter
 * test, each test builds its own TestProject, adds words with p.add and then inspects the returned
 * Word, p.wl and the prompter. Since add asks its question while it runs, the button to press has
 * to be queued in p.prompter.answers before the call.
 */
#include "Fixtures.h"
#include "model/Syllable.h"

#include <QtTest>

class TestWord : public QObject {
    Q_OBJECT
private slots:
    void oneLine() {
        TestProject p;
        Word *w = p.add("1", "卡", "ka55；kʰa33（老）");
        QCOMPARE(w->one_line(), QStringLiteral("ka55；kʰa33（老）"));
        // The one-line form parses back into the same variants.
        QCOMPARE(p.wl->cut_sep(w->one_line()).variants,
                 (RawVariants{{"", "ka55"}, {"老", "kʰa33"}}));
        Word *empty = p.add("2", "空");
        QCOMPARE(empty->one_line(), QString());
    }

    // Letters go to unnamed variants alone. In the third row 老 uses no letter, so the variant
    // after it is B, not C. A lone unnamed variant gets the bare gloss in Latin mode but still 甲
    // in Tiangan mode.
    void names_data() {
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<QStringList>("latin");
        QTest::addColumn<QStringList>("tiangan");
        QTest::newRow("one unnamed") << "ka55" << QStringList{"天"} << QStringList{"甲"};
        QTest::newRow("two unnamed") << "ka55；ta33" << QStringList{"天-A", "天-B"} << QStringList{"甲", "乙"};
        QTest::newRow("named in between") << "ka55；ta33（老）；pa21"
                                          << QStringList{"天-A", "天-老", "天-B"} << QStringList{"甲", "老", "乙"};
        QTest::newRow("one named") << "ka55（老）" << QStringList{"天-老"} << QStringList{"老"};
    }
    void names() {
        QFETCH(QString, ipa);
        QFETCH(QStringList, latin);
        QFETCH(QStringList, tiangan);
        TestProject p;
        Word *w = p.add("1", "天", ipa);
        // Both lists are indexed with j, so a data row has to give them the same length.
        for (int j = 0; j < latin.size(); ++j) {
            QCOMPARE(w->name(j), latin[j]);
            QCOMPARE(w->name(j, Word::NameMode::Tiangan, false), tiangan[j]);
        }
    }

    // After the last letter the count goes on with two letters and no zero digit. For 25 in
    // Tiangan mode, 25 % 10 = 5 gives 己 and 25 / 10 - 1 = 1 gives 乙 before it. For 26 in Latin
    // mode both places come to 0, hence AA.
    void lettersBeyondTheAlphabet_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("latin");
        QTest::addColumn<QString>("tiangan");
        QTest::newRow("first") << 0 << "A" << "甲";
        QTest::newRow("10th") << 9 << "J" << "癸";
        QTest::newRow("11th") << 10 << "K" << "甲甲";
        QTest::newRow("26th") << 25 << "Z" << "乙己";
        QTest::newRow("27th") << 26 << "AA" << "乙庚";
        QTest::newRow("28th") << 27 << "AB" << "乙辛";
    }
    void lettersBeyondTheAlphabet() {
        QFETCH(int, k);
        QFETCH(QString, latin);
        QFETCH(QString, tiangan);
        QCOMPARE(Word::letter(k, Word::NameMode::Latin), latin);
        QCOMPARE(Word::letter(k, Word::NameMode::Tiangan), tiangan);
    }

    void tyzbLine() {
        TestProject p;
        Word *w = p.add("1", "天", "tʰi55xa33；tʰi55（老）");
        // The pairs are variant and syllable index. A variant that consists of just the chosen
        // syllable goes to the first list with its name; one with further syllables goes to the
        // second, with ～ in the chosen place.
        const auto lines = w->tyzb_line({{0, 0}, {1, 0}});
        QCOMPARE(lines.first, QStringList{"天（老）"});
        QCOMPARE(lines.second, QStringList{"天：～xa33"});
        // Two places in one variant make one entry, and the order in which they are passed does
        // not show.
        const auto both = w->tyzb_line({{0, 1}, {0, 0}});
        QCOMPARE(both.second, QStringList{"天：～～"});
    }

    void changeNum() {
        TestProject p;
        Word *a = p.add("12", "甲", "ka55");
        Word *b = p.add("13", "乙", "ka55");
        // The morpheme refers to its syllables through Num keys, so renumbering a has to update
        // these references too.
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("卡"), {p.ref(a, 0, 0), p.ref(b, 0, 0)});
        QVERIFY(m);
        QCOMPARE(a->change_num("12").kind, Word::NumChange::Kind::NoChange);
        QCOMPARE(a->change_num("").kind, Word::NumChange::Kind::Failure);
        QCOMPARE(a->change_num("²3").kind, Word::NumChange::Kind::Failure);
        const auto taken = a->change_num("13");
        QCOMPARE(taken.kind, Word::NumChange::Kind::Message);
        QCOMPARE(taken.message, QStringLiteral("已有编号13。"));
        // The words are keyed by the Num object, not by its text. Keeping the old pointer lets the
        // checks below tell a new key from a renamed old one.
        Num *old = a->num;
        QCOMPARE(a->change_num("14").kind, Word::NumChange::Kind::Done);
        QVERIFY(a->num != old);
        QCOMPARE(a->num->num, QStringLiteral("14"));
        QCOMPARE(p.wl->words.value(a->num), a);
        QVERIFY(!p.wl->words.contains(old));
        QCOMPARE(p.wl->words.at(p.wl->words.size() - 1).second, a); // now the most recent
        QCOMPARE(a->num->point.word, a);
        bool found = false;
        for (const SyllableRef &r : m->syllables) {
            QVERIFY(r.num != old);
            if (r.num == a->num) found = true;
        }
        QVERIFY(found);
        QCOMPARE(p.wl->get_syl(SyllableRef{a->num, 0, 0})->morpheme, m);
    }

    void changeGloss() {
        TestProject p;
        Word *w = p.add("1", "天", "ka55");
        QVERIFY(!w->change_gloss("天"));
        QVERIFY(w->change_gloss("地"));
        QCOMPARE(w->gloss, QStringLiteral("地"));
    }

    void addWordOverwriteQuestion() {
        TestProject p;
        Word *old = p.add("1", "天", "ka55");
        p.prompter.answers << QStringLiteral("否");
        // Declining makes add return null and leaves the old word in place.
        QCOMPARE(p.add("1", "地", "ta33"), nullptr);
        QCOMPARE(p.prompter.asked.size(), 1);
        const auto &q = p.prompter.asked[0];
        QCOMPARE(q.title, QStringLiteral("提示"));
        QCOMPARE(q.text, QStringLiteral("编号为1的重复，是否覆盖？"));
        QCOMPARE(q.detail, QStringLiteral("已有：天\n导入：地"));
        QCOMPARE(q.buttons, (QStringList{"是", "全部选是", "否", "全部选否"}));
        QCOMPARE(p.wl->get_word("1"), old);

        p.prompter.answers << QStringLiteral("是");
        Word *fresh = p.add("1", "地", "ta33");
        QVERIFY(fresh && fresh != old);
        QCOMPARE(p.wl->words.size(), 1);
        // The replaced word is still read through old here and below, so it has to outlive its
        // removal from the list.
        QCOMPARE(fresh->num, old->num); // same key object, same place
        QCOMPARE(fresh->gloss, QStringLiteral("地"));
        // The replaced entry redirects to its successor and has left the list.
        QCOMPARE(old->point.word, fresh);
        QVERIFY(!old->get_syl(0, 0)->inEntry());
    }

    void addWordRememberedAnswer() {
        TestProject p;
        p.add("1", "天", "ka55");
        p.add("2", "地", "ka55");
        p.add("3", "人", "ka55");
        p.prompter.answers << QStringLiteral("全部选否");
        QCOMPARE(p.add("1", "x", "ta33"), nullptr);
        QCOMPARE(p.add("2", "y", "ta33"), nullptr);
        // One question serves two conflicts, because 全部选否 is kept in settings.ask as false.
        // Resetting ask below makes the next conflict ask again.
        QCOMPARE(p.prompter.asked.size(), 1);
        QCOMPARE(p.wl->settings.ask, std::optional<bool>(false));
        p.wl->settings.ask.reset();
        p.prompter.answers << QStringLiteral("全部选是");
        QVERIFY(p.add("2", "y", "ta33"));
        QVERIFY(p.add("3", "z", "ta33"));
        QCOMPARE(p.prompter.asked.size(), 2);
        QCOMPARE(p.wl->get_word("3")->gloss, QStringLiteral("z"));
    }

    // Same number and same gloss means merging without a question. Variants are matched by their
    // IPA; a name is added to a variant that has one already, but an unnamed variant stays
    // unnamed.
    void addWordMerge_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("oneLine");
        QTest::newRow("names joined") << "ka55（老）" << "ka55（新）" << "ka55（老/新）";
        QTest::newRow("second unnamed") << "ka55（老）" << "ka55" << "ka55（老）";
        QTest::newRow("same name") << "ka55（老）" << "ka55（老）" << "ka55（老）";
        QTest::newRow("first unnamed keeps none") << "ka55" << "ka55（新）" << "ka55";
        QTest::newRow("new variant appended") << "ka55" << "ta33（新）" << "ka55；ta33（新）";
    }
    void addWordMerge() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, oneLine);
        TestProject p;
        Word *w = p.add("1", "天", first, "备注");
        QCOMPARE(p.add("1", "天", second, "另一个"), w);
        QCOMPARE(w->one_line(), oneLine);
        QCOMPARE(w->memo, QStringLiteral("备注"));
        // Syllables must point back to the surviving word and their own variant index. In the last
        // row ta33 comes from the second add and must get i = 1.
        for (int i = 0; i < w->ipalist.size(); ++i)
            for (int j = 0; j < w->ipalist[i].syllables.size(); ++j) {
                QCOMPARE(w->get_syl(i, j)->wordij.word, w);
                QCOMPARE(w->get_syl(i, j)->wordij.i, i);
            }
        QVERIFY(p.prompter.asked.isEmpty());
    }

    void overwriteKeepsMorphemeAtSamePosition() {
        TestProject p;
        Word *a = p.add("1", "水", "ʂuei214");
        Word *b = p.add("2", "水果", "ʂuei214kuo214");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(a, 0, 0), p.ref(b, 0, 0)});
        p.prompter.answers << QStringLiteral("是") << QStringLiteral("是");
        Word *b2 = p.add("2", "水果儿", "ʂuei214kuor214");
        QCOMPARE(b2->get_syl(0, 0)->morpheme, m);
        QCOMPARE(m->syllables.size(), 2);
        // ʂui214 differs from ʂuei214 at the same position, so the new syllable is not attached.
        // The morpheme shrinks to one syllable but stays in the list.
        Word *b3 = p.add("2", "水", "ʂui214");
        QCOMPARE(b3->get_syl(0, 0)->morpheme, nullptr);
        QCOMPARE(m->syllables.size(), 1);
        QCOMPARE(p.wl->morphemes.size(), 1);
    }

    void replaceVariantsReattaches() {
        TestProject p;
        Word *a = p.add("1", "天", "tʰiɛn55ti21");
        Word *b = p.add("2", "地", "ti21");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("地"), {p.ref(a, 0, 1), p.ref(b, 0, 0)});
        Syllable *oldSyl = a->get_syl(0, 1);
        a->replace_variants({{"", "tʰiɛn33ti21"}});
        QVERIFY(!oldSyl->inEntry());
        QCOMPARE(a->get_syl(0, 1)->morpheme, m);
        // The sound ti21 survives but moves from the second place to the first. Position and sound
        // both have to match, so the morpheme loses it.
        a->replace_variants({{"", "ti21tʰiɛn33"}});
        QCOMPARE(a->get_syl(0, 0)->morpheme, nullptr);
        QCOMPARE(m->syllables.size(), 1);
    }

    void sortAndGetWord() {
        TestProject p;
        p.add("12", "a");
        p.add("07", "b");
        p.add("7", "c");
        p.add("abc", "d");
        p.add("3", "e");
        QStringList order;
        for (const auto &item : p.wl->sort()) order << item.first->num;
        // Numbers sort by value, with abc after them. 07 and 7 are equal in value yet remain
        // separate entries, and 007 finds neither.
        QCOMPARE(order, (QStringList{"3", "07", "7", "12", "abc"}));
        QCOMPARE(p.wl->get_word("7")->gloss, QStringLiteral("c"));
        QCOMPARE(p.wl->get_word("007"), nullptr);
    }

};

QTEST_GUILESS_MAIN(TestWord)
#include "tst_word.moc"

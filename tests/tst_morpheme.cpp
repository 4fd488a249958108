/*
 * Checks how morphemes are formed from syllables, merged, extended, shrunk and split, and what the
 * user is asked or told on the way. Every test builds its own TestProject, adds entries with p.add
 * and picks syllables by p.ref(word, i, j), i being the pronunciation and j the syllable in it.
 * Replies to the name question are queued in p.prompter.lineAnswers before the call that asks, and
 * the questions are read back from p.prompter.asked. Results are mostly checked from both ends,
 * the word list's morphemes and the morpheme pointer of the syllable.
 */
#include "Fixtures.h"
#include "model/Syllable.h"

#include <QtTest>

class TestMorpheme : public QObject {
    Q_OBJECT
private slots:
    // A lone gloss gives "将…设置为"; several are joined with 和 and end in "合并为". The proposal in
    // these rows comes from the first syllable given: 喝水 has two characters for two syllables and
    // askedName takes the last one, so index 1 yields 水.
    void askedName_data() {
        QTest::addColumn<QStringList>("glosses");   // one entry per gloss
        QTest::addColumn<QStringList>("ipas");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("def");
        QTest::newRow("single one-syllable entry") << QStringList{"水"} << QStringList{"ʂuei214"}
                                                   << "将水设置为" << "水";
        QTest::newRow("two one-syllable entries") << QStringList{"水", "冰"}
                                                  << QStringList{"ʂuei214", "ʂuei214"}
                                                  << "将水和冰合并为" << "水";
        QTest::newRow("compound and single") << QStringList{"喝水", "水"}
                                             << QStringList{"xɤ55ʂuei214", "ʂuei214"}
                                             << "将喝水和水合并为" << "水";
    }
    // "设为语素" proposes the character written for the syllable: the
    // gloss's at its place when the gloss has a character per syllable,
    // else the memo's, else the whole gloss.
    void proposedName_data() {
        QTest::addColumn<QString>("gloss");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<int>("j");
        QTest::addColumn<QString>("def");
        QTest::newRow("one character") << "熱" << "" << "jit22" << 0 << "熱";
        QTest::newRow("second of two") << "落雨" << "" << "lɔk22 jy23" << 1 << "雨";
        QTest::newRow("first of two") << "落雨" << "" << "lɔk22 jy23" << 0 << "落";
        QTest::newRow("the memo's") << "下雨天" << "落雨" << "lɔk22 jy23" << 1 << "雨";
        QTest::newRow("neither: the gloss") << "下雨天" << "一种说法" << "lɔk22 jy23" << 1 << "下雨天";
        QTest::newRow("brackets count") << "天（空）" << "" << "tʰin55" << 0 << "天（空）";
        // 𠀀 takes two UTF-16 units, so the QString holds three units for two characters. Only a
        // count by characters matches the two syllables, and the proposal must keep both units of
        // the pair.
        QTest::newRow("beyond the BMP") << "𠀀字" << "" << "ta55 tsi22" << 0 << "𠀀";
    }
    void proposedName() {
        QFETCH(QString, gloss);
        QFETCH(QString, memo);
        QFETCH(QString, ipa);
        QFETCH(int, j);
        QFETCH(QString, def);
        TestProject p;
        Word *w = p.add("1", gloss, ipa, memo);
        // Cancelling is enough here: the proposal is recorded when the question is asked, so it
        // can be read although create returns null.
        p.prompter.lineAnswers << std::nullopt;
        QVERIFY(!Morpheme::create(p.wl.get(), std::nullopt, {p.ref(w, 0, j)}));
        QCOMPARE(p.prompter.asked.last().text, def);
    }

    void askedName() {
        QFETCH(QStringList, glosses);
        QFETCH(QStringList, ipas);
        QFETCH(QString, prompt);
        QFETCH(QString, def);
        TestProject p;
        QVector<SyllableRef> refs;
        for (int k = 0; k < glosses.size(); ++k) {
            Word *w = p.add(QString::number(k + 1), glosses[k], ipas[k]);
            refs << p.ref(w, 0, w->ipalist[0].syllables.size() - 1);
        }
        p.prompter.lineAnswers << QString(); // confirm an empty line
        Morpheme *m = Morpheme::create(p.wl.get(), std::nullopt, refs);
        QCOMPARE(p.prompter.asked.size(), 1);
        QCOMPARE(p.prompter.asked[0].title, prompt);
        QCOMPARE(p.prompter.asked[0].text, def);
        QVERIFY(m);
        // A confirmed empty line does not fall back on the proposal; the morpheme is named N/A. A
        // std::nullopt answer would cancel instead, as in cancelledName.
        QCOMPARE(m->name, QStringLiteral("N/A"));
        QCOMPARE(p.wl->morphemes, QVector<Morpheme *>{m});
        for (const SyllableRef &r : refs) QCOMPARE(p.wl->get_syl(r)->morpheme, m);
        QCOMPARE(m->point.morpheme, m);
    }

    void cancelledName() {
        TestProject p;
        Word *w = p.add("1", "水", "ʂuei214");
        p.prompter.lineAnswers << std::nullopt;
        QVERIFY(!Morpheme::create(p.wl.get(), std::nullopt, {p.ref(w, 0, 0)}));
        QVERIFY(p.wl->morphemes.isEmpty());
        QCOMPARE(w->get_syl(0, 0)->morpheme, nullptr);
    }

    // 睡 has two pronunciations and p.ref(b, 1, 0) picks the second, so the message calls it 睡-老
    // after its note. The name is passed in, so no reply is queued, and the refusal is looked for
    // in the log.
    void disagreeingMembers() {
        TestProject p;
        Word *a = p.add("1", "水", "ʂuei214");
        Word *b = p.add("2", "睡", "ʂuei51；ʂui51（老）");
        QVERIFY(!Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(a, 0, 0), p.ref(b, 1, 0)}));
        QVERIFY(p.wl->morphemes.isEmpty());
        QVERIFY(p.wl->log.contains(QStringLiteral("水和睡-老的第1个音节记音不相同！未合并！")));
        QCOMPARE(a->get_syl(0, 0)->morpheme, nullptr);
    }

    // 3 comes before 12 as a number, but "12" would come first as text. 12 is also passed first,
    // so neither argument order nor string order would satisfy the check.
    void membersSorted() {
        TestProject p;
        Word *a = p.add("12", "水", "ʂuei214");
        Word *b = p.add("3", "水果", "ʂuei214kuo214");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(a, 0, 0), p.ref(b, 0, 0)});
        QCOMPARE(m->syllables[0].num, b->num);
        QCOMPARE(m->ipa, a->get_syl(0, 0)); // the first member given supplies the pronunciation
        const auto dic = m->syl_dic();
        QCOMPARE(dic.size(), 2);
        QCOMPARE(dic[0].first, b->num);
    }

    void mergeMorphemes() {
        TestProject p;
        Word *a = p.add("1", "水", "ʂuei214");
        Word *b = p.add("2", "水果", "ʂuei214kuo214");
        Word *c = p.add("3", "果", "kuo214");
        Morpheme *m1 = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(a, 0, 0)});
        Morpheme *m2 = Morpheme::create(p.wl.get(), QStringLiteral("水水"), {p.ref(b, 0, 0)});
        Morpheme *other = Morpheme::create(p.wl.get(), QStringLiteral("果"), {p.ref(c, 0, 0)});
        // Two morphemes checked, no entries: one question, one morpheme.
        p.prompter.lineAnswers << QStringLiteral("水");
        Morpheme *m = Morpheme::create(p.wl.get(), std::nullopt, {}, {m1, m2});
        QCOMPARE(p.prompter.asked.size(), 1);
        QCOMPARE(p.prompter.asked[0].title, QStringLiteral("将水和水水合并为"));
        QCOMPARE(p.prompter.asked[0].text, QStringLiteral("水"));
        QVERIFY(m);
        QCOMPARE(m->syllables.size(), 2);
        // m1 and m2 have left the list and the result stands after 果, which was made last. The old
        // objects must stay readable, since their point is followed to m right below.
        QCOMPARE(p.wl->morphemes, (QVector<Morpheme *>{other, m}));
        QCOMPARE(m1->point.morpheme, m);
        QCOMPARE(m2->point.morpheme, m);
        QCOMPARE(a->get_syl(0, 0)->morpheme, m);
        QCOMPARE(b->get_syl(0, 0)->morpheme, m);
        QVERIFY(m->ipa);

        // Different pronunciations: a warning, nothing changes.
        m->merge(other);
        QCOMPARE(p.prompter.asked.last().text, QStringLiteral("水和果的记音不相同！未合并！"));
        QCOMPARE(p.prompter.asked.last().icon, Prompter::Icon::Warning);
        QCOMPARE(p.wl->morphemes.size(), 2);
        // Merging a morpheme with itself is a caller's error and throws, unlike the differing
        // pronunciations above, which the user is warned about.
        QVERIFY_EXCEPTION_THROWN(m->merge(m), std::logic_error);
    }

    // The null answer stops the merge before anything changes: both morphemes keep their places in
    // the list and m2 still points to itself, not to m1.
    void cancelledMergeKeepsBoth() {
        TestProject p;
        Word *a = p.add("1", "水", "ʂuei214");
        Word *b = p.add("2", "水果", "ʂuei214kuo214");
        Morpheme *m1 = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(a, 0, 0)});
        Morpheme *m2 = Morpheme::create(p.wl.get(), QStringLiteral("水2"), {p.ref(b, 0, 0)});
        p.prompter.lineAnswers << std::nullopt;
        m1->merge(m2, Morpheme::NewName::ask({m1->name, m2->name}));
        QCOMPARE(p.wl->morphemes, (QVector<Morpheme *>{m1, m2}));
        QCOMPARE(m2->point.morpheme, m2);
    }

    void addRefusesOtherPronunciation() {
        TestProject p;
        Word *a = p.add("1", "水", "ʂuei214");
        Word *b = p.add("2", "睡", "ʂuei51");
        Word *c = p.add("3", "谁", "ʂuei214");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(a, 0, 0)});
        // ʂuei51 differs from ʂuei214 only in tone, which is enough for a refusal. add returns
        // false and shows a critical box; the count of two further down shows that the refused
        // syllable was not kept.
        QVERIFY(!m->add(b, 0, 0));
        QCOMPARE(p.prompter.asked.last().text, QStringLiteral("水和睡的第1个音节记音不相同！"));
        QCOMPARE(p.prompter.asked.last().icon, Prompter::Icon::Critical);
        QVERIFY(m->add(c->num, 0, 0));
        QCOMPARE(m->syllables.size(), 2);
        QCOMPARE(c->get_syl(0, 0)->morpheme, m);
    }

    void deleteDownToDissolution() {
        TestProject p;
        Word *a = p.add("7", "水", "ʂuei214");
        Word *b = p.add("8", "水果", "kuo214；ʂuei214kuo214（老）");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(b, 1, 0), p.ref(a, 0, 0)});
        m->delete_(p.ref(a, 0, 0));
        QCOMPARE(m->syllables.size(), 1);
        QCOMPARE(p.wl->morphemes.size(), 1);
        QCOMPARE(a->get_syl(0, 0)->morpheme, nullptr);
        // After the first removal the syllable of entry 8 is the sole member, at index 0. Removing
        // it dissolves the morpheme: it leaves the list, but the object stays readable with
        // deleted set.
        m->delete_(0);
        QVERIFY(m->deleted);
        QVERIFY(p.wl->morphemes.isEmpty());
        // With no members left, point leads to where the last one stood: entry 8, page 1, the
        // index of its pronunciation marked 老.
        QCOMPARE(m->point.word, b);
        QCOMPARE(m->point.page, 1);
        QCOMPARE(b->get_syl(1, 0)->morpheme, nullptr);
        QVERIFY_EXCEPTION_THROWN(m->delete_(p.ref(a, 0, 0)), std::logic_error);
    }

    void refreshSplits() {
        TestProject p;
        // Members that agree under the default mapping (x is h) and split once
        // the mapping is cleared and the codas move.
        Word *a = p.add("1", "水", "xuei214");
        Word *b = p.add("2", "水2", "huei214");
        Word *c = p.add("3", "水3", "xuei214");
        Word *d = p.add("4", "水4", "χuei214");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("水"),
                                       {p.ref(a, 0, 0), p.ref(b, 0, 0), p.ref(c, 0, 0), p.ref(d, 0, 0)});
        QVERIFY(m);
        p.prompter.clear();
        // Clearing the mapping sets x, h and χ apart, so the members fall into {1, 3}, {2} and
        // {4}: three morphemes, as the message says. The first group keeps the object m, and the
        // others follow it in the list in member order.
        QCOMPARE(p.wl->change_variants(QString()), std::optional<bool>(true));
        QCOMPARE(p.prompter.texts(QStringLiteral("tell")),
                 QStringList{QStringLiteral("设置成功。语素水被拆为了3个。")});
        QCOMPARE(p.wl->morphemes.size(), 3);
        QCOMPARE(p.wl->morphemes[0], m);
        QCOMPARE(m->syllables.size(), 2); // x-members stay
        QCOMPARE(p.wl->morphemes[1]->name, QStringLiteral("水"));
        QCOMPARE(p.wl->morphemes[1]->syllables.first().num, b->num);
        QCOMPARE(b->get_syl(0, 0)->morpheme, p.wl->morphemes[1]);
        QCOMPARE(d->get_syl(0, 0)->morpheme, p.wl->morphemes[2]);
        // Nothing disagrees: 1, and no box without info.
        p.prompter.clear();
        QCOMPARE(m->refresh(), std::optional<int>(1));
        p.wl->refresh_all_morpheme(false);
        QVERIFY(p.prompter.asked.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMorpheme)
#include "tst_morpheme.moc"

/*
 * Drives edits of a word list through tables of cases and compares the result as text. Each test
 * builds a fresh TestProject, adds its entries first and then the morphemes, whose specs name
 * syllables of those entries as entry.variant.syllable, the last two counted from 0. After one
 * edit it compares the morphemes, as written out by describeMorphemes, with the row's expectation,
 * and looks at where removed objects now point. saveAndReopen comes last, so it judges the state
 * the edit left behind.
 */
#include "Fixtures.h"
#include "model/Syllable.h"

#include <QtTest>

// The changes the word page and the rows make to entries and morphemes,
// without widgets: deleting a variant, deleting an entry, "移除词语" and a
// row's "合并语素". Every case saves and opens the file again.
class TestEntryEdits : public QObject {
    Q_OBJECT

    // Saves, checks the links, reopens and checks that the file tells the same.
    static void saveAndReopen(TestProject &p) {
        // An empty string means the links are sound. Checking before the save tells a fault left
        // by the edit from one that arises in saving or loading. A failed QCOMPARE here leaves
        // only this helper, not the test that called it.
        QCOMPARE(linkFault(*p.wl), QString());
        p.wl->save();
        std::unique_ptr<Wordlist> again = p.reopen();
        QCOMPARE(linkFault(*again), QString());
        QCOMPARE(describeMorphemes(*again), describeMorphemes(*p.wl));
        // The loop below visits only the entries in memory, so an extra one in the reopened list
        // would show up only in this count.
        QCOMPARE(again->words.size(), p.wl->words.size());
        for (const auto &item : p.wl->words) {
            // The reopened list has Num objects of its own, so entries are matched by the text of
            // their number, not by pointer.
            Word *w = again->get_word(item.first->num);
            QVERIFY(w);
            QCOMPARE(w->one_line(), item.second->one_line());
            QCOMPARE(w->page, item.second->page);
        }
    }

private slots:
    void deleteVariant_data() {
        QTest::addColumn<QString>("ipa");          // of entry 1; entries 2 and 3 are ta33 and pa55
        QTest::addColumn<QStringList>("morphemes");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("lineAfter");
        QTest::addColumn<QString>("morphemesAfter");
        QTest::addColumn<int>("pageAfter");
        QTest::addColumn<QString>("pointAfter"); // where dissolved morphemes lead: "entry/variant"

        // The first syllables of both variants in one morpheme: the second's
        // occurrence moves to variant 0 and keeps its morpheme.
        QTest::newRow("first of two, same morpheme")
            << "ta33ka55；ta33pa55（白）" << QStringList{"他:1.0.0,1.1.0"} << 0 << "ta33pa55（白）"
            << "他:1.0.0" << 0 << "";
        QTest::newRow("first of two, same morpheme with another entry")
            << "ta33ka55；ta33pa55" << QStringList{"他:1.0.0,1.1.0,2.0.0"} << 0 << "ta33pa55"
            << "他:1.0.0,2.0.0" << 0 << "";
        // Variant 0 goes and variant 1 takes its index: 1.1.0 becomes 1.0.0 and 1.1.1 becomes
        // 1.0.1, while 他 loses 1.0.0 and lives on through entry 2.
        QTest::newRow("first of two, different morphemes")
            << "ta33ka55；pa55ta33" << QStringList{"他:1.0.0,2.0.0", "八:1.1.0,3.0.0", "她:1.1.1"} << 0
            << "pa55ta33" << "他:2.0.0 | 八:1.0.0,3.0.0 | 她:1.0.1" << 0 << "";
        // 八 had only 1.1.0, so it dissolves. Its point keeps the index the variant had, 1,
        // although only variant 0 is left; the page falls back from 1 to 0.
        QTest::newRow("the last variant, its morpheme dissolved")
            << "ta33ka55；pa55" << QStringList{"他:1.0.0,2.0.0", "八:1.1.0"} << 1 << "ta33ka55"
            << "他:1.0.0,2.0.0" << 0 << "八>1/1";
        // The page stays 1 because the former variant 2 moves into that index, and its occurrence
        // 1.2.0 becomes 1.1.0.
        QTest::newRow("the middle variant")
            << "ta33；pa55；ta33" << QStringList{"他:1.0.0,1.2.0", "八:1.1.0,3.0.0"} << 1
            << "ta33；ta33" << "他:1.0.0,1.1.0 | 八:3.0.0" << 1 << "";
        QTest::newRow("the only variant") << "ta33" << QStringList{"他:1.0.0"} << 0 << "" << ""
                                          << 0 << "他>1/0";
    }
    void deleteVariant() {
        QFETCH(QString, ipa);
        QFETCH(QStringList, morphemes);
        QFETCH(int, page);
        QFETCH(QString, lineAfter);
        QFETCH(QString, morphemesAfter);
        QFETCH(int, pageAfter);
        QFETCH(QString, pointAfter);
        TestProject p;
        Word *w = p.add("1", "天", ipa);
        p.add("2", "他", "ta33");
        p.add("3", "八", "pa55");
        p.makeMorphemes(morphemes);
        // A copy of the list, taken before the edit, because a dissolved morpheme leaves
        // p.wl->morphemes and could not be found there afterwards. Its object must still be
        // readable after that.
        const QVector<Morpheme *> before = p.wl->morphemes;
        w->page = page;

        w->delete_variant(page);

        QCOMPARE(w->one_line(), lineAfter);
        QCOMPARE(describeMorphemes(*p.wl), morphemesAfter);
        QCOMPARE(w->page, pageAfter);
        // Morphemes still in the list are skipped. For a dissolved one the text is never empty, so
        // in rows with an empty pointAfter any dissolving at all fails the test.
        for (Morpheme *m : before) {
            if (p.wl->morphemes.contains(m)) continue;
            QVERIFY(m->deleted);
            QCOMPARE(QStringLiteral("%1>%2/%3").arg(m->name, m->point.word->num->num).arg(m->point.page),
                     pointAfter);
        }
        saveAndReopen(p);
    }

    void deleteWord_data() {
        QTest::addColumn<QStringList>("morphemes");
        QTest::addColumn<QString>("morphemesAfter");
        QTest::newRow("no morpheme") << QStringList{} << "";
        QTest::newRow("shared morpheme keeps the other entry") << QStringList{"他:1.0.0,2.0.0"} << "他:2.0.0";
        // Both occurrences of 他 lie in entry 1, one in each variant, so nothing is left to hold it
        // once the entry goes.
        QTest::newRow("its own morpheme goes") << QStringList{"他:1.0.0,1.1.0", "八:3.0.0"} << "八:3.0.0";
    }
    void deleteWord() {
        QFETCH(QStringList, morphemes);
        QFETCH(QString, morphemesAfter);
        TestProject p;
        Word *w = p.add("1", "天", "ta33；ta33（白）");
        p.add("2", "他", "ta33");
        p.add("3", "八", "pa55");
        p.makeMorphemes(morphemes);
        // Kept for the comparison below, which needs the number object the entry had before its
        // deletion.
        Num *old = w->num;

        p.wl->delete_word(w);

        QVERIFY(!p.wl->get_word(QStringLiteral("1")));
        QCOMPARE(describeMorphemes(*p.wl), morphemesAfter);
        // The deleted entry leads to a number, not to a word: a different Num object with the same
        // text "1". That Num points to itself, which ends the chain for whoever follows it.
        QCOMPARE(w->point.kind, Point::Kind::Num);
        QVERIFY(w->point.num != old);
        QCOMPARE(w->point.num->num, QStringLiteral("1"));
        QCOMPARE(w->point.num->point.num, w->point.num);
        saveAndReopen(p);
    }

    void removeVariant_data() {
        QTest::addColumn<QStringList>("morphemes");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("morphemesAfter");
        QTest::addColumn<bool>("dissolved");
        // Only the links go, not the variant, so indices do not shift as they do in deleteVariant:
        // 1.1.0 keeps its name.
        QTest::newRow("both occurrences of the variant")
            << QStringList{"他:1.0.0,1.0.1,1.1.0,2.0.0"} << 0 << "他:1.1.0,2.0.0" << false;
        QTest::newRow("the other variant stays") << QStringList{"他:1.0.0,1.1.0"} << 1 << "他:1.0.0" << false;
        QTest::newRow("emptying the morpheme") << QStringList{"他:1.0.0,1.0.1"} << 0 << "" << true;
    }
    void removeVariant() {
        QFETCH(QStringList, morphemes);
        QFETCH(int, variant);
        QFETCH(QString, morphemesAfter);
        QFETCH(bool, dissolved);
        TestProject p;
        Word *w = p.add("1", "天", "ta33ta33；ta33（白）");
        p.add("2", "他", "ta33");
        p.makeMorphemes(morphemes);
        // Every row must give at least one morpheme, and the first is the one edited. The pointer
        // is held because the list may no longer contain it after the call.
        Morpheme *m = p.wl->morphemes.first();

        m->remove_variant(w->num, variant);

        QCOMPARE(describeMorphemes(*p.wl), morphemesAfter);
        QCOMPARE(m->deleted, dissolved);
        // Holds for the whole variant because no row puts its syllables into a second morpheme.
        for (Syllable *s : w->ipalist[variant].syllables) QCOMPARE(s->morpheme, nullptr);
        if (dissolved) {
            QCOMPARE(m->point.word, w);
            QCOMPARE(m->point.page, variant);
        }
        saveAndReopen(p);
    }

    // A row's "合并语素": into the focus's morpheme, or a new one of the two.
    void join_data() {
        QTest::addColumn<QStringList>("morphemes");
        QTest::addColumn<QString>("row");   // num.i.j
        QTest::addColumn<QStringList>("lineAnswers"); // "<cancel>" closes the question
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("morphemesAfter");
        QTest::addColumn<QString>("shown"); // the last box's text, if any
        QTest::newRow("into the focus's morpheme") << QStringList{"他:1.0.0"} << "2.0.0" << QStringList{}
                                                   << true << "他:1.0.0,2.0.0" << "";
        // With no morpheme on either side a name is asked for. The question names the row's entry
        // first, 他, and then the focus's, 天.
        QTest::newRow("a new morpheme, the row's first") << QStringList{} << "2.0.0" << QStringList{"新"}
                                                         << true << "新:1.0.0,2.0.0" << "将他和天合并为";
        QTest::newRow("name cancelled") << QStringList{} << "2.0.0" << QStringList{"<cancel>"} << false << ""
                                        << "将他和天合并为";
        // ta33 against pa55 is refused with a message and the morphemes stay as they were. 他 is
        // here the name of the focus's morpheme, not entry 2, and syllable index 0 is shown as 1.
        QTest::newRow("pronunciations differ")
            << QStringList{"他:1.0.0"} << "3.0.0" << QStringList{} << false << "他:1.0.0"
            << "他和八的第1个音节记音不相同！";
    }
    void join() {
        QFETCH(QStringList, morphemes);
        QFETCH(QString, row);
        QFETCH(QStringList, lineAnswers);
        QFETCH(bool, changed);
        QFETCH(QString, morphemesAfter);
        QFETCH(QString, shown);
        TestProject p;
        Word *focus = p.add("1", "天", "ta33");
        p.add("2", "他", "ta33");
        p.add("3", "八", "pa55");
        p.makeMorphemes(morphemes);
        // Answers are queued before the call to join, which may ask for them; an empty optional
        // stands for a closed question.
        for (const QString &a : lineAnswers)
            p.prompter.lineAnswers << (a == QLatin1String("<cancel>") ? std::nullopt : std::optional<QString>(a));
        const QStringList parts = row.split(QLatin1Char('.'));
        // A reference takes the list's own Num key, so the entry's number is looked up by its
        // text: "2.0.0" gives entry 2, variant 0, syllable 0.
        const SyllableRef r{p.wl->words.keyByText(parts[0]), parts[1].toInt(), parts[2].toInt()};

        // The row's syllable goes first and the focus's second, the order in which the question
        // names them.
        QCOMPARE(Morpheme::join(p.wl.get(), r, p.ref(focus, 0, 0)), changed);

        QCOMPARE(describeMorphemes(*p.wl), morphemesAfter);
        if (!shown.isEmpty()) {
            QVERIFY(!p.prompter.asked.isEmpty());
            const auto &last = p.prompter.asked.last();
            // A question for a line of text carries its wording in the title, other boxes in the
            // text.
            QCOMPARE(last.kind == QLatin1String("line") ? last.title : last.text, shown);
        }
        saveAndReopen(p);
    }
};

// Runs on a QCoreApplication without the GUI, so no display is needed; code under test that
// created a widget would abort here.
QTEST_GUILESS_MAIN(TestEntryEdits)
#include "tst_entryedits.moc"

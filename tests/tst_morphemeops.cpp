/*
 * Gathers chosen syllables and whole morphemes into one morpheme, and renames one, checking the
 * word list in memory and, after save and reopen, what was stored. A scripted prompter supplies
 * the replies: p.prompter.answers for the question which occurrence to take,
 * p.prompter.lineAnswers for the name, both queued before Morpheme::gather runs. When either is
 * cancelled, the list must stay as it was and no file may appear.
 */
#include "Fixtures.h"
#include "analysis/Search.h"
#include "model/Syllable.h"

#include <QtTest>

// What the syllable and morpheme pages do to morphemes: one morpheme from
// the ticked rows of a list, and renaming.
class TestMorphemeOps : public QObject {
    Q_OBJECT

    static QStringList members(const Morpheme *m) {
        // A member is written number:i:j, so "1:0:2" is entry 1, first pronunciation, third
        // syllable.
        QStringList out;
        for (const SyllableRef &r : m->syllables) out << QStringLiteral("%1:%2:%3").arg(r.num->num).arg(r.i).arg(r.j);
        return out;
    }

private slots:
    void whichOccurrence_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("all") << "全部" << QStringList{"1:0:0", "1:0:2", "2:0:0"};
        QTest::newRow("first") << "第1个音节" << QStringList{"1:0:0", "2:0:0"};
        // The button counts occurrences, not places in the word: the second ta33 of ta33pa55ta33
        // has syllable index 2, hence 1:0:2. Entry 2 has a single occurrence, so it joins
        // whichever button is chosen.
        QTest::newRow("second") << "第2个音节" << QStringList{"1:0:2", "2:0:0"};
    }
    void whichOccurrence() {
        QFETCH(QString, answer);
        QFETCH(QStringList, members);
        TestProject p;
        Word *a = p.add("1", "他爸他", "ta33pa55ta33");
        Word *b = p.add("2", "他", "ta33");
        p.prompter.answers << answer;
        p.prompter.lineAnswers << QStringLiteral("他");
        Morpheme *m = Morpheme::gather(p.wl.get(), QStringLiteral("ta33"),
                                       {{a, {{0, 0}, {0, 2}}}, {b, {{0, 0}}}}, {});
        QVERIFY(m);
        p.wl->save();
        const ScriptedPrompter::Record &q = p.prompter.asked.first();
        QCOMPARE(q.text, QStringLiteral("合并ta33pa55ta33的哪一个ta33"));
        QCOMPARE(q.title, QStringLiteral("提示"));
        QCOMPARE(q.parent, Prompter::Parent::Frame);
        // Two occurrences give two numbered buttons, between the one for all and the one to
        // cancel.
        QCOMPARE(q.buttons, (QStringList{"全部", "第1个音节", "第2个音节", "取消"}));

        auto wl = p.reopen();
        QCOMPARE(wl->morphemes.size(), 1);
        QCOMPARE(wl->morphemes[0]->name, QStringLiteral("他"));
        // The class name is needed because the fetched column members hides the static function
        // here.
        QCOMPARE(TestMorphemeOps::members(wl->morphemes[0]), members);
    }

    // Two morphemes and an entry listed twice become one morpheme; the two
    // lead to it from then on.
    void morphemesAndOccurrences() {
        TestProject p;
        Word *a = p.add("1", "他", "ta33");
        Word *b = p.add("2", "她", "ta33");
        Word *c = p.add("3", "他他", "ta33ta33");
        Morpheme *m1 = Morpheme::create(p.wl.get(), QStringLiteral("他"), {p.ref(a, 0, 0)});
        Morpheme *m2 = Morpheme::create(p.wl.get(), QStringLiteral("她"), {p.ref(b, 0, 0)});
        p.prompter.answers << "全部";
        p.prompter.lineAnswers << QStringLiteral("它");
        Morpheme *m = Morpheme::gather(p.wl.get(), QStringLiteral("ta33"), {{c, {{0, 0}, {0, 1}}}}, {m1, m2});
        QVERIFY(m);
        p.wl->save();
        // One candidate name per occurrence, then the morphemes.
        QCOMPARE(p.prompter.asked.last().title, QStringLiteral("将他他和他他和他和她合并为"));
        QCOMPARE(p.wl->morphemes, QVector<Morpheme *>{m});
        QCOMPARE(m1->point.morpheme, m);
        QCOMPARE(m2->point.morpheme, m);

        auto wl = p.reopen();
        QCOMPARE(wl->morphemes.size(), 1);
        // Entry 3 was the one passed to gather, yet members come out by entry number, so those
        // taken over from m1 and m2 lead.
        QCOMPARE(members(wl->morphemes[0]), (QStringList{"1:0:0", "2:0:0", "3:0:0", "3:0:1"}));
        QCOMPARE(wl->morphemes[0]->name, QStringLiteral("它"));
    }

    // "取消" in the question, or a cancelled name: nothing changes, nothing
    // is saved.
    void nothingChanges_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("named");
        QTest::newRow("取消") << "取消" << false;
        QTest::newRow("closed") << "<dismiss>" << false;
        QTest::newRow("name cancelled") << "全部" << true;
    }
    void nothingChanges() {
        QFETCH(QString, answer);
        QFETCH(bool, named);
        TestProject p;
        Word *a = p.add("1", "他", "ta33");
        Word *b = p.add("2", "她", "ta33");
        Word *c = p.add("3", "他他他", "ta33ta33ta33");
        Morpheme *m1 = Morpheme::create(p.wl.get(), QStringLiteral("他"), {p.ref(a, 0, 0)});
        Morpheme *m2 = Morpheme::create(p.wl.get(), QStringLiteral("她"), {p.ref(b, 0, 0)});
        p.prompter.answers << answer;
        // Only this row gets as far as the name question, so only it queues a reply, and one line
        // prompt is then recorded.
        if (named) p.prompter.lineAnswers << std::nullopt;
        QVERIFY(!Morpheme::gather(p.wl.get(), QStringLiteral("ta33"), {{c, {{0, 0}, {0, 2}}}}, {m1, m2}));
        QCOMPARE(p.prompter.texts("line").size(), named ? 1 : 0);
        QCOMPARE(p.wl->morphemes, (QVector<Morpheme *>{m1, m2}));
        for (Syllable *s : c->ipalist[0].syllables) QCOMPARE(s->morpheme, nullptr);
        // The file appears only on saving, so its absence shows that neither creating m1 and m2
        // nor the cancelled gather saved.
        QVERIFY(!QFile::exists(p.wl->path));
    }

    void rename_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("new") << "水";
        // rename keeps an empty name as it is, unlike Morpheme::create, which turns a confirmed
        // empty line into N/A.
        QTest::newRow("empty") << "";
        QTest::newRow("unchanged") << "氵";
    }
    void rename() {
        QFETCH(QString, name);
        TestProject p;
        Word *a = p.add("1", "水", "ʂuei214");
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("氵"), {p.ref(a, 0, 0)});
        // The search finds the morpheme under its new name only.
        const auto found = [&](const QString &text) { return wordlist_search::search(*p.wl, text).morphemes; };
        QCOMPARE(found(QStringLiteral("氵")), QVector<int>{0});
        m->rename(name);
        QCOMPARE(found(QStringLiteral("氵")), name == "氵" ? QVector<int>{0} : QVector<int>{});
        if (!name.isEmpty()) QCOMPARE(found(name), QVector<int>{0});
        p.wl->save();

        auto wl = p.reopen();
        QCOMPARE(wl->morphemes[0]->name, name);
    }
};

QTEST_GUILESS_MAIN(TestMorphemeOps)
#include "tst_morphemeops.moc"

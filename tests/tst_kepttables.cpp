#include "Fixtures.h"
#include "ResultText.h"
#include "analysis/Homophones.h"
#include "analysis/MinimalPairs.h"
#include "analysis/Search.h"
#include "analysis/Tongyinzibiao.h"
#include "model/History.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/SyllableTable.h"

#include <QtTest>
#include <functional>

// The analyses read a table (every syllable) that the word list keeps from
// one save to the next. After any change and the save that ends it, what
// they read must be the word list as it is now, never as it was when the
// table was made.

namespace {

struct Scene {
    TestProject p;
    Word *w1, *w2, *w3, *w4, *w5;
    Morpheme *m;

    Scene() {
        w1 = p.add("1", "八", "pa55");
        w2 = p.add("2", "爸", "pa55；pa33（又）");
        w3 = p.add("3", "刀把", "tau33 pa55");
        w4 = p.add("4", "他", "ta55");
        w5 = p.add("5", "水", "xuei214 huei214");
        m = Morpheme::create(p.wl.get(), QStringLiteral("八"), {p.ref(w1, 0, 0), p.ref(w2, 0, 0)});
        if (!m) throw std::logic_error("fixture morpheme was refused");
        p.wl->compute_inventories();
    }

    // What a word page, the syllabary and the search pane read, so that
    // the tables are made and kept before the change.
    void look() {
        homophones::same(*w3, 0, 1);
        contrasts::dif_sm_yf_yw(*w4, 0, 0);
        homophones::tyzb(*p.wl);
        wordlist_search::search(*p.wl, QStringLiteral("八"));
    }
};

using Change = std::function<void(Scene &)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class TestKeptTables : public QObject {
    Q_OBJECT
private slots:
    void followsEveryChange_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("transcription replaced") << Change([](Scene &s) {
            s.w3->replace_variants(s.p.wl->cut_sep(QStringLiteral("tau33 pa33")).variants);
        });
        QTest::newRow("entry added") << Change([](Scene &s) { s.p.add("6", "巴", "pa55"); });
        QTest::newRow("variant added to an entry") << Change([](Scene &s) { s.p.add("4", "他", "tʰa55"); });
        QTest::newRow("entry removed") << Change([](Scene &s) { s.p.wl->words.remove(s.w3->num); });
        QTest::newRow("number changed") << Change([](Scene &s) { s.w4->change_num(QStringLiteral("0")); });
        QTest::newRow("morpheme made") << Change([](Scene &s) {
            Morpheme::create(s.p.wl.get(), QStringLiteral("刀"), {s.p.ref(s.w3, 0, 0)});
        });
        QTest::newRow("member added") << Change([](Scene &s) { s.m->add(s.w3, 0, 1); });
        QTest::newRow("member deleted") << Change([](Scene &s) { s.m->delete_(1); });
        QTest::newRow("morpheme broken up") << Change([](Scene &s) { s.m->break_(0); });
        QTest::newRow("morphemes merged") << Change([](Scene &s) {
            Morpheme *other = Morpheme::create(s.p.wl.get(), QStringLiteral("把"), {s.p.ref(s.w3, 0, 1)});
            s.p.wl->save();
            s.look();
            s.m->merge(other);
        });
        QTest::newRow("hand cut") << Change([](Scene &s) { s.w3->get_syl(0, 0)->manual_set(2, 3); });
        QTest::newRow("codas changed") << Change([](Scene &s) { s.p.wl->change_yw_vowels(QStringLiteral("i")); });
        QTest::newRow("variant mapping changed") << Change([](Scene &s) {
            s.p.wl->change_variants(QString());
        });
        QTest::newRow("gloss changed") << Change([](Scene &s) { s.w4->change_gloss(QStringLiteral("她")); });
        QTest::newRow("variant names joined") << Change([](Scene &s) { s.p.add("2", "爸", "pa33（旧）"); });
        QTest::newRow("morpheme renamed") << Change([](Scene &s) {
            Morpheme *other = Morpheme::create(s.p.wl.get(), QStringLiteral("巴"), {s.p.ref(s.w3, 0, 1)});
            s.p.wl->save();
            s.look();
            s.m->merge(other, Morpheme::NewName::set(QStringLiteral("吧")));
        });
    }

    void followsEveryChange() {
        QFETCH(Change, change);
        Scene s;
        s.look();
        change(s);
        s.p.wl->save();
        QVERIFY(*s.p.wl->syllable_table() == SyllableTable(*s.p.wl));
    }

    // Undo puts the syllables back: what the analyses read is the word
    // list as it is after the undo, before its save as after it.
    void followsUndo_data() { followsEveryChange_data(); }
    void followsUndo() {
        QFETCH(Change, change);
        Scene s;
        s.p.wl->save();
        s.look();
        {
            History::Command command(s.p.wl->history, QStringLiteral("修改"));
            change(s);
            s.p.wl->save();
        }
        s.look();
        s.p.wl->history.undo();
        QVERIFY(*s.p.wl->syllable_table() == SyllableTable(*s.p.wl));
        s.p.wl->save();
        QVERIFY(*s.p.wl->syllable_table() == SyllableTable(*s.p.wl));
    }

    // A save after a change that no syllable reads keeps the table it had;
    // one after a change of a syllable makes it again.
    void keptOnlyWhenNoSyllableChanged_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("gloss changed") << Change([](Scene &s) { s.w4->change_gloss(QStringLiteral("她")); }) << true;
        QTest::newRow("memo changed") << Change([](Scene &s) { s.w4->memo = QStringLiteral("又读"); }) << true;
        QTest::newRow("nothing changed") << Change([](Scene &) {}) << true;
        QTest::newRow("tone of one syllable") << Change([](Scene &s) {
            s.w4->replace_variants(s.p.wl->cut_sep(QStringLiteral("ta33")).variants);
        }) << false;
        QTest::newRow("entry removed") << Change([](Scene &s) { s.p.wl->words.remove(s.w3->num); }) << false;
    }
    void keptOnlyWhenNoSyllableChanged() {
        QFETCH(Change, change);
        QFETCH(bool, kept);
        Scene s;
        s.look();
        const std::shared_ptr<const SyllableTable> before = s.p.wl->syllable_table();
        change(s);
        s.p.wl->save();
        QCOMPARE(s.p.wl->syllable_table() == before, kept);
        QVERIFY(*s.p.wl->syllable_table() == SyllableTable(*s.p.wl));
    }

    // What the user sees: an entry whose transcription is edited moves to
    // its new homophones at once.
    void homophonesFollowAnEdit() {
        Scene s;
        QCOMPARE(resultText(homophones::same(*s.w1, 0, 0).homophones), QString("M[0] 3(0.1)"));
        s.w3->replace_variants(s.p.wl->cut_sep(QStringLiteral("tau33 pa33")).variants);
        s.p.wl->save();
        QCOMPARE(resultText(homophones::same(*s.w1, 0, 0).homophones), QString("M[0]"));
        QCOMPARE(resultText(homophones::same(*s.w1, 0, 0).same_sy), QString("M[] 2(1.0) 3(0.1)"));
    }

    // The search pane after an edit: the new gloss is found, the old one
    // no longer.
    void searchFollowsAnEdit() {
        Scene s;
        QCOMPARE(wordlist_search::search(*s.p.wl, QStringLiteral("他")).entries, QVector<Num *>{s.w4->num});
        s.w4->change_gloss(QStringLiteral("她们"));
        s.p.wl->save();
        QVERIFY(wordlist_search::search(*s.p.wl, QStringLiteral("他")).isEmpty());
        QCOMPARE(wordlist_search::search(*s.p.wl, QStringLiteral("她")).entries, QVector<Num *>{s.w4->num});
    }

    // A syllable whose segments no syllable of the word list has (its entry
    // has left the list) has no homophones and no contrasts, and asking
    // does not fail.
    void unknownSegmentsMatchNothing() {
        Scene s;
        Word *gone = s.p.add("9", "走", "tsou214");
        s.p.wl->words.remove(gone->num);
        QVERIFY(homophones::same(*gone, 0, 0).homophones.isEmpty());
        const MinimalPairs mp = contrasts::dif_sm_yf_yw(*gone, 0, 0);
        QVERIFY(mp.sm.keys.isEmpty() && mp.yf.keys.isEmpty() && mp.yw.keys.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeptTables)
#include "tst_kepttables.moc"

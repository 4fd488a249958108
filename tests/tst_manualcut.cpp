#include "Fixtures.h"
#include "model/Syllable.h"

#include <QtTest>

// Cutting syllables by hand, for one syllable or for every syllable with the
// same text before its tone, as the segmentation dialog applies it.
class TestManualCut : public QObject {
    Q_OBJECT

    // ha33 ha55 ha21 han33 haŋ33 xa33: x is merged into h, so xa33 sounds
    // like ha33 while its text differs.
    struct Sounds : TestProject {
        QVector<Word *> w;
        Sounds() {
            const QStringList ipas{"ha33", "ha55", "ha21", "han33", "haŋ33", "xa33"};
            for (int k = 0; k < ipas.size(); ++k) w << add(QString::number(k + 1), QStringLiteral("字%1").arg(k), ipas[k]);
        }
        Syllable *syl(int k) const { return w[k]->get_syl(0, 0); }
    };

    static QString segments(const Syllable *s) {
        return QStringList{s->sm, s->ym, s->yf, s->yw, s->sd, s->manual ? "manual" : "auto"}.join(' ');
    }

private slots:
    void sameBeforeTone() {
        Sounds p;
        Word *two = p.add("7", "哈哈", "ha33ha55"); // both syllables count
        const QVector<Syllable *> found = p.wl->same_before_tone(*p.syl(1));
        QCOMPARE(found, (QVector<Syllable *>{p.syl(0), p.syl(1), p.syl(2), two->get_syl(0, 0), two->get_syl(0, 1)}));
    }

    void apply_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("after"); // segments of the six syllables
        const QString cut = "0 ha h a %1 manual";
        QTest::newRow("to all alike") << true
                                      << QStringList{cut.arg(33), cut.arg(55), cut.arg(21), "h an a n 33 auto",
                                                     "h aŋ a ŋ 33 auto", "h a a 0 33 auto"};
        QTest::newRow("to this one") << false
                                     << QStringList{cut.arg(33), "h a a 0 55 auto", "h a a 0 21 auto",
                                                    "h an a n 33 auto", "h aŋ a ŋ 33 auto", "h a a 0 33 auto"};
    }
    void apply() {
        QFETCH(bool, all);
        QFETCH(QStringList, after);
        Sounds p;
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("哈"), {p.ref(p.w[0], 0, 0), p.ref(p.w[5], 0, 0)});
        QVERIFY(m);
        const QVector<Syllable *> targets = all ? p.wl->same_before_tone(*p.syl(0)) : QVector<Syllable *>{p.syl(0)};
        p.wl->apply_cut(targets, Wordlist::HandCut{0, 0, 1});
        p.wl->save();

        // xa33 no longer sounds like the cut ha33: the morpheme splits, and
        // the user hears of it.
        QCOMPARE(p.prompter.texts("tell"), QStringList{"设置成功。语素哈被拆为了2个。"});
        QCOMPARE(p.wl->morphemes.size(), 2);

        auto wl = p.reopen();
        QStringList reopened;
        for (int k = 0; k < 6; ++k) reopened << segments(wl->get_word(QString::number(k + 1))->get_syl(0, 0));
        QCOMPARE(reopened, after);
        QCOMPARE(wl->morphemes.size(), 2);
        QCOMPARE(wl->morphemes[0]->syllables.size(), 1);
        QCOMPARE(wl->get_word("6")->get_syl(0, 0)->morpheme, wl->morphemes[1]);
    }

    void cancelGivesBackTheAutomaticCut() {
        Sounds p;
        p.wl->apply_cut(p.wl->same_before_tone(*p.syl(0)), Wordlist::HandCut{2, 0, 0});
        QCOMPARE(segments(p.syl(1)), QStringLiteral("ha 0 0 0 55 manual"));
        p.wl->apply_cut(p.wl->same_before_tone(*p.syl(2)), std::nullopt);
        p.wl->save();
        QVERIFY(p.prompter.texts("tell").isEmpty()); // nothing split: no box

        auto wl = p.reopen();
        for (const QString num : {"1", "2", "3"})
            QCOMPARE(segments(wl->get_word(num)->get_syl(0, 0)).section(' ', -1), QStringLiteral("auto"));
        QCOMPARE(segments(wl->get_word("2")->get_syl(0, 0)), QStringLiteral("h a a 0 55 auto"));
    }
};

QTEST_GUILESS_MAIN(TestManualCut)
#include "tst_manualcut.moc"

// The syllable page through the frame: its segmentation line and the dialog
// behind it, the ticks that enable "合并选中" and the merge, and the other
// tones on the right. Set JIYIN_SCREENSHOT_DIR to keep a picture of a page
// with a hand cut.
#include "Fixtures.h"
#include "ModalDriver.h"
#include "app/Pages.h"
#include "support/ScriptedEditors.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/ManualCutDialog.h"
#include "ui/Master.h"
#include "ui/ResultList.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Shared by each Master built in this file. The tests queue no answers in it, so nothing is
// carried from one test to the next.
ScriptedEditors editors;

// Entries around ta33: two entries with one ta33 each, one with ta33 as its
// first and third syllables, two morphemes of ta33, one ta55 and one tan33.
struct Ta : TestProject {
    // m1w and m2w are the entries behind the morphemes m1 and m2. The seventh entry, 坛, has no
    // field here; tests fetch it by its number.
    Word *one, *two, *both, *m1w, *m2w, *other;
    Morpheme *m1, *m2;
    Ta() {
        one = add("1", "他", "ta33");
        two = add("2", "她", "ta33");
        both = add("3", "他爸他", "ta33pa55ta33");
        m1w = add("4", "它", "ta33");
        m2w = add("5", "牠", "ta33");
        other = add("6", "塔", "ta55");
        add("7", "坛", "tan33");
        // The two numbers of ref() count from zero: variant, then syllable. The same triple comes
        // back in describeMorphemes(), where this reference reads "4.0.0".
        m1 = Morpheme::create(wl.get(), QStringLiteral("它"), {ref(m1w, 0, 0)});
        m2 = Morpheme::create(wl.get(), QStringLiteral("牠"), {ref(m2w, 0, 0)});
        wl->save();
    }
};

// Both result lists are descendants of leftWidget, so k picks between them: 0 is the list with the
// ticks, 1 the other tones on the right. A k past the end gives null.
ResultList *list(Master &m, int k) { return m.leftWidget->findChildren<ResultList *>().value(k); }

// The k-th check box of the left list: morphemes first, then entries.
QCheckBox *box(Master &m, int k) {
    // Rows without a check box are skipped, so k counts tickable rows and not rows of the list. On
    // the ta33 page of Ta, 0 and 1 are the morphemes 它 and 牠, and 2 to 4 are entries 1 to 3.
    ResultList *l = list(m, 0);
    QVector<QCheckBox *> boxes;
    for (int r = 0; r < l->rowCount(); ++r)
        if (auto *b = l->row(r)->findChild<QCheckBox *>()) boxes << b;
    return boxes.value(k);
}

QPushButton *mergeButton(Master &m) {
    return qobject_cast<QPushButton *>(ModalDriver::button(m.leftWidget, QStringLiteral("合并选中")));
}

// Finds the line by a piece of its text and not by widget class, because a syllable of no entry
// shows the line without the clickable label.
QString lineOf(Master &m) {
    for (QLabel *l : m.leftWidget->findChildren<QLabel *>())
        if (l->text().contains(QStringLiteral("声母："))) return l->text();
    // An empty string fails both endsWith() and a comparison with a full line, so a polling check
    // simply tries again while no such label exists.
    return QString();
}

} // namespace

class TestSyllablePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void segmentationLine_data() {
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("inEntry");
        QTest::addColumn<QString>("line");
        QTest::newRow("automatic") << "tan33" << false << true
                                   << "“坛”的第1个音节\u3000声母：t\u3000介音：0\u3000韵腹：a\u3000韵尾：n\u3000声调：33";
        // Same transcription as the automatic row. After manual_set(1, 3) the nucleus is "an"
        // where the automatic cut has "a" and "n" apart. A part left empty is shown as 0, and the
        // line ends with the mark of a hand cut.
        QTest::newRow("by hand") << "tan33" << true << true
                                 << "“坛”的第1个音节\u3000声母：t\u3000介音：0\u3000韵腹：an\u3000韵尾：0\u3000声调：33（手动切分）";
        // The full-width semicolon separates variants. The test takes the last syllable of the
        // last variant, ta21, hence "-B" and the second syllable in the expected text.
        QTest::newRow("second variant, second syllable") << "pa55；ka33ta21" << false << true
                                                         << "“坛-B”的第2个音节\u3000声母：t\u3000介音：0\u3000韵腹：a\u3000韵尾：0\u3000声调：21";
        QTest::newRow("of no entry") << "tan33" << false << false
                                     << "声母：t\u3000介音：0\u3000韵腹：a\u3000韵尾：n\u3000声调：33";
        // The subscript digits are the sandhi tone and get a field of their own, 变调, after the
        // base tone 214.
        QTest::newRow("medial and sandhi tone") << "ʂuei214₃₅" << false << true
                                                << "“坛”的第1个音节\u3000声母：ʂ\u3000介音：u\u3000韵腹：e\u3000韵尾：i"
                                                   "\u3000声调：214\u3000变调：35";
    }
    void segmentationLine() {
        QFETCH(QString, ipa);
        QFETCH(bool, manual);
        QFETCH(bool, inEntry);
        QFETCH(QString, line);
        TestProject p;
        Word *w = p.add("1", "坛", ipa);
        Syllable *s = w->ipalist.last().syllables.last();
        // The cut is set before the project is saved and the page is built, so the page meets it
        // as stored data.
        if (manual) s->manual_set(1, 3);
        p.wl->save();
        // Swaps in a syllable that the word list makes from its segments, so the page has no entry
        // to name. The entry 坛 stays in the project but must not appear in the line.
        if (!inEntry) s = p.wl->syllable_from_segments("t", "an", "33");
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(s));
        QCOMPARE(lineOf(m), line);
        // The clickable label leads to the cut dialog, which needs an entry to work on. With
        // inEntry false the comparison passes if the label is absent or holds some other text.
        auto *label = m.leftWidget->findChild<ClickLabel *>();
        QCOMPARE(label != nullptr && label->text() == line, inEntry);
        QVERIFY(!mergeButton(m)->isEnabled());
    }

    // The line opens the dialog; applying to all alike saves, and the page
    // comes back with the hand cut.
    void cutByHand() {
        Ta p;
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(p.one->get_syl(0, 0)));
        ModalDriver driver;
        // The handler has to be registered before the label is clicked, since that click opens the
        // dialog it drives.
        driver.on<ManualCutDialog>([](ManualCutDialog *d) {
            auto *check = d->findChild<QCheckBox *>();
            // Clicks near the left edge, on the indicator. A check box reacts only within its own
            // indicator and text, so the centre of a widely stretched one could miss.
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
            auto *a = d->findChild<QLineEdit *>("a");
            a->selectAll();
            QTest::keyClicks(a, "0");
            QTest::mouseClick(ModalDriver::button(d, QStringLiteral("对所有相同记音（不记声调）\n的音节应用")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(m.leftWidget->findChild<ClickLabel *>(), Qt::LeftButton);
        QVERIFY(driver.failures.isEmpty());
        // Polls, because the page may be rebuilt after the click has returned.
        QTRY_VERIFY(lineOf(m).endsWith(QStringLiteral("（手动切分）")));
        // With "0" typed into field "a", the initial of ta33 is empty, "t" becomes the nucleus and
        // "a" the ending.
        QCOMPARE(lineOf(m),
                 QStringLiteral("“他”的第1个音节\u3000声母：0\u3000介音：0\u3000韵腹：t\u3000韵尾：a\u3000声调：33（手动切分）"));
        if (const QString dir = qEnvironmentVariable("JIYIN_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(m.grab().save(QDir(dir).filePath("syllable-page-cut.png")));

        auto wl = p.reopen();
        // Entries 1 and 2 are ta33 and entry 6 is ta55: the cut reaches all three because tones
        // are ignored. Entry 7, tan33, has other segments and keeps its automatic cut. The
        // reopened project shows that this was saved.
        for (const QString num : {"1", "2", "6"}) QVERIFY(wl->get_word(num)->get_syl(0, 0)->manual);
        QVERIFY(!wl->get_word("7")->get_syl(0, 0)->manual);
    }

    void enabling_data() {
        QTest::addColumn<QVector<int>>("clicks"); // rows: 0, 1 morphemes; 2.. entries
        QTest::addColumn<bool>("enabled");
        QTest::newRow("one entry") << QVector<int>{2} << true;
        QTest::newRow("one morpheme") << QVector<int>{0} << false;
        // Merging needs an entry or a second morpheme among the ticks: one morpheme alone has
        // nothing to be merged with.
        QTest::newRow("two morphemes") << QVector<int>{0, 1} << true;
        QTest::newRow("an entry ticked and unticked") << QVector<int>{3, 3} << false;
        QTest::newRow("one morpheme and an entry") << QVector<int>{1, 4} << true;
    }
    void enabling() {
        QFETCH(QVector<int>, clicks);
        QFETCH(bool, enabled);
        Ta p;
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(p.one->get_syl(0, 0)));
        for (int k : clicks) QTest::mouseClick(box(m, k), Qt::LeftButton);
        QCOMPARE(mergeButton(m)->isEnabled(), enabled);
    }

    // Two morphemes and the entry listed twice, all of it: one morpheme.
    void mergeTicked_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("after");
        QTest::newRow("全部") << "全部" << "他们:1.0.0,3.0.0,3.0.2,4.0.0,5.0.0";
        // The button counts the matching syllables, not all syllables of the entry. The second
        // ta33 of ta33pa55ta33 is its third syllable, so the reference is 3.0.2 and 3.0.0 stays
        // out.
        QTest::newRow("第2个音节") << "第2个音节" << "他们:1.0.0,3.0.2,4.0.0,5.0.0";
        QTest::newRow("取消") << "取消" << "它:4.0.0 | 牠:5.0.0";
    }
    void mergeTicked() {
        QFETCH(QString, answer);
        QFETCH(QString, after);
        Ta p;
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(p.one->get_syl(0, 0)));
        // Rows: morphemes 它 牠, then entries 1, 2, 3.
        for (int k : {4, 0, 2, 1}) QTest::mouseClick(box(m, k), Qt::LeftButton);
        p.prompter.answers << answer;
        // A name is queued only when the merge goes on to ask for one; cancelling ends the command
        // before that.
        if (answer != "取消") p.prompter.lineAnswers << QStringLiteral("他们");
        QTest::mouseClick(mergeButton(m), Qt::LeftButton);

        const ScriptedPrompter::Record &q = p.prompter.asked.first();
        QCOMPARE(q.text, QStringLiteral("合并ta33pa55ta33的哪一个ta33"));
        QCOMPARE(q.buttons, (QStringList{"全部", "第1个音节", "第2个音节", "取消"}));
        QCOMPARE(q.parent, Prompter::Parent::Frame);
        QCOMPARE(describeMorphemes(*p.wl), after);
        if (answer == "取消") {
            QVERIFY(box(m, 0)->isChecked()); // the ticks stay
            QVERIFY(mergeButton(m)->isEnabled());
        }
        QCOMPARE(describeMorphemes(*p.reopen()), after);
    }

    void otherTones() {
        Ta p;
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(p.other->get_syl(0, 0))); // ta55: ta33 on the right
        ResultList *right = list(m, 1);
        right->buildAll();
        QStringList glosses;
        // Collects only labels that are glosses of this project. 塔 and 坛 are in the filter
        // although neither is expected, so that either would show up in the result if it were
        // listed.
        for (QLabel *l : right->findChildren<QLabel *>())
            if (QStringList{"他", "她", "他爸他", "它", "牠", "塔", "坛"}.contains(l->text())) glosses << l->text();
        // Sorted so that the comparison does not depend on the order of the rows. Duplicates stay:
        // 它 and 牠 each appear once as a morpheme name and once as its member.
        glosses.sort();
        // The two morphemes (names and member rows), entries 1 to 3.
        QCOMPARE(glosses, (QStringList{"他", "他爸他", "她", "它", "它", "牠", "牠"}));
        QVERIFY(!right->findChild<QCheckBox *>());

        // No other syllable of the project has the segments "tan", so the right list holds a
        // single label saying there is no result.
        m.set_left(Item(p.wl->get_word("7")->get_syl(0, 0))); // tan33: no other tone
        QStringList texts;
        for (QLabel *l : list(m, 1)->findChildren<QLabel *>()) texts << l->text();
        QCOMPARE(texts, QStringList{"无结果"});
        QStringList header;
        for (QLabel *l : m.leftWidget->findChildren<QLabel *>())
            if (l->text() == "仅音韵母为" || l->text() == "tan") header << l->text();
        QCOMPARE(header, (QStringList{"仅音韵母为", "tan"}));
    }
};

QTEST_MAIN(TestSyllablePage)
#include "tst_ui_syllablepage.moc"

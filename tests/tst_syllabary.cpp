#include "Fixtures.h"
#include "analysis/Tongyinzibiao.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"

#include <QtTest>

namespace {

// Cells of a tab as "syllable:count" in placement order.
QStringList cellTexts(const SyllabaryTab &tab) {
    QStringList out;
    for (const SyllabaryCell &c : tab.cells)
        out << QStringLiteral("%1:%2").arg(Tongyinzibiao::syllable_text(c.sm, c.ym, c.sd)).arg(c.count);
    return out;
}

QStringList pick(const QStringList &items, const QVector<int> &positions) {
    QStringList out;
    for (int k : positions) out << items[k];
    return out;
}

} // namespace

class TestSyllabary : public QObject {
    Q_OBJECT
private slots:
    void emptyWordlistHasNoTables() {
        TestProject p;
        p.add("1", "空");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get());
        QCOMPARE(t.tp, QString("tyzb"));
        QVERIFY(!t.init);
        t.set_options(true, true, false, std::nullopt);
        QVERIFY(t.init);
        QVERIFY(t.show_part().isEmpty());
        QVERIFY(t.dic.isEmpty());
    }

    void shownPart_data() {
        QTest::addColumn<bool>("ym");
        QTest::addColumn<QVariant>("chosen"); // QStringList, or invalid for none
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all finals") << true << QVariant() << QStringList{"a", "an", "au", "o"};
        QTest::newRow("all initials") << false << QVariant() << QStringList{"0", "p", "t"};
        QTest::newRow("nothing chosen") << true << QVariant(QStringList{}) << QStringList{"a", "an", "au", "o"};
        QTest::newRow("three finals") << true << QVariant(QStringList{"a", "an", "o"})
                                      << QStringList{"a", "an", "o"};
    }
    void shownPart() {
        QFETCH(bool, ym);
        QFETCH(QVariant, chosen);
        QFETCH(QStringList, shown);
        TestProject p;
        p.add("1", "字", "pa55 tan33 au21 po55");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get(), true);
        QVERIFY(t.saving);
        std::optional<QStringList> c;
        if (chosen.isValid()) c = chosen.toStringList();
        t.set_options(false, ym, true, c);
        QCOMPARE(t.show_part(), shown);
        QCOMPARE(t.ym, ym);
        QVERIFY(!t.dense);
        QVERIFY(t.show_ipa);
        QVERIFY(!t.page);

        // Fixed once chosen: a new final after the next save changes rows
        // and counts, never the tables.
        p.add("2", "新", "ki33");
        p.wl->save();
        t.refresh_dic();
        QCOMPARE(t.show_part(), shown);
        const QStringList rows = ym ? QStringList{"0", "k", "p", "t"} : QStringList{"a", "an", "au", "i", "o"};
        QCOMPARE(t.row_items(), rows);
    }

    // The final a occurs only with p and t and only in tone 55: compact mode
    // shows two rows and one tone column, complete mode every initial and
    // tone of the inventory with blank cells.
    void compactAndComplete_data() {
        QTest::addColumn<bool>("dense");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("tones");
        QTest::newRow("compact") << true << QStringList{"p", "t"} << QStringList{"55"};
        QTest::newRow("complete") << false << QStringList{"k", "p", "s", "t"} << QStringList{"21", "33", "55"};
    }
    void compactAndComplete() {
        QFETCH(bool, dense);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, tones);
        TestProject p;
        p.add("1", "八", "pa55");
        p.add("2", "他", "ta55 ko33");
        p.add("3", "塔", "ta55；so21");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get());
        t.set_options(dense, true, false, QStringList{"a"});

        const SyllabaryTab tab = t.tab("a");
        QCOMPARE(tab.item, QString("a"));
        QCOMPARE(tab.rows, (QStringList{"k", "p", "s", "t"}));
        QCOMPARE(tab.tones, (QStringList{"21", "33", "55"}));
        QCOMPARE(pick(tab.rows, tab.row_labels), rows);
        QCOMPARE(pick(tab.tones, tab.tone_headers), tones);
        QCOMPARE(cellTexts(tab), (QStringList{"pa55:1", "ta55:2"}));
        QCOMPARE(tab.cells[1].row, 3);
        QCOMPARE(tab.cells[1].column, 2);
        QVERIFY(t.have("t", "a"));
        QVERIFY(!t.have("k", "a"));
        QVERIFY(!t.have("k", "o")); // not a shown table: not counted
    }

    // A morpheme counts 1 however many members it has; a free occurrence of
    // the same syllable 1 more. By initial it lands in the tab of its
    // initial, row of its final, like a free syllable would.
    void morphemesCountOnce_data() {
        QTest::addColumn<bool>("ym");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("row");
        QTest::newRow("by final") << true << "a" << "p";
        QTest::newRow("by initial") << false << "p" << "a";
    }
    void morphemesCountOnce() {
        QFETCH(bool, ym);
        QFETCH(QString, item);
        QFETCH(QString, row);
        TestProject p;
        QVector<SyllableRef> refs;
        for (int k = 1; k <= 5; ++k) refs << p.ref(p.add(QString::number(k), "八", "pa55"), 0, 0);
        p.add("6", "爸", "pa55 pa33");
        QVERIFY(Morpheme::create(p.wl.get(), QString("八"), refs));
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get());
        t.set_options(true, ym, false, std::nullopt);
        QCOMPARE(t.count(item, row, "55"), 2);
        QCOMPARE(t.count(item, row, "33"), 1);
        QCOMPARE(t.count(item, row, "21"), 0);
        QCOMPARE(t.dic.size(), 1);
        const SyllabaryTab tab = t.tab(item);
        QCOMPARE(cellTexts(tab), (QStringList{"pa33:1", "pa55:2"}));
        QCOMPARE(tab.tone_headers.size(), 2);
        // The cell's syllable is always initial, final, tone.
        QCOMPARE(tab.cells[1].sm, QString("p"));
        QCOMPARE(tab.cells[1].ym, QString("a"));
        QCOMPARE(tab.cells[1].count, 2);
    }

    // Counts follow the data at every recount.
    void recountFollowsChanges() {
        TestProject p;
        p.add("1", "八", "pa55");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get());
        t.set_options(true, true, false, std::nullopt);
        QCOMPARE(t.count("a", "p", "55"), 1);
        p.add("2", "爸", "pa55");
        p.wl->save();
        t.refresh_dic();
        QCOMPARE(t.count("a", "p", "55"), 2);
    }

    // A shown final that no longer occurs keeps its tab, with no cells.
    void vanishedItemKeepsItsTab() {
        TestProject p;
        p.add("1", "八", "pa55 to33");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get());
        t.set_options(true, true, false, QStringList{"a", "o"});
        p.wl->words.remove(p.wl->get_word("1")->num);
        p.add("2", "刀", "to33");
        p.wl->save();
        t.refresh_dic();
        QCOMPARE(t.show_part(), (QStringList{"a", "o"}));
        const SyllabaryTab compact = t.tab("a");
        QVERIFY(compact.cells.isEmpty());
        QVERIFY(compact.row_labels.isEmpty());
        QVERIFY(compact.tone_headers.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSyllabary)
#include "tst_syllabary.moc"

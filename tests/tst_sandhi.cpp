// The tone-sandhi table: pairs of adjacent syllables with a sandhi tone,
// by the citation tones of the pair and the tones it is pronounced with.
#include "Fixtures.h"
#include "Perl.h"
#include "analysis/SandhiTable.h"
#include "exchange/SandhiExport.h"
#include "model/Chars.h"

#include <QtTest>

namespace {

// The three ways of writing a sandhi tone, a variant with two pairs, an
// entry with two variants, pairs without sandhi and one-syllable entries.
// Entry 10 is added first but comes last in number order.
void fill(TestProject &p) {
    const auto add = [&p](const QString &num, const QString &gloss, const QString &ipa) {
        p.add(num, gloss, chars::standardize(ipa));
    };
    add("10", "理想", "li214₃₅ ɕiaŋ214");
    add("1", "买米", "mai214₂₁ mi214；mai214₃₅ mi214");
    add("2", "水果", "ʂuei214₃₅ kuo214");
    add("3", "老虎", "lau²¹⁴⁻³⁵ xu²¹⁴");
    add("4", "展览", "tʂan214-35 lan214");
    add("5", "好", "xau214");
    add("6", "东西", "tuŋ55 ɕi55");
    add("7", "火车", "xuo214₃₅ tʂʰɤ55");
    add("8", "一个", "i55₃₅ kɤ51");
    add("9", "", "a55 pa214₃₅ ta214");
    p.wl->compute_inventories();
}

// A cell as text: "35+214 ×5：1 买米、2 水果 | …"; empty for no cell.
QString cellText(const Wordlist &wl, const SandhiTable &t, const QString &row, const QString &column) {
    const SandhiCell *c = t.cell(t.rows.indexOf(row), t.columns.indexOf(column));
    if (!c) return QString();
    QStringList patterns;
    for (const SandhiPattern &s : c->patterns) patterns << SandhiTable::pattern_line(wl, s);
    return patterns.join(QStringLiteral(" | "));
}

} // namespace

class TestSandhi : public QObject {
    Q_OBJECT
private slots:
    // Rows hold the tones that begin a pair, columns those that end one,
    // both in the order of the tone inventory; a tone only in pairs without
    // sandhi is on neither.
    void axes() {
        TestProject p;
        fill(p);
        const SandhiTable t(*p.wl);
        QCOMPARE(t.rows, (QStringList{"214", "55"}));
        QCOMPARE(t.columns, (QStringList{"214", "51", "55"}));
        QCOMPARE(t.pairs, 10);
        QCOMPARE(t.cells.size(), 4);
    }

    void cells_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // Most frequent first though met second; every notation counts; an
        // entry is named once per pattern, examples in number order, at most
        // three.
        QTest::newRow("214+214") << "214" << "214"
                                 << "35+214 ×6：1 买米、2 水果、3 老虎 | 21+214 ×1：1 买米";
        QTest::newRow("214+55") << "214" << "55" << "35+55 ×1：7 火车";
        QTest::newRow("55+51") << "55" << "51" << "35+51 ×1：8 一个";
        // Sandhi on the second syllable only: the first keeps its tone.
        QTest::newRow("55+214") << "55" << "214" << "55+35 ×1：9";
        QTest::newRow("no pair") << "214" << "51" << "";
        QTest::newRow("tone not on the axis") << "51" << "55" << "";
    }
    void cells() {
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        TestProject p;
        fill(p);
        const SandhiTable t(*p.wl);
        QCOMPARE(cellText(*p.wl, t, row, column), expected);
    }

    // Cells come row by row, and cell() finds each where it stands.
    void cellOrder() {
        TestProject p;
        fill(p);
        const SandhiTable t(*p.wl);
        QStringList order;
        for (const SandhiCell &c : t.cells) order << t.rows[c.row] + "+" + t.columns[c.column];
        QCOMPARE(order, (QStringList{"214+214", "214+55", "55+214", "55+51"}));
        for (const SandhiCell &c : t.cells) QCOMPARE(t.cell(c.row, c.column), &c);
    }

    // Examples lead back to the pair: the entry, the variant and the first
    // syllable of the pair.
    void examplePlaces() {
        TestProject p;
        fill(p);
        const SandhiTable t(*p.wl);
        const SandhiCell *c = t.cell(t.rows.indexOf("214"), t.columns.indexOf("214"));
        QVERIFY(c);
        const SyllableRef byFirst = c->patterns[0].examples.value(0), bySecond = c->patterns[1].examples.value(0);
        QCOMPARE(byFirst.num->num, QString("1"));
        QCOMPARE(QPoint(byFirst.i, byFirst.j), QPoint(1, 0));
        QCOMPARE(QPoint(bySecond.i, bySecond.j), QPoint(0, 0));
        QCOMPARE(p.wl->get_syl(byFirst)->sandhi, QString("35"));
        QCOMPARE(p.wl->get_syl(bySecond)->sandhi, QString("21"));
        const SandhiCell *late = t.cell(t.rows.indexOf("55"), t.columns.indexOf("214"));
        QVERIFY(late);
        const SyllableRef there = late->patterns[0].examples.value(0);
        QCOMPARE(there.num->num, QString("9"));
        QCOMPARE(p.wl->get_syl(SyllableRef{there.num, there.i, there.j + 1})->sandhi, QString("35"));
    }

    // One sheet, the grid as the page shows it: row and column tones, a line
    // per pattern; the corner names the axes.
    void exportReadBack() {
        TestProject p;
        fill(p);
        const QString file = p.dir.filePath("sandhi.xlsx");
        sandhi_export::save_excel(*p.wl, file);
        QCOMPARE(perl::readBack(file),
                 (QStringList{"sheet 连读变调", "0:0=前字＼后字", "0:1=214", "0:2=51", "0:3=55", "1:0=214",
                              "1:1=35+214 ×6：1 买米、2 水果、3 老虎\n21+214 ×1：1 买米", "1:3=35+55 ×1：7 火车",
                              "2:0=55", "2:1=55+35 ×1：9", "2:2=35+51 ×1：8 一个"}));
    }

    // Nothing to write: refused, and no file appears.
    void exportNothing() {
        TestProject p;
        p.add("1", "东西", "tuŋ55 ɕi55");
        p.wl->compute_inventories();
        const QString file = p.dir.filePath("sandhi.xlsx");
        QVERIFY_EXCEPTION_THROWN(sandhi_export::save_excel(*p.wl, file), ExportError);
        QVERIFY(!QFile::exists(file));
    }

    // Without a sandhi tone there is no table.
    void noSandhi() {
        TestProject p;
        p.add("1", "东西", "tuŋ55 ɕi55");
        p.add("2", "好", "xau214₃₅");
        p.wl->compute_inventories();
        const SandhiTable t(*p.wl);
        QVERIFY(t.isEmpty());
        QVERIFY(t.rows.isEmpty());
        QVERIFY(t.columns.isEmpty());
        QCOMPARE(t.pairs, 0);
        QVERIFY(!t.cell(0, 0));
    }
};

QTEST_GUILESS_MAIN(TestSandhi)
#include "tst_sandhi.moc"

/*
 * Exports small word lists and syllabaries to .xls and .xlsx and checks what ends up in the files.
 * A test fills a TestProject by hand or by import, saves it into a shared temporary directory, and
 * in most cases reads the file back through an independent Perl reader. The result is flattened
 * into lines of sheet, row, column and text, so that a whole workbook is compared as one list of
 * strings. Other tests ask for exports that must be refused, and look at the exception and at what
 * is left on disk. initTestCase has to succeed first, because the import tests read the fixtures
 * it writes.
 */
#include "Fixtures.h"
#include "Perl.h"
#include "Unprivileged.h"
#include "analysis/Homophones.h"
#include "analysis/Tongyinzibiao.h"
#include "exchange/Import.h"
#include "exchange/SyllabaryExport.h"
#include "exchange/WordlistExport.h"
#include "exchange/xls/XlsWriter.h"
#include "exchange/XlsxWriter.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// A refused morpheme comes back as a null pointer. It is turned into an exception here because the
// QtTest check macros leave by a bare return, which a function with a result cannot use.
Morpheme *morpheme(TestProject &p, const QString &name, const QVector<SyllableRef> &refs) {
    Morpheme *m = Morpheme::create(p.wl.get(), name, refs);
    if (!m) throw std::logic_error("fixture morpheme was refused");
    return m;
}

// A workbook as "sheet:row:column=text" lines, blank cells left out.
QStringList cellLines(const QVector<perl::Sheet> &sheets) {
    QStringList out;
    for (const perl::Sheet &s : sheets) {
        out << QStringLiteral("sheet ") + s.name;
        // Rows and columns count from 0. The tests compare whole lists, so they rely on the reader
        // handing out its cells row by row and, within a row, column by column. The cell text is
        // filled in last, so a percent sign and digit inside it are not taken for a placeholder.
        for (const auto &cell : s.cells)
            if (!cell.second.isEmpty())
                out << QStringLiteral("%1:%2:%3=%4").arg(s.name).arg(cell.first.first).arg(cell.first.second).arg(cell.second);
    }
    return out;
}

// The sheets of the workbook at path as the independent reader sees them.
QStringList readBack(const QString &path) {
    QString error;
    const auto sheets = perl::readWorkbook(path, &error);
    // A file that cannot be read gives a single marker line. A real workbook's list starts with a
    // "sheet " line, so the comparison in the calling test fails in the ordinary way, and the
    // warning carries the reader's reason.
    if (!sheets) {
        qWarning("%s", qPrintable(error));
        return {QStringLiteral("<unreadable>")};
    }
    return cellLines(*sheets);
}

// Two entries count as equal here when number, gloss, transcriptions and memo agree; recordings
// are not part of the text.
QString entryText(const Word &w) { return QStringList{w.num->num, w.gloss, w.one_line(), w.memo}.join('|'); }

// Listed in the order of sort(), so two word lists compare equal even if their entries were added
// in a different order.
QStringList entries(const Wordlist &wl) {
    QStringList out;
    for (const auto &item : wl.sort()) out << entryText(*item.second);
    return out;
}

// The syllabary's small word list: a morpheme 水, a free 谁, a two-syllable
// 水果 whose first syllable shares their cell, and 八 apart.
void syllabaryWords(TestProject &p) {
    // 水 is both an entry and the name of a morpheme on the same syllable, yet the expected cells
    // show it once. The two zeros in the reference pick the first variant and its first syllable.
    Word *shui = p.add("1", "水", "ʂuei214");
    p.add("2", "谁", "ʂuei214");
    p.add("3", "水果", "ʂuei214kuo214");
    p.add("4", "八", "pa55");
    morpheme(p, "水", {p.ref(shui, 0, 0)});
    // Has to follow the last add: the syllabary's sheets and rows come from the initials and
    // finals gathered here, which syllabaryWorkbook checks before it exports.
    p.wl->compute_inventories();
}

} // namespace

// QtTest runs initTestCase first and calls a slot once for each row that its _data partner adds.
// The slots share the temporary directory but no project, as each builds its own. Names built from
// a data tag or a suffix keep the files of different rows apart.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Fixtures sit in a subdirectory of their own, while exports go to the top level, so an export
    // named like a fixture cannot overwrite it.
    QString fixture(const QString &name) const { return m_dir.filePath(QStringLiteral("fixtures/") + name); }
    QString out(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Tests that drop root privileges still need to reach their files.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        // The writer returns an empty string on success and otherwise the error text, which
        // becomes the failure message. When initTestCase fails, QtTest does not go on to the test
        // slots.
        const QString fixtures = perl::writeWordlistFixtures(m_dir.filePath(QStringLiteral("fixtures")));
        QVERIFY2(fixtures.isEmpty(), qPrintable(fixtures));
    }

    // --- Word list ---

    // A sheet written by another program, imported, exported, and read by
    // another program again; then read back by our own import.
    void roundTrip_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xls") << QStringLiteral(".xls");
        QTest::newRow("xlsx") << QStringLiteral(".xlsx");
    }
    void roundTrip() {
        QFETCH(QString, suffix);
        TestProject p;
        // Answers to the questions the import asks, in order; both amount to a no. The second
        // import, further down, gets a fresh project with no answers queued.
        p.prompter.answers << QStringLiteral("否") << QStringLiteral("不是");
        QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("words.xls"))));
        const QString file = out(QStringLiteral("roundtrip") + suffix);
        wordlist_export::save_excel(*p.wl, file);

        // With a number column the entries are packed without gaps: number 6 follows number 3
        // directly, on row 3. Blank memos leave no line, so there is no test:0:3 here.
        const QStringList expected{
            "sheet test",
            "test:0:0=1", "test:0:1=水", "test:0:2=ʂuei214；ʂui214（文）",
            "test:1:0=2", "test:1:1=天", "test:1:2=tʰi55xa33；tʰian55", "test:1:3=常用",
            "test:2:0=3", "test:2:1=地", "test:2:2=ti51",
            "test:3:0=6", "test:3:1=山", "test:3:2=san55",
            "test:4:0=7a", "test:4:1=七", "test:4:2=tɕʰi55", "test:4:3=12.0",
            "test:5:0=8", "test:5:1=100.0", "test:5:2=pa55",
            // Characters XML cannot hold are written escaped in .xlsx, and
            // the other reader leaves them so; ours reads them back below.
            suffix == QLatin1String(".xls") ? "test:5:3=八\x01\tb\x7F" : "test:5:3=八_x0001_\tb\x7F",
            "test:6:0=9", "test:6:1=九", "test:6:2=tɕiou214",
            suffix == QLatin1String(".xls") ? "test:6:3=\x07" : "test:6:3=_x0007_",
            "test:7:0=12", "test:7:1=鼻子", "test:7:2=pi35", "test:7:3=口语",
        };
        QCOMPARE(readBack(file), expected);

        TestProject again;
        QVERIFY(importSaved(*again.wl, file));
        // This closes the loop for the control characters too: whichever way the format stored
        // them, the import must give back the same memo text as the first project holds.
        QCOMPARE(entries(*again.wl), entries(*p.wl));
        // Two lists that had both lost an entry would still be equal, so the count is pinned as
        // well.
        QCOMPARE(p.wl->words.size(), 8);
    }

    void roundTripWithRowNumbers() {
        TestProject p;
        // The four columns are number, gloss, transcription and memo. A number column of -1 means
        // there is none: the entry's number is its row, counted from 1.
        QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("rows.xls")), Columns{-1, 0, 1, 2}));
        QVERIFY(wordlist_export::numbers_may_be_rows(*p.wl));
        const QString file = out(QStringLiteral("rows-out.xls"));
        wordlist_export::save_excel(*p.wl, file, Columns{-1, 0, 1, 2});
        // The gap survives the trip: nothing stands on row 3, and the entry numbered 5 stays on
        // row 4. Closing the gap would give that entry the number 4 at the next import.
        QCOMPARE(readBack(file), (QStringList{"sheet test", "test:0:0=汉语", "test:0:2=备注", "test:1:0=水",
                                              "test:1:1=ʂuei214", "test:1:2=口语", "test:2:0=火",
                                              "test:2:1=xuo214", "test:4:0=风", "test:4:1=fəŋ55"}));
    }

    void rowsAndMemoCells() {
        TestProject p;
        p.add("12", "水", "ʂuei214；ʂui214（文）");
        Word *w = p.add("5", "水", "ʂuei214", "口语");
        Word *two = p.add("6", "水水", "ʂuei214ʂuei214");
        // One occurrence in entry 5 and two in entry 6, which is what makes the second memo cell
        // below repeat itself.
        Morpheme *m = morpheme(p, "水", {p.ref(w, 0, 0), p.ref(two, 0, 0), p.ref(two, 0, 1)});
        m->memo = QStringLiteral("常用");
        p.add("10", "十", "ʂʅ35");
        p.add("9b", "九乙", "tɕiou214");
        p.add("9", "九", "tɕiou214");
        // Up to three lines, built from different sources: the entry's own memo, then the
        // morpheme's name for each linked syllable, then the morpheme's memo. Entry 6 has no memo
        // of its own, so its cell starts with the second kind of line instead of an empty one.
        QCOMPARE(wordlist_export::memo_cell(*w), QStringLiteral("口语\nʂuei214：水\n水ʂuei214：常用"));
        // Noted once per occurrence.
        QCOMPARE(wordlist_export::memo_cell(*two), QStringLiteral("ʂuei214：水，ʂuei214：水\n水ʂuei214：常用，水ʂuei214：常用"));

        const QString file = out(QStringLiteral("cells.xls"));
        // Number goes to column 3, gloss to 0, transcription to 1 and memo to 5, so columns 2 and
        // 4 stay empty. The rows follow the word list's order, not the order of adding: 5, 6, 9,
        // 9b, 10, 12.
        wordlist_export::save_excel(*p.wl, file, Columns{3, 0, 1, 5}); // columns in any order, with gaps
        QCOMPARE(readBack(file),
                 (QStringList{"sheet test",
                              "test:0:0=水", "test:0:1=ʂuei214", "test:0:3=5",
                              "test:0:5=口语\nʂuei214：水\n水ʂuei214：常用",
                              "test:1:0=水水", "test:1:1=ʂuei214ʂuei214", "test:1:3=6",
                              "test:1:5=ʂuei214：水，ʂuei214：水\n水ʂuei214：常用，水ʂuei214：常用",
                              "test:2:0=九", "test:2:1=tɕiou214", "test:2:3=9",
                              "test:3:0=九乙", "test:3:1=tɕiou214", "test:3:3=9b",
                              "test:4:0=十", "test:4:1=ʂʅ35", "test:4:3=10",
                              "test:5:0=水", "test:5:1=ʂuei214；ʂui214（文）", "test:5:3=12"}));
        QVERIFY(!wordlist_export::numbers_may_be_rows(*p.wl));
    }

    // The recordings' names go in the column after the four, one per
    // variant as the transcriptions are; an entry without any has none.
    void recordingsColumn_data() {
        QTest::addColumn<QVector<int>>("given");
        QTest::addColumn<int>("audioColumn");
        // The expected column is one past the highest of the four, not one past the memo by
        // position: 0 to 3 give 4; 3, 0, 1, 5 give 6 and leave the gaps alone; -1, 0, 1, 2 give 3.
        QTest::newRow("default columns") << QVector<int>{0, 1, 2, 3} << 4;
        QTest::newRow("columns in another order") << QVector<int>{3, 0, 1, 5} << 6;
        QTest::newRow("numbers as rows") << QVector<int>{-1, 0, 1, 2} << 3;
    }
    void recordingsColumn() {
        QFETCH(QVector<int>, given);
        QFETCH(int, audioColumn);
        const Columns columns{given[0], given[1], given[2], given[3]};
        TestProject p;
        p.add("1", "水", "ʂuei214；ʂui214（文）")->ipalist[1].audio = QStringLiteral("1-2.wav");
        p.add("2", "火", "xuo214")->ipalist[0].audio = QStringLiteral("2-1.flac");
        p.add("3", "土", "tʰu214");
        const QString file = out(QStringLiteral("recordings.xlsx"));
        wordlist_export::save_excel(*p.wl, file, columns);
        QStringList cells;
        const int base = 0; // entry 1 on the first row, whether numbers are rows or not
        // Keeps two kinds of cells: those of the first row, for the check on the transcription,
        // and those of the recordings column on whatever row, so that a stray cell for entry 3
        // would show up.
        for (const QString &c : readBack(file))
            if (c.startsWith(QStringLiteral("test:%1:").arg(base)) || c.contains(QStringLiteral(":%1=").arg(audioColumn)))
                cells << c;
        // Entry 1 has a recording for its second variant only. The empty part before the separator
        // keeps the name in second place, so it still lines up with its transcription. Entry 3 has
        // no recording and gets no cell.
        QCOMPARE(cells.filter(QStringLiteral(":%1=").arg(audioColumn)),
                 (QStringList{QStringLiteral("test:%1:%2=；1-2.wav").arg(base).arg(audioColumn),
                              QStringLiteral("test:%1:%2=2-1.flac").arg(base + 1).arg(audioColumn)}));
        // The four columns are as before.
        QVERIFY(cells.contains(QStringLiteral("test:%1:%2=ʂuei214；ʂui214（文）").arg(base).arg(columns[IpaColumn])));
    }

    void rowsBeyondTheLegacyFormat() {
        // .xlsx has room for a million rows: only .xls refuses these numbers.
        TestProject p;
        p.add("65537", "远", "ʂuei214");
        p.add("1048576", "最远");
        p.add("2", "二");
        // Number n goes on row n - 1, so 65536 is the last number .xls can place and 65537 the
        // first it cannot. In .xlsx 1048576 still fits, on row 1048575, the last one.
        QCOMPARE(wordlist_export::unplaceable_numbers(*p.wl, XlsWriter::maxRows), (QStringList{"65537", "1048576"}));
        QCOMPARE(wordlist_export::unplaceable_numbers(*p.wl, XlsxWriter::maxRows), QStringList{});
        const QString file = out(QStringLiteral("far.xlsx"));
        wordlist_export::save_excel(*p.wl, file, Columns{-1, 0, 1, 2});
        QCOMPARE(readBack(file), (QStringList{"sheet test", "test:1:0=二", "test:65536:0=远", "test:65536:1=ʂuei214",
                                              "test:1048575:0=最远"}));
        QVERIFY_EXCEPTION_THROWN(wordlist_export::save_excel(*p.wl, out(QStringLiteral("far.xls")), Columns{-1, 0, 1, 2}),
                                 RowNumbersError);
    }

    // More entries than a sheet has rows: refused before anything is
    // written, with the message the window and the command line show; as
    // many entries as rows fit. A writer of three rows stands for .xls.
    void moreEntriesThanRows() {
        // Lowering the limit lets four entries overflow the sheet, where the real one would take
        // more than 65,536. The writer is handed to save_excel, and each export below gets a fresh
        // one.
        struct ThreeRows : XlsWriter {
            int rowLimit() const override { return 3; }
        };
        TestProject p;
        p.add("1", "一", "i55");
        p.add("2", "二", "ɚ51");
        p.add("3", "三", "san55");
        const QString file = out(QStringLiteral("three.xls"));
        ThreeRows fits;
        wordlist_export::save_excel(*p.wl, fits, file);
        QCOMPARE(readBack(file), (QStringList{"sheet test", "test:0:0=1", "test:0:1=一", "test:0:2=i55",
                                              "test:1:0=2", "test:1:1=二", "test:1:2=ɚ51",
                                              "test:2:0=3", "test:2:1=三", "test:2:2=san55"}));
        // Taken before the refused export to the same path and compared after it: an export that
        // fails must leave the earlier file as it was, byte for byte.
        const QByteArray written = fileBytes(file);
        p.add("4", "四", "sɿ51");
        ThreeRows full;
        try {
            wordlist_export::save_excel(*p.wl, full, file);
            QFAIL("four entries were written to three rows");
        } catch (const TooManyRowsError &e) {
            QCOMPARE(e.message, QStringLiteral("词表有4个条目，而这种Excel文件的一个工作表最多只有3行，未导出。"
                                               "请导出为Excel工作簿 (*.xlsx)。"));
        }
        QCOMPARE(fileBytes(file), written);
    }

    void memoCellsWrapInXlsx() {
        TestProject p;
        p.add("1", "水", "ʂuei214", "口语\n常用");
        p.add("2", "天", "tʰian55");
        const QString file = out(QStringLiteral("wrap.xlsx"));
        wordlist_export::save_excel(*p.wl, file);
        QString error;
        const auto sheets = perl::readWorkbook(file, &error);
        QVERIFY2(sheets, qPrintable(error));
        // The workbook is read directly because readBack keeps only the text and drops the
        // wrapping. Just the memo at row 0, column 3 is marked; entry 2 has no memo and so no
        // wrapped cell.
        QCOMPARE(sheets->first().wrapped, (std::set<std::pair<int, int>>{{0, 3}}));
    }

    void numbersAsRows() {
        TestProject p;
        p.add("5", "五", "u214");
        p.add("1", "一", "i55");
        p.add("2", "二");
        const QString file = out(QStringLiteral("numrows.xls"));
        wordlist_export::save_excel(*p.wl, file, Columns{-1, 0, 1, 2});
        // The number decides the row, whatever the order of adding: 5 lands on row 4, and rows 2
        // and 3 stay blank for the missing numbers 3 and 4. The numbers themselves are not
        // written.
        QCOMPARE(readBack(file),
                 (QStringList{"sheet test", "test:0:0=一", "test:0:1=i55", "test:1:0=二", "test:4:0=五", "test:4:1=u214"}));
    }

    // Rather than drop or misplace an entry, nothing is written.
    void numbersThatCannotBeRows_data() {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("all fit") << QStringList{"1", "3", "65536"} << QStringList{};
        // 07 and 7 both mean row 6. Both are reported, not just the later one, since either would
        // take the other's place.
        QTest::newRow("same row") << QStringList{"1", "07", "7"} << QStringList{"07", "7"};
        // Only the suffixed number is refused. 12a does not lay claim to row 11, so 12 keeps it
        // and is not reported as a clash.
        QTest::newRow("suffix") << QStringList{"12a", "12"} << QStringList{"12a"};
        QTest::newRow("no numeric prefix") << QStringList{"甲", "1"} << QStringList{"甲"};
        QTest::newRow("zero") << QStringList{"0", "1"} << QStringList{"0"};
        QTest::newRow("past the last row") << QStringList{"65537", "2"} << QStringList{"65537"};
        // Thirty digits do not fit a 64-bit integer, so this number must be refused without
        // wrapping round to some valid row.
        QTest::newRow("too large for any row") << QStringList{"123456789012345678901234567890"}
                                               << QStringList{"123456789012345678901234567890"};
    }
    void numbersThatCannotBeRows() {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, refused);
        TestProject p;
        // Each gloss carries its entry's number, so the check below can tell that row 65535 holds
        // the entry 65536 and not another one.
        for (const QString &n : numbers) p.add(n, QStringLiteral("词") + n);
        QCOMPARE(wordlist_export::unplaceable_numbers(*p.wl, XlsWriter::maxRows), refused);
        const QString file = out(QStringLiteral("refused-%1.xls").arg(QTest::currentDataTag()));
        if (refused.isEmpty()) {
            wordlist_export::save_excel(*p.wl, file, Columns{-1, 0, 1, 2});
            QVERIFY(readBack(file).contains(QStringLiteral("test:65535:0=词65536")));
            return;
        }
        {
            // The inner block closes the file, and so flushes it, before the export runs and
            // before its bytes are compared. Without that, the check for an untouched file could
            // read it too early.
            QFile previous(file);
            QVERIFY(previous.open(QIODevice::WriteOnly));
            previous.write("previous");
        }
        try {
            wordlist_export::save_excel(*p.wl, file, Columns{-1, 0, 1, 2});
            QFAIL("exported");
        } catch (const RowNumbersError &e) {
            QCOMPARE(e.nums, refused);
        }
        QCOMPARE(fileBytes(file), QByteArray("previous"));
        // With a number column the same entries export.
        wordlist_export::save_excel(*p.wl, file);
        // One line for the sheet and two for each entry, its number and its gloss: two entries
        // make 5 lines. Clashing, suffixed and zero numbers are no obstacle once they are written
        // as text in a column.
        QCOMPARE(readBack(file).size(), 1 + 2 * numbers.size());
    }

    void sheetName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("plain") << "方言词表" << "方言词表";
        // Seven characters that a sheet name may not contain, each replaced by one underscore, so
        // the length stays the same.
        QTest::newRow("forbidden characters") << "a[b]c:d*e?f/g\\h" << "a_b_c_d_e_f_g_h";
        QTest::newRow("long") << QString(40, QChar(0x6C34)) << QString(31, QChar(0x6C34));
        // One character that takes two UTF-16 units. The limit of 31 counts characters, so 62
        // units remain; counting units would keep only 15 whole characters and cut the next in
        // half.
        const QString ext = QString::fromUcs4(U"\U00020000");
        QTest::newRow("long, beyond the BMP") << ext.repeated(35) << ext.repeated(31);
        QTest::newRow("apostrophes") << "'quoted'" << "_quoted_";
        // A workbook needs a name for its sheet, so an empty one falls back to a fixed word.
        QTest::newRow("empty") << "" << "词表";
    }
    void sheetName() {
        QFETCH(QString, name);
        QFETCH(QString, sheet);
        QCOMPARE(workbook::sheet_name(name), sheet);
        TestProject p;
        p.wl->name = name;
        p.add("1", "水", "ʂuei214");
        const QString file = out(QStringLiteral("named-%1.xls").arg(QTest::currentDataTag()));
        wordlist_export::save_excel(*p.wl, file);
        QCOMPARE(readBack(file).value(0), QStringLiteral("sheet ") + sheet);
    }

    void refusedCell() {
        TestProject p;
        p.add("1", "水", "ʂuei214");
        // Columns count from 0 and .xls has 256 of them, so 300 does not exist there. The entry
        // has no memo to put in that column, and the export is refused all the same, with no file
        // left behind.
        QVERIFY_EXCEPTION_THROWN(wordlist_export::save_excel(*p.wl, out(QStringLiteral("wide.xls")), Columns{0, 1, 2, 300}),
                                 ExportError);
        QVERIFY(!QFile::exists(out(QStringLiteral("wide.xls"))));
    }

    void accessDenied_data() {
        QTest::addColumn<bool>("syllabary");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("word list") << false << QStringLiteral(".xls");
        QTest::newRow("syllabary") << true << QStringLiteral(".xls");
        QTest::newRow("word list, xlsx") << false << QStringLiteral(".xlsx");
        QTest::newRow("syllabary, xlsx") << true << QStringLiteral(".xlsx");
    }
    void accessDenied() {
        QFETCH(bool, syllabary);
        QFETCH(QString, suffix);
        TestProject p;
        syllabaryWords(p);
        Tongyinzibiao t(p.wl.get(), true);
        t.set_options(true, true, false, std::nullopt);
        const QString dir = out(QStringLiteral("locked-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/out") + suffix;
        const QByteArray dirName = QFile::encodeName(dir);
        // Without write permission on the directory no new file can be created in it, while it can
        // still be listed and entered.
        QCOMPARE(::chmod(dirName.constData(), 0555), 0);
        // The outcome is kept in flags and checked after the block. A failing check returns from
        // the test at once, and would otherwise leave the directory read-only and impossible to
        // clean up.
        bool denied = false, other = false;
        {
            // Root writes wherever it likes; an ordinary user does not.
            Unprivileged user;
            // The skip also leaves the test early, so the directory's mode is put back first.
            if (!user.ok()) {
                ::chmod(dirName.constData(), 0755);
                QSKIP("running as root without the right to become an ordinary user");
            }
            try {
                if (syllabary) syllabary_export::save_excel(t, file);
                else wordlist_export::save_excel(*p.wl, file);
            } catch (const ExportAccessDenied &e) {
                // The exception has to name the file that was asked for. With another path denied
                // stays false and the test fails.
                denied = e.path == file;
            } catch (const ExportError &) {
                other = true;
            }
        }
        QCOMPARE(::chmod(dirName.constData(), 0755), 0);
        QVERIFY(denied);
        QVERIFY(!other);
        QVERIFY(!QFile::exists(file));
    }

    void numberOrderIsTheWordListsOrder() {
        // Both exports list entries as the word list sorts them, with a key
        // beside each entry standing in for most comparisons: numbers of
        // every length, suffixes, leading zeros and none at all.
        TestProject p;
        const QStringList nums{QStringLiteral("12"), QStringLiteral("7b"), QStringLiteral("07"),
                               QStringLiteral("123456789013"), QStringLiteral("7"), QStringLiteral("abc"),
                               QStringLiteral("123456789012"), QStringLiteral("123456789012x"),
                               QStringLiteral("12345678901"), QStringLiteral("12345678901a"),
                               QStringLiteral("99999999999"), QStringLiteral("100000000000"),
                               QStringLiteral("1234567890123456789012345"), QStringLiteral("007a"),
                               QStringLiteral("1234567890123456789012344b"), QStringLiteral("0"),
                               QStringLiteral("00"), QStringLiteral("b"), QStringLiteral("7a"),
                               QStringLiteral("甲"), QStringLiteral("\U00020000"), QStringLiteral("z9"),
                               QStringLiteral("0007"), QStringLiteral("1234567890123456789012344"),
                               QStringLiteral("3\uFF41")};
        // The glosses w0, w1 and so on record the order of adding, which the sorted order must not
        // depend on.
        for (int k = 0; k < nums.size(); ++k) p.add(nums[k], QStringLiteral("w%1").arg(k));
        const auto expected = p.wl->sort();
        const auto ordered = workbook::number_order(*p.wl);
        // Checked before the loop, which indexes both lists up to the length of expected.
        QCOMPARE(ordered.size(), expected.size());
        for (int k = 0; k < expected.size(); ++k)
            QVERIFY2(ordered[k] == expected[k],
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(k).arg(ordered[k].first->num, expected[k].first->num)));
    }

    // --- Syllabary ---

    void syllabaryCells_data() {
        QTest::addColumn<QString>("num"); // the cell of the first syllable of this entry's variant
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("syllable");
        QTest::addColumn<QString>("withIpa");
        QTest::addColumn<QString>("withoutIpa");
        // With transcriptions, single-syllable entries share the first line and longer words
        // follow, with ～ for the syllable this cell is about. Without them each item is in
        // brackets, and the digit tells which syllable of the word is meant: 水果1 is the first.
        QTest::newRow("worked example") << "1" << 0 << 0 << "水、谁\n水果：～kuo214" << "[水][谁][水果1]";
        QTest::newRow("entries in number order") << "10" << 0 << 0 << "过、果\n水果：ʂuei214～"
                                                 << "[水果2][过][果]";
        // One word fills both places of this cell. With transcriptions it is listed once with two
        // ～, without them once for each syllable.
        QTest::newRow("both syllables in one cell") << "4" << 0 << 0 << "谢谢：～～" << "[谢谢1][谢谢2]";
        // The cell tells the variants apart by name. The one without a name appears as A in
        // brackets, and bare when transcriptions are shown.
        QTest::newRow("named variants") << "5" << 0 << 0 << "他、他（老）" << "[他-A][他-老]";
        QTest::newRow("morpheme only") << "6" << 0 << 0 << "好" << "[好]";
    }
    void syllabaryCells() {
        QFETCH(QString, num);
        QFETCH(int, variant);
        QFETCH(int, syllable);
        QFETCH(QString, withIpa);
        QFETCH(QString, withoutIpa);
        TestProject p;
        Word *shui = p.add("1", "水", "ʂuei214");
        p.add("2", "谁", "ʂuei214");
        p.add("3", "水果", "ʂuei214 kuo214");
        p.add("4", "谢谢", "ɕie51ɕie51");
        p.add("5", "他", "tʰa55；tʰa55（老）");
        Word *hao = p.add("6", "好", "xau214");
        p.add("10", "果", "kuo214");
        p.add("9", "过", "kuo214"); // added after 10, listed before it
        morpheme(p, "水", {p.ref(shui, 0, 0)});
        morpheme(p, "好", {p.ref(hao, 0, 0)});
        p.wl->compute_inventories();
        const Syllable *s = p.wl->get_word(num)->get_syl(variant, syllable);
        // Grouping by final or by initial changes the layout of the syllabary, not what belongs to
        // a syllable, so both indexes must give the same cell.
        for (bool ymMain : {true, false}) {
            const HomophoneIndex index = homophones::tyzb(*p.wl, ymMain);
            const ResultSet &cell = index.syllable(s->sm, s->ym, s->sd);
            QCOMPARE(syllabary_export::syllabary_cell(*p.wl, cell, true), withIpa);
            QCOMPARE(syllabary_export::syllabary_cell(*p.wl, cell, false), withoutIpa);
        }
    }

    void syllabaryWorkbook_data() {
        QTest::addColumn<bool>("dense");
        QTest::addColumn<bool>("ym");
        QTest::addColumn<bool>("showIpa");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("suffix");
        for (const QString suffix : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
        // Each sheet has its final in the corner, the tones along row 0 and the initials down
        // column 0. 八, pa55, is thus on sheet a at row p, column 55, which is 1:2. Compact drops
        // rows without entries but keeps the empty column for 214.
        QTest::newRow(qPrintable(QStringLiteral("by final, compact") + suffix))
            << true << true << false << QStringList{}
            << QStringList{"sheet a", "a:0:0=a", "a:0:1=214", "a:0:2=55", "a:1:0=p", "a:1:2=[八]",
                           "sheet uei", "uei:0:0=uei", "uei:0:1=214", "uei:0:2=55", "uei:1:0=ʂ",
                           "uei:1:1=[水][谁][水果1]",
                           "sheet uo", "uo:0:0=uo", "uo:0:1=214", "uo:0:2=55", "uo:1:0=k", "uo:1:1=[水果2]"} << suffix;
        // Complete gives each sheet a row for each of the three initials k, p and ʂ, so 八 moves
        // from row 1 to row 2 although nothing stands above it.
        QTest::newRow(qPrintable(QStringLiteral("by final, complete") + suffix))
            << false << true << false << QStringList{}
            << QStringList{"sheet a", "a:0:0=a", "a:0:1=214", "a:0:2=55", "a:1:0=k", "a:2:0=p", "a:2:2=[八]",
                           "a:3:0=ʂ",
                           "sheet uei", "uei:0:0=uei", "uei:0:1=214", "uei:0:2=55", "uei:1:0=k", "uei:2:0=p",
                           "uei:3:0=ʂ", "uei:3:1=[水][谁][水果1]",
                           "sheet uo", "uo:0:0=uo", "uo:0:1=214", "uo:0:2=55", "uo:1:0=k", "uo:1:1=[水果2]",
                           "uo:2:0=p", "uo:3:0=ʂ"} << suffix;
        // Finals and initials change places: a sheet for each initial, with the finals down the
        // side.
        QTest::newRow(qPrintable(QStringLiteral("by initial, compact, IPA") + suffix))
            << true << false << true << QStringList{}
            << QStringList{"sheet k", "k:0:0=k", "k:0:1=214", "k:0:2=55", "k:1:0=uo", "k:1:1=水果：ʂuei214～",
                           "sheet p", "p:0:0=p", "p:0:1=214", "p:0:2=55", "p:1:0=a", "p:1:2=八",
                           "sheet ʂ", "ʂ:0:0=ʂ", "ʂ:0:1=214", "ʂ:0:2=55", "ʂ:1:0=uei", "ʂ:1:1=水、谁\n水果：～kuo214"} << suffix;
        // Choosing finals removes whole sheets, not words: 水果 has its first syllable on the
        // missing sheet uei and is still listed under uo for its second.
        QTest::newRow(qPrintable(QStringLiteral("chosen finals only") + suffix))
            << true << true << true << QStringList{"a", "uo"}
            << QStringList{"sheet a", "a:0:0=a", "a:0:1=214", "a:0:2=55", "a:1:0=p", "a:1:2=八",
                           "sheet uo", "uo:0:0=uo", "uo:0:1=214", "uo:0:2=55", "uo:1:0=k", "uo:1:1=水果：ʂuei214～"} << suffix;
        }
    }
    void syllabaryWorkbook() {
        QFETCH(bool, dense);
        QFETCH(bool, ym);
        QFETCH(bool, showIpa);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, cells);
        QFETCH(QString, suffix);
        TestProject p;
        syllabaryWords(p);
        // The expected sheets and rows follow the order of these two lists, so a change in the
        // inventories shows up here rather than as a confusing difference in the cells.
        QCOMPARE(p.wl->sm, (QStringList{"k", "p", "ʂ"}));
        QCOMPARE(p.wl->ym, (QStringList{"a", "uei", "uo"}));
        Tongyinzibiao t(p.wl.get(), true);
        // No choice at all means the whole syllabary, so an empty list in the data row is passed
        // on as nullopt.
        t.set_options(dense, ym, showIpa, chosen.isEmpty() ? std::nullopt : std::optional<QStringList>(chosen));
        const QString file = out(QStringLiteral("tyzb-%1").arg(QTest::currentDataTag()) + suffix);
        syllabary_export::save_excel(t, file);
        QCOMPARE(readBack(file), cells);
    }

    // Spreadsheet programs take names apart by case only for the same sheet.
    void uniqueSheetNames_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("apart") << QStringList{"a", "u", "ɑ"} << QStringList{"a", "u", "ɑ"};
        QTest::newRow("U beside u") << QStringList{"U", "u"} << QStringList{"U", "u(2)"};
        // A clashes with a and becomes A(2). That in turn clashes with the real name a(2), which
        // gets a suffix of its own. A suffixed name therefore has to be compared with the others
        // just like a plain one.
        QTest::newRow("A, a and a name like the suffixed one")
            << QStringList{"a", "A", "a(2)", "ã"} << QStringList{"a", "A(2)", "a(2)(2)", "ã"};
        QTest::newRow("three of a kind") << QStringList{"ei", "EI", "Ei"} << QStringList{"ei", "EI(2)", "Ei(3)"};
        const QString stem(31, QChar(0x6C34));
        // Both names are the same 31 characters after the cut. The second gives up three more to
        // make room for its suffix: 28 + 3 = 31, still within the limit.
        QTest::newRow("alike after the cut to 31")
            << QStringList{stem + "甲", stem + "乙"} << QStringList{stem, QString(28, QChar(0x6C34)) + "(2)"};
        // Names are compared after forbidden characters are replaced, as a: and a_ differ only
        // before that.
        QTest::newRow("alike after cleaning") << QStringList{"a:", "a_"} << QStringList{"a_", "a_(2)"};
    }
    void uniqueSheetNames() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, names);
        QCOMPARE(workbook::unique_sheet_names(texts), names);
    }

    // The syllabary by final with a capital U beside u, and a final the
    // format cannot take as a name as it is: every sheet is written, its
    // first cell the true final.
    void syllabarySheetsOfClashingFinals() {
        TestProject p;
        // Queued before the words are added, so that it is there when a question comes; the answer
        // says that a character is a vowel letter.
        p.prompter.answers << QStringLiteral("元音字母");
        p.add("1", "一", "U51");
        p.add("2", "二", "tu55");
        p.add("3", "三", "ka:55");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get(), true);
        t.set_options(true, true, false, std::nullopt);
        // The capital sorts before the small letters, so U comes first and keeps its plain name,
        // and u is the one that gets a suffix.
        QCOMPARE(t.show_part(), (QStringList{"U", "a:", "u"}));
        const QString file = out(QStringLiteral("clash.xls"));
        syllabary_export::save_excel(t, file);
        const QStringList cells = readBack(file);
        QCOMPARE(cells.filter(QRegularExpression("^sheet ")), (QStringList{"sheet U", "sheet a_", "sheet u(2)"}));
        QVERIFY(cells.contains(QStringLiteral("u(2):0:0=u")));
        QVERIFY(cells.contains(QStringLiteral("a_:0:0=a:")));
        // The tones here are 51 and 55, so 55 is column 2. The compact sheet for u has a single
        // row, that of the initial t, which puts 二 at 1:2.
        QVERIFY(cells.contains(QStringLiteral("u(2):1:2=[二]")));
    }

    // An entry without a transcription has no syllables, so there is no sheet to make, and the
    // export must report that as an error.
    void nothingToWrite() {
        TestProject p;
        p.add("1", "空");
        p.wl->compute_inventories();
        Tongyinzibiao t(p.wl.get(), true);
        t.set_options(true, true, false, std::nullopt);
        QVERIFY_EXCEPTION_THROWN(syllabary_export::save_excel(t, out(QStringLiteral("none.xls"))), ExportError);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"

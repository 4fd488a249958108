/*
 * Checks that .xlsx workbooks are read cell by cell, imported into a word list, and refused with a
 * precise message when they are broken. Scripts first write the workbooks into a temporary folder,
 * and the tests then open them by name. Some tests look at SheetReader's columns directly, while
 * others pass the same files through importSaved into a TestProject and look at the resulting
 * words. The expected values are tied to cell positions in those workbooks, so a change to a
 * script needs a matching change here.
 */
#include "exchange/Import.h"
#include "exchange/SheetReader.h"
#include "model/Word.h"
#include "model/Wordlist.h"
#include "support/Fixtures.h"
#include "support/Perl.h"

#include <QtTest>

// The .xlsx reader on workbooks of two independent writers, and on damaged
// and hostile files.
// The transcriptions of long.xlsx, row i holding number i % 5.
const QStringList &longTranscriptions() {
    // Built once on first use, so the returned reference stays valid for the whole run. Entry 0
    // belongs to rows 5, 10 and so on, because the first data row is 1 and takes entry 1.
    static const QStringList t{QStringLiteral("pa55"), QStringLiteral("tʰa33 ma21"), QStringLiteral("kʰuo214₂₁"),
                               QStringLiteral("ŋa51；ŋə51（文）"), QStringLiteral("ʂuei214")};
    return t;
}

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without that ending. The temporary folder lives as long as this object, so the
// workbooks are shared by all tests.
class TestXlsx : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString fixture(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // QtTest calls this slot before the others and skips them if it fails, so no test runs on a
    // half-made set of workbooks.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(perl::run(QStringLiteral("xlsx_fixtures.pl"), {m_dir.path()}, &error), qPrintable(error));
        QVERIFY2(perl::run(QStringLiteral("xlsx_fixtures.py"), {m_dir.path()}, &error), qPrintable(error));
        // The subfolder is made before the script that is told to write into it.
        QVERIFY(QDir().mkpath(fixture(QStringLiteral("hostile"))));
        QVERIFY2(perl::run(QStringLiteral("xlsx_hostile.py"), {fixture(QStringLiteral("hostile"))}, &error),
                 qPrintable(error));
    }

    // Rows and columns count from 0, so the header is row 0. Where a kind has no text or no number
    // to compare, the table holds an empty string or 0 as a filler.
    void readsCells_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        const int T = XlsValue::Text, N = XlsValue::Number, D = XlsValue::Date, E = XlsValue::Empty;
        for (const QString writer : {QStringLiteral("perl"), QStringLiteral("python")}) {
            const QString file = writer + QStringLiteral(".xlsx");
            // The writer's name goes in front of the row name, which keeps "perl header" and
            // "python header" apart in the test output.
            auto row = [&](const char *name, int r, int c, int kind, const QString &text, double number) {
                QTest::newRow(qPrintable(writer + QLatin1Char(' ') + QLatin1String(name)))
                    << file << r << c << kind << text << number;
            };
            row("header", 0, 3, T, QStringLiteral("备注"), 0);
            row("number", 1, 0, N, QString(), 1);
            row("gloss", 1, 1, T, QStringLiteral("水"), 0);
            row("formatted text", 1, 2, T, QStringLiteral("ʂuei214；ʂui214（文）"), 0);
            row("line break", 1, 3, T, QStringLiteral("口语\n常用"), 0);
            // Both characters lie beyond the 16-bit range, so each takes two QChars in the
            // expected string.
            row("extension B", 2, 1, T, QString::fromUcs4(U"\U00020000\U0002A6D6"), 0);
            row("combining marks", 2, 2, T, QStringLiteral("tsɿ̃0"), 0);
            // An empty row keeps its place: the cell reads as Empty and the rows below are not
            // moved up.
            row("empty row", 3, 0, E, QString(), 0);
            row("text number", 4, 0, T, QStringLiteral("12a"), 0);
            // The number is a day count and the text is its display form: 45296 is 2024-01-05. A
            // fraction is the time of day, so 0.5625 × 24 = 13.5 gives 13:30:00 below.
            row("date", 4, 2, D, QStringLiteral("2024-01-05"), 45296);
            // A truth value is expected as the number 1, not as a text or a kind of its own.
            row("truth value", 4, 3, N, QString(), 1);
            row("time", 4, 4, D, QStringLiteral("13:30:00"), 0.5625);
            row("decimal", 5, 3, N, QString(), 1234.5);
            row("date and time", 5, 4, D, QStringLiteral("2024-01-05 13:30:00"), 45296.5625);
            // This cell in row 7, column 5 is why readsCells expects 8 rows and at least 6 columns
            // from both files.
            row("far cell", 7, 5, T, QStringLiteral("far"), 0);
        }
        auto perl = [&](const char *name, int r, int c, int kind, const QString &text, double number) {
            QTest::newRow(qPrintable(QStringLiteral("perl ") + QLatin1String(name)))
                << QStringLiteral("perl.xlsx") << r << c << kind << text << number;
        };
        perl("formula result", 2, 0, N, QString(), 2);
        perl("formula text", 5, 2, T, QStringLiteral("ka55"), 0);
        // Letters in a number format make a date only when they act as date codes. A quoted letter
        // and a colour name must leave the cell a Number, while the Chinese format between them
        // must give a Date.
        perl("quoted letter in a format", 1, 6, N, QString(), 5);
        perl("Chinese date format", 2, 6, D, QStringLiteral("2024-01-05"), 45296);
        perl("colour in a format", 3, 6, N, QString(), -3.25);
        // The same cell holds 2 in perl.xlsx. Here no result is stored with the formula, and the
        // cell is expected to read as Empty.
        QTest::newRow("python formula without result")
            << QStringLiteral("python.xlsx") << 2 << 0 << int(E) << QString() << 0.0;
    }
    void readsCells() {
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(double, number);
        SheetReader reader;
        QVERIFY2(reader.open(fixture(file)), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetName(), QStringLiteral("词表"));
        QCOMPARE(reader.rowCount(), 8);
        // A lower bound rather than an exact count, since perl.xlsx also has cells in column 6.
        QVERIFY(reader.columnCount() >= 6);
        const auto values = reader.column(column);
        QVERIFY(values);
        QCOMPARE(values->size(), reader.rowCount());
        const XlsValue &v = values->at(row);
        QCOMPARE(int(v.kind), kind);
        // Only the fields that mean something for the kind are compared, so the fillers in the
        // table are never checked.
        if (kind == XlsValue::Text || kind == XlsValue::Date) QCOMPARE(v.text, text);
        if (v.isNumeric()) QCOMPARE(v.number, number);
        // The index one past the last column must give no column at all, not an empty one.
        QVERIFY(!reader.column(reader.columnCount()));
    }

    // A sheet read in many pieces: every value lands in its own row.
    void readsLongSheet() {
        SheetReader reader;
        QVERIFY2(reader.open(fixture(QStringLiteral("long.xlsx"))), qPrintable(reader.errorString()));
        QCOMPARE(reader.rowCount(), 4001);
        const auto nums = reader.column(0), glosses = reader.column(1), ipas = reader.column(2),
                   memos = reader.column(3);
        QVERIFY(nums && glosses && ipas && memos);
        QCOMPARE(glosses->at(0).text, QStringLiteral("汉语"));
        // Row 0 is the header, so row i holds number i. Row 7, for example, has gloss 词7,
        // transcription 7 % 5 = 2 and memo 备注7, while rows not divisible by 7 must have an empty
        // memo.
        for (int i = 1; i <= 4000; ++i) {
            QCOMPARE(int(nums->at(i).kind), int(XlsValue::Number));
            QCOMPARE(nums->at(i).number, double(i));
            QCOMPARE(glosses->at(i).text, QStringLiteral("词%1").arg(i));
            QCOMPARE(ipas->at(i).text, longTranscriptions()[i % 5]);
            QCOMPARE(memos->at(i).text, i % 7 == 0 ? QStringLiteral("备注%1").arg(i) : QString());
        }
    }

    // Elements with a namespace prefix read as unprefixed ones; the sheet is
    // found through a relationship id of another prefix.
    void readsPrefixedParts() {
        SheetReader reader;
        QVERIFY2(reader.open(fixture(QStringLiteral("prefixed.xlsx"))), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetName(), QStringLiteral("词表"));
        QCOMPARE(reader.rowCount(), 1);
        QCOMPARE(reader.column(0)->at(0).number, 1.0);
        QCOMPARE(reader.column(1)->at(0).text, QStringLiteral("水"));
        QCOMPARE(reader.column(2)->at(0).text, QStringLiteral("ʂuei214"));
        // XML text cannot hold a bare ampersand, so this value also shows that the escaped form is
        // decoded.
        QCOMPARE(reader.column(3)->at(0).text, QStringLiteral("口&"));
    }

    // Rows of one transcription are segmented as each would be alone: the
    // imported list, segmented again from its settings, does not move.
    void importsLongSheet() {
        TestProject p;
        const std::optional<ImportSummary> summary = importSaved(*p.wl, fixture(QStringLiteral("long.xlsx")));
        QVERIFY(summary);
        // The header is imported like any other row, and its number cell is the only failure
        // expected.
        QCOMPARE(summary->failures, QStringList{QStringLiteral("编号")});
        QCOMPARE(p.wl->words.size(), 4000);
        QVERIFY(!p.wl->refresh_all_syl());
        ScriptedPrompter again;
        // Opening the list again from its path shows that the words and their segmentation were
        // stored, not just held in memory.
        const auto reopened = Wordlist::open(p.wl->path, &again);
        QVERIFY(reopened);
        QCOMPARE(reopened->words.size(), 4000);
        QVERIFY(!reopened->refresh_all_syl());
        // 3998 % 5 = 3 selects the transcription with two readings, and 3998 % 7 = 1 means there
        // is no memo.
        const Word *w = reopened->get_word(QStringLiteral("3998"));
        QVERIFY(w);
        QCOMPARE(w->one_line(), QStringLiteral("ŋa51；ŋə51（文）"));
        QCOMPARE(w->memo, QString());
        // Both indexes count from 0: this is the first syllable of the second reading, ŋə51, which
        // splits into ŋ, ə and 51.
        const Syllable *s = w->get_syl(1, 0);
        QVERIFY(s);
        QCOMPARE(QStringList({s->sm, s->ym, s->sd}), QStringList({"ŋ", "ə", "51"}));
    }

    void imports_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("perl") << QStringLiteral("perl.xlsx");
        QTest::newRow("python") << QStringLiteral("python.xlsx");
    }
    void imports() {
        QFETCH(QString, file);
        TestProject p;
        const std::optional<ImportSummary> summary = importSaved(*p.wl, fixture(file));
        QVERIFY(summary);
        const bool perl = file.startsWith(QLatin1String("perl"));
        // The header fails, and so does the date read as a transcription.
        QCOMPARE(summary->failures, (QStringList{QStringLiteral("编号"), QStringLiteral("12a")}));
        // Word 2 takes its number from a formula. Only perl.xlsx stores the result, so the python
        // file gives just words 1 and 13.
        QCOMPARE(p.wl->words.size(), perl ? 3 : 2);
        const Word *water = p.wl->get_word(QStringLiteral("1"));
        QVERIFY(water);
        QCOMPARE(water->gloss, QStringLiteral("水"));
        QCOMPARE(water->one_line(), QStringLiteral("ʂuei214；ʂui214（文）"));
        QCOMPARE(water->memo, QStringLiteral("口语\n常用"));
        const Word *sun = p.wl->get_word(QStringLiteral("13"));
        QVERIFY(sun);
        QCOMPARE(sun->one_line(), QStringLiteral("ka55"));
        // The memo cell holds a number, which must arrive as plain text.
        QCOMPARE(sun->memo, QStringLiteral("1234.5"));
        if (perl) QCOMPARE(p.wl->get_word(QStringLiteral("2"))->gloss, QString::fromUcs4(U"\U00020000\U0002A6D6"));
        // The message counts rows from 1, so the cell at row 4 in readsCells_data is reported as
        // row 5.
        QVERIFY(p.wl->log.contains(QStringLiteral("请检查第5行编号为12a的记音，可能被识别为了日期。")));
    }

    // The row name is also the file name without its ending. The cause is only a fragment of the
    // message, which leaves out parts such as byte positions.
    void refusesDamagedAndHostileFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cause");
        auto row = [](const char *name, const QString &cause) {
            QTest::newRow(name) << QString::fromLatin1(name) << cause;
        };
        row("notzip", QStringLiteral("不是完整的Excel文件（.xlsx）：文件在第"));
        row("truncated", QStringLiteral("字节处中断。"));
        row("noworkbook", QStringLiteral("压缩包里没有Excel工作簿，不是Excel文件（.xlsx）。"));
        row("nosheet", QStringLiteral("工作簿里没有工作表。"));
        row("bomb", QStringLiteral("xl/worksheets/sheet1.xml"));
        row("declared", QStringLiteral("解压后有4095 MB，超过了64 MB"));
        row("entities", QStringLiteral("带有文档类型定义（DTD）"));
        row("external", QStringLiteral("带有文档类型定义（DTD）"));
        row("deep", QStringLiteral("嵌套超过64层"));
        row("badxml", QStringLiteral("xl/worksheets/sheet1.xml第2行第"));
        row("badref", QStringLiteral("单元格位置“A0”不对"));
        row("badstring", QStringLiteral("单元格A1要的第7条文本，文本表里没有。"));
        row("badnumber", QStringLiteral("单元格A1的数值“twelve”不是数字。"));
        // XFD, the 16384th column, is the last one in an .xlsx sheet, so XFE is the first name out
        // of range.
        row("farcell", QStringLiteral("单元格位置“XFE1”不对"));
        row("encoding", QStringLiteral("xl/sharedStrings.xml的字符编码无法读取。"));
    }
    void refusesDamagedAndHostileFiles() {
        QFETCH(QString, file);
        QFETCH(QString, cause);
        const QString path = fixture(QStringLiteral("hostile/") + file + QStringLiteral(".xlsx"));
        QElapsedTimer timer;
        timer.start();
        SheetReader reader;
        QVERIFY(!reader.open(path));
        // The message must begin with the very path given to open, followed by the cause.
        QVERIFY2(reader.errorString().startsWith(QStringLiteral("无法读取") + path + QStringLiteral("：")),
                 qPrintable(reader.errorString()));
        QVERIFY2(reader.errorString().contains(cause), qPrintable(reader.errorString()));
        // The limit is 10 seconds, so a file that is refused only after being unpacked or expanded
        // at length fails the test.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // A failed open leaves no columns to read, and the same reader must then be able to open
        // another file.
        QVERIFY(!reader.column(0));
        // The good file of the same make reads.
        QVERIFY2(reader.open(fixture(QStringLiteral("hostile/good.xlsx"))), qPrintable(reader.errorString()));
        QCOMPARE(reader.column(1)->at(0).text, QStringLiteral("ka55"));
    }
};

// No window is needed, so the tests run without a GUI application. The .moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"

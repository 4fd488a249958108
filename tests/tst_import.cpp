#include "Fixtures.h"
#include "Perl.h"
#include "exchange/Import.h"
#include "model/Num.h"

#include <QtTest>


namespace {

const QString kSummaryTitle = QStringLiteral("提示");

QStringList logLines(const Wordlist &wl) {
    QStringList out;
    for (const QString &line : wl.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('['))) out << line;
    return out;
}

// The information boxes, which the import uses for its summary.
QStringList infos(const ScriptedPrompter &p) {
    QStringList out;
    for (const auto &r : p.asked)
        if (r.kind == QLatin1String("tell") && r.icon == Prompter::Icon::Information) out << r.text;
    return out;
}

QStringList questions(const ScriptedPrompter &p) {
    QStringList out;
    for (const auto &r : p.asked)
        if (r.kind == QLatin1String("ask")) out << r.text;
    return out;
}

QString entry(const Wordlist &wl, const QString &num) {
    const Word *w = wl.get_word(num);
    if (!w) return QStringLiteral("<none>");
    return QStringList{w->gloss, w->one_line(), w->memo}.join(QLatin1Char('|'));
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString fixture(const QString &name) const { return m_dir.filePath(QStringLiteral("fixtures/") + name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString fixtures = perl::writeWordlistFixtures(m_dir.filePath(QStringLiteral("fixtures")));
        QVERIFY2(fixtures.isEmpty(), qPrintable(fixtures));
    }

    void realisticSheet() {
        TestProject p;
        p.prompter.answers << QStringLiteral("否")    // 3 地 is not overwritten by 3 弟
                           << QStringLiteral("不是"); // the bell character in row 16
        const auto summary = importSaved(*p.wl, fixture(QStringLiteral("words.xls")));
        QVERIFY(summary);

        QCOMPARE(questions(p.prompter).size(), 2);
        QCOMPARE(questions(p.prompter)[0], QStringLiteral("编号为3的重复，是否覆盖？"));
        QCOMPARE(p.prompter.asked[0].buttons,
                 (QStringList{QStringLiteral("是"), QStringLiteral("全部选是"), QStringLiteral("否"),
                              QStringLiteral("全部选否")}));
        // The character is asked about with the cell's text as its context.
        QVERIFY2(questions(p.prompter)[1].startsWith(QStringLiteral("在 tɕiou214\x07 中，")),
                 qPrintable(questions(p.prompter)[1]));

        QCOMPARE(infos(p.prompter),
                 QStringList{QStringLiteral("共成功导入8个，失败5个。具体错误信息见日志。")});
        QCOMPARE(p.prompter.asked.last().title, kSummaryTitle);
        QCOMPARE(p.prompter.asked.last().parent, Prompter::Parent::None);
        QCOMPARE(summary->counted, 13);
        QCOMPARE(summary->failures, (QStringList{"编号", "4", "5", "6", "¹2"}));
        QCOMPARE(summary->unexpected, 0);

        QCOMPARE(p.wl->words.size(), 8);
        QCOMPARE(entry(*p.wl, "1"), QStringLiteral("水|ʂuei214；ʂui214（文）|"));
        // Same number and gloss: merged. The lone variant's name became the
        // row's memo, which the merge does not take over.
        QCOMPARE(entry(*p.wl, "2"), QStringLiteral("天|tʰi55xa33；tʰian55|常用"));
        QCOMPARE(entry(*p.wl, "3"), QStringLiteral("地|ti51|"));
        QCOMPARE(entry(*p.wl, "4"), QStringLiteral("<none>")); // a transcription stored as a number
        QCOMPARE(entry(*p.wl, "5"), QStringLiteral("<none>")); // ... and as a date
        QCOMPARE(entry(*p.wl, "6"), QStringLiteral("山|san55|")); // the good variant stays
        QCOMPARE(entry(*p.wl, "12"), QStringLiteral("鼻子|pi35|口语")); // 12.7 gives 12
        QCOMPARE(entry(*p.wl, "7a"), QStringLiteral("七|tɕʰi55|12.0"));
        QCOMPARE(entry(*p.wl, "8"), QStringLiteral("100.0|pa55|八\x01\tb\x7F"));
        QCOMPARE(entry(*p.wl, "9"), QStringLiteral("九|tɕiou214|\x07"));
        QCOMPARE(entry(*p.wl, "0"), QStringLiteral("<none>")); // number zero: skipped

        const QStringList log = logLines(*p.wl);
        const QStringList expected{
            QStringLiteral("请检查第1行，编号起始不是数字。"),
            QStringLiteral("请检查第7行编号为4的记音，可能被识别为了日期。"),
            QStringLiteral("请检查第8行编号为5的记音，可能被识别为了日期。"),
            QStringLiteral("请检查第9行编号为6的记音，ka最后一位不是声调。"),
            QStringLiteral("请检查第11行，编号无效。"),
            QStringLiteral("失败的编号为：编号、4、5、6、¹2。"),
        };
        QCOMPARE(log, expected);
        QVERIFY(!p.wl->settings.ask);
        // Saved once at the end, the closing list of failures with it.
        QCOMPARE(p.wl->saves, quint64(1));
        QVERIFY(!p.wl->log_unsaved());
        ScriptedPrompter again;
        const auto reopened = Wordlist::open(p.wl->path, &again);
        QCOMPARE(reopened->words.size(), 8);
        QVERIFY(reopened->log.contains(QStringLiteral("失败的编号为：编号、4、5、6、¹2。")));
    }

    // A number whose leading digits hold a superscript is no number: that row
    // fails, the rows after it are still read, and the summary is shown.
    void superscriptNumberFailsItsRowOnly() {
        TestProject p;
        p.prompter.answers << QStringLiteral("是") << QStringLiteral("不是");
        const auto summary = importSaved(*p.wl, fixture(QStringLiteral("words.xls")));
        QVERIFY(summary);
        QVERIFY(summary->failures.contains(QStringLiteral("¹2")));
        QVERIFY(logLines(*p.wl).contains(QStringLiteral("请检查第11行，编号无效。")));
        QVERIFY(p.wl->get_word(QStringLiteral("7a"))); // rows after it
        QVERIFY(p.wl->get_word(QStringLiteral("9")));
        QCOMPARE(entry(*p.wl, "3"), QStringLiteral("弟|ti51|"));
        QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入9个，失败5个。具体错误信息见日志。")});
    }

    // The notations of published dialect lists need no answer about any
    // character, and their tones come out whole.
    void toneNotations() {
        TestProject p;
        const auto summary = importSaved(*p.wl, fixture(QStringLiteral("tones.xls")));
        QVERIFY(summary);
        QCOMPARE(questions(p.prompter), QStringList());
        QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入6个，失败1个。具体错误信息见日志。")});
        QVERIFY(logLines(*p.wl).contains(QStringLiteral("请检查第7行编号为7的记音，₂₁ʂaŋ0第一位是声调。")));
        // The tones are the citation tones; the sandhi tones are kept apart.
        QCOMPARE(p.wl->sd, (QStringList{"0", "214", "51", "55", "6"}));
        QCOMPARE(p.wl->sandhi_tones(), (QStringList{"21", "55"}));
        QCOMPARE(entry(*p.wl, "2"), QStringLiteral("板上|pan0ʂaŋr214|"));
        QCOMPARE(p.wl->get_word(QStringLiteral("2"))->ipalist[0].syllables.size(), 2);
    }

    void overwriteAnswers_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("glosses");
        QTest::addColumn<QString>("summary");
        QTest::newRow("是 each time") << QStringList{"是", "是", "是"} << "x y z" << "共成功导入6个，失败0个。";
        QTest::newRow("全部选是") << QStringList{"全部选是"} << "x y z" << "共成功导入6个，失败0个。";
        QTest::newRow("否 each time") << QStringList{"否", "否", "否"} << "a b c" << "共成功导入3个，失败0个。";
        QTest::newRow("否, then 全部选否") << QStringList{"否", "全部选否"} << "a b c" << "共成功导入3个，失败0个。";
        QTest::newRow("是, then 全部选否") << QStringList{"是", "全部选否"} << "x b c" << "共成功导入4个，失败0个。";
        QTest::newRow("否, then 全部选是") << QStringList{"否", "全部选是"} << "a y z" << "共成功导入5个，失败0个。";
    }
    void overwriteAnswers() {
        QFETCH(QStringList, answers);
        QFETCH(QString, glosses);
        QFETCH(QString, summary);
        TestProject p;
        for (const QString &a : answers) p.prompter.answers << a;
        QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("conflicts.xls"))));
        QCOMPARE(questions(p.prompter).size(), answers.size());
        QStringList got;
        for (const QString &n : {"1", "2", "3"}) got << p.wl->get_word(n)->gloss;
        QCOMPARE(got.join(' '), glosses);
        QCOMPARE(infos(p.prompter), QStringList{summary});
        // The remembered answer ends with the import: the next one asks again.
        QVERIFY(!p.wl->settings.ask);
        p.prompter.clear();
        p.prompter.answers << QStringLiteral("全部选否");
        QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("conflicts.xls"))));
        QCOMPARE(questions(p.prompter).size(), 1);
        QVERIFY(!p.wl->settings.ask);
    }

    // An answer remembered before the import (by an earlier import or by
    // whatever left it) does not answer for this one.
    void rememberedAnswerIsForgottenAtStart() {
        TestProject p;
        p.wl->settings.ask = false;
        p.prompter.answers << QStringLiteral("是") << QStringLiteral("是") << QStringLiteral("是");
        QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("conflicts.xls"))));
        QCOMPARE(questions(p.prompter).size(), 3);
        QCOMPARE(p.wl->get_word("1")->gloss, QStringLiteral("x"));
    }

    // The closing save writes no remembered answer: after reopening, a new
    // entry under a taken number asks again.
    void rememberedAnswerIsNotSaved_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("全部选是") << "全部选是";
        QTest::newRow("全部选否") << "全部选否";
    }
    void rememberedAnswerIsNotSaved() {
        QFETCH(QString, answer);
        TestProject p;
        p.prompter.answers << answer;
        QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("conflicts.xls"))));
        ScriptedPrompter again;
        const auto reopened = Wordlist::open(p.wl->path, &again);
        QVERIFY(!reopened->settings.ask);
        again.answers << QStringLiteral("否");
        QVERIFY(!reopened->add_word(reopened->make_num(QStringLiteral("1")), QStringLiteral("新"), {}, {}));
        QCOMPARE(questions(again), QStringList{QStringLiteral("编号为1的重复，是否覆盖？")});
    }

    void rowNumbersAsEntryNumbers() {
        TestProject p;
        const auto summary = importSaved(*p.wl, fixture(QStringLiteral("rows.xls")), Columns{-1, 0, 1, 2});
        QVERIFY(summary);
        QCOMPARE(p.wl->words.size(), 5);
        // The header row is entry 1; its "transcription" has none.
        QCOMPARE(entry(*p.wl, "1"), QStringLiteral("汉语||备注"));
        QCOMPARE(entry(*p.wl, "2"), QStringLiteral("水|ʂuei214|口语"));
        QCOMPARE(entry(*p.wl, "3"), QStringLiteral("火|xuo214|"));
        QCOMPARE(entry(*p.wl, "4"), QStringLiteral("||"));
        QCOMPARE(entry(*p.wl, "5"), QStringLiteral("风|fəŋ55|"));
        QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入4个，失败1个。具体错误信息见日志。")});
        QCOMPARE(logLines(*p.wl).first(), QStringLiteral("第1行编号为1的，“记音”没有记音。"));
    }

    void missingColumns_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("message"); // empty: imported
        QTest::newRow("empty first sheet") << "empty.xls" << QList<int>{0, 1, 2, 3} << "您Excel表格的第2列没有内容！";
        QTest::newRow("no gloss column") << "words.xls" << QList<int>{0, 9, 2, 3} << "您Excel表格的第10列没有内容！";
        QTest::newRow("no number column") << "words.xls" << QList<int>{7, 1, 2, 3} << "您Excel表格的第8列没有内容！";
        QTest::newRow("no transcription column") << "conflicts.xls" << QList<int>{0, 1, 8, 9} << "";
    }
    void missingColumns() {
        QFETCH(QString, file);
        QFETCH(QList<int>, columns);
        QFETCH(QString, message);
        TestProject p;
        p.prompter.answers << QStringLiteral("全部选否");
        const auto summary = importSaved(*p.wl, fixture(file), Columns{columns[0], columns[1], columns[2], columns[3]});
        if (message.isEmpty()) {
            QVERIFY(summary);
            QCOMPARE(p.wl->words.size(), 3);
            QCOMPARE(entry(*p.wl, "1"), QStringLiteral("a||"));
            QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入3个，失败0个。")});
        } else {
            QVERIFY(!summary);
            QCOMPARE(infos(p.prompter), QStringList{message});
            QVERIFY(p.wl->words.isEmpty());
            QVERIFY(!QFile::exists(p.wl->path)); // nothing to save
        }
        QVERIFY(!p.wl->settings.ask);
    }

    void unreadableWorkbook_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("truncated workbook") << "truncated";
        QTest::newRow("damaged workbook") << "damaged";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("no such file") << "missing";
        QTest::newRow("a directory") << "directory";
    }
    void unreadableWorkbook() {
        QFETCH(QString, kind);
        TestProject p;
        QFile good(fixture(QStringLiteral("words.xls")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        const QString path = p.dir.filePath(QStringLiteral("bad.xls"));
        QByteArray content;
        if (kind == "text") content = "编号,汉语\n1,水\n";
        if (kind == "truncated") content = bytes.left(bytes.size() / 2);
        if (kind == "damaged") {
            content = bytes;
            for (int k = 600; k < content.size(); k += 7) content[k] = char(content[k] ^ 0x5A);
        }
        if (kind == "directory") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        p.wl->settings.ask = true;
        try {
            importSaved(*p.wl, path);
            // A damaged workbook may still decode; then it must have been
            // imported row by row without a crash and summed up.
            QVERIFY2(kind == "damaged", "an unreadable file was read");
            QVERIFY(!infos(p.prompter).isEmpty());
        } catch (const ImportError &e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(path), e.what());
            QVERIFY(p.wl->words.isEmpty());
            QVERIFY(p.prompter.asked.isEmpty());
        }
        QVERIFY(!p.wl->settings.ask);
    }

    void tenThousandRows() {
        TestProject p;
        LogLines said;
        const std::optional<ImportSummary> summary = importSaved(*p.wl, fixture(QStringLiteral("big.xls")));
        QVERIFY(summary);
        QCOMPARE(p.wl->words.size(), 10000);
        QCOMPARE(summary->failures.size(), 30);
        QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入10000个，失败30个。具体错误信息见日志。")});
        // Every failure is logged; only the first 20 are said as well.
        QCOMPARE(p.wl->log.count(QStringLiteral("编号起始不是数字")), 30);
        QCOMPARE(said.lines.filter(QStringLiteral("编号起始不是数字")).size(), 20);
        QVERIFY(said.lines.contains(QStringLiteral("请检查第10020行，编号起始不是数字。")));
        QVERIFY(said.lines.filter(QStringLiteral("请检查第10021行")).isEmpty());
        QVERIFY(said.lines.contains(QStringLiteral("……")));
        QVERIFY(said.lines.filter(QStringLiteral("失败的编号为")).isEmpty()); // logged only
        // One save, at the end.
        QCOMPARE(said.lines.filter(QRegularExpression(QStringLiteral("^saved "))).size(), 1);
        QCOMPARE(said.lines.last().left(6), QStringLiteral("saved "));
        QVERIFY(p.wl->log.contains(QStringLiteral("失败的编号为：第10000、")));
    }

    void workbookResavedBySpreadsheetProgram() {
        // An exported list opened and saved again by a spreadsheet program
        // keeps formatting runs in its texts, cut at record ends.
        TestProject p;
        const std::optional<ImportSummary> summary =
            importSaved(*p.wl, QStringLiteral(JIYIN_TEST_DATA "/xls/resaved-3000.xls"));
        QVERIFY(summary);
        QCOMPARE(p.wl->words.size(), 3000);
        QCOMPARE(summary->failures, QStringList{QStringLiteral("编号")}); // the header row
        QCOMPARE(summary->succeeded(), 3000);
        for (const auto &item : p.wl->words) QVERIFY(!item.second->gloss.isEmpty());
    }

    // A failure nobody foresaw in a row's transcription (here the scripted
    // prompter refusing a question it has no answer for) fails that row only.
    void unexpectedFailureFailsItsRow() {
        TestProject p;
        p.prompter.answers << QStringLiteral("否"); // no answer for the bell character
        const auto summary = importSaved(*p.wl, fixture(QStringLiteral("words.xls")));
        QVERIFY(summary);
        QCOMPARE(summary->unexpected, 1);
        QVERIFY(summary->failures.contains(QStringLiteral("9")));
        QCOMPARE(entry(*p.wl, "9"), QStringLiteral("九||")); // kept without transcription
        QVERIFY(p.wl->log.contains(QStringLiteral("第16行编号为9的记音异常未导入，具体错误见日志。")));
        QVERIFY(p.wl->log.contains(QStringLiteral("] in Wordlist.load\nstd::logic_error: unscripted question")));
        QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入7个，失败6个。具体错误信息见日志。")});
    }

    // The rows are in the word list even when the final save fails: the user
    // is told what was read, and the failure goes on to the caller.
    void failedSaveStillSummarises() {
        TestProject p;
        p.wl->path = p.dir.filePath(QStringLiteral("no/such/dir/test.cb"));
        p.prompter.answers << QStringLiteral("全部选否");
        QVERIFY_EXCEPTION_THROWN(importSaved(*p.wl, fixture(QStringLiteral("conflicts.xls"))), SaveError);
        QCOMPARE(infos(p.prompter), QStringList{QStringLiteral("共成功导入3个，失败0个。")});
        QCOMPARE(p.wl->words.size(), 3);
        QVERIFY(!p.wl->settings.ask);
    }

    void numericCellText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative") << -3.0 << "-3.0";
        QTest::newRow("fraction") << 1234.5 << "1234.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("large") << 1e20 << "1e+20";
        QTest::newRow("small") << 0.00001 << "1e-05";
    }
    void numericCellText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(wordlist_import::numeric_cell_text(value), text);
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"

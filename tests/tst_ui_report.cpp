// The report of the sound system as a PDF file, read back by poppler: the
// three tables with their examples, the homophone syllabary, the footer of
// every page, A4 with its fonts embedded, and page breaks that never cut a
// row; "导出音系报告…" and "打印…" from the menu. Set JIYIN_SCREENSHOT_DIR to
// keep a picture of the first page.
#include "MenuWindow.h"
#include "ModalDriver.h"
#include "SoundFixture.h"
#include "Pdf.h"
#include "report/SoundReport.h"
#include "ui/Basics.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QDate kDate(2026, 3, 1);

// Runs of blanks as one, so that a line reads as its cells in order.
QString squeezed(QString text) { return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" ")); }

// The text of every page, the first at 0.
QStringList pageTexts(const QString &path) {
    QStringList out;
    for (int k = 1, pages = pdf::pages(path); k <= pages; ++k) out << pdf::text(path, k, k);
    return out;
}

// The page (from 1) from `from` on where `needle` first appears; 0 for none.
int pageOf(const QStringList &pages, const QString &needle, int from = 1) {
    for (int k = from; k <= pages.size(); ++k)
        if (pages[k - 1].contains(needle)) return k;
    return 0;
}

} // namespace

class TestUiReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    // The tables, their examples and the syllabary's cells, as text.
    void reportText() {
        TestProject p;
        fillWu(p);
        const QString file = p.dir.filePath("report.pdf");
        sound_report::save_pdf(*p.wl, file, kDate);
        const QString text = squeezed(pdf::text(file));
        QVERIFY2(!text.startsWith("<failed"), qPrintable(text));
        for (const char *needle :
             {"test音系", "条目14个，音节16个；声母8个，韵母12个，声调4个。", "声母表", "韵母表", "声调表", "同音字表",
              " 双唇 ", " 塞音 不送气 ", " 塞音 送气 ", "p 3个", "b 1个", "pʰ 1个", "怕 pʰo44", "零声母",
              "0 5个：鱼 ŋ̍13、烟 iɪ44", " 开口 ", " 自成音节 ", "-ŋ", "oŋ 3个",
              // The tones: value, count, examples, the sandhi seen.
              "44 11 怕 pʰo44、猪 tsɿ44 21 ×1、55 ×1",
              // The block of oŋ: 35 and 44 across, the morpheme by name and
              // memo, a word's character with its sandhi.
              " t 懂 冬（冬天） 东₅₅"}) {
            QVERIFY2(text.contains(QString::fromUtf8(needle)), qPrintable(QString::fromUtf8(needle) + "\n---\n" + text));
        }
        // The syllabary begins a page of its own; every page has its footer.
        const QStringList pages = pageTexts(file);
        QVERIFY(pages.size() >= 2);
        QVERIFY(!pages.first().contains("同音字表"));
        // A heading stands on the page of its table.
        QCOMPARE(pageOf(pages, "声母表"), pageOf(pages, "塞音 送气"));
        QCOMPARE(pageOf(pages, "韵母表"), pageOf(pages, "无韵尾"));
        QCOMPARE(pageOf(pages, "声调表"), pageOf(pages, "调值"));
        QVERIFY(pages.last().contains("同音字表"));
        for (int k = 1; k <= pages.size(); ++k) {
            const QString page = squeezed(pages[k - 1]);
            QVERIFY2(page.contains(QStringLiteral("test 2026-03-01 第%1页，共%2页").arg(k).arg(pages.size())),
                     qPrintable(page));
        }
    }

    // A4, and every font in the file embedded: IPA from Charis SIL, Chinese
    // from WenQuanYi Micro Hei.
    void a4WithFontsEmbedded() {
        TestProject p;
        fillWu(p);
        const QString file = p.dir.filePath("report.pdf");
        sound_report::save_pdf(*p.wl, file, kDate);
        QVERIFY2(pdf::pageSize(file).contains("(A4)"), qPrintable(pdf::pageSize(file)));
        const QStringList fonts = pdf::fonts(file);
        QVERIFY2(!fonts.isEmpty(), qPrintable(fonts.join('|')));
        for (const QString &f : fonts) QVERIFY2(f.endsWith(" emb"), qPrintable(f));
        QVERIFY2(fonts.join('|').contains("CharisSIL"), qPrintable(fonts.join('|')));
        QVERIFY2(fonts.join('|').contains("WenQuanYi"), qPrintable(fonts.join('|')));

        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(!pdf::poppler("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", file,
                                               QString::fromLocal8Bit(dir) + "/report"})
                         .startsWith("<failed"));
    }

    // Forty initials, each row of the block of a holding forty words that
    // wrap over several lines: the block runs over pages, and every row
    // stands whole on one page, the header of its block above it.
    void pageBreaksNeverCutARow() {
        TestProject p;
        const QStringList initials{"p",  "pʰ", "b",  "m",  "f",  "v",  "t",  "tʰ", "d",  "n",
                                   "l",  "s",  "z",  "ts", "tsʰ", "dz", "tʂ", "tʂʰ", "ʂ",  "ʐ",
                                   "tɕ", "tɕʰ", "dʑ", "ɕ",  "ʑ",  "ȵ",  "k",  "kʰ", "ɡ",  "ŋ",
                                   "x",  "ɣ",  "h",  "ɦ",  "ʔ",  "q",  "qʰ", "χ",  "ʁ",  "ɬ"};
        int n = 0;
        for (int r = 0; r < initials.size(); ++r)
            for (int k = 0; k < 40; ++k) {
                const QString gloss = k == 0 ? QStringLiteral("首%1号").arg(r) : k == 39 ? QStringLiteral("尾%1号").arg(r)
                                                                                        : QStringLiteral("字%1").arg(k);
                addTyped(p, QString::number(++n), gloss, initials[r] + "a33");
            }
        p.wl->compute_inventories();
        const QString file = p.dir.filePath("long.pdf");
        sound_report::save_pdf(*p.wl, file, kDate);
        const QStringList pages = pageTexts(file);
        QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
        // The tables before it show the first words as examples.
        const int syllabary = pageOf(pages, QStringLiteral("同音字表"));
        QSet<int> rowPages;
        for (int r = 0; r < initials.size(); ++r) {
            const int first = pageOf(pages, QStringLiteral("首%1号").arg(r), syllabary);
            const int end = pageOf(pages, QStringLiteral("尾%1号").arg(r), syllabary);
            QVERIFY2(first > 0 && first == end, qPrintable(QStringLiteral("row %1: pages %2 and %3").arg(r).arg(first).arg(end)));
            rowPages.insert(first);
        }
        QVERIFY(rowPages.size() >= 2);
        // Every page of the block starts with its header.
        for (int k = syllabary + 1; k <= pages.size(); ++k) {
            const QStringList lines = pages[k - 1].split('\n', Qt::SkipEmptyParts);
            QVERIFY2(!lines.isEmpty() && squeezed(lines.first()).trimmed() == "a 33", qPrintable(lines.value(0)));
        }
    }

    // One syllable with two thousand words: its row is taller than a page
    // and goes on over the pages after, under the header of its block,
    // every word printed once.
    void aRowTallerThanAPage() {
        TestProject p;
        const int words = 2000;
        for (int k = 1; k <= words; ++k)
            addTyped(p, QString::number(k), k == 1 ? QStringLiteral("起头") : k == words ? QStringLiteral("收尾")
                                                                             : QStringLiteral("词%1").arg(k),
                     "pa33");
        p.wl->compute_inventories();
        const QString file = p.dir.filePath("tall.pdf");
        sound_report::save_pdf(*p.wl, file, kDate);
        const QStringList pages = pageTexts(file);
        const int syllabary = pageOf(pages, QStringLiteral("同音字表"));
        const int first = pageOf(pages, QStringLiteral("起头"), syllabary);
        const int last = pageOf(pages, QStringLiteral("收尾"), syllabary);
        QVERIFY2(first == syllabary && last > first, qPrintable(QStringLiteral("%1 %2 %3").arg(syllabary).arg(first).arg(last)));
        for (int k = syllabary + 1; k <= pages.size(); ++k) {
            const QStringList lines = pages[k - 1].split('\n', Qt::SkipEmptyParts);
            QVERIFY2(!lines.isEmpty() && squeezed(lines.first()).trimmed() == "a 33", qPrintable(lines.value(0)));
        }
        const QString all = pages.mid(syllabary - 1).join('\n');
        for (int k : {2, 999, 1999}) QCOMPARE(all.count(QStringLiteral("词%1 ").arg(k)) + all.count(QStringLiteral("词%1\n").arg(k)), 1);
    }

    // "导出音系报告…": the save dialog, ".pdf" added to a name without it,
    // the file written, the message.
    void exportThroughTheMenu() {
        MenuWindow x(fillWu);
        const QString dir = x.p.dir.path();
        x.prompter.asked.clear();
        x.prompter.fileAnswers << dir + "/音系";
        x.trigger(QStringLiteral("导出音系报告…"));
        QCOMPARE(x.prompter.asked.first().title, QStringLiteral("导出音系报告"));
        QCOMPARE(x.prompter.asked.last().text, QStringLiteral("导出成功！"));
        QVERIFY(pdf::text(dir + "/音系.pdf").contains("声母表"));
    }

    // Nothing recorded: said before any dialog, for both commands.
    void nothingToReport() {
        MenuWindow x([](TestProject &p) { p.add("1", "东西"); });
        bool dialog = false;
        x.w.print_setup = [&dialog](QPrinter &) { return dialog = true; };
        x.prompter.asked.clear();
        x.trigger(QStringLiteral("导出音系报告…"));
        x.trigger(QStringLiteral("打印…"));
        QCOMPARE(x.prompter.asked.size(), 2);
        QCOMPARE(x.prompter.asked[0].text, QStringLiteral("没有可以导出的记音。"));
        QCOMPARE(x.prompter.asked[1].text, QStringLiteral("没有可以打印的记音。"));
        QVERIFY(!dialog);
    }

    // "打印…" opens the system's print dialog on the report's printer: the
    // report printed to a file as the user chose in the dialog; or the
    // dialog cancelled, nothing printed.
    void realPrintDialog_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("printed to a file") << true;
        QTest::newRow("cancelled") << false;
    }
    void realPrintDialog() {
        QFETCH(bool, confirmed);
        MenuWindow x(fillWu);
        const QString file = x.p.dir.filePath("dialog.pdf");
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        ModalDriver driver;
        QString docName;
        driver.on<QPrintDialog>([&](QPrintDialog *d) {
            docName = d->printer()->docName();
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("filename"));
            if (!confirmed || !name) return d->reject();
            name->setText(file);
            d->accept();
        });
        x.trigger(QStringLiteral("打印…"));
        QVERIFY2(driver.finished() && driver.failures.isEmpty(), qPrintable(driver.failures.join('|')));
        QCOMPARE(docName, QStringLiteral("test音系"));
        QCOMPARE(QFileInfo::exists(file), confirmed);
        if (confirmed) QVERIFY(squeezed(pdf::text(file)).contains("pʰ 1个"));
    }
};

QTEST_MAIN(TestUiReport)
#include "tst_ui_report.moc"

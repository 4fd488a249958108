// Never write what cannot be read back: an import over the limits of a word
// list is refused before it changes anything, and a save that would make a
// file larger than the reader accepts is refused before anything is written.
#include "Fixtures.h"
#include "Perl.h"
#include "exchange/Import.h"
#include "exchange/WordlistExport.h"
#include "model/Limits.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QtTest>

class TestLimits : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A saved project of one entry, as every test starts from.
    static void startWithOneEntry(TestProject &p) {
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.wl->save();
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(perl::run(QStringLiteral("xlsx_hostile.py"), {m_dir.path()}, &error), qPrintable(error));
    }

    // A workbook of a few kilobytes whose 300 rows share a transcription of
    // a million characters.
    void sharedMegabyteRefused() {
        TestProject p;
        startWithOneEntry(p);
        const QByteArray before = savedContent(p.wl->path);
        try {
            importSaved(*p.wl, m_dir.filePath(QStringLiteral("shared-megabyte.xlsx")));
            QFAIL("imported");
        } catch (const ImportError &e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("第1行的记音有1000000个字符，超过了一个单元格的上限10000个字符。未导入。"));
        }
        QCOMPARE(p.wl->words.size(), 1);
        QCOMPARE(savedContent(p.wl->path), before);
        QCOMPARE(p.reopen()->words.size(), 1);
    }

    // The limit itself is imported; one character more refuses the whole
    // sheet and names the row.
    void cellLimit_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("imported");
        for (const char *column : {"汉语", "备注"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 at the limit").arg(QString::fromUtf8(column))))
                << QString::fromUtf8(column) << limits::cellCharacters << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 over it").arg(QString::fromUtf8(column))))
                << QString::fromUtf8(column) << limits::cellCharacters + 1 << false;
        }
        // Characters beyond the first plane count once.
        QTest::newRow("non-BMP gloss at the limit") << "𠮷" << limits::cellCharacters << true;
    }
    void cellLimit() {
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(bool, imported);
        TestProject list;
        list.add(QStringLiteral("5"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        const QString text = column == QStringLiteral("𠮷") ? QString(QStringLiteral("𠮷")).repeated(length)
                                                             : QString(length, QLatin1Char('x'));
        list.add(QStringLiteral("6"), column == QStringLiteral("备注") ? QStringLiteral("地") : text,
                 QStringLiteral("ti51"), column == QStringLiteral("备注") ? text : QString());
        const QString workbook = list.dir.filePath(QStringLiteral("list.xlsx"));
        wordlist_export::save_excel(*list.wl, workbook);

        TestProject p;
        startWithOneEntry(p);
        if (imported) {
            QVERIFY(importSaved(*p.wl, workbook));
            QCOMPARE(p.reopen()->words.size(), 3);
            return;
        }
        try {
            importSaved(*p.wl, workbook);
            QFAIL("imported");
        } catch (const ImportError &e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("第2行的%1有%2个字符，超过了一个单元格的上限%3个字符。未导入。")
                         .arg(column)
                         .arg(length)
                         .arg(limits::cellCharacters));
        }
        QCOMPARE(p.wl->words.size(), 1);
        QCOMPARE(p.reopen()->words.size(), 1);
    }

    // A project grown near the limit: the save that would pass it writes
    // nothing, and the file reopens as it was.
    void projectNearTheLimit() {
        TestProject p;
        startWithOneEntry(p);
        const QByteArray before = savedContent(p.wl->path);
        // One memo shared by every entry in memory, written out for each.
        const QString memo(100000, QLatin1Char('m'));
        const int entries = int(ProjectFile::maxFileSize / memo.size()) + 10;
        for (int k = 2; k <= entries; ++k)
            p.wl->add_word(p.wl->make_num(QString::number(k)), QStringLiteral("词"), {}, memo);
        try {
            p.wl->save();
            QFAIL("saved a file the reader refuses");
        } catch (const SaveError &e) {
            QVERIFY2(e.reason.contains(QStringLiteral("超过记音词表的上限")), qPrintable(e.reason));
        }
        QVERIFY(p.wl->save_failed);
        QCOMPARE(savedContent(p.wl->path), before);
        QCOMPARE(QDir(p.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.cb")});
    }

    // A command whose save would pass that size is taken back: what it added
    // is gone, it leaves no undo step, the file is as it was.
    void commandPastTheLimitIsTakenBack() {
        TestProject p;
        startWithOneEntry(p);
        const QByteArray before = savedContent(p.wl->path);
        const QString memo(100000, QLatin1Char('m'));
        const int entries = int(ProjectFile::maxFileSize / memo.size()) + 10;
        try {
            History::Command command(p.wl->history, QStringLiteral("从Excel文件导入"));
            for (int k = 2; k <= entries; ++k)
                p.wl->add_word(p.wl->make_num(QString::number(k)), QStringLiteral("词"), {}, memo);
            p.wl->save();
            QFAIL("saved a file the reader refuses");
        } catch (const SaveError &e) {
            QVERIFY2(e.reason.contains(QStringLiteral("这一步操作已撤回")), qPrintable(e.reason));
        }
        QCOMPARE(p.wl->words.size(), 1);
        QVERIFY(!p.wl->history.canUndo());
        QVERIFY(p.wl->log.contains(QStringLiteral("撤回 从Excel文件导入")));
        QCOMPARE(savedContent(p.wl->path), before);
        p.wl->save();
        QCOMPARE(p.reopen()->words.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"

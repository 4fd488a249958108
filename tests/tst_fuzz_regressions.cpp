// Replays through the bodies of the fuzz targets (fuzz/targets.h) every
// input that ever made one fail (fuzz/regressions/<target>/) and the seed
// corpus (fuzz/corpus/<target>/), so that the normal suite keeps what the
// fuzzers found fixed.

#include "exchange/xls/CompoundFile.h"
#include "exchange/SheetReader.h"
#include "fuzz/targets.h"
#include "model/ProjectFile.h"
#include "model/Wordlist.h"

#include <QtTest>

namespace {

const QString fuzzDir = QStringLiteral(JIYIN_SOURCE_DIR "/fuzz");
const QStringList targets{QStringLiteral("projectfile"), QStringLiteral("transcription"), QStringLiteral("xls"),
                          QStringLiteral("cldf"), QStringLiteral("commands"), QStringLiteral("audio"),
                          QStringLiteral("tonecache")};

} // namespace

class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void everyTargetHasSeeds_data() {
        QTest::addColumn<QString>("target");
        for (const QString &t : targets) QTest::newRow(qPrintable(t)) << t;
    }
    void everyTargetHasSeeds() {
        QFETCH(QString, target);
        QVERIFY(fuzz::byName(target));
        const QDir seeds(fuzzDir + QStringLiteral("/corpus/") + target);
        QVERIFY2(!seeds.entryList(QDir::Files).isEmpty(), qPrintable(seeds.path()));
    }

    // Project files the fuzzer made that the reader once took, though the
    // word list they build breaks its own links: refused now, with a reason.
    void refusedProjectFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("entry filed under a number not its own")
            << "entry-filed-under-another-number.cb"
            << "文件不是记音词表：词表设置（project）的词语列表（words）第3项第2项的词语的编号“1”不是它所在的编号“3”。";
    }
    // A back-reference to another syllable's place: the entries say where a
    // syllable stands, so it is mended on reading, and the change log says so.
    void repairedProjectFile() {
        ProjectFile::LoadInfo info;
        const std::unique_ptr<Wordlist> wl =
            ProjectFile::load(fuzzDir + QStringLiteral("/regressions/projectfile/wordij-another-place.cb"), &info);
        QVERIFY(!info.repairs.isEmpty());
        QVERIFY2(info.repairs.join(QLatin1Char('\n')).contains(QStringLiteral("（wordij）")), qPrintable(info.repairs.join('\n')));
        for (const QString &repair : info.repairs) QVERIFY(wl->log.contains(repair));
        const std::unique_ptr<Wordlist> again = ProjectFile::parse(ProjectFile::serialize(*wl), &info);
        QCOMPARE(info.repairs, QStringList());
    }

    void refusedProjectFiles() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        try {
            ProjectFile::load(fuzzDir + QStringLiteral("/regressions/projectfile/") + file);
            QFAIL("the file was read");
        } catch (const ProjectFileError &e) {
            QCOMPARE(e.detail, reason);
        }
    }

    // Workbooks whose sheet claims more columns or rows than the format has.
    // Cells beyond the 256th column were filed over those of the first
    // column of the next row; a sheet of millions of rows was read cell by
    // cell for seconds before it was refused.
    void workbookLargerThanTheFormat_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("257 columns") << "columns-beyond-the-format.biff";
        QTest::newRow("rows beyond 65,536") << "rows-beyond-the-format.biff";
    }
    void workbookLargerThanTheFormat() {
        QFETCH(QString, file);
        QFile biff(fuzzDir + QStringLiteral("/regressions/xls/") + file);
        QVERIFY(biff.open(QIODevice::ReadOnly));
        QString error;
        const QByteArray book = compound::build(QStringLiteral("Workbook"), biff.readAll(), &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.xls"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(book) == book.size());
        out.close();
        SheetReader reader;
        QVERIFY(!reader.open(path));
        QVERIFY2(reader.errorString().endsWith(QStringLiteral(
                     "Excel文件已损坏：工作表比Excel允许的还大。")),
                 qPrintable(reader.errorString()));
    }

    void replay_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        for (const QString &kind : {QStringLiteral("regressions"), QStringLiteral("corpus")}) {
            const QDir dir(fuzzDir + QLatin1Char('/') + kind);
            for (const QString &target : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QDir inputs(dir.filePath(target));
                for (const QFileInfo &f : inputs.entryInfoList(QDir::Files, QDir::Name))
                    QTest::newRow(qPrintable(kind + QLatin1Char('/') + target + QLatin1Char('/') + f.fileName()))
                        << target << f.filePath();
            }
        }
    }
    void replay() {
        QFETCH(QString, target);
        QFETCH(QString, path);
        const fuzz::Target run = fuzz::byName(target);
        QVERIFY2(run, qPrintable(QStringLiteral("no fuzz target is named ") + target));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray bytes = file.readAll();
        try {
            run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        } catch (...) {
            QFAIL(qPrintable(fuzz::describe(std::current_exception())));
        }
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"

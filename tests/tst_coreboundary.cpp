// The core (model/, analysis/, exchange/) knows nothing of the screen: no
// widget, no guarded widget pointer, no object property a page could set or
// read, no header of the user interface. Pages keep their own state and hand
// the core plain lists. Nor does it print: what it says goes through its log
// callback (core_log), and the program decides where.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestCoreBoundary : public QObject {
    Q_OBJECT
private slots:
    void nothingOfTheScreen_data() {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("widgets") << QStringLiteral("\\bQ\\w*Widget\\b|\\bQDialog\\b|\\bQMessageBox\\b|\\bQLabel\\b");
        QTest::newRow("guarded pointers") << QStringLiteral("\\bQPointer\\b");
        QTest::newRow("object properties") << QStringLiteral("\\b(set)?[pP]roperty\\s*\\(");
        QTest::newRow("ui headers") << QStringLiteral("#\\s*include\\s*[\"<](ui/|app/|QtWidgets|QtGui|QWidget|QApplication)");
        QTest::newRow("qt objects") << QStringLiteral("\\bQ_OBJECT\\b|#\\s*include\\s*<QObject>");
        QTest::newRow("printing") << QStringLiteral("\\b(printf|fprintf|puts|fputs|perror)\\s*\\(|\\bstd::(cout|cerr|clog)\\b|"
                                                    "\\b(stdout|stderr)\\b|\\bq(Debug|Info|Warning|Critical)\\s*\\(");
    }

    void nothingOfTheScreen() {
        QFETCH(QString, pattern);
        const QRegularExpression re(pattern);
        QVERIFY(re.isValid());
        QStringList found;
        int files = 0;
        for (const char *dir : {"model", "analysis", "exchange"}) {
            QDirIterator it(QStringLiteral(JIYIN_SOURCE_DIR "/") + QLatin1String(dir),
                            {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                ++files;
                int line = 0;
                for (const QByteArray &text : f.readAll().split('\n')) {
                    ++line;
                    if (re.match(QString::fromUtf8(text)).hasMatch())
                        found << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(QString::fromUtf8(text).trimmed());
                }
            }
        }
        QVERIFY(files > 10);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestCoreBoundary)
#include "tst_coreboundary.moc"

/*
 * Tests a real installation from the outside, by starting programs and reading the files they
 * leave. initTestCase() fills the temporary prefix; QtTest runs it before the other slots and
 * skips them if it fails. The later tests only read that prefix or start programs on it, so they
 * do not depend on one another's order. Child processes go through run(), which turns exit state
 * and output into a Run that the checks quote when they fail.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// `cmake --install` into a folder of its own, and what a desktop makes of
// what it finds there: the programs, the menu entry (checked by
// desktop-file-validate), the icon, and the type of project files (built
// into a MIME database by update-mime-database).
namespace {

// A code of -1 stands for a program that did not start, ran out of time or crashed, so it can
// match neither 0 nor 2, the codes expected below.
struct Run {
    int code = -1;
    QString out, err;
};

Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // False after two minutes, and also when the program could not be started, for example because
    // desktop-file-validate is not installed. Both end as a failed check with a reason in err.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish: ") + p.errorString();
        return r;
    }
    // After a crash exitCode() means nothing, so it is replaced by -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An unreadable file gives an empty string, which then fails the caller's search for expected
// content.
QString text(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;
    QString at(const QString &relative) const { return m_prefix.filePath(relative); }

private slots:
    void initTestCase() {
        QVERIFY(m_prefix.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the prefix. Left set by a packaging environment, it would
        // send the files outside m_prefix.
        env.remove(QStringLiteral("DESTDIR"));
        const Run r = run(QStringLiteral(JIYIN_CMAKE),
                          {"--install", QStringLiteral(JIYIN_BUILD_DIR), "--prefix", m_prefix.path()}, env);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }

    void filesInPlace_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("window") << "bin/jiyin" << true;
        QTest::newRow("command line") << "bin/jiyin-cli" << true;
        QTest::newRow("menu entry") << "share/applications/jiyin.desktop" << false;
        QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/jiyin.svg" << false;
        QTest::newRow("file icon") << "share/icons/hicolor/scalable/mimetypes/application-x-jiyin-project.svg"
                                   << false;
        QTest::newRow("type") << "share/mime/packages/jiyin.xml" << false;
    }
    void filesInPlace() {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(at(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        // Compared both ways: a data file installed with the execute bit fails as well.
        QCOMPARE(info.isExecutable(), executable);
    }

    void desktopEntryValidates() {
        const QString entry = at(QStringLiteral("share/applications/jiyin.desktop"));
        const Run r = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // Output that mentions an error fails the test even when the exit code is 0.
        QVERIFY2(!(r.out + r.err).contains(QStringLiteral("error")), qPrintable(r.out + r.err));
        // Split into lines so that the entries below must match a whole line, not just part of
        // one.
        const QStringList lines = text(entry).split('\n');
        for (const char *expected : {"Name=记音", "Exec=jiyin %f", "Icon=jiyin", "Terminal=false",
                                     "MimeType=application/x-jiyin-project;"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), expected);
        // The pattern is open at the end, so further categories may follow these two. Exactly one
        // line may match, so a doubled key fails.
        QVERIFY(lines.filter(QRegularExpression("^Categories=Education;Science;")).size() == 1);
        QVERIFY(lines.filter(QRegularExpression("^Comment=[A-Za-z]")).size() == 1);
        QVERIFY(lines.filter(QRegularExpression("^Comment\\[zh_CN\\]=.*方言")).size() == 1);
    }

    void iconIsAnSvgImage() {
        QFile f(at(QStringLiteral("share/icons/hicolor/scalable/apps/jiyin.svg")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
        QCOMPARE(xml.namespaceUri().toString(), QStringLiteral("http://www.w3.org/2000/svg"));
        while (!xml.atEnd()) xml.readNext();
        // The loop stops at the end of the document or at the first error. Reading past the root
        // element is what finds damage further down.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }

    // The installation built the MIME database of its prefix: a file named
    // *.cb is a jiyin project there.
    void projectFilesHaveTheirType() {
        const QString mime = at(QStringLiteral("share/mime"));
        QVERIFY2(QFileInfo::exists(mime + QStringLiteral("/application/x-jiyin-project.xml")),
                 "update-mime-database did not take the type");
        // A globs2 line has the form weight:type:pattern. Starting the search text at the colon
        // after the weight accepts any weight.
        QVERIFY(text(mime + QStringLiteral("/globs2")).contains(QStringLiteral(":application/x-jiyin-project:*.cb")));
        const QString described = text(mime + QStringLiteral("/application/x-jiyin-project.xml"));
        QVERIFY(described.contains(QStringLiteral("记音词表文件")));
    }

    // Help and version are answered before the toolkit looks for a display.
    void helpWithoutADisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("help") << "--help" << "用法：jiyin [词表文件.cb]";
        QTest::newRow("version") << "--version" << "jiyin 1.";
    }
    void helpWithoutADisplay() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With xcb forced and no display, creating a GUI application would abort. Exit code 0
        // therefore shows that the option was answered earlier.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const Run r = run(at(QStringLiteral("bin/jiyin")), {option}, env);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(expected), qPrintable(r.out + r.err));
    }

    void unknownOptionIsAUsageError() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform needs no display, so the result depends on the option alone.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = run(at(QStringLiteral("bin/jiyin")), {"--fast"}, env);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("未知的选项--fast")), qPrintable(r.err));
    }
};

// The test needs only a core application; the GUI program runs as a child process.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"

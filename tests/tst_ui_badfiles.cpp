#include "Fixtures.h"
#include "Perl.h"
#include "app/MainWindow.h"
#include "model/Backups.h"
#include "support/ModalDriver.h"
#include "support/ScriptedEditors.h"
#include "ui/Basics.h"
#include "ui/Failure.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QtTest>

namespace {

// One message box as the user saw it.
struct Shown {
    QString title;
    QString text;
    QString detail; // the smaller text under it
    bool plainDetail = true;
    QStringList buttons;
};

Shown look(QMessageBox *box) {
    Shown s{box->windowTitle(), box->text(), box->informativeText(), true, {}};
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        s.plainDetail = label->textFormat() == Qt::PlainText;
    for (QAbstractButton *b : box->buttons()) s.buttons << b->text();
    return s;
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray picture() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A project saved with one recorded entry.
QByteArray savedProject() {
    TestProject p;
    p.add("12", "水", "ʂuei214");
    p.wl->save();
    return read(p.wl->path);
}

// The saved project with the first entry's variants as a text instead of a
// list.
QByteArray projectWithWrongTypes() {
    QJsonObject root = QJsonDocument::fromJson(savedProject()).object();
    QJsonArray words = root.value(QStringLiteral("words")).toArray();
    QJsonObject word = words.at(0).toObject();
    word.insert(QStringLiteral("ipalist"), QStringLiteral("ʂuei214"));
    words.replace(0, word);
    root.insert(QStringLiteral("words"), words);
    return QJsonDocument(root).toJson();
}

// A main window on a new word list, shown, importing the first four
// columns.
struct ImportingWindow {
    TestProject p;
    ScriptedEditors editors;
    MainWindow w{nullptr, &editors};
    ImportingWindow() {
        editors.pickColumns = [](bool, bool) { return Columns{0, 1, 2, 3}; };
        w.set_wl(std::move(p.wl));
        w.show();
    }
};

} // namespace

// Bad files chosen in the window's own file dialogs: the apology box says
// what is wrong with the file under its fixed text.
class TestBadFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_words; // a good workbook, written by an independent tool

    // Chooses `path` in the file dialog that `trigger` opens, then records
    // every message box until none is left, pressing `answers` in order (the
    // first button when none is left).
    QVector<Shown> choose(const QString &path, const std::function<void()> &trigger,
                          QStringList answers = {}) {
        QVector<Shown> seen;
        ModalDriver driver;
        driver.on<QFileDialog>([&](QFileDialog *d) {
            ModalDriver::chooseFile(d, path);
        });
        std::function<void(QMessageBox *)> answer;
        answer = [&](QMessageBox *box) {
            seen << look(box);
            const QString button = answers.isEmpty() ? seen.last().buttons.value(0) : answers.takeFirst();
            // Whatever the answer opens next is answered the same way.
            driver.on<QMessageBox>(answer);
            ModalDriver::button(box, button)->click();
        };
        driver.on<QMessageBox>(answer);
        trigger();
        if (seen.isEmpty()) qWarning() << "no box:" << driver.failures;
        return seen;
    }

private slots:
    void initTestCase() {
        // The dialogs remember their folder among the settings: this run's
        // own, not the user's.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        basics::start();
        QString error;
        QVERIFY2(perl::run(QStringLiteral("wordlist_fixtures.pl"), {m_dir.path()}, &error), qPrintable(error));
        m_words = m_dir.filePath(QStringLiteral("words.xls"));
    }

    void openingABadProject_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a picture") << picture() << "文件不是记音词表：它不是记音词表那样的文本文件。";
        QTest::newRow("an empty file") << QByteArray() << "文件是空的，不是记音词表。";
        const QByteArray whole = savedProject();
        const QByteArray cut = whole.left(whole.size() / 2).trimmed();
        QTest::newRow("a truncated project")
            << cut << QStringLiteral("文件在第%1字节处中断，记音词表不完整。").arg(cut.size());
        QTest::newRow("wrong types") << projectWithWrongTypes()
                                     << "文件不是记音词表：第1条词语的记音（ipalist）应为列表，实为文字。";
    }
    void openingABadProject() {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        const QString path = m_dir.filePath(QStringLiteral("bad.cb"));
        write(path, content);
        MainWindow w;
        w.show();
        const QVector<Shown> seen = choose(path, [&] { w.open_action->trigger(); });
        // Bad input, not the program's failure: a plain box, no apology.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("提示"));
        QCOMPARE(seen[0].text, QStringLiteral("无法打开词表文件%1。").arg(path));
        QCOMPARE(seen[0].detail, cause);
        QVERIFY(seen[0].plainDetail);
        QVERIFY(!w.wordlist);
        QVERIFY(!w.restore_action->isEnabled()); // no copies to offer
        QCOMPARE(read(path), content); // nothing written over it
    }

    // A damaged project with copies beside it: the box says where they are
    // and "恢复备份…" offers them, asking again for a place it refuses.
    void damagedProjectPointsToItsCopies() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("词表.cb"));
        write(path, savedProject());
        QVERIFY(Backups::copy_now(path, QDateTime(QDate(2026, 3, 1), QTime(9, 0))).isEmpty());
        const QByteArray whole = read(path);
        write(path, whole.left(whole.size() / 2));
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        QStringList opened;
        w.open_window = [&](const QString &file) {
            opened << file;
            return true;
        };
        w.open_path(path);
        QVERIFY(!w.wordlist);
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked[0].title, QStringLiteral("提示"));
        QVERIFY2(prompter.asked[0].detail.contains(QDir::toNativeSeparators(Backups::folder(path))) &&
                     prompter.asked[0].detail.contains(QStringLiteral("“恢复备份…”")),
                 qPrintable(prompter.asked[0].detail));
        QVERIFY(w.restore_action->isEnabled());
        prompter.clear();
        prompter.choiceAnswers << QStringLiteral("2026-03-01 09:00:00（1条）");
        const QString target = dir.filePath(QStringLiteral("救回.cb"));
        prompter.fileAnswers << path << target;
        w.restore_action->trigger();
        QCOMPARE(prompter.texts(QStringLiteral("save")).size(), 2);
        QCOMPARE(opened, QStringList{target});
        ScriptedPrompter quiet;
        QCOMPARE(Wordlist::open(target, &quiet)->words.size(), 1);
        QCOMPARE(read(path), whole.left(whole.size() / 2)); // the damaged file stays as it was
    }

    void importingABadWorkbook_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        const QByteArray words = read(m_words);
        QVERIFY(words.size() > 4096);
        QTest::newRow("a truncated .xls")
            << words.left(3000) << "不是完整的Excel文件（.xls）：文件在第3000字节处中断。";
        QTest::newRow("a text file renamed .xls")
            << QByteArray("编号\t汉语\n1\t水\n") << "不是可以读取的Excel文件（.xls或.xlsx）。";
        QTest::newRow("a picture renamed .xls") << picture() << "不是可以读取的Excel文件（.xls或.xlsx）。";
    }
    void importingABadWorkbook() {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        ImportingWindow x;
        MainWindow &w = x.w;
        const QString path = m_dir.filePath(QStringLiteral("bad.xls"));
        write(path, content);
        const QVector<Shown> seen = choose(path, [&] { w.import_action->trigger(); });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("提示"));
        QCOMPARE(seen[0].text, QStringLiteral("无法导入这个文件。"));
        const QString shownCause = QStringLiteral("无法读取%1：%2").arg(path, cause);
        QCOMPARE(seen[0].detail, shownCause);
        QVERIFY(seen[0].plainDetail);
        // The change log has the same words.
        QVERIFY2(w.wordlist->log.contains(QStringLiteral("] in MainWindow.load_file\nImportError: ") + shownCause),
                 qPrintable(w.wordlist->log));
        QVERIFY(w.wordlist->words.isEmpty());
    }

    // The question about a number already in the list shows both glosses.
    void duplicateQuestionShowsBothGlosses() {
        ImportingWindow x;
        MainWindow &w = x.w;
        const QVector<Shown> seen = choose(m_dir.filePath(QStringLiteral("conflicts.xls")),
                                           [&] { w.import_action->trigger(); }, {QStringLiteral("全部选否")});
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].text, QStringLiteral("编号为1的重复，是否覆盖？"));
        QCOMPARE(seen[0].detail, QStringLiteral("已有：a\n导入：x"));
        QVERIFY(seen[0].plainDetail);
        QCOMPARE(seen[0].buttons, (QStringList{"是", "全部选是", "否", "全部选否"}));
        QCOMPARE(seen[1].text, QStringLiteral("共成功导入3个，失败0个。"));
        QVERIFY(seen[1].detail.isEmpty());
        QCOMPARE(w.wordlist->get_word(QStringLiteral("1"))->gloss, QStringLiteral("a"));
    }
};

QTEST_MAIN(TestBadFiles)
#include "tst_ui_badfiles.moc"

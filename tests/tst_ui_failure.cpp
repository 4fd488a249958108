#include "Fixtures.h"
#include "app/Application.h"
#include "support/ModalDriver.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "app/MainWindow.h"
#include "ui/Failure.h"

#include <QMessageBox>
#include <QTemporaryFile>
#include <QtTest>
#include <stdexcept>
#include <unistd.h>

namespace {

// Standard error sent to a file for the life of the object.
class StderrCapture {
public:
    StderrCapture() {
        file.open();
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QString text() {
        restore();
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    }

private:
    void restore() {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

struct Unnamed {};

// Throws the kind of failure named by `kind`.
void fail(const QString &kind) {
    if (kind == QLatin1String("runtime_error"))
        throw std::runtime_error("cannot read the sheet");
    if (kind == QLatin1String("out_of_range"))
        throw std::out_of_range("variant 3 of 2");
    if (kind == QLatin1String("int"))
        throw 42;
    throw Unnamed();
}

// Answers the "错误" box, recording what it showed.
struct ErrorBoxes {
    QStringList seen;
    void answer(QMessageBox *box) {
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QVERIFY(box->parentWidget() == nullptr);
        QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
    }
};

const QString errorBox = QStringLiteral("错误|出现错误，快给我错误截图。");

} // namespace

class TestUiFailure : public QObject {
    Q_OBJECT
private slots:
    void failureFromAMousePress_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("description");
        QTest::newRow("runtime_error") << "runtime_error" << "std::runtime_error: cannot read the sheet";
        QTest::newRow("out_of_range") << "out_of_range" << "std::out_of_range: variant 3 of 2";
        QTest::newRow("int") << "int" << "int (no message)";
        QTest::newRow("own type") << "unnamed" << "(anonymous namespace)::Unnamed (no message)";
    }
    void failureFromAMousePress() {
        QFETCH(QString, kind);
        QFETCH(QString, description);
        ClickLabel label(QStringLiteral("ta55"));
        label.show();
        int clicks = 0;
        connect(&label, &ClickLabel::clicked, [&] {
            if (++clicks == 1)
                fail(kind);
        });
        ErrorBoxes boxes;
        ModalDriver driver;
        driver.on<QMessageBox>([&](QMessageBox *box) { boxes.answer(box); });
        StderrCapture err;
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(err.text(), description + QLatin1Char('\n'));
        QVERIFY(driver.finished());
        QCOMPARE(boxes.seen, QStringList{errorBox});

        // The program goes on: the same label works again.
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // A failure in a slot run by the event loop (a timer) is reported the
    // same way, and the next event is handled.
    void failureFromATimer() {
        ErrorBoxes boxes;
        ModalDriver driver;
        driver.on<QMessageBox>([&](QMessageBox *box) { boxes.answer(box); });
        StderrCapture err;
        bool later = false;
        QTimer::singleShot(0, [] { throw std::logic_error("no such morpheme"); });
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(err.text(), QStringLiteral("std::logic_error: no such morpheme\n"));
        QCOMPARE(boxes.seen, QStringList{errorBox});
    }

    // A handler that fails again while the box is open gets no second box;
    // its failure still reaches standard error.
    void failureWhileTheBoxIsOpen() {
        ClickLabel label;
        label.show();
        int clicks = 0;
        connect(&label, &ClickLabel::clicked,
                [&] { throw std::runtime_error("press " + std::to_string(++clicks)); });
        ErrorBoxes boxes;
        ModalDriver driver;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            QTest::mouseClick(&label, Qt::LeftButton);
            QVERIFY(QApplication::activeModalWidget() == box);
            boxes.answer(box);
        });
        StderrCapture err;
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(err.text(),
                 QStringLiteral("std::runtime_error: press 1\nstd::runtime_error: press 2\n"));
        QCOMPARE(boxes.seen, QStringList{errorBox});
        QCOMPARE(clicks, 2);

        // Once the box is closed, a new failure gets its box again.
        ModalDriver again;
        again.on<QMessageBox>([&](QMessageBox *box) { boxes.answer(box); });
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(boxes.seen, QStringList({errorBox, errorBox}));
    }

    // A save that cannot write the file is told as such, never as success,
    // and the project in memory keeps the change.
    void failedSaveIsReported() {
        TestProject p;
        QFile blocker(p.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        p.wl->path = p.dir.filePath(QStringLiteral("blocker/list.cb")); // a parent that is a file
        ClickLabel label(QStringLiteral("保存"));
        label.show();
        connect(&label, &ClickLabel::clicked, [&] {
            p.wl->settings.see_mp = true;
            p.wl->save();
        });
        QStringList seen;
        ModalDriver driver;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            QCOMPARE(box->icon(), QMessageBox::Critical);
            box->accept();
        });
        StderrCapture err;
        QTest::mouseClick(&label, Qt::LeftButton);
        QVERIFY(driver.finished());
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].startsWith(QStringLiteral("警告|保存失败：无法写入") + p.wl->path + QStringLiteral("（")));
        QVERIFY(seen[0].endsWith(QStringLiteral("）。本次修改尚未保存。")));
        QVERIFY(p.wl->save_failed);
        QVERIFY(p.wl->settings.see_mp);
        QVERIFY(err.text().contains(QStringLiteral("cannot write")));
    }

    // The apology names the support address the program was built with,
    // and none when that is a placeholder that reaches nobody.
    void apologyNamesARealSupportAddressOnly() {
        const QString text = send_log_msg();
        QVERIFY(text.startsWith(QStringLiteral("抱歉，")));
        QVERIFY(!text.contains(QLatin1Char('\n')));
        const QString built = QStringLiteral(JIYIN_SUPPORT_EMAIL);
        if (built.isEmpty() || built.endsWith(QStringLiteral("@example.org"))) {
            QVERIFY(support_address().isEmpty());
            QVERIFY(!text.contains(QLatin1Char('@')));
            QVERIFY(!MainWindow::about_text().contains(QLatin1Char('@')));
            QVERIFY(!MainWindow::help_text().contains(QLatin1Char('@')));
        } else {
            QCOMPARE(support_address(), built);
            QVERIFY(text.contains(QStringLiteral("发送至邮箱") + built + QStringLiteral("，邮件主题请标明“【记音程序相关】”")));
        }
    }
};

int main(int argc, char **argv) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    Application app(argc, argv);
    basics::start();
    TestUiFailure test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_failure.moc"

#include "Buttons.h"
#include "Fixtures.h"
#include "ModalDriver.h"
#include "ScriptedEditors.h"
#include "Typing.h"
#include "app/MainWindow.h"
#include "model/Backups.h"
#include "ui/Basics.h"
#include "ui/Master.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeTo(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}


QString item(const Backups::Copy &c, int entries) {
    return c.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("（%1条）").arg(entries);
}

QStringList fileMenu(MainWindow &w) {
    QStringList texts;
    for (QAction *a : w.menuBar()->actions().first()->menu()->actions()) texts << a->text();
    return texts;
}

} // namespace

class TestUiBackups : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        basics::start();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    }

    // Opening a project that the opening leaves as it is writes nothing,
    // neither the file nor a copy, also when the window closes: twenty
    // openings keep the copies of the work before them. A file of an older
    // format is written once, in the new one, after a copy as it stood.
    void openingWritesOnlyWhatItChanged() {
        SavedProject s;
        const QString older = s.file(QStringLiteral("较早.cb"));
        QVERIFY(writeTo(older, bytes(QStringLiteral(JIYIN_TEST_DATA "/projectfile/sandhi-v2.cb"))));
        const QByteArray stood = bytes(s.path), olderStood = bytes(older);
        QByteArray upgraded;
        for (int k = 0; k < 2; ++k) {
            for (const QString &path : {s.path, older}) {
                ScriptedPrompter prompter;
                ScriptedEditors editors;
                MainWindow w(&prompter, &editors);
                w.open_path(path);
                QVERIFY(w.wordlist);
                QCOMPARE(w.wordlist->saves, quint64(path == older && k == 0 ? 1 : 0));
                prompter.answers << QStringLiteral("确定退出");
                QVERIFY(w.close());
                QCOMPARE(prompter.texts(QStringLiteral("ask")), QStringList{QStringLiteral("修改已保存。是否退出？")});
            }
            if (k == 0) upgraded = bytes(older);
        }
        QCOMPARE(bytes(s.path), stood);
        QVERIFY(!QFileInfo::exists(Backups::folder(s.path)));
        QVERIFY(upgraded.startsWith("{\"format\":\"jiyin-wordlist\",\"version\":4,"));
        QCOMPARE(bytes(older), upgraded);
        const QVector<Backups::Copy> copies = Backups::list(older);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(bytes(copies[0].path), olderStood);
        // The entry of the opening that saved; the later one waited for a change.
        QCOMPARE(upgraded.count("opened"), 1);
    }

    // The first save after opening copies the file as it stood; "恢复备份…"
    // writes a chosen copy elsewhere, never over the open project, and opens
    // it in a window of its own, while the project stays as it is.
    void firstSaveCopiesAndRestoringMakesACopy() {
        SavedProject s;
        const QByteArray stood = bytes(s.path);
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        QStringList opened;
        w.open_window = [&](const QString &file) {
            opened << file;
            return true;
        };
        QVERIFY(fileMenu(w).contains(QStringLiteral("恢复备份…")));
        QVERIFY(!w.restore_action->isEnabled());
        w.open_path(s.path);
        QVERIFY(w.restore_action->isEnabled());
        QVERIFY(Backups::list(s.path).isEmpty());

        w.master->set_left(Item(w.wordlist->get_word(QStringLiteral("1"))));
        prompter.answers << QStringLiteral("确定删除");
        QVERIFY(findButton(w.master->leftWidget, QStringLiteral("删除项目")));
        findButton(w.master->leftWidget, QStringLiteral("删除项目"))->click();
        QCOMPARE(w.wordlist->words.size(), 1);
        const QByteArray after = bytes(s.path);
        QVector<Backups::Copy> listed = Backups::list(s.path);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(bytes(listed[0].path), stood);

        const QString choice = item(listed[0], 2);
        const QString target = s.file(QStringLiteral("副本 𠮷.cb"));
        prompter.clear();
        // Cancelled at the list, then at the file; then the project itself
        // is refused and the place asked for again, where a name without
        // ending gets one.
        prompter.choiceAnswers << QStringLiteral("<cancel>") << choice << choice;
        prompter.fileAnswers << QString() << s.path << s.file(QStringLiteral("副本 𠮷"));
        w.restore_action->trigger();
        w.restore_action->trigger();
        QVERIFY(opened.isEmpty());
        prompter.clear();
        w.restore_action->trigger();
        QCOMPARE(prompter.texts(QStringLiteral("tell")).first(),
                 QStringLiteral("不能覆盖正在使用的词表文件，请另选位置。"));
        QCOMPARE(prompter.texts(QStringLiteral("save")).size(), 2); // asked again
        QCOMPARE(prompter.asked[0].kind, QStringLiteral("choose"));
        QCOMPARE(prompter.asked[0].buttons, QStringList{choice});
        QCOMPARE(opened, QStringList{target});
        QCOMPARE(prompter.texts(QStringLiteral("tell")).last(),
                 QStringLiteral("备份已另存为%1，并在新窗口中打开。").arg(target));
        ScriptedPrompter quiet;
        QCOMPARE(Wordlist::open(target, &quiet)->words.size(), 2);
        QCOMPARE(Wordlist::open(s.path, &quiet)->words.size(), 1);
        QCOMPARE(bytes(s.path), after);
    }

    // No copies yet, a damaged copy, a window that cannot be started.
    void whatTheUserIsTold() {
        SavedProject s;
        ScriptedPrompter prompter;
        ScriptedEditors editors;
        MainWindow w(&prompter, &editors);
        w.open_window = [](const QString &) { return false; };
        w.set_wl(std::move(s.p.wl)); // as a new project: no copy yet
        w.restore_action->trigger();
        QCOMPARE(prompter.texts(QStringLiteral("tell")), QStringList{QStringLiteral("还没有备份。")});

        const QDateTime at(QDate(2026, 3, 1), QTime(9, 0, 0));
        QCOMPARE(Backups::copy_now(s.path, at), QString());
        w.mp(); // a change: a copy of the same bytes is not made again
        QCOMPARE(Backups::copy_now(s.path, at.addSecs(1)), QString());
        QFile damaged(Backups::list(s.path).last().path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{\"format\":\"jiyin-wordlist\",");
        damaged.close();
        prompter.clear();
        prompter.choiceAnswers << QStringLiteral("2026-03-01 09:00:00（已损坏）")
                               << QStringLiteral("2026-03-01 09:00:01（2条）");
        const QString target = s.file(QStringLiteral("copy.cb"));
        prompter.fileAnswers << target;
        w.restore_action->trigger();
        QCOMPARE(prompter.asked[0].buttons,
                 QStringList({QStringLiteral("2026-03-01 09:00:01（2条）"), QStringLiteral("2026-03-01 09:00:00（已损坏）")}));
        QCOMPARE(prompter.texts(QStringLiteral("tell")), QStringList{QStringLiteral("这个备份已损坏，无法恢复。")});
        QVERIFY(!QFile::exists(target));
        w.restore_action->trigger();
        QCOMPARE(prompter.texts(QStringLiteral("tell")).last(), QStringLiteral("备份已另存为%1。").arg(target));
        ScriptedPrompter quiet;
        QCOMPARE(Wordlist::open(target, &quiet)->words.size(), 2);
    }

    // The real list of copies and the real file dialog, answered as a user
    // would.
    void realDialogs() {
        SavedProject s;
        MainWindow w;
        QStringList opened;
        w.open_window = [&](const QString &file) {
            opened << file;
            return true;
        };
        QVERIFY(showActive(&w));
        w.open_path(s.path);
        w.wordlist->save(); // the first save after opening copies the file
        const QVector<Backups::Copy> listed = Backups::list(s.path);
        QCOMPARE(listed.size(), 1);
        const QString target = s.file(QStringLiteral("恢复的词表.cb"));

        ModalDriver driver;
        QString title;
        QStringList rows;
        driver.on<QInputDialog>([&](QInputDialog *d) {
            title = d->windowTitle();
            auto *view = d->findChild<QListView *>();
            if (!view) return d->reject();
            for (int r = 0; r < view->model()->rowCount(); ++r) rows << view->model()->index(r, 0).data().toString();
            view->setCurrentIndex(view->model()->index(0, 0));
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        driver.on<QFileDialog>([&](QFileDialog *d) { ModalDriver::chooseFile(d, target); });
        QString told;
        driver.on<QMessageBox>([&](QMessageBox *box) {
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        w.restore_action->trigger();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join('\n')));
        QVERIFY(driver.finished());
        QCOMPARE(title, QStringLiteral("恢复备份"));
        QCOMPARE(rows, QStringList{item(listed[0], 2)});
        QCOMPARE(told, QStringLiteral("备份已另存为%1，并在新窗口中打开。").arg(target));
        QCOMPARE(opened, QStringList{target});
        QCOMPARE(bytes(target), bytes(listed[0].path));
        ScriptedPrompter quiet;
        QCOMPARE(Wordlist::open(target, &quiet)->words.size(), 2);
    }
};

QTEST_MAIN(TestUiBackups)
#include "tst_ui_backups.moc"

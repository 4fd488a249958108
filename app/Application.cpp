#include "app/Application.h"

#include "model/Log.h"
#include "model/Wordlist.h"
#include "ui/Failure.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace {

// Standard error holds the program's diagnostics, a line each.
void diagnose(const QString &line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    // What the core says while it works: a line per save, an import's
    // failed rows.
    core_log::set(diagnose);
}

QTranslator *Application::translate_qt() {
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

bool Application::notify(QObject *receiver, QEvent *event) {
    QString failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (const SaveCancelled &) {
        // The user chose not to save (the file was changed by another
        // program) and knows that the change is not saved.
        return true;
    } catch (const SaveError &e) {
        // A save that did not reach the file is never passed off as done: the
        // user is told that the changes are not saved, and why.
        diagnose(QString::fromStdString(e.what()));
        prompter->tell(Prompter::Icon::Critical, Prompter::Parent::MainWindow, QStringLiteral("警告"),
                       QStringLiteral("保存失败：无法写入%1（%2）。本次修改尚未保存。").arg(e.path, e.reason));
        return true;
    } catch (...) {
        failure = describe_failure(std::current_exception());
    }
    // Reported outside the handler: the box runs an event loop of its own.
    report(failure);
    // The failure has been dealt with here; nobody else is to handle the
    // event again.
    return true;
}

void Application::report(const QString &description) {
    // Written before the box is shown, so that it is there even if the
    // program is stopped while the box is open.
    diagnose(description);
    // A handler that fails again while the box is open (a paint event, say)
    // would otherwise stack boxes without end.
    if (reporting)
        return;
    reporting = true;
    prompter->tell(Prompter::Icon::Critical, Prompter::Parent::None, QStringLiteral("错误"),
                   QStringLiteral("出现错误，快给我错误截图。"));
    reporting = false;
}

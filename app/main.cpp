#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "ui/Basics.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
    // Help and version need no display: they are answered before the
    // toolkit looks for one.
    QStringList early;
    for (int k = 1; k < argc; ++k) early << QString::fromLocal8Bit(argv[k]);
    const CommandLine asked = CommandLine::parse(early);
    if (asked.help || asked.version) {
        const QString text = asked.help ? CommandLine::helpText() : CommandLine::versionText();
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }

    // Must come before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    Application app(argc, argv);
    // Where the settings kept between runs (the last folder) are stored.
    QCoreApplication::setOrganizationName(QStringLiteral("jiyin"));
    QCoreApplication::setApplicationName(QStringLiteral("jiyin"));
    // Parsed again without the toolkit's own options (-platform and such).
    const CommandLine command = CommandLine::parse(app.arguments().mid(1));
    if (!command.error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s", command.error.toUtf8().constData(), CommandLine::helpText().toUtf8().constData());
        return 2;
    }
    if (!app.translate_qt())
        std::fprintf(stderr, "%s\n", "没有找到Qt的中文翻译（qtbase_zh_CN.qm），文件对话框和按钮的文字将是英文。");
    basics::start();
    MainWindow window;
    app.setPrompter(window.prompter);
    window.show();
    // Opened once the window is up, so that a message about the file has it
    // as its parent.
    if (!command.project.isEmpty())
        QTimer::singleShot(0, &window, [&window, &command] { window.open_path(command.project); });
    return app.exec();
}

#include "app/Application.h"
#include "app/MainWindow.h"
#include "ui/Basics.h"

int main(int argc, char **argv) {
    // Must come before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    Application app(argc, argv);
    basics::start();
    MainWindow window;
    app.setPrompter(window.prompter);
    window.show();
    return app.exec();
}

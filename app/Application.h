#pragma once

#include "ui/QtPrompter.h"

#include <QApplication>

class QTranslator;

// The one application object. Event delivery is the last place where a
// failure can be caught before it would end the program: one that escapes an
// event handler is written to standard error, shown as "错误" and then
// forgotten, and the program goes on with the next event.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Qt's own texts (the file dialogs, "OK" and the other standard buttons)
    // in Chinese, from the translations Qt installs beside itself. False
    // when they are not installed: Qt's English texts then stay.
    // Returns the translator installed in the running application, or null.
    static QTranslator *translate_qt();

    // Where the reports go: the main window's prompter once there is one.
    void setPrompter(Prompter *prompter) { this->prompter = prompter ? prompter : &ownPrompter; }

private:
    void report(const QString &description);

    QtPrompter ownPrompter;
    Prompter *prompter = &ownPrompter;
    bool reporting = false;
};

#pragma once

#include <QApplication>

// The one application object. Event delivery is the last place where a
// failure can be caught before it would end the program: one that escapes an
// event handler is written to standard error, shown as "错误" and then
// forgotten, and the program goes on with the next event.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void report(const QString &description);

    bool reporting = false;
};

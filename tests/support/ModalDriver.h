#pragma once

// For tst_ui_* suites only: needs Qt Widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

// Answers modal dialogs the way a user would, from the event loop: each step
// waits until the active modal widget passes its test, then acts on it
// (clicks, types, closes). Steps run in order; an action may open further
// modal widgets, which later steps answer. The driver looks whenever a window
// shows, hides or becomes active (the only times the answer can change), once
// the event loop is back, which is inside the loop of the dialog that opened.
// A window that has just shown is acted on once it has become the active
// window, as a user would see it; a step never acts on the widget the step
// before it acted on until a window has shown or hidden since.
//
// A step that finds nothing to act on within the time limit is recorded in
// `failures`, and from then on every modal widget that shows while the
// driver lives is closed, so that the test fails instead of hanging.
class ModalDriver {
public:
    using Test = std::function<bool(QWidget *)>;
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(int timeoutMs = 20000) : timeoutMs(timeoutMs), watcher(this) {
        qApp->installEventFilter(&watcher);
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &watcher, [this] { giveUp(); });
    }
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    // Acts on the next modal widget that passes `test`.
    void on(Test test, Action action) {
        steps.enqueue({std::move(test), std::move(action)});
        if (steps.size() == 1) limit.start(timeoutMs);
        look();
    }

    // Acts on the next modal widget of class W (a QMessageBox, a LineDialog).
    template <class W>
    void on(std::function<void(W *)> action) {
        on([](QWidget *w) { return qobject_cast<W *>(w) != nullptr; },
           [action](QWidget *w) { action(qobject_cast<W *>(w)); });
    }

    bool finished() const { return steps.isEmpty(); }
    QStringList failures;

    // The push button (or other button) of `w` showing `text`.
    static QAbstractButton *button(QWidget *w, const QString &text) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // Chooses `path` in a file dialog (Qt's own, not the platform's) as a
    // user typing it into the name field and pressing Open or Save would.
    // QFileDialog::selectFile would leave the field as it is while the field
    // has the focus, and the dialog would then stay open.
    // While the dialog is still reading its folder it may put a name of its
    // own into the field and refuse the try it came in the middle of: each
    // time the field changes to another name while the dialog still waits,
    // the name is typed again, once the dialog's own work is done. After a
    // few such tries the dialog is cancelled, so that the test fails instead
    // of waiting.
    static void chooseFile(QFileDialog *dialog, const QString &path) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const auto tryOnce = [dialog, name, path] {
            if (name) name->setText(path);
            else dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        };
        if (name) {
            auto tries = std::make_shared<int>(0);
            QObject::connect(name, &QLineEdit::textChanged, dialog, [=](const QString &text) {
                if (text == path) return;
                QMetaObject::invokeMethod(dialog, [=] {
                    if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog || name->text() == path)
                        return;
                    if (++*tries > 5) dialog->reject();
                    else tryOnce();
                }, Qt::QueuedConnection);
            });
        }
        tryOnce();
    }

private:
    struct Step {
        Test test;
        Action action;
    };

    // Sees every window of the application show, hide and become active.
    class Watcher : public QObject {
    public:
        explicit Watcher(ModalDriver *driver) : driver(driver) {}
        bool eventFilter(QObject *o, QEvent *e) override {
            const QEvent::Type t = e->type();
            if (!o->isWidgetType() || !static_cast<QWidget *>(o)->isWindow()) return false;
            auto *w = static_cast<QWidget *>(o);
            if (t == QEvent::Show || t == QEvent::Hide) driver->actedOn = nullptr;
            if (t == QEvent::Show && w->windowType() != Qt::ToolTip) driver->opening = w;
            if (t == QEvent::WindowActivate && w == driver->opening) driver->opening = nullptr;
            if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::WindowActivate) driver->look();
            return false;
        }

    private:
        ModalDriver *driver;
    };

    // Looks at the active modal widget once the event loop is back.
    void look() {
        if (looking) return;
        looking = true;
        QMetaObject::invokeMethod(&watcher, [this] {
            looking = false;
            act();
        }, Qt::QueuedConnection);
    }

    void act() {
        QWidget *w = QApplication::activeModalWidget();
        if (reaping) {
            if (w) close(w); // its hiding brings the next look
            return;
        }
        if (steps.isEmpty() || !w || w == actedOn || w == opening || !steps.head().test(w)) return;
        actedOn = w;
        const Step step = steps.dequeue();
        if (steps.isEmpty()) limit.stop();
        else limit.start(timeoutMs);
        step.action(w);
    }

    void giveUp() {
        if (steps.isEmpty()) return;
        failures << QStringLiteral("no matching modal widget (%1 steps left)").arg(steps.size());
        steps.clear();
        reaping = true;
        look();
    }

    static void close(QWidget *w) {
        w->close();
        if (w->isVisible()) // a box that refuses to close
            w->hide();
    }

    bool reaping = false;
    bool looking = false;
    QPointer<QWidget> actedOn;
    QPointer<QWidget> opening; // shown, not yet the active window
    int timeoutMs;
    QQueue<Step> steps;
    Watcher watcher; // no look outlives the driver
    QTimer limit;
};

#pragma once

// For tst_ui_* suites only: needs Qt Widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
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
// modal widgets, which later steps answer.
//
// A step that finds nothing to act on within the time limit is recorded in
// `failures`, and from then on every modal widget that shows while the
// driver lives is closed, so that the test fails instead of hanging (a dialog
// that a loaded machine took longer than the limit to open would otherwise
// wait for an answer forever).
class ModalDriver {
public:
    using Test = std::function<bool(QWidget *)>;
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(int timeoutMs = 20000) : timeoutMs(timeoutMs) {}

    // Acts on the next modal widget that passes `test`.
    void on(Test test, Action action) {
        steps.enqueue({std::move(test), std::move(action)});
        if (steps.size() == 1) {
            deadline = QDeadlineTimer(timeoutMs);
            schedule();
        }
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

    void schedule() { QTimer::singleShot(10, &context, [this] { poll(); }); }

    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (reaping) {
            if (w) close(w);
            schedule();
            return;
        }
        if (steps.isEmpty())
            return;
        if (w && steps.head().test(w)) {
            const Step step = steps.dequeue();
            deadline = QDeadlineTimer(timeoutMs);
            // The next poll is queued before acting: the action may block in
            // a nested event loop of the dialog it opens.
            schedule();
            step.action(w);
            return;
        }
        if (deadline.hasExpired()) {
            failures << QStringLiteral("no matching modal widget (%1 steps left)").arg(steps.size());
            steps.clear();
            reaping = true;
            if (w) close(w);
            schedule();
            return;
        }
        schedule();
    }

    static void close(QWidget *w) {
        w->close();
        if (w->isVisible()) // a box that refuses to close
            w->hide();
    }

    QObject context; // no poll outlives the driver
    bool reaping = false;
    int timeoutMs;
    QDeadlineTimer deadline;
    QQueue<Step> steps;
};

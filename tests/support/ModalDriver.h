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

// Answers modal dialogs the way a user would, from the event loop: each step
// waits until the active modal widget passes its test, then acts on it
// (clicks, types, closes). Steps run in order; an action may open further
// modal widgets, which later steps answer.
//
// A step that finds nothing to act on within the time limit is recorded in
// `failures` and the waiting modal widget, if any, is closed so that the test
// does not hang.
class ModalDriver {
public:
    using Test = std::function<bool(QWidget *)>;
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(int timeoutMs = 5000) : timeoutMs(timeoutMs) {}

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
    static void chooseFile(QFileDialog *dialog, const QString &path) {
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) name->setText(path);
        else dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    }

private:
    struct Step {
        Test test;
        Action action;
    };

    void schedule() { QTimer::singleShot(10, &context, [this] { poll(); }); }

    void poll() {
        if (steps.isEmpty())
            return;
        QWidget *w = QApplication::activeModalWidget();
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
            if (w) {
                w->close();
                if (w->isVisible()) // a box that refuses to close
                    w->hide();
            }
            return;
        }
        schedule();
    }

    QObject context; // no poll outlives the driver
    int timeoutMs;
    QDeadlineTimer deadline;
    QQueue<Step> steps;
};

#pragma once

#include "model/Prompter.h"

#include <QPointer>
#include <QWidget>

// The Prompter of the running application: real message boxes, the one-line
// dialog and the file dialogs, parented to the window the model names.
class QtPrompter : public Prompter {
public:
    // The windows that Parent::MainWindow and Parent::Frame stand for. Either
    // may be unset or already gone: the box then falls back to the main
    // window (for the frame) or to no parent.
    void setMainWindow(QWidget *window);
    void setFrame(QWidget *frame);
    QWidget *parentWidget(Parent parent) const;

    int ask(const Question &question) override;
    void tell(Icon icon, Parent parent, const QString &title, const QString &text) override;
    void tell(Icon icon, Parent parent, const QString &title, const QString &text, const QString &detail) override;
    using Prompter::line;
    std::optional<QString> line(const Line &question) override;
    QString openFileName(Parent parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(Parent parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString directory(Parent parent, const QString &caption, const QString &dir) override;
    std::optional<int> choose(Parent parent, const QString &title, const QString &label,
                              const QStringList &items) override;

private:
    QPointer<QWidget> mainWindow;
    QPointer<QWidget> frame;
};

#include "ui/QtPrompter.h"

#include "ui/LastFolder.h"
#include "ui/LineDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

namespace {

QMessageBox::Icon boxIcon(Prompter::Icon icon) {
    switch (icon) {
    case Prompter::Icon::Information: return QMessageBox::Information;
    case Prompter::Icon::Warning: return QMessageBox::Warning;
    case Prompter::Icon::Critical: return QMessageBox::Critical;
    case Prompter::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole boxRole(Prompter::Role role) {
    switch (role) {
    case Prompter::Role::Yes: return QMessageBox::YesRole;
    case Prompter::Role::No: return QMessageBox::NoRole;
    case Prompter::Role::Accept: return QMessageBox::AcceptRole;
    case Prompter::Role::Reject: return QMessageBox::RejectRole;
    }
    return QMessageBox::InvalidRole;
}

// The cause or context under a box's text. Plain text, as the text itself:
// it quotes file names and cells as they are.
void setDetail(QMessageBox *box, const QString &detail) {
    if (detail.isEmpty()) return;
    box->setInformativeText(detail);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

// A question box whose way out the caller can tell apart. QMessageBox on its
// own turns Escape and the close button into a click on a button it picks (the
// only one, the one "No" or "Reject" button): a box of confirming buttons must
// not be answered that way, and a box that may be dismissed reports the
// dismissal itself rather than a click nobody made.
class QuestionBox : public QMessageBox {
public:
    QuestionBox(const Prompter::Question &q, QWidget *parent)
        : QMessageBox(boxIcon(q.icon), q.title, q.text, QMessageBox::NoButton, parent) {
        // Texts carry numbers, glosses and names as the user typed them.
        setTextFormat(Qt::PlainText);
        setDetail(this, q.detail);
        for (const Prompter::Button &b : q.buttons) {
            buttons.push_back(addButton(b.text, boxRole(b.role)));
            if (b.role == Prompter::Role::No || b.role == Prompter::Role::Reject)
                dismissable = true;
        }
        connect(this, &QMessageBox::buttonClicked, this,
                [this](QAbstractButton *b) { chosen = buttons.indexOf(b); });
    }

    int run() {
        exec();
        return chosen;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->matches(QKeySequence::Cancel)) {
            if (dismissable)
                reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override {
        if (!answerable()) {
            event->ignore();
            return;
        }
        // Past QMessageBox, which would record its escape button as clicked.
        QDialog::closeEvent(event);
    }

    void done(int result) override {
        if (answerable())
            QMessageBox::done(result);
    }

private:
    // Whether the box may close now: after a click, or at any time when the
    // user may back out of it.
    bool answerable() const { return dismissable || chosen >= 0; }

    QList<QAbstractButton *> buttons;
    bool dismissable = false;
    int chosen = -1;
};

} // namespace

void QtPrompter::setMainWindow(QWidget *window) { mainWindow = window; }
void QtPrompter::setFrame(QWidget *f) { frame = f; }

QWidget *QtPrompter::parentWidget(Parent parent) const {
    switch (parent) {
    case Parent::None: return nullptr;
    case Parent::Frame:
        if (frame) return frame;
        return mainWindow;
    case Parent::MainWindow: return mainWindow;
    case Parent::Dialog: return QApplication::activeModalWidget();
    }
    return nullptr;
}

int QtPrompter::ask(const Question &question) {
    if (question.buttons.isEmpty())
        throw std::invalid_argument("question box without buttons: " +
                                    question.text.toStdString());
    QuestionBox box(question, parentWidget(question.parent));
    return box.run();
}

void QtPrompter::tell(Icon icon, Parent parent, const QString &title, const QString &text) {
    tell(icon, parent, title, text, QString());
}

void QtPrompter::tell(Icon icon, Parent parent, const QString &title, const QString &text, const QString &detail) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parentWidget(parent));
    box.setTextFormat(Qt::PlainText);
    setDetail(&box, detail);
    box.exec();
}

std::optional<QString> QtPrompter::line(const Line &q) {
    LineDialog::Check check;
    if (q.check)
        check = [this, &q](const QString &typed) {
            if (q.check(typed)) return true;
            warn(q.refusal, Parent::Dialog);
            return false;
        };
    if (q.number) return LineDialog::ask(q.prompt, q.text, q.emptyText, mainWindow, check, 200, basics::st);
    return LineDialog::ask(q.prompt, q.text, q.emptyText, nullptr, check);
}

QString QtPrompter::openFileName(Parent parent, const QString &caption, const QString &dir,
                                 const QString &filter) {
    const QString path = QFileDialog::getOpenFileName(parentWidget(parent), caption, last_folder::start(dir), filter);
    last_folder::remember(path);
    return path;
}

QString QtPrompter::saveFileName(Parent parent, const QString &caption, const QString &dir,
                                 const QString &filter) {
    QFileDialog dialog(parentWidget(parent), caption, last_folder::start(dir), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without ending gets the one of the filter chosen. The
    // dialog adds it itself, so that it asks before replacing a file that
    // has the whole name ("x" typed where x.cb is a project).
    const auto endingOf = [](const QString &nameFilter) {
        const int star = nameFilter.indexOf(QLatin1String("*."));
        if (star < 0) return QString();
        int end = star + 2;
        while (end < nameFilter.size() && nameFilter.at(end).isLetterOrNumber()) ++end;
        return nameFilter.mid(star + 2, end - star - 2);
    };
    dialog.setDefaultSuffix(endingOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &nameFilter) { dialog.setDefaultSuffix(endingOf(nameFilter)); });
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QString path = dialog.selectedFiles().value(0);
    last_folder::remember(path);
    return path;
}

QString QtPrompter::directory(Parent parent, const QString &caption, const QString &dir) {
    const QString path = QFileDialog::getExistingDirectory(parentWidget(parent), caption, last_folder::start(dir));
    last_folder::remember(path, true);
    return path;
}

std::optional<int> QtPrompter::choose(Parent parent, const QString &title, const QString &label,
                                      const QStringList &items) {
    QInputDialog dialog(parentWidget(parent));
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // All of them in sight at once, not behind a combo box.
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Two items may read the same: the row tells them apart.
    if (const auto *view = dialog.findChild<QAbstractItemView *>(); view && view->currentIndex().isValid())
        return view->currentIndex().row();
    const int k = items.indexOf(dialog.textValue());
    return k < 0 ? std::nullopt : std::optional<int>(k);
}

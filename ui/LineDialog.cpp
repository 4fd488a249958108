/*
 * Asks for one line of text in a label, a field and a button side by side. The button leads to
 * confirm(), which sets `get` and closes the dialog; closing it in another way leaves `get`
 * without a value, and ask() hands that on.
 */
#include "ui/LineDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LineDialog::LineDialog(const QString &label, const QString &line, const QString &no_text,
                       QWidget *parent, Check check, std::optional<int> width,
                       basics::FontMaker font)
    : QDialog(parent), no_text(no_text), check(std::move(check)) {
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);

    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText); // prompts name what the user typed
    caption->setFont(basics::st(14));
    layout->addWidget(caption);

    edit = new QLineEdit(line, this);
    // Only the field uses the caller's font; the label and the button keep the standard one.
    edit->setFont(font(14));
    if (width)
        edit->setMaximumWidth(*width);
    layout->addWidget(edit);

    // An auto-default button: Enter in the field presses it.
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setFont(basics::st(14));
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &LineDialog::confirm);

    setWindowModality(Qt::ApplicationModal);
}

std::optional<QString> LineDialog::ask(const QString &label, const QString &line, const QString &no_text,
                                       QWidget *parent, Check check, std::optional<int> width,
                                       basics::FontMaker font) {
    LineDialog dialog(label, line, no_text, parent, std::move(check), width, font);
    dialog.exec();
    return dialog.get;
}

void LineDialog::confirm() {
    const QString text = edit->text();
    // An empty text goes through the check too, but the `no_text` that replaces it below does not.
    if (check && !check(text)) return;
    get = text.isEmpty() ? no_text : text;
    // Comes after `get` is set, since ask() reads it as soon as exec() returns.
    accept();
}

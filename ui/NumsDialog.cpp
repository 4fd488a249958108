/*
 * Asks which columns of a table hold the number, the gloss, the transcription and the memo. The
 * user counts from 1, while the result counts from 0. ask() runs the dialog and hands back what
 * confirm() stored; confirm() stores only a complete set of distinct columns, so leaving the
 * dialog any other way yields no columns from it.
 */
#include "ui/NumsDialog.h"

#include "model/Chars.h"
#include "model/Prompter.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

NumsDialog::NumsDialog(QWidget *parent, Prompter *p, bool offer, bool load) : QDialog(parent), prompter(p) {
    setFont(basics::st(10));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    const QStringList captions{QStringLiteral("编号列号"), QStringLiteral("汉语列号"), QStringLiteral("记音列号"),
                               QStringLiteral("备注列号")};
    // The position k of a field is also its index in Columns, so the order of the captions
    // matters. The fields start as 1, 2, 3, 4.
    for (int k = 0; k < captions.size(); ++k) {
        auto *row = new QHBoxLayout;
        row->setSpacing(20);
        auto *label = new QLabel(captions[k], this);
        label->setFont(basics::st(10));
        auto *edit = new QLineEdit(QString::number(k + 1), this);
        edit->setFont(basics::st(10));
        edit->setMaximumWidth(100);
        // textEdited fires for the user's typing but not for setText(), so the defaults written by
        // set_texts() do not count as edits.
        connect(edit, &QLineEdit::textEdited, this, [this] { edited = true; });
        row->addWidget(label);
        row->addWidget(edit);
        layout->addLayout(row);
        edits << edit;
        if (k == NumColumn) numLabel = label;
    }

    if (offer) {
        auto *row = new QHBoxLayout;
        check = new QCheckBox(this);
        auto *label = new ClickLabel(load ? QStringLiteral("以行号为编号") : QStringLiteral("以编号为行号"), this);
        label->setFont(basics::st(10));
        connect(label, &ClickLabel::clicked, check, &QCheckBox::toggle);
        connect(check, &QCheckBox::toggled, this, &NumsDialog::toggled);
        row->addWidget(check);
        row->addWidget(label);
        row->addStretch();
        layout->addLayout(row);
    }

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setFont(basics::st(10));
    connect(ok, &QPushButton::clicked, this, &NumsDialog::confirm);
    layout->addWidget(ok);

    setWindowModality(Qt::ApplicationModal);
}

std::optional<Columns> NumsDialog::ask(QWidget *parent, Prompter *prompter, bool offer, bool load) {
    NumsDialog dialog(parent, prompter, offer, load);
    dialog.exec();
    return dialog.get;
}

void NumsDialog::toggled(bool on) {
    numLabel->setVisible(!on);
    edits[NumColumn]->setVisible(!on);
    // Columns the user has typed are kept; only untouched defaults shift. With the option on there
    // is no number column, so the other three move from 2, 3, 4 to 1, 2, 3.
    if (edited) return;
    if (on) set_texts({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    else set_texts({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
}

// Needs one text for each field, in the order of the fields.
void NumsDialog::set_texts(const QStringList &texts) {
    for (int k = 0; k < edits.size(); ++k) edits[k]->setText(texts[k]);
}

namespace {
// The integer in a field, blanks around it allowed; digits of any script
// count, so that full-width digits typed with a Chinese input method do.
std::optional<int> integer(const QString &text) {
    QString ascii;
    for (uint cp : text.trimmed().toUcs4()) {
        const int d = chars::decimalValue(cp);
        ascii += d >= 0 ? QString(QChar('0' + d)) : QString::fromUcs4(&cp, 1);
    }
    bool ok = false;
    // Empty text, blanks between digits, other characters and values beyond int all fail here. A
    // minus sign passes, so "-1" is left for the caller's range check.
    const int value = ascii.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

void NumsDialog::confirm() {
    Columns columns{};
    bool valid = true;
    for (int k = 0; k < edits.size(); ++k) {
        // With the option on, the hidden number field counts as 0.
        const std::optional<int> value =
            k == NumColumn && check && check->isChecked() ? 0 : integer(edits[k]->text());
        // One-based: the number column may be 0 (row numbers), the others not.
        if (!value || *value < (k == NumColumn ? 0 : 1)) {
            valid = false;
            break;
        }
        // Column 1 becomes 0, and a number column of 0 becomes -1, which cannot clash with the
        // others, as they are at least 0.
        columns[size_t(k)] = *value - 1;
    }
    if (!valid) {
        prompter->warn(QStringLiteral("错误，请重新输入！"), Prompter::Parent::Dialog);
        return;
    }
    // A set drops repeats: 1, 2, 2, 4 is stored as 0, 1, 3, three values instead of four. As with
    // an invalid field, the dialog stays open with the typing intact.
    const QSet<int> distinct(columns.begin(), columns.end());
    if (distinct.size() != int(columns.size())) {
        prompter->warn(QStringLiteral("不能有相同的行号，请重新输入！"), Prompter::Parent::Dialog);
        return;
    }
    // Stored before accept() ends exec(), after which ask() reads it.
    get = columns;
    accept();
}

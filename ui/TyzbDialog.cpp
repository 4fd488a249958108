/*
 * Gathers the options for one syllabary in a modal dialog and writes them into it in a single call
 * when the user confirms. The mode set by the first radio pair decides which inventory the chooser
 * offers and which remembered positions apply. Ticking the part box opens the chooser, and confirm
 * turns the chosen positions into texts.
 */
#include "ui/TyzbDialog.h"

#include "analysis/Tongyinzibiao.h"
#include "model/Wordlist.h"
#include "ui/CheckBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString partText(bool ym) {
    return ym ? QStringLiteral("只显示部分韵母") : QStringLiteral("只显示部分声母");
}

// Two radio buttons in a row, the first selected, exclusive only between
// themselves.
std::pair<QRadioButton *, QRadioButton *> radioRow(QWidget *dialog, QVBoxLayout *layout, const QString &first,
                                                   const QString &second) {
    auto *row = new QHBoxLayout;
    // Without a group per row, radio buttons with the same parent would exclude each other across
    // both rows.
    auto *group = new QButtonGroup(dialog);
    auto *a = new QRadioButton(first, dialog);
    auto *b = new QRadioButton(second, dialog);
    group->addButton(a);
    group->addButton(b);
    a->setChecked(true);
    row->addWidget(a);
    row->addWidget(b);
    layout->addLayout(row);
    return {a, b};
}
} // namespace

TyzbDialog::TyzbDialog(Tongyinzibiao &t, QWidget *parent) : QDialog(parent), tyzb(t) {
    auto *layout = new QVBoxLayout(this);
    std::tie(by_ym, by_sm) = radioRow(this, layout, QStringLiteral("按韵母分表"), QStringLiteral("按声母分表"));
    std::tie(dense, complete) = radioRow(this, layout, QStringLiteral("紧凑"), QStringLiteral("完整"));
    connect(by_ym, &QRadioButton::clicked, this, &TyzbDialog::switch_mode);
    connect(by_sm, &QRadioButton::clicked, this, &TyzbDialog::switch_mode);

    part = new QCheckBox(partText(true), this);
    // Only ticking opens the chooser, so the setChecked(false) calls in switch_mode and choose
    // have no further effect here.
    connect(part, &QCheckBox::toggled, this, [this](bool on) {
        if (on) choose();
    });
    layout->addWidget(part);

    if (tyzb.saving) {
        ipa = new QCheckBox(QStringLiteral("显示IPA"), this);
        layout->addWidget(ipa);
    }

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    connect(ok, &QPushButton::clicked, this, &TyzbDialog::confirm);
    layout->addWidget(ok);

    setWindowModality(Qt::ApplicationModal);
}

bool TyzbDialog::mode_ym() const { return by_ym->isChecked(); }

const QStringList &TyzbDialog::inventory() const {
    return mode_ym() ? tyzb.wordlist->ym : tyzb.wordlist->sm;
}

void TyzbDialog::switch_mode() {
    part->setText(partText(mode_ym()));
    // Positions index one inventory only, so they are swapped with the mode; ticking the box again
    // opens the chooser with them.
    selected = mode_ym() ? selected_ym : selected_sm;
    part->setChecked(false);
}

void TyzbDialog::choose() {
    QDialog chooser(this);
    chooser.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&chooser);
    auto *boxes = new CheckBoxes(inventory(), selected, 8, &chooser);
    layout->addWidget(boxes);
    auto *ok = new QPushButton(QStringLiteral("确定"), &chooser);
    ok->setShortcut(QKeySequence(QStringLiteral("Enter")));
    layout->addWidget(ok);
    bool confirmed = false;
    // The choice is also stored per mode, so that switch_mode can bring it back.
    connect(ok, &QPushButton::clicked, &chooser, [&] {
        selected = boxes->checked();
        (mode_ym() ? selected_ym : selected_sm) = selected;
        confirmed = true;
        chooser.accept();
    });
    chooser.exec();
    // Closing the chooser keeps the earlier positions but, like an empty choice, unticks the box,
    // so confirm passes no list.
    if (!confirmed || selected.isEmpty()) part->setChecked(false);
}

void TyzbDialog::confirm() {
    // Stays without a value while the box is unticked, which differs from holding an empty list.
    std::optional<QStringList> chosen;
    if (part->isChecked()) {
        // Inventory order, whatever the order of ticking.
        QVector<int> positions = selected;
        // Ticked as 5, 2, the items come out as 2, 5; sorting a copy leaves the member as it was.
        std::sort(positions.begin(), positions.end());
        const QStringList &items = inventory();
        chosen = QStringList();
        for (int k : positions)
            if (k >= 0 && k < items.size()) *chosen << items[k];
    }
    tyzb.set_options(dense->isChecked(), mode_ym(), ipa && ipa->isChecked(), chosen);
    accept();
}

std::unique_ptr<Tongyinzibiao> TyzbDialog::ask(Wordlist *wordlist, bool saving, QWidget *parent) {
    auto t = std::make_unique<Tongyinzibiao>(wordlist, saving);
    TyzbDialog dialog(*t, parent);
    dialog.exec();
    // Only confirm sets the options that turn init on, so closing the dialog otherwise drops the
    // new syllabary.
    if (!t->init) return nullptr;
    return t;
}

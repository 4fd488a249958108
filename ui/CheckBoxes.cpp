/*
 * Lays out one check box per text in a grid and reports the ticks as positions, the same numbering
 * that ticked uses on the way in.
 */
#include "ui/CheckBoxes.h"

#include "ui/Basics.h"

#include <QCheckBox>
#include <QGridLayout>
#include <stdexcept>

CheckBoxes::CheckBoxes(const QStringList &texts, const QVector<int> &ticked, const Placement &placement,
                       QWidget *parent)
    : QWidget(parent) {
    int perRow = 8;
    const QVector<QPair<int, int>> *places = nullptr;
    // An empty placement matches neither branch and keeps 8 per row; a count below 1 is refused
    // because k is divided by it further down.
    if (const int *n = std::get_if<int>(&placement)) {
        if (*n < 1) throw std::invalid_argument("CheckBoxes: at least one box per row");
        perRow = *n;
    } else if ((places = std::get_if<QVector<QPair<int, int>>>(&placement))) {
        if (places->size() != texts.size())
            throw std::invalid_argument("CheckBoxes: one place per text");
    }

    auto *grid = new QGridLayout(this);
    for (int k = 0; k < texts.size(); ++k) {
        auto *box = new QCheckBox(texts[k], this);
        box->setFont(basics::tnr(10));
        box->setChecked(ticked.contains(k));
        // With 8 per row, box 10 goes to row 1, column 2.
        const QPair<int, int> at = places ? places->at(k) : qMakePair(k / perRow, k % perRow);
        grid->addWidget(box, at.first, at.second, Qt::AlignLeft);
        boxes_ << box;
    }
}

QVector<int> CheckBoxes::checked() const {
    QVector<int> out;
    for (int k = 0; k < boxes_.size(); ++k)
        if (boxes_[k]->isChecked()) out << k;
    return out;
}

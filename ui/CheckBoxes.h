#pragma once

#include <QPair>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <variant>

class QCheckBox;

// A grid of check boxes, one per text, for choosing some items of a list
// (the finals or initials of the syllabary).
class CheckBoxes : public QWidget {
    Q_OBJECT
public:
    // Where the boxes go: nothing for 8 per row, n for n per row (item k at
    // row k / n, column k % n), or one (row, column) per item.
    using Placement = std::variant<std::monostate, int, QVector<QPair<int, int>>>;

    explicit CheckBoxes(const QStringList &texts, const QVector<int> &ticked = {},
                        const Placement &placement = {}, QWidget *parent = nullptr);

    // Positions of the ticked boxes, in list order.
    QVector<int> checked() const;

    const QVector<QCheckBox *> &boxes() const { return boxes_; }

private:
    QVector<QCheckBox *> boxes_;
};

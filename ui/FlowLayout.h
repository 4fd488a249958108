#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and goes on to a new line where the
// width runs out, each line as high as its tallest item, items held to the
// top of their line. Its height depends on its width (heightForWidth), so
// that a scroll area holding it knows how tall it is at the width it has.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    // All items on one line.
    QSize sizeHint() const override;
    // The widest item.
    QSize minimumSize() const override;

private:
    // Places the items within `rect` (only measures when `apply` is false);
    // returns the height used.
    int place(const QRect &rect, bool apply) const;

    int gap() const; // between items and lines
    QList<QLayoutItem *> items_;
};

#pragma once

#include <QLineEdit>
#include <QPointer>

// A one-line edit that hands the focus on with the arrow keys: Down to the
// edit below, Up to the one above, as Tab would (the neighbour's text comes
// selected, ready to be typed over).
class UpDownLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    QPointer<QWidget> upFocus;
    QPointer<QWidget> downFocus;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

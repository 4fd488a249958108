/*
 * Hands the focus to a neighbour on Up or Down and leaves other keys to QLineEdit.
 */
#include "ui/UpDownLineEdit.h"

#include <QKeyEvent>

void UpDownLineEdit::keyPressEvent(QKeyEvent *event) {
    QWidget *to = event->key() == Qt::Key_Down ? downFocus.data()
                  : event->key() == Qt::Key_Up ? upFocus.data()
                                               : nullptr;
    // A neighbour never set or since deleted reads as null here, so the arrow key goes to
    // QLineEdit too.
    if (!to) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    to->setFocus(Qt::TabFocusReason);
    event->accept();
}

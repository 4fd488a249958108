#pragma once

#include <QLabel>

// A label that works as a link: any mouse press on it, whatever the button,
// emits `clicked`. It turns white under the pointer and may be shrunk by
// layouts to nothing.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

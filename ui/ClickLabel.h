#pragma once

#include <QColor>
#include <QLabel>
#include <QVector>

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
    void paintEvent(QPaintEvent *event) override;
    // The white under the pointer.
    void paintHover(QPainter &painter);
};

// A link of plain text in runs, each in its own colour, some of them smaller:
// the gloss and the transcription lines of a row. `text()` is the whole text,
// plain. A row list makes thousands of these, and drawing plain runs spares
// them the rich-text layout a label does for coloured text.
class RunLabel : public ClickLabel {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QColor color;       // invalid: the label's own text colour
        bool small = false; // two thirds of the label's size
    };

    RunLabel(QVector<Run> runs, const QFont &font, QWidget *parent = nullptr);

    const QVector<Run> &runs() const { return runs_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont smallFont() const;
    QVector<Run> runs_;
    QSize size_; // of the text, measured at the label's font
    void measure();
};

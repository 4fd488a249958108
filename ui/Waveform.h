#pragma once

#include "exchange/Audio.h"
#include "model/Word.h"

#include <QStringList>

#include <QWidget>
#include <memory>

// The outline of a recording, drawn from its peaks. A click plays from the
// place clicked, a drag plays the stretch dragged over; while it plays a
// line marks where it is. The syllables marked on it are shaded bands with
// their texts; while marking, a drag marks a stretch instead of playing it.
class Waveform : public QWidget {
    Q_OBJECT
public:
    explicit Waveform(std::shared_ptr<const audio::Peaks> peaks, QWidget *parent = nullptr);
    static constexpr int kHeight = 48;

    double seconds() const { return peaks->seconds; }
    // The play head in seconds; negative: none shown.
    void setHead(double seconds);
    double head() const { return head_; }
    // The stretch selected by the last drag, in seconds (equal ends: none).
    QPair<double, double> selection() const { return {selFrom, selTo}; }
    // The syllables' stretches shown, each with its text.
    void setSpans(const QVector<Span> &spans, const QStringList &texts);
    const QVector<Span> &spans() const { return spans_; }
    // While marking, a drag is told by marked() and plays nothing.
    void setMarking(bool on);
    bool marking() const { return marking_; }
    // A line written over the outline (what to drag while marking); empty: none.
    void setHint(const QString &text);
    QString hint() const { return hint_; }

    // The peaks of the file at `path`, read once and kept while the file stays
    // as it was (same size and time). Throws audio::AudioError with the reason
    // the file cannot be read.
    static std::shared_ptr<const audio::Peaks> peaks_of(const QString &path);

    QSize sizeHint() const override { return QSize(400, kHeight); }
    QSize minimumSizeHint() const override { return QSize(120, kHeight); }

signals:
    // Play from `from` seconds to `to` (to the end when `to` is not after it).
    void play(double from, double to);
    // While marking: the stretch dragged over, `from` before `to`.
    void marked(double from, double to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double secondsAt(int x) const;
    int xAt(double seconds) const;

    std::shared_ptr<const audio::Peaks> peaks;
    double head_ = -1;
    double selFrom = 0, selTo = 0;
    int pressX = -1;
    QVector<Span> spans_;
    QStringList texts;
    bool marking_ = false;
    QString hint_;
};

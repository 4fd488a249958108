#pragma once

#include "analysis/ToneAnalysis.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Master;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The tone analysis on screen (声调分析).
namespace tones_page {

QWidget *show_left(Master &master);

// The figure: a plot per citation tone side by side, the contours of its
// syllables as thin lines and their mean thick, on the five-level scale over
// normalised time; under each plot its count, written value, suggested value
// and mean duration. Clicking near a line picks that syllable.
class Figure : public QWidget {
    Q_OBJECT
public:
    explicit Figure(QWidget *parent = nullptr);
    void setAnalysis(const tones::Analysis &analysis);
    // The contour shown picked (-1: none).
    void setPicked(int contour);
    int picked() const { return picked_; }

    QSize sizeHint() const override;
    // Where contour `c`'s point k is drawn (for tests).
    QPointF pointOf(int c, int k) const;

    // The figure as image files, drawn afresh at twice the screen's size
    // (PNG) or as vectors (SVG).
    QByteArray png() const;
    QByteArray svg() const;

signals:
    void lineClicked(int contour);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void draw(QPainter &p) const;
    QRectF plotRect(int category) const;

    tones::Analysis a;
    QVector<int> categoryOf; // per contour
    QVector<bool> suspect;   // per contour
    int picked_ = -1;
};

// The page: the figure, the syllables that may be written down wrong and
// those left out, with links to their entries; recordings not measured yet
// are measured on a thread of their own, with a progress bar and "取消".
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(Master &master);
    ~Page() override;

    bool busy() const { return worker.joinable(); }
    void cancel();
    Figure *figure() const { return figure_; }
    const tones::ProjectTones &result() const { return p; }

    // Picks contour `c`: names its entry and plays its recording.
    void pick(int c);

    // How a recording is measured on the thread (tests hold it back to
    // cancel at a known point).
    static std::function<tones::Pitch(const tones::Recording &)> measure;

    // The exports, to the file the user chooses.
    void exportPng();
    void exportSvg();
    void exportCsv();

protected:
    // Playing stops when the page changes.
    void hideEvent(QHideEvent *event) override;

private:
    struct Work;
    void poll();
    void finish();
    void show();
    void save(const QString &filter, const QString &suffix, const QByteArray &bytes);

    Master &master;
    tones::ProjectTones p;
    QVector<int> pending; // the recordings measured apart, in the order of Work::paths
    tones::PitchCache cache;
    std::shared_ptr<Work> work;
    std::thread worker;
    QTimer *timer = nullptr;
    bool played = false; // a recording was played from here

    QVBoxLayout *body = nullptr;
    QWidget *progress = nullptr;
    QProgressBar *bar = nullptr;
    QLabel *status = nullptr;
    QLabel *pickedLine = nullptr;
    Figure *figure_ = nullptr;
    QWidget *lists = nullptr;
};

} // namespace tones_page

/*
 * Draws a recording's peaks as one bar per pixel column and turns mouse input into requests to
 * play or mark. Painting and mouse handling share secondsAt and xAt, which map between pixels and
 * seconds over the widget's width. Press, move and release work together through pressX and the
 * selection, and the release tells click from drag and emits play or marked.
 */
#include "ui/Waveform.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// Columns of the summary: more than a row is wide, so that it is drawn
// without reading the file again however wide the window.
constexpr int kBuckets = 2000;
// A press that moves less than this is a click, not a drag.
constexpr int kDragPixels = 4;

// QCache deletes the objects it holds, so it gets this wrapper; a widget sharing the peaks keeps
// them alive after eviction.
struct Cached {
    std::shared_ptr<const audio::Peaks> peaks;
};
} // namespace

Waveform::Waveform(std::shared_ptr<const audio::Peaks> peaks, QWidget *parent)
    : QWidget(parent), peaks(std::move(peaks)) {
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

std::shared_ptr<const audio::Peaks> Waveform::peaks_of(const QString &path) {
    static QCache<QString, Cached> cache(500);
    const QFileInfo info(path);
    // With size and time in the key, a changed file misses the cache, and its old entry ages out
    // among the 500.
    const QString key = QStringLiteral("%1\n%2\n%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
    if (Cached *c = cache.object(key)) return c->peaks;
    // If reading throws, nothing has been inserted, so the next call tries the file again.
    auto peaks = std::make_shared<const audio::Peaks>(audio::peaks(audio::read(path), kBuckets));
    cache.insert(key, new Cached{peaks});
    return peaks;
}

void Waveform::setHead(double seconds) {
    if (seconds == head_) return;
    head_ = seconds;
    update();
}

void Waveform::setSpans(const QVector<Span> &spans, const QStringList &texts_) {
    spans_ = spans;
    texts = texts_;
    update();
}

void Waveform::setMarking(bool on) {
    marking_ = on;
    setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
    // A stretch selected for playing does not carry over into marking.
    selFrom = selTo = 0;
    update();
}

void Waveform::setHint(const QString &text) {
    hint_ = text;
    update();
}

double Waveform::secondsAt(int x) const {
    // At width 401 and 2 s, x = 100 gives 100 / 400 × 2 = 0.5 s. The clamp keeps a drag beyond the
    // edges within the recording.
    const int w = std::max(1, width() - 1);
    return std::clamp(double(x) / w, 0.0, 1.0) * peaks->seconds;
}

int Waveform::xAt(double seconds) const {
    if (peaks->seconds <= 0) return 0;
    return int(seconds / peaks->seconds * (width() - 1) + 0.5);
}

void Waveform::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 250));
    // The syllables marked: bands of two shades in turn, each with its text.
    for (int k = 0; k < spans_.size(); ++k) {
        const int a = xAt(spans_[k].start), b = xAt(spans_[k].end);
        // At least one pixel wide, so that a very short stretch still shows.
        const QRect band(a, 0, std::max(1, b - a), height());
        p.fillRect(band, k % 2 ? QColor(236, 222, 190) : QColor(214, 232, 205));
        if (k < texts.size()) {
            p.setPen(QColor(90, 90, 90));
            p.drawText(band.adjusted(2, 1, -1, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texts[k]);
        }
    }
    if (selTo > selFrom) {
        const int a = xAt(selFrom), b = xAt(selTo);
        p.fillRect(QRect(a, 0, std::max(1, b - a), height()), QColor(193, 210, 240));
    }
    const int mid = height() / 2;
    p.setPen(QColor(200, 200, 200));
    p.drawLine(0, mid, width(), mid);
    const int n = int(peaks->lo.size());
    if (n > 0) {
        p.setPen(QColor(40, 80, 150));
        const double half = (height() - 2) / 2.0;
        // With 2000 columns on 400 pixels, x = 2 covers columns 10 to 14. On 4000 pixels its range
        // would start and end at 1, so it is widened to take column 1.
        for (int x = 0; x < width(); ++x) {
            // The columns of the summary under this pixel, at least one.
            const int first = int(qint64(x) * n / width());
            const int last = std::max(first + 1, int(qint64(x + 1) * n / width()));
            // Starting from 0 makes each bar touch the middle line, even where the values lie on
            // one side of it.
            float lo = 0, hi = 0;
            for (int k = first; k < last && k < n; ++k) {
                lo = std::min(lo, peaks->lo[size_t(k)]);
                hi = std::max(hi, peaks->hi[size_t(k)]);
            }
            // y grows downwards, so values are subtracted: at height 48, a peak of 1.0 reaches 24
            // - 23 = 1.
            p.drawLine(x, mid - int(hi * half), x, mid - int(lo * half));
        }
    }
    if (head_ >= 0) {
        p.setPen(QPen(Qt::red, 1));
        const int x = xAt(head_);
        p.drawLine(x, 0, x, height());
    }
    if (!hint_.isEmpty()) {
        // Over the outline, bottom right: the waveform keeps its width while
        // the user marks on it.
        const QRect box = p.fontMetrics().boundingRect(hint_).adjusted(-3, -1, 3, 1);
        const QRect at(width() - box.width() - 2, height() - box.height() - 2, box.width(), box.height());
        p.fillRect(at, QColor(255, 255, 255, 220));
        p.setPen(QColor(60, 60, 60));
        p.drawText(at, Qt::AlignCenter | Qt::TextSingleLine, hint_);
    }
    p.setPen(QColor(180, 180, 180));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Waveform::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    pressX = event->pos().x();
    // Equal ends mean no selection, so a press drops the previous one.
    selFrom = selTo = secondsAt(pressX);
    update();
}

void Waveform::mouseMoveEvent(QMouseEvent *event) {
    if (pressX < 0) return;
    const double a = secondsAt(pressX), b = secondsAt(event->pos().x());
    // Put in order, so that a drag to the left selects a stretch just as one to the right does.
    selFrom = std::min(a, b);
    selTo = std::max(a, b);
    update();
}

void Waveform::mouseReleaseEvent(QMouseEvent *event) {
    if (pressX < 0 || event->button() != Qt::LeftButton) return;
    // After a press at 100, release at 103 is a click and at 104 a drag. Only the two end points
    // count, so dragging out and back is a click.
    const bool drag = std::abs(event->pos().x() - pressX) >= kDragPixels;
    const double start = secondsAt(pressX);
    pressX = -1;
    if (marking_) {
        // A click marks nothing; a drag marks the stretch and is no selection.
        const double from = selFrom, to = selTo;
        selFrom = selTo = 0;
        update();
        if (drag) emit marked(from, to);
        return;
    }
    if (!drag) {
        selFrom = selTo = 0;
        update();
        // An end of 0 is never after the start, which asks to play to the end.
        emit play(start, 0);
        return;
    }
    emit play(selFrom, selTo);
}

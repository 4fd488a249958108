/*
 * Shows how the recorded syllables of each tone really sound: a pitch plot per tone, lists of
 * doubtful and left-out recordings, playback and export. The Page constructor takes the pitches
 * the cache knows and leaves the others to a thread that fills the shared Work. A timer polls that
 * Work from the page's own thread; when the thread has ended, poll() joins it and copies the
 * results, finish() analyses them and show() adds the widgets. While the thread runs, nobody may
 * change the cache. Figure paints the screen, the PNG and the SVG with the same draw().
 */
#include "ui/TonesPage.h"

#include "model/Prompter.h"
#include "model/Recordings.h"
#include "model/SaveFile.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"
#include "ui/SoundDevices.h"
#include "ui/TablePage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tones_page {

using table_page::plain;

namespace {

// The figure's measures, in pixels: a plot, the scale left of it, the title
// above and the four lines of figures under it.
constexpr int kPlotW = 200, kPlotH = 180, kScaleW = 26, kTitleH = 26, kTextH = 78, kGap = 18;
// 26 + 200 + 18 = 244 pixels from one plot to the next. The gap counted here lies right of the
// plot; the one left of the first panel is added by sizeHint() and plotRect().
constexpr int kPanelW = kScaleW + kPlotW + kGap;

// Partly transparent, so that places where many lines run together look darker.
const QColor kLine(70, 110, 170, 110);
const QColor kSuspect(200, 40, 40, 200);
const QColor kMean(20, 40, 90);
const QColor kPicked(230, 130, 0);

QString seconds(double s) { return QStringLiteral("%1秒").arg(s, 0, 'f', 2); }

} // namespace

// ------------------------------------------------------------------ figure

Figure::Figure(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toneFigure"));
    setCursor(Qt::PointingHandCursor);
}

// Takes a copy of the analysis and turns its lists round into lookups by contour: its category,
// and whether it is suspect. Both are indexed like a.contours. The pick is dropped because an old
// index means nothing in a new analysis.
void Figure::setAnalysis(const tones::Analysis &analysis) {
    a = analysis;
    categoryOf.fill(0, a.contours.size());
    suspect.fill(false, a.contours.size());
    for (int c = 0; c < a.categories.size(); ++c)
        for (int k : a.categories[c].contours) categoryOf[k] = c;
    for (const tones::Suspect &s : a.suspects) suspect[s.contour] = true;
    picked_ = -1;
    updateGeometry();
    update();
}

void Figure::setPicked(int contour) {
    picked_ = contour;
    update();
}

// For 3 categories this is 18 + 3 * 244 = 750 wide and 26 + 180 + 78 + 8 = 292 high. Without
// categories there is still room for one panel. The exports use this size as well.
QSize Figure::sizeHint() const {
    return QSize(kGap + std::max(1, int(a.categories.size())) * kPanelW, kTitleH + kPlotH + kTextH + 8);
}

// Category 1 has its left edge at 18 + 244 + 26 = 288. Drawing and hit-testing both start from
// this rectangle.
QRectF Figure::plotRect(int category) const {
    return QRectF(kGap + category * kPanelW + kScaleW, kTitleH, kPlotW, kPlotH);
}

// Where point k of contour c lies on the figure. The range 0 to 5 covers the height, 36 pixels to
// a step, so T = 2.5 is 90 pixels above the bottom; the clamp lets a stray value leave the plot by
// at most 9 pixels. The formula has to agree with `polyline` in draw(), or clicks would miss the
// lines as they are seen.
QPointF Figure::pointOf(int c, int k) const {
    const QRectF r = plotRect(categoryOf.value(c));
    const double t = std::clamp(a.contours[c].t[k], -0.25, 5.25);
    return QPointF(r.left() + r.width() * k / (tones::kPoints - 1), r.bottom() - r.height() * t / 5);
}

void Figure::draw(QPainter &p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(sizeHint())), Qt::white);
    const QFont label = basics::st(10), title = basics::tnr(14);
    for (int c = 0; c < a.categories.size(); ++c) {
        const tones::Category &cat = a.categories[c];
        const QRectF r = plotRect(c);
        // The five bands, their numbers on the left; the title above.
        p.setPen(QPen(QColor(210, 210, 210), 1));
        // Six lines bound the five bands.
        for (int level = 0; level <= 5; ++level) {
            const double y = r.bottom() - r.height() * level / 5;
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawRect(r);
        p.setFont(label);
        for (int level = 1; level <= 5; ++level) {
            // Centres each number in its band: 1 stands for T from 0 to 1 and is written 18 pixels
            // above the bottom, half of the 36 a band takes.
            const double y = r.bottom() - r.height() * (level - 0.5) / 5;
            p.drawText(QRectF(r.left() - kScaleW, y - 10, kScaleW - 6, 20), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(level));
        }
        p.setPen(Qt::black);
        p.setFont(title);
        p.drawText(QRectF(r.left(), 0, r.width(), kTitleH), Qt::AlignCenter, cat.tone);
        const auto polyline = [&](const QVector<double> &t) {
            QPainterPath path;
            for (int k = 0; k < t.size(); ++k) {
                const QPointF at(r.left() + r.width() * k / (t.size() - 1),
                                 r.bottom() - r.height() * std::clamp(t[k], -0.25, 5.25) / 5);
                if (k == 0) path.moveTo(at);
                else path.lineTo(at);
            }
            return path;
        };
        // What is painted later lies on top: first the thin lines, then the mean, then the picked
        // line. That is why the picked one is left out of this loop and drawn after the mean.
        for (int k : cat.contours) {
            if (k == picked_) continue;
            p.setPen(QPen(suspect[k] ? kSuspect : kLine, 1));
            p.drawPath(polyline(a.contours[k].t));
        }
        p.setPen(QPen(kMean, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(polyline(cat.mean));
        // `picked_` is a contour of the whole analysis, so it is drawn just in the panel of its
        // own category.
        if (picked_ >= 0 && categoryOf.value(picked_) == c) {
            p.setPen(QPen(kPicked, 2.5));
            p.drawPath(polyline(a.contours[picked_].t));
        }
        p.setFont(label);
        p.setPen(Qt::black);
        const QStringList lines{QStringLiteral("数目：%1").arg(cat.contours.size()),
                                QStringLiteral("记的调值：%1").arg(cat.tone),
                                QStringLiteral("建议调值：%1").arg(cat.suggested),
                                QStringLiteral("平均时长：%1").arg(seconds(cat.seconds))};
        // Four lines of 18 pixels from 6 below the plot need 78, which is exactly kTextH. A fifth
        // line needs a larger kTextH, or it would run out of the figure.
        for (int k = 0; k < lines.size(); ++k)
            p.drawText(QRectF(r.left(), r.bottom() + 6 + 18 * k, r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                       lines[k]);
    }
}

void Figure::paintEvent(QPaintEvent *) {
    QPainter p(this);
    draw(p);
}

// Finds the line nearest to the click by measuring the distance to each stretch between two
// neighbouring points, and reports its contour. A click that is not near a line emits nothing.
void Figure::mousePressEvent(QMouseEvent *event) {
    const QPointF at = event->localPos();
    int best = -1;
    // The starting value doubles as the limit: a line has to be less than 6 pixels away to count.
    // At equal distances the contour met first wins.
    double nearest = 6; // pixels
    for (int c = 0; c < a.contours.size(); ++c) {
        // Passes over contours whose plot is elsewhere. The 6 pixels of margin match the limit
        // above, so a line along the edge can still be hit from just outside.
        if (!plotRect(categoryOf[c]).adjusted(-6, -6, 6, 6).contains(at)) continue;
        for (int k = 0; k + 1 < tones::kPoints; ++k) {
            const QPointF p0 = pointOf(c, k), p1 = pointOf(c, k + 1);
            const QPointF d = p1 - p0;
            const double len2 = QPointF::dotProduct(d, d);
            // How far along the stretch the closest point lies, from 0 at p0 to 1 at p1. For p0
            // (0,0), p1 (10,0) and a click at (4,3), u is 40 / 100 = 0.4, the closest point is
            // (4,0) and the distance 3, a hit. The clamp keeps the point on the stretch, and the
            // length check avoids dividing by zero when both ends coincide.
            const double u = len2 > 0 ? std::clamp(QPointF::dotProduct(at - p0, d) / len2, 0.0, 1.0) : 0;
            const QPointF q = p0 + u * d - at;
            const double dist = std::sqrt(QPointF::dotProduct(q, q));
            if (dist < nearest) {
                nearest = dist;
                best = c;
            }
        }
    }
    if (best >= 0) emit lineClicked(best);
}

QByteArray Figure::png() const {
    const QSize size = sizeHint();
    // Twice the size of the screen figure, for a sharper picture: 750 by 292 becomes 1500 by 584.
    // The painter is scaled to match, so draw() keeps its usual coordinates.
    QImage image(size * 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        p.scale(2, 2);
        draw(p);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray Figure::svg() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(sizeHint());
    // The view box equals the size, so one unit of the drawing is one pixel and draw() needs no
    // scaling.
    gen.setViewBox(QRect(QPoint(0, 0), sizeHint()));
    gen.setTitle(QStringLiteral("声调分析"));
    {
        // The generator completes the document when the painter ends, so the painter has to be
        // gone before the bytes are returned.
        QPainter p(&gen);
        draw(p);
    }
    return bytes;
}

// ------------------------------------------------------------------ page

// What the measuring thread shares with the page: the files it measures,
// its results, how far it got and whether to stop.
struct Page::Work {
    // The three vectors share one index and get their full length before the thread starts. They
    // are not resized while it runs; the thread just fills the places.
    QVector<tones::Recording> recordings;
    QVector<QByteArray> hashes; // of the files, not the stretches
    QVector<tones::Pitch> results;
    // Counts the places filled from the front: a result is written before `done` moves past it, so
    // those below `done` are complete.
    std::atomic<int> done{0};
    // `finished` means that the thread has left its loop, whether it measured everything or was
    // stopped. Comparing `done` with the number of recordings tells the two apart.
    std::atomic<bool> stop{false}, finished{false};
};

std::function<tones::Pitch(const tones::Recording &)> Page::measure = tones::measure_recording;

Page::Page(Master &master) : master(master) {
    setObjectName(QStringLiteral("tonesPage"));
    const Wordlist &wl = *master.wordlist;
    p.recordings = tones::recordings(wl, [&wl](const Word &w, int i) { return recordings::path_of(wl, w, i); });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(plain(QStringLiteral("声调分析"), basics::st(14), this));
    // Leaves without Work, timer or thread. cancel() and the destructor check for this.
    if (p.recordings.isEmpty()) {
        v->addWidget(plain(QStringLiteral("没有可分析的录音（单音节读音的录音，或标记了音节的多音节录音）。"), basics::st(12), this));
        v->addStretch(1);
        return;
    }
    QLabel *about = plain(QStringLiteral("单音节读音的录音（多音节读音标记了音节的，取没有变调的音节）按单字调分类，音高按全部录音的第5和第95百分位归一到五度（T值），"
                                         "细线为各个录音，粗线为平均；点击细线播放录音。"),
                          basics::st(10), this);
    about->setWordWrap(true);
    v->addWidget(about);

    // What the cache knows of files as they were is shown at once; the
    // rest is read, and measured unless the cache knows its bytes, apart.
    cache = tones::PitchCache::of(wl);
    // Pitches and recordings go by the same index. The places of pending recordings stay at their
    // default until poll() fills them.
    p.pitches.resize(p.recordings.size());
    work = std::make_shared<Work>();
    for (int k = 0; k < p.recordings.size(); ++k) {
        // The hash stands for the file, so the recording goes into the key as well, to tell apart
        // several stretches of one file. An empty key counts as not known and sends the recording
        // to the thread, which reads the file.
        const QByteArray hash = tones::cache_key(cache.known_hash(p.recordings[k].path), p.recordings[k]);
        if (const tones::Pitch *known = hash.isEmpty() ? nullptr : cache.find(hash))
            p.pitches[k] = *known;
        else {
            // Appended together, so pending[k] is the place in p.recordings of the thread's
            // recording k. poll() relies on this to put the results back.
            pending << k;
            work->recordings << p.recordings[k];
        }
    }
    work->results.resize(work->recordings.size());
    work->hashes.resize(work->recordings.size());

    progress = new QWidget(this);
    auto *row = new QHBoxLayout(progress);
    row->setContentsMargins(0, 0, 0, 0);
    bar = new QProgressBar(progress);
    bar->setRange(0, work->recordings.size());
    bar->setFormat(QStringLiteral("分析录音 %v/%m"));
    auto *stop = new QPushButton(QStringLiteral("取消"), progress);
    stop->setObjectName(QStringLiteral("cancel"));
    stop->setFont(basics::st(10));
    connect(stop, &QPushButton::clicked, this, &Page::cancel);
    row->addWidget(bar, 1);
    row->addWidget(stop);
    v->addWidget(progress);
    status = plain(QString(), basics::st(10), this);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    v->addWidget(status);

    body = new QVBoxLayout;
    v->addLayout(body);
    v->addStretch(1);

    // With everything in the cache there is nothing to wait for: the results are shown before the
    // constructor ends, and no thread is started.
    if (work->recordings.isEmpty()) {
        progress->hide();
        status->hide();
        finish();
        return;
    }
    // The cache is only read while the thread runs; the page changes it
    // after joining.
    std::shared_ptr<Work> w = work;
    // A plain pointer into the page is enough because the destructor joins the thread before the
    // members go.
    const tones::PitchCache *known = &cache;
    // The thread has its own share of the Work and its own copy of the measuring function, so
    // replacing Page::measure later does not touch a run under way.
    worker = std::thread([w, known, measure = measure] {
        for (int k = 0; k < w->recordings.size(); ++k) {
            // Asked between recordings, so a cancel takes effect once the one being measured is
            // done.
            if (w->stop.load()) break;
            const tones::Recording &r = w->recordings[k];
            // The path and its old hash did not lead to a result, but the bytes still may: a file
            // that was moved or touched without a change to its contents is found here and not
            // measured again.
            w->hashes[k] = tones::file_hash(r.path);
            const QByteArray key = tones::cache_key(w->hashes[k], r);
            const tones::Pitch *cached = key.isEmpty() ? nullptr : known->find(key);
            w->results[k] = cached ? *cached : measure(r);
            // Comes last in the round, so that the count covers just the places whose hash and
            // result are both written.
            w->done.store(k + 1);
        }
        w->finished.store(true);
    });
    timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, &Page::poll);
    timer->start();
    status->setText(QStringLiteral("正在分析%1个新录音……").arg(work->recordings.size()));
}

// A std::thread destroyed while still joinable ends the program, so the page stops and joins it
// first. Closing the page may therefore wait for the recording being measured.
Page::~Page() {
    if (worker.joinable()) {
        work->stop.store(true);
        worker.join();
    }
}

// Just raises the flag. The thread ends by itself, and poll() then tidies up in the same way as
// after a full run.
void Page::cancel() {
    if (work) work->stop.store(true);
}

void Page::poll() {
    bar->setValue(work->done.load());
    if (!work->finished.load()) return;
    timer->stop();
    // From here on the page is alone with the Work and the cache, and may change the cache.
    // `finished` is already set, so the wait is short.
    worker.join();
    const int done = work->done.load();
    for (int k = 0; k < done; ++k) {
        const int at = pending[k];
        p.pitches[at] = work->results[k];
        const QByteArray &hash = work->hashes[k];
        // A recording that could not be read, or whose file gave no hash, is not put into the
        // cache, so a later page tries it again.
        if (!work->results[k].unread && !hash.isEmpty()) {
            // Two records: which hash the file at this path has, and which pitch belongs to the
            // key made from it. The constructor needs both to show a recording without the thread.
            cache.remember(p.recordings[at].path, hash);
            cache.put(tones::cache_key(hash, p.recordings[at]), work->results[k]);
        }
    }
    // Goes by the work done, not by the button: a cancel that comes during the last recording
    // leaves nothing undone and counts as a full run.
    p.cancelled = done < pending.size();
    if (p.cancelled) {
        // Only what was measured is shown.
        QVector<bool> drop(p.recordings.size(), false);
        // With pending 1, 4, 6 and done = 1, recordings 4 and 6 are dropped. Number 1 stays, and
        // so do those that came from the cache.
        for (int k = done; k < pending.size(); ++k) drop[pending[k]] = true;
        tones::ProjectTones kept;
        for (int k = 0; k < p.recordings.size(); ++k)
            if (!drop[k]) {
                kept.recordings << p.recordings[k];
                kept.pitches << p.pitches[k];
            }
        kept.cancelled = true;
        // Recordings and pitches were thinned out together and still match by index. `pending`
        // holds places in the old list, so after this just its size may be used.
        p = kept;
        status->setText(QStringLiteral("已取消：%1个录音没有分析。").arg(pending.size() - done));
    } else {
        status->hide();
    }
    progress->hide();
    finish();
}

// Runs once for a page, from the constructor or from the last poll().
void Page::finish() {
    // The cache is written when something new came in and the recordings folder is there already;
    // the folder is not created for it.
    if (cache.changed() && QFileInfo(recordings::folder(*master.wordlist)).isDir()) cache.save();
    QVector<QString> toneOf;
    for (const tones::Recording &r : p.recordings) toneOf << r.tone;
    // Tones and pitches match by index. The analysis refers back to p.recordings through the
    // `index` of its contours and left-out items, so the recordings must keep their order from
    // here on.
    p.analysis = tones::analyse(toneOf, p.pitches);
    show();
}

// Adds the results to `body`. It appends and clears nothing, so a second call would show them
// twice. Without categories there is no figure and no export, but the lists below still follow.
void Page::show() {
    const tones::Analysis &a = p.analysis;
    if (a.categories.isEmpty()) {
        body->addWidget(plain(QStringLiteral("没有可以分析的录音。"), basics::st(12), this));
    } else {
        figure_ = new Figure(this);
        figure_->setAnalysis(a);
        // The figure's coordinates are fixed pixels, so the widget is held to the size they were
        // worked out for.
        figure_->setFixedSize(figure_->sizeHint());
        connect(figure_, &Figure::lineClicked, this, &Page::pick);
        body->addWidget(figure_);
        pickedLine = plain(QString(), basics::st(10), this);
        pickedLine->setObjectName(QStringLiteral("picked"));
        body->addWidget(pickedLine);

        auto *buttons = new QHBoxLayout;
        const auto button = [&](const QString &text, const QString &name, void (Page::*slot)()) {
            auto *b = new QPushButton(text, this);
            b->setObjectName(name);
            b->setFont(basics::st(10));
            connect(b, &QPushButton::clicked, this, slot);
            buttons->addWidget(b);
        };
        button(QStringLiteral("导出图片（PNG）…"), QStringLiteral("png"), &Page::exportPng);
        button(QStringLiteral("导出图片（SVG）…"), QStringLiteral("svg"), &Page::exportSvg);
        button(QStringLiteral("导出音高曲线（CSV）…"), QStringLiteral("csv"), &Page::exportCsv);
        buttons->addStretch(1);
        body->addLayout(buttons);
    }
    // The syllables to look at again, each a link to its entry.
    const auto entryLink = [this](const tones::Recording &r, const QString &text, QWidget *parent) {
        // As the links outlive this call, the entry and its variant are taken out of the recording
        // here. An entry that is not found leaves a link without effect.
        ClickLabel *link = table_page::link(text, basics::ks(12), parent);
        Master *frame = &master;
        Word *w = frame->wordlist->words.value(r.num);
        const int variant = r.i;
        connect(link, &ClickLabel::clicked, link, [frame, w, variant] {
            if (w) frame->set_left(Item(w), variant);
        });
        return link;
    };
    lists = new QWidget(this);
    auto *v = new QVBoxLayout(lists);
    v->setContentsMargins(0, 8, 0, 0);
    if (!a.suspects.isEmpty()) {
        v->addWidget(plain(QStringLiteral("可能记错的"), basics::st(12), lists));
        for (const tones::Suspect &s : a.suspects) {
            // Two steps: the suspect names a contour, and the contour names its recording.
            const tones::Recording &r = p.recordings[a.contours[s.contour].index];
            v->addWidget(entryLink(r, QStringLiteral("%1：记为%2，更接近%3").arg(tones::recording_name(r), r.tone, s.closer),
                                   lists));
        }
    }
    if (!a.leftOut.isEmpty()) {
        v->addWidget(plain(QStringLiteral("没有分析的"), basics::st(12), lists));
        for (const tones::LeftOut &l : a.leftOut) {
            // Left-out recordings have no contour, so their index leads straight into
            // p.recordings.
            const tones::Recording &r = p.recordings[l.index];
            v->addWidget(entryLink(r, QStringLiteral("%1：%2").arg(tones::recording_name(r), l.reason), lists));
        }
    }
    body->addWidget(lists);
}

void Page::pick(int c) {
    if (!figure_ || c < 0 || c >= p.analysis.contours.size()) return;
    figure_->setPicked(c);
    const tones::Recording &r = p.recordings[p.analysis.contours[c].index];
    QString text = QStringLiteral("%1 %2").arg(tones::recording_name(r), r.word->ipalist[r.i].syllables[0]->syllable);
    // play() gives an empty text on success and otherwise the reason, which is put in brackets
    // after the name. The line is marked and named in either case.
    const QString why = master.sound ? master.sound->play(r.path) : QStringLiteral("没有找到放音设备");
    if (!why.isEmpty()) text += QStringLiteral("（%1）").arg(why);
    else played = true;
    pickedLine->setText(text);
}

// Stops the sound when the page goes out of sight, but only if this page started one, so that
// playing begun elsewhere is left alone.
void Page::hideEvent(QHideEvent *event) {
    if (played && master.sound) master.sound->stop_playing();
    played = false;
    QWidget::hideEvent(event);
}

void Page::save(const QString &filter, const QString &suffix, const QByteArray &bytes) {
    Prompter *prompter = master.prompter();
    QString path = prompter->saveFileName(Prompter::Parent::MainWindow, QStringLiteral("导出位置"),
                                          QStringLiteral("."), filter);
    // No path means that no place was chosen, so nothing is written or reported.
    if (path.isEmpty()) return;
    // Adds the suffix unless it is there in either case: "a.PNG" stays, "a" becomes "a.png", and
    // "a.v2" becomes "a.v2.png" because its suffix is "v2".
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) path += QLatin1Char('.') + suffix;
    const SaveFile::Outcome o = SaveFile::replace(path, bytes);
    if (o.saved()) prompter->warn(QStringLiteral("保存成功！"), Prompter::Parent::MainWindow);
    else prompter->warn(o.message, Prompter::Parent::MainWindow);
}

void Page::exportPng() {
    if (figure_) save(QStringLiteral("PNG图片 (*.png)"), QStringLiteral("png"), figure_->png());
}

void Page::exportSvg() {
    if (figure_) save(QStringLiteral("SVG图片 (*.svg)"), QStringLiteral("svg"), figure_->svg());
}

// Written from the recordings and their analysis, not from the drawing, so it needs no figure.
void Page::exportCsv() {
    save(QStringLiteral("CSV文件 (*.csv)"), QStringLiteral("csv"), tones::contours_csv(p));
}

QWidget *show_left(Master &master) { return new Page(master); }

} // namespace tones_page

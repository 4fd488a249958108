/*
 * Runs the recording of one variant as a row that is idle, recording or playing, with `active`
 * shared between rows so that one of them at a time holds the sound device. The constructor reads
 * the file and lays out the widgets; recording, playing and marking then touch only widgets,
 * device and flags. What changes the word goes through a History::Command, a call into
 * `recordings` and a save of the word list. The row does not take up the new state itself: the
 * save builds the page again, and a new row reads it.
 */
#include "ui/RecordingRow.h"

#include "exchange/Audio.h"
#include "model/History.h"
#include "model/Num.h"
#include "model/Prompter.h"
#include "model/Recordings.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/Master.h"
#include "ui/SoundDevices.h"
#include "ui/Waveform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

int RecordingRow::longest_ms = 60 * 1000;
// Becomes null by itself when the row is destroyed. It is set only once the device has accepted
// the start, and finishRecording and stopPlaying clear it, so it has to be tested again after
// either was called on another row.
QPointer<RecordingRow> RecordingRow::active;

namespace {

const QString recordText = QStringLiteral("● 录音");
const QString stopText = QStringLiteral("■ 停止");
const QString playText = QStringLiteral("▶ 播放");

// Whether `word` still stands in the word list with a variant `i`: a
// recording kept after the page changed may find it gone.
bool stillThere(Master &master, Word *word, int i) {
    // Dereferences `word`, so the object must still exist even if the list has dropped it.
    // Comparing pointers rather than numbers also catches another word that has taken the number
    // since.
    return master.wordlist->get_word(word->num->num) == word && i < word->ipalist.size();
}

// Makes `sound` variant i's recording as one command, saved once.
void keepRecording(Master &master, Word *word, int i, const audio::Sound &sound) {
    if (!stillThere(master, word, i)) return;
    // Lives until the function returns, so the save at the end still falls inside the command. A
    // failed write leaves before that save.
    History::Command command(master.wordlist->history, QStringLiteral("录音"));
    try {
        recordings::keep(*master.wordlist, *word, i, sound);
    } catch (const audio::AudioError &e) {
        if (Prompter *p = master.prompter())
            p->tell(Prompter::Icon::Warning, Prompter::Parent::Frame, QStringLiteral("提示"),
                    QStringLiteral("录音未能保存。"), e.reason);
        return;
    }
    master.wordlist->save();
}

} // namespace

RecordingRow::RecordingRow(Master &master, Word *word, int i, QWidget *parent)
    : QWidget(parent), master(master), word(word), i(i), devices(master.sound) {
    setObjectName(QStringLiteral("recording"));
    setProperty("variant", i);
    auto *h = row = new QHBoxLayout(this);
    h->setContentsMargins(0, 4, 0, 4);
    // As tall with the meter or a message as with the waveform: the buttons
    // stay where they were clicked.
    setFixedHeight(Waveform::kHeight + 8);
    // Adds the button to the layout at once, so the order of the calls in the constructor is the
    // order on screen, with the waveform, status and meter added in between.
    auto button = [this, h](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setFont(basics::st(10));
        b->setFixedHeight(24);
        h->addWidget(b);
        return b;
    };
    record = button(recordText);
    playB = button(playText);
    // Listening changes nothing: it stays open in a project opened read-only.
    playB->setProperty("navigation", true);

    path = recordings::path_of(*master.wordlist, *word, i);
    status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    status->setFont(basics::st(10));
    meter_ = new QProgressBar(this);
    meter_->setRange(0, 100);
    meter_->setFixedHeight(20);
    meter_->hide();
    if (!path.isEmpty()) {
        // Opening the page reads the file (once: the peaks are kept); a file
        // that cannot be read is said here, never in a box.
        try {
            // If reading throws, `wave` stays null. The rest of the class takes a null `wave` to
            // mean that there is nothing to play or mark, even though `path` is set and the file
            // can still be deleted.
            wave = new Waveform(Waveform::peaks_of(path), this);
            length = new QLabel(QStringLiteral("%1 秒").arg(wave->seconds(), 0, 'f', 1), this);
            length->setFont(basics::st(10));
            connect(wave, &Waveform::play, this, [this](double from, double to) { play(from, to); });
        } catch (const audio::AudioError &e) {
            say(e.reason, true);
        }
    } else {
        say(QStringLiteral("（无录音）"), false);
    }
    if (wave) {
        h->addWidget(wave, 1);
        h->addWidget(length);
        status->hide();
    }
    h->addWidget(status, wave ? 0 : 1);
    h->addWidget(meter_, 1);
    playB->setEnabled(wave != nullptr);
    // Marking needs a waveform to drag on and at least two syllables to tell apart; otherwise both
    // buttons stay null.
    if (wave && word->ipalist[i].syllables.size() > 1) {
        mark = button(QStringLiteral("标记音节"));
        clearSpans = button(QStringLiteral("清除音节"));
        clearSpans->setEnabled(!word->ipalist[i].spans.isEmpty());
        wave->setSpans(word->ipalist[i].spans, syllableTexts());
        connect(mark, &QPushButton::clicked, this, &RecordingRow::toggleMarking);
        connect(clearSpans, &QPushButton::clicked, this, [this] { keepSpans({}, QStringLiteral("清除音节")); });
        connect(wave, &Waveform::marked, this, &RecordingRow::onMarked);
    }
    del = button(QStringLiteral("删除录音"));
    del->setEnabled(!path.isEmpty());
    attach = button(QStringLiteral("添加录音文件…"));

    poll = new QTimer(this);
    poll->setInterval(30);
    limit = new QTimer(this);
    limit->setSingleShot(true);
    escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Enabled only while recording, so that at other times Esc is left to the rest of the window.
    escape->setEnabled(false);
    space = new QShortcut(QKeySequence(Qt::Key_Space), this);

    connect(record, &QPushButton::clicked, this, &RecordingRow::toggleRecording);
    connect(playB, &QPushButton::clicked, this, &RecordingRow::togglePlaying);
    connect(del, &QPushButton::clicked, this, &RecordingRow::deleteRecording);
    connect(attach, &QPushButton::clicked, this, &RecordingRow::attachFile);
    connect(poll, &QTimer::timeout, this, &RecordingRow::tick);
    connect(limit, &QTimer::timeout, this, [this] { finishRecording(true); });
    connect(escape, &QShortcut::activated, this, [this] { finishRecording(true); });
    connect(space, &QShortcut::activated, this, &RecordingRow::onSpace);
}

// The child widgets and timers still exist in this body, as QWidget deletes them later, so the
// normal endings can run. A recording is still kept, because the queued work holds on to the
// master and the word, not to this row.
RecordingRow::~RecordingRow() {
    if (active == this) {
        if (isRecording) finishRecording(true);
        if (isPlaying) stopPlaying();
    }
}

// Asks isHidden rather than isVisible, so the text is also reported while the page itself is not
// on screen yet.
QString RecordingRow::message() const { return status->isHidden() ? QString() : status->text(); }

void RecordingRow::say(const QString &text, bool fault) {
    status->setText(text);
    status->setStyleSheet(fault ? QStringLiteral("color:rgb(190,0,0);") : QStringLiteral("color:gray;"));
    // Beside the waveform, or in its place.
    row->setStretchFactor(status, wave && !wave->isHidden() ? 0 : 1);
    status->show();
}

void RecordingRow::hideEvent(QHideEvent *event) {
    // The page changed (not the window minimised): what records is kept,
    // what plays stops.
    if (!event->spontaneous() && active == this) {
        if (isRecording) finishRecording(true);
        if (isPlaying) stopPlaying();
    }
    QWidget::hideEvent(event);
}

bool RecordingRow::mayReplace() {
    if (path.isEmpty()) return true;
    Prompter *prompter = master.prompter();
    // With nobody to ask, an existing recording is not replaced.
    if (!prompter) return false;
    Prompter::Question q;
    q.parent = Prompter::Parent::Frame;
    q.title = QStringLiteral("提示");
    q.text = QStringLiteral("这个读音已经有录音。用新的录音替换它吗？");
    q.detail = QStringLiteral("原来的录音移到%1，可以撤销。")
                   .arg(QDir::toNativeSeparators(recordings::deleted_folder(*master.wordlist)));
    q.buttons = {{QStringLiteral("替换"), Prompter::Role::Yes}, {QStringLiteral("取消"), Prompter::Role::No}};
    // The answer is the index in `q.buttons`, so "替换" must stay first. Cancelling gives 1 and
    // dismissing the box gives -1; both count as a refusal.
    return prompter->ask(q) == 0;
}

void RecordingRow::toggleRecording() {
    if (isRecording) finishRecording(true);
    else startRecording();
}

void RecordingRow::startRecording() {
    // Asked before the device or another row is touched, so a refusal leaves everything running as
    // it was.
    if (!mayReplace()) return;
    if (active && active != this) {
        if (active->isRecording) active->finishRecording(true);
        // `active` is tested again because finishRecording has just cleared it if the other row
        // was recording.
        if (active && active->isPlaying) active->stopPlaying();
    }
    if (isPlaying) stopPlaying();
    const QString refusal = devices ? devices->start_recording() : QStringLiteral("没有找到录音设备");
    if (!refusal.isEmpty()) {
        // No microphone: said on the row, and the rest of the page works.
        say(refusal, true);
        return;
    }
    // From here on `devices` is known to be non-null, which finishRecording and tick rely on when
    // they use it without a test.
    active = this;
    isRecording = true;
    record->setText(stopText);
    playB->setEnabled(false);
    del->setEnabled(false);
    attach->setEnabled(false);
    if (wave) wave->hide();
    if (length) length->hide();
    status->hide();
    meter_->setValue(0);
    meter_->setFormat(QStringLiteral("录音中 0.0 秒"));
    meter_->show();
    escape->setEnabled(true);
    limit->start(longest_ms);
    poll->start();
}

void RecordingRow::finishRecording(bool keep) {
    if (!isRecording) return;
    // Cleared first, so a second ending (the button, Esc, the time limit, hiding, the destructor)
    // returns at the top and the sound is fetched and kept once.
    isRecording = false;
    poll->stop();
    limit->stop();
    escape->setEnabled(false);
    if (active == this) active = nullptr;
    const audio::Sound sound = devices->stop_recording();
    record->setText(recordText);
    meter_->hide();
    playB->setEnabled(wave != nullptr);
    del->setEnabled(!path.isEmpty());
    attach->setEnabled(true);
    if (wave) {
        wave->show();
        length->show();
    } else {
        status->show();
    }
    if (!keep || sound.samples.empty()) return;
    // Kept once the event that ended it is over: the save builds the page
    // again, and the page may be on its way out.
    Master *m = &master;
    Word *w = word;
    const int k = i;
    // The master is the context object, not the row: the call still runs if this row is deleted
    // meanwhile, and is dropped if the master goes. Everything it needs is therefore captured by
    // value, and keepRecording checks the word again.
    QTimer::singleShot(0, m, [m, w, k, sound] { keepRecording(*m, w, k, sound); });
}

void RecordingRow::togglePlaying() {
    if (isPlaying) stopPlaying();
    else play();
}

void RecordingRow::play(double from, double to) {
    // Only a recording whose file was read when the page was built.
    if (!wave || isRecording) return;
    if (active && active != this) {
        // Playing never cuts off another row's recording, whereas starting a recording ends
        // whatever the other row does.
        if (active->isRecording) return;
        if (active->isPlaying) active->stopPlaying();
    }
    const QString refusal = devices ? devices->play(path, from, to) : QStringLiteral("没有找到放音设备");
    if (!refusal.isEmpty()) {
        // A file gone or spoilt since the page was built takes the waveform's
        // place; without a loudspeaker the waveform stays.
        bool fileFault = false;
        // The refusal is only a text, so the file is read again to find out whether it or the
        // device is at fault.
        try {
            audio::duration(path);
        } catch (const audio::AudioError &) {
            fileFault = true;
        }
        // Must come before `say`, which gives the message the free width only when the waveform is
        // already hidden.
        if (fileFault) {
            wave->hide();
            length->hide();
            playB->setEnabled(false);
        }
        say(refusal, true);
        return;
    }
    active = this;
    isPlaying = true;
    playB->setText(stopText);
    if (wave) wave->setHead(from);
    poll->start();
}

void RecordingRow::stopPlaying() {
    if (!isPlaying) return;
    isPlaying = false;
    poll->stop();
    // The device is stopped only by the row that holds it.
    if (active == this) {
        active = nullptr;
        devices->stop_playing();
    }
    playB->setText(playText);
    if (wave) wave->setHead(-1);
}

// Serves both states with one timer; the two flags are never set together, as startRecording stops
// playing first and play returns while recording.
void RecordingRow::tick() {
    if (isRecording) {
        // Rounds to the nearest percent: a level of 0.426 gives 42.6 + 0.5, cut to 43.
        meter_->setValue(int(devices->level() * 100 + 0.5));
        meter_->setFormat(QStringLiteral("录音中 %1 秒").arg(devices->seconds(), 0, 'f', 1));
    } else if (isPlaying) {
        // The end of the sound is noticed here, at the next tick, and resets the button as a
        // manual stop does.
        if (!devices->playing()) stopPlaying();
        else if (wave) wave->setHead(devices->position());
    }
}

void RecordingRow::onSpace() {
    // A focused button keeps its own space bar; a text field never lets it
    // reach here.
    if (auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget())) {
        // The shortcut takes the key before the button sees it, so the click is made here. On a
        // disabled button the key does nothing, rather than starting to play.
        if (b->isEnabled()) b->animateClick();
        return;
    }
    if (isRecording) return;
    togglePlaying();
}

QStringList RecordingRow::syllableTexts() const {
    QStringList out;
    for (const Syllable *s : word->ipalist[i].syllables) out << s->syllable;
    return out;
}

void RecordingRow::toggleMarking() {
    if (!wave) return;
    if (wave->marking()) {
        // Given up: the syllables marked before stay.
        wave->setMarking(false);
        wave->setSpans(word->ipalist[i].spans, syllableTexts());
        mark->setText(QStringLiteral("标记音节"));
        wave->setHint(QString());
        return;
    }
    if (isPlaying) stopPlaying();
    // Stretches collect in `marks` and reach the word only after the last syllable, so giving up
    // halfway loses nothing that was saved.
    marks.clear();
    wave->setMarking(true);
    wave->setSpans(marks, syllableTexts());
    mark->setText(QStringLiteral("取消标记"));
    wave->setHint(QStringLiteral("拖动标出第1个音节（%1）").arg(syllableTexts().value(0)));
}

void RecordingRow::onMarked(double from, double to) {
    const QStringList texts = syllableTexts();
    // A stretch begins where the one before it ended at the earliest.
    if (!marks.isEmpty()) from = std::max(from, marks.last().end);
    if (to <= from) {
        wave->setHint(QStringLiteral("第%1个音节要在第%2个之后，请重新拖动").arg(marks.size() + 1).arg(marks.size()));
        return;
    }
    marks << Span{from, to};
    wave->setSpans(marks, texts);
    // With three syllables and two marked, the size is 2: the hint names number 3 and takes its
    // text from index 2.
    if (marks.size() < texts.size()) {
        wave->setHint(QStringLiteral("拖动标出第%1个音节（%2）").arg(marks.size() + 1).arg(texts.value(marks.size())));
        return;
    }
    // The row leaves marking mode before keepSpans, whose save builds the page again.
    wave->setMarking(false);
    mark->setText(QStringLiteral("标记音节"));
    wave->setHint(QString());
    keepSpans(marks, QStringLiteral("标记音节"));
}

void RecordingRow::keepSpans(const QVector<Span> &spans, const QString &name) {
    // An empty `spans` means clearing. The checks come before the command is opened: the word and
    // its recording must still be there, clearing needs something to clear, and new stretches must
    // suit the present number of syllables.
    if (!stillThere(master, word, i) || word->ipalist[i].audio.isEmpty()) return;
    if (spans.isEmpty() && word->ipalist[i].spans.isEmpty()) return;
    if (!spans.isEmpty() && !recordings::spans_problem(spans, word->ipalist[i].syllables.size()).isEmpty()) return;
    History::Command command(master.wordlist->history, name);
    recordings::set_spans(*word, i, spans);
    master.wordlist->save();
}

void RecordingRow::attachFile() {
    Prompter *prompter = master.prompter();
    if (!prompter) return;
    QStringList patterns;
    for (const QString &s : audio::readable_suffixes()) patterns << QStringLiteral("*.") + s;
    const QString file = prompter->openFileName(Prompter::Parent::Frame, QStringLiteral("添加录音文件"),
                                                QStringLiteral("."),
                                                QStringLiteral("录音文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
    // The word is checked after the file dialog, during which the list may have changed. The order
    // also means that a cancelled dialog never leads to the question about replacing.
    if (file.isEmpty() || !stillThere(master, word, i) || !mayReplace()) return;
    History::Command command(master.wordlist->history, QStringLiteral("添加录音文件"));
    try {
        recordings::attach(*master.wordlist, *word, i, file);
    } catch (const audio::AudioError &e) {
        prompter->tell(Prompter::Icon::Warning, Prompter::Parent::Frame, QStringLiteral("提示"),
                       QStringLiteral("无法添加录音文件%1。").arg(QDir::toNativeSeparators(file)), e.reason);
        return;
    }
    master.wordlist->save();
}

void RecordingRow::deleteRecording() {
    if (path.isEmpty() || !stillThere(master, word, i)) return;
    // Stops before the file is removed, so that the device is not left playing it.
    if (isPlaying) stopPlaying();
    History::Command command(master.wordlist->history, QStringLiteral("删除录音"));
    try {
        recordings::remove(*master.wordlist, *word, i);
    } catch (const audio::AudioError &e) {
        if (Prompter *p = master.prompter())
            p->tell(Prompter::Icon::Warning, Prompter::Parent::Frame, QStringLiteral("提示"),
                    QStringLiteral("录音未能删除。"), e.reason);
        return;
    }
    master.wordlist->save();
}

#pragma once

#include "model/Word.h"

#include <QPointer>
#include <QWidget>

class Master;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTimer;
class SoundDevices;
class Waveform;
class Word;

// The recording of one variant on the word page, under its syllables:
// "● 录音" / "■ 停止", "▶ 播放", the waveform (or why there is none),
// "删除录音" and "添加录音文件…". Recording shows a level meter and stops by
// the button, by Esc or after a minute; the space bar plays the row on screen
// when no text field has the focus. A file that is missing or cannot be read
// is said on the row, and the rest of the page works. Keeping, attaching and
// deleting are commands of their own, each saved once. A recording of a
// variant of several syllables has "标记音节": each drag on the waveform then
// marks the next syllable's stretch, and the last one keeps them all as one
// command; "清除音节" takes them away.
class RecordingRow : public QWidget {
    Q_OBJECT
public:
    RecordingRow(Master &master, Word *word, int i, QWidget *parent = nullptr);
    ~RecordingRow() override;

    // The longest a recording runs before it stops by itself, in ms.
    static int longest_ms;

    QPushButton *recordButton() const { return record; }
    QPushButton *playButton() const { return playB; }
    QPushButton *deleteButton() const { return del; }
    QPushButton *attachButton() const { return attach; }
    // "标记音节" ("取消标记" while marking) and "清除音节"; null unless the
    // variant has several syllables and its recording was read.
    QPushButton *markButton() const { return mark; }
    QPushButton *clearSpansButton() const { return clearSpans; }
    Waveform *waveform() const { return wave; }
    QProgressBar *meter() const { return meter_; }
    // What the row says in place of a waveform ("录音文件缺失", ...); empty
    // while it shows one.
    QString message() const;

    // Plays the recording from `from` to `to` seconds (to its end when `to`
    // is not after `from`).
    void play(double from = 0, double to = 0);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void toggleRecording();
    void startRecording();
    // Ends the recording; `keep`: the sound becomes the variant's recording.
    void finishRecording(bool keep);
    void togglePlaying();
    void stopPlaying();
    void tick();
    void attachFile();
    void deleteRecording();
    void onSpace();
    void toggleMarking();
    // A stretch dragged over while marking: the next syllable's.
    void onMarked(double from, double to);
    void keepSpans(const QVector<Span> &spans, const QString &name);
    QStringList syllableTexts() const;
    // Whether the user agrees to replace the recording the variant has.
    bool mayReplace();
    void say(const QString &text, bool fault);

    Master &master;
    Word *word;
    int i;
    QString path; // the variant's recording; empty: none
    SoundDevices *devices;
    QHBoxLayout *row;
    QPushButton *record, *playB, *del, *attach;
    QPushButton *mark = nullptr, *clearSpans = nullptr;
    QVector<Span> marks; // the stretches marked so far while marking
    Waveform *wave = nullptr;
    QLabel *status, *length = nullptr; // the recording's length, beside its waveform
    QProgressBar *meter_;
    QTimer *poll, *limit;
    QShortcut *escape, *space;
    bool isRecording = false, isPlaying = false;

    // The row that records or plays now: one at a time.
    static QPointer<RecordingRow> active;
};

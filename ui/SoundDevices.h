#pragma once

#include "exchange/Audio.h"

#include <QString>
#include <memory>

// The microphone and the loudspeaker, as the recording rows of the word page
// use them. Pages reach them only through this seam: the application hands
// in the real devices, tests scripted ones. Both ends are polled (the rows
// draw a level meter and a play head on a timer), so nothing here calls back.
class SoundDevices {
public:
    virtual ~SoundDevices() = default;

    // Starts recording: an empty text, or why it could not start
    // ("没有找到录音设备" when there is no microphone).
    virtual QString start_recording() = 0;
    virtual bool recording() const = 0;
    // How loud the latest stretch heard was, 0 (silence) to 1 (full scale).
    virtual double level() const = 0;
    // How long the recording has run, in seconds of sound heard.
    virtual double seconds() const = 0;
    // Ends the recording and gives what was heard since it started (no
    // samples when nothing was).
    virtual audio::Sound stop_recording() = 0;

    // Plays the file at `path` from `from` seconds to `to` (to its end when
    // `to` is not after `from`), stopping what played before: an empty text,
    // or why it could not play (the file's reason, "没有找到放音设备").
    virtual QString play(const QString &path, double from = 0, double to = 0) = 0;
    virtual void stop_playing() = 0;
    virtual bool playing() const = 0;
    // Where the playing has reached in the file, in seconds.
    virtual double position() const = 0;
};

// The system's default input and output through Qt Multimedia: recording
// 16-bit mono at the device's own rate (48 or 44.1 kHz).
class QtSoundDevices : public SoundDevices {
public:
    QtSoundDevices();
    ~QtSoundDevices() override;

    QString start_recording() override;
    bool recording() const override;
    double level() const override;
    double seconds() const override;
    audio::Sound stop_recording() override;

    QString play(const QString &path, double from = 0, double to = 0) override;
    void stop_playing() override;
    bool playing() const override;
    double position() const override;

private:
    struct Recorder;
    struct Player;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<Player> player;
};

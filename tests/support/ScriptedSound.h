#pragma once

#include "exchange/Audio.h"
#include "ui/SoundDevices.h"

#include <QVector>
#include <cmath>

// A tone of `seconds` at `rate`: what the scripted microphone hears.
inline audio::Sound tone(double seconds, int rate = 48000, double hz = 440, float amplitude = 0.5f) {
    audio::Sound s;
    s.rate = rate;
    s.samples.resize(size_t(seconds * rate));
    for (size_t k = 0; k < s.samples.size(); ++k)
        s.samples[k] = amplitude * float(std::sin(2 * M_PI * hz * double(k) / rate));
    return s;
}

// Sound devices for tests: the microphone hears `heard`, or is missing; the
// loudspeaker (unless missing) reads the file as the real one does and notes
// what it played, playing until a test says it ended.
class ScriptedSound : public SoundDevices {
public:
    struct Play {
        QString path;
        double from = 0, to = 0;
        audio::Sound sound; // the file as read when it started
    };

    bool microphone = true;
    bool loudspeaker = true;
    audio::Sound heard = tone(0.5);
    double loudness = 0.4;
    int recordings = 0; // how many were started
    QVector<Play> plays;

    QString start_recording() override {
        if (!microphone) return QStringLiteral("没有找到录音设备");
        isRecording = true;
        ++recordings;
        return QString();
    }
    bool recording() const override { return isRecording; }
    double level() const override { return isRecording ? loudness : 0; }
    double seconds() const override { return isRecording ? heard.seconds() : 0; }
    audio::Sound stop_recording() override {
        isRecording = false;
        return heard;
    }

    QString play(const QString &path, double from = 0, double to = 0) override {
        stop_playing();
        Play p{path, from, to, {}};
        if (!loudspeaker) return QStringLiteral("没有找到放音设备");
        try {
            p.sound = audio::read(path);
        } catch (const audio::AudioError &e) {
            return e.reason;
        }
        plays << p;
        isPlaying = true;
        at = from;
        return QString();
    }
    void stop_playing() override { isPlaying = false; }
    bool playing() const override { return isPlaying; }
    double position() const override { return at; }

    // The loudspeaker reached the end.
    void end() { isPlaying = false; }

private:
    bool isRecording = false;
    bool isPlaying = false;
    double at = 0;
};

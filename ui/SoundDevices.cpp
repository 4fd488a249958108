/*
 * Records from and plays to the default audio devices as 16-bit mono PCM, converting between bytes
 * and float samples. While recording, bytes gather in the Recorder, drained both by the device's
 * signal and by the level and length queries, and stop_recording turns them into a sound. Playback
 * reads a file, cuts out the wanted stretch and lets the output pull it from a buffer. Failures to
 * start come back as message texts.
 */
#include "ui/SoundDevices.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QBuffer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QAudioFormat monoPcm(int rate) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(1);
    f.setSampleSize(16);
    f.setCodec(QStringLiteral("audio/pcm"));
    f.setByteOrder(QAudioFormat::LittleEndian);
    f.setSampleType(QAudioFormat::SignedInt);
    return f;
}

// The device's own rate when it is one of the two a recording is kept at,
// else the first of them it takes; 0 when it takes neither.
int recordingRate(const QAudioDeviceInfo &device) {
    const int preferred = device.preferredFormat().sampleRate();
    QVector<int> rates{48000, 44100};
    // A preferred rate of 44100 is tried before 48000; with another preference, such as 96000,
    // 48000 comes first.
    if (preferred == 44100) std::swap(rates[0], rates[1]);
    for (int rate : rates)
        if (device.isFormatSupported(monoPcm(rate))) return rate;
    return 0;
}

// Scales to -1 up to just below 1: -32768 becomes -1.0 and 16384 becomes 0.5. Copying the two
// bytes avoids any demand on their alignment.
float sampleAt(const char *bytes) {
    qint16 v;
    std::memcpy(&v, bytes, 2);
    return float(qFromLittleEndian(v)) / 32768.0f;
}

} // namespace

// A non-null input is what counts as recording, so input and io are set and cleared together.
struct QtSoundDevices::Recorder {
    std::unique_ptr<QAudioInput> input;
    QIODevice *io = nullptr;
    QByteArray bytes;
    double level = 0;
    int rate = 0;

    // Takes what the device has heard since the last call.
    void drain() {
        if (!io) return;
        const QByteArray chunk = io->readAll();
        if (chunk.size() < 2) return;
        bytes += chunk;
        float peak = 0;
        // The level is the peak of the newest chunk, not of the whole recording; with no new data
        // the former level stands.
        for (int k = 0; k + 1 < chunk.size(); k += 2) peak = std::max(peak, std::abs(sampleAt(chunk.constData() + k)));
        level = std::min(1.0f, peak);
    }
};

// The output reads from buffer while it plays, so the output must be stopped before the buffer is
// closed or refilled.
struct QtSoundDevices::Player {
    std::unique_ptr<QAudioOutput> output;
    QBuffer buffer;
    double from = 0, to = 0;
};

QtSoundDevices::QtSoundDevices() : recorder(std::make_unique<Recorder>()), player(std::make_unique<Player>()) {}

QtSoundDevices::~QtSoundDevices() {
    if (recording()) stop_recording();
    stop_playing();
}

QString QtSoundDevices::start_recording() {
    // Starting again drops a running recording: the sound it returns is not kept.
    if (recording()) stop_recording();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull()) return QStringLiteral("没有找到录音设备");
    const int rate = recordingRate(device);
    if (rate == 0) return QStringLiteral("录音设备不能以16位单声道录音");
    Recorder &r = *recorder;
    r.bytes.clear();
    r.level = 0;
    r.rate = rate;
    r.input = std::make_unique<QAudioInput>(device, monoPcm(rate));
    r.io = r.input->start();
    if (!r.io || r.input->error() != QAudio::NoError) {
        // Clearing input makes recording() false again after a failed start.
        r.input.reset();
        r.io = nullptr;
        return QStringLiteral("无法打开录音设备");
    }
    // With the input as context, the connection ends when the input is destroyed.
    QObject::connect(r.io, &QIODevice::readyRead, r.input.get(), [&r] { r.drain(); });
    return QString();
}

bool QtSoundDevices::recording() const { return recorder->input != nullptr; }

double QtSoundDevices::level() const {
    // Draining changes the recorder even in this const method, so the value is current without
    // waiting for the device's signal.
    recorder->drain();
    return recorder->level;
}

double QtSoundDevices::seconds() const {
    recorder->drain();
    // Two bytes make a sample: 96000 bytes at 48000 are 1 second. The rate is 0 before the first
    // recording.
    return recorder->rate > 0 ? double(recorder->bytes.size() / 2) / recorder->rate : 0.0;
}

audio::Sound QtSoundDevices::stop_recording() {
    Recorder &r = *recorder;
    audio::Sound sound;
    if (!r.input) return sound;
    // The last bytes must be fetched before the input stops and its device goes away.
    r.drain();
    r.input->stop();
    r.input.reset();
    r.io = nullptr;
    sound.rate = r.rate;
    sound.samples.resize(size_t(r.bytes.size() / 2));
    for (size_t k = 0; k < sound.samples.size(); ++k) sound.samples[k] = sampleAt(r.bytes.constData() + 2 * k);
    r.bytes.clear();
    r.level = 0;
    return sound;
}

QString QtSoundDevices::play(const QString &path, double from, double to) {
    stop_playing();
    audio::Sound sound;
    try {
        sound = audio::read(path);
    } catch (const audio::AudioError &e) {
        return e.reason;
    }
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull()) return QStringLiteral("没有找到放音设备");
    const double seconds = sound.seconds();
    from = std::clamp(from, 0.0, seconds);
    // An end not behind the start means "to the end of the sound": for 2 seconds of sound, from
    // 0.5 and to 0 play 0.5 to 2.0.
    to = to > from ? std::min(to, seconds) : seconds;
    const size_t first = size_t(from * sound.rate), last = std::min(sound.samples.size(), size_t(to * sound.rate));
    QByteArray bytes;
    bytes.resize(int(2 * (last > first ? last - first : 0)));
    for (size_t k = first; k < last; ++k) {
        // Clamping comes before scaling, since a sample beyond 1.0 would not fit 16 bits; 1.0
        // becomes 32767.
        const qint16 v = qToLittleEndian(qint16(std::lround(std::clamp(sound.samples[k], -1.0f, 1.0f) * 32767.0f)));
        std::memcpy(bytes.data() + 2 * (k - first), &v, 2);
    }
    Player &p = *player;
    // QBuffer takes new data only while closed, which stop_playing() above has seen to.
    p.buffer.setData(bytes);
    p.buffer.open(QIODevice::ReadOnly);
    p.from = from;
    p.to = to;
    p.output = std::make_unique<QAudioOutput>(device, monoPcm(sound.rate));
    p.output->start(&p.buffer);
    if (p.output->error() != QAudio::NoError) {
        stop_playing();
        return QStringLiteral("无法打开放音设备");
    }
    return QString();
}

void QtSoundDevices::stop_playing() {
    Player &p = *player;
    if (p.output) {
        p.output->stop();
        p.output.reset();
    }
    p.buffer.close();
}

bool QtSoundDevices::playing() const {
    const Player &p = *player;
    if (!p.output) return false;
    // Idle once the device has taken the whole stretch.
    const QAudio::State state = p.output->state();
    // An idle output with data left in the buffer still counts as playing.
    return state == QAudio::ActiveState || (state == QAudio::IdleState && !p.buffer.atEnd());
}

double QtSoundDevices::position() const {
    const Player &p = *player;
    if (!p.output) return p.from;
    // Played time is added to the start: from 1.5, after 0.25 seconds, gives 1.75, never beyond
    // the end of the stretch.
    return std::min(p.to, p.from + double(p.output->processedUSecs()) / 1e6);
}

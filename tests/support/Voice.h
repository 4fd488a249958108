#pragma once

#include "exchange/Audio.h"

#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

// Synthetic speech with a known pitch: a harmonic voice whose F0 follows a
// five-level tone shape between 150 and 300 Hz, after a stretch of voiceless noise
// (an aspirated initial) and with a short voiceless gap inside, all under
// steady background noise.
namespace voice {

// The level (1..5) of a tone shape at fraction u of the syllable: "55",
// "35", "51" straight lines, "214" down to 1, held through the middle, up to 4.
inline double shape(const QString &tone, double u) {
    if (tone == QLatin1String("214")) {
        if (u < 0.35) return 2 - u / 0.35;
        if (u < 0.65) return 1;
        return 1 + 3 * (u - 0.65) / 0.35;
    }
    const double a = tone.at(0).digitValue(), b = tone.at(tone.size() - 1).digitValue();
    return a + (b - a) * u;
}

// The pitch of a level: 1 and 5 at the ends of the range, 150 and 300 Hz,
// where the 5th and 95th percentiles of a set of the four tones fall; 2, 3
// and 4 in the middle of their bands of the normalised scale between them.
inline double hz(double level) {
    static const double t[] = {0, 1.5, 2.5, 3.5, 5};
    const int k = std::clamp(int(std::floor(level)) - 1, 0, 3);
    const double at = t[k] + (t[k + 1] - t[k]) * (level - 1 - k);
    return 150 * std::pow(2.0, at / 5);
}

struct Options {
    int rate = 16000;
    double seconds = 0.40; // of voice
    double scale = 1.0;    // F0 multiplied (the speaker's own range)
    double noise = 0.01;   // background noise amplitude (the voice peaks near 0.5)
    bool gap = true;       // a 20 ms voiceless gap in the middle
    quint32 seed = 1;
};

inline audio::Sound syllable(const QString &tone, const Options &o = Options()) {
    QRandomGenerator random(o.seed);
    const auto noise = [&random] { return float(random.generateDouble() * 2 - 1); };
    audio::Sound s;
    s.rate = o.rate;
    const int lead = int(0.08 * o.rate), onset = int(0.06 * o.rate), body = int(o.seconds * o.rate),
              tail = int(0.08 * o.rate);
    s.samples.resize(size_t(lead + onset + body + tail));
    for (float &x : s.samples) x = o.noise * noise();
    for (int n = 0; n < onset; ++n) s.samples[size_t(lead + n)] += 0.15f * noise();
    double phase = 0;
    for (int n = 0; n < body; ++n) {
        const double u = double(n) / body;
        const double f = hz(shape(tone, u)) * o.scale;
        phase += 2 * M_PI * f / o.rate;
        // Rises and falls over 20 ms at either end.
        const double env = std::min({1.0, n / (0.02 * o.rate), (body - n) / (0.02 * o.rate)});
        double v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / h;
        float &x = s.samples[size_t(lead + onset + n)];
        if (o.gap && u > 0.48 && u < 0.48 + 0.02 / o.seconds)
            x += 0.1f * noise();
        else
            x += float(0.25 * env * v);
    }
    return s;
}

} // namespace voice

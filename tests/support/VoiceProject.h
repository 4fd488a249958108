#pragma once

#include "Voice.h"
#include "Fixtures.h"
#include "model/Recordings.h"

namespace voice {

// A project of recorded citation syllables: `perTone` entries of each of
// the four tones (ta55, ta35, ta214, ta51, glosses 平1, 升1, 曲1, 降1 …), each
// with its recording; then, when asked, entry 90 "错" written ta35 but
// spoken as a 51, and entry 91 "静" ta55 whose recording is silence. Numbers
// go 1, 2, … in that order.
inline void fillTones(TestProject &p, int perTone, bool planted = false, bool silent = false) {
    const QStringList tones{"55", "35", "214", "51"};
    const QStringList glosses{"平", "升", "曲", "降"};
    int num = 0;
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < perTone; ++k) {
            Word *w = p.add(QString::number(++num), glosses[t] + QString::number(k + 1), "ta" + tones[t]);
            Options o;
            o.scale = 1.0 + 0.01 * ((k % 5) - 2);
            o.seconds = 0.30 + 0.03 * (k % 4);
            o.seed = quint32(100 * num);
            recordings::keep(*p.wl, *w, 0, syllable(tones[t], o));
        }
    if (planted) {
        Word *w = p.add(QStringLiteral("90"), QStringLiteral("错"), QStringLiteral("ta35"));
        Options o;
        o.seed = 90;
        recordings::keep(*p.wl, *w, 0, syllable(QStringLiteral("51"), o));
    }
    if (silent) {
        Word *w = p.add(QStringLiteral("91"), QStringLiteral("静"), QStringLiteral("ta55"));
        audio::Sound quiet;
        quiet.rate = 16000;
        quiet.samples.assign(8000, 0.f);
        recordings::keep(*p.wl, *w, 0, quiet);
    }
}

} // namespace voice

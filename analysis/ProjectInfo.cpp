/*
 * Counts the entries, variants, syllables and morphemes of a word list and reduces the segment
 * uses that SoundSystem gathers to names, counts and glosses.
 */
#include "analysis/ProjectInfo.h"

#include "analysis/SoundSystem.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

namespace {

constexpr int kExamples = 3;

QVector<SegmentInfo> infos(const QVector<SoundSegment> &segments) {
    QVector<SegmentInfo> out;
    out.reserve(segments.size());
    for (const SoundSegment &s : segments) {
        SegmentInfo info{s.segment, s.syllables, {}};
        // Just the gloss is kept, without the place it came from.
        for (const SoundExample &e : s.examples) info.examples << e.gloss;
        out.append(info);
    }
    return out;
}

} // namespace

ProjectInfo inventory::project_info(const Wordlist &wl) {
    ProjectInfo info;
    info.entries = wl.words.size();
    info.morphemes = wl.morphemes.size();
    for (const auto &item : wl.words)
        for (const Variant &v : item.second->ipalist) {
            // A variant counts even when it holds no syllable; it then adds 0 to the syllables.
            ++info.variants;
            info.syllables += v.syllables.size();
        }
    const SoundSystem::Uses uses = SoundSystem::uses(wl, kExamples);
    info.initials = infos(uses.initials);
    info.finals = infos(uses.finals);
    info.tones = infos(uses.tones);
    return info;
}

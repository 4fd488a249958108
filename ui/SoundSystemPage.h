#pragma once

class Master;
class QWidget;

// The sound system at a glance (音系): the chart of initials by manner and
// place, voiceless and voiced side by side; the finals by medial and coda;
// the tones with their values and the sandhi tones they show. Every segment
// has its number of syllables, which opens the syllable page of its first
// syllable, and examples that open their entries. Scrolls inside the window.
namespace sound_system_page {

QWidget *show_left(Master &master);

} // namespace sound_system_page

#pragma once

class Master;
class QWidget;

// The tone-sandhi table on screen (连读变调): citation tones of the first
// syllable down, of the second across, each cell a line per surface pattern
// with its count and examples; an example opens its entry on the variant it
// was found in. The grid scrolls inside the window.
namespace sandhi_page {

QWidget *show_left(Master &master);

} // namespace sandhi_page

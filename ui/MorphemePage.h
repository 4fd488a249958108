#pragma once

class Master;
class Morpheme;
class QWidget;

// The page of a morpheme: its name (edited in place), its pronunciation
// leading to the syllable page, the red button that dissolves it, its
// members, and on the right the homophones not in it, from which more
// occurrences or whole morphemes are merged in.
namespace morpheme_page {

QWidget *show_left(Master &master, Morpheme *morpheme);
// The left column: name, pronunciation, buttons and members.
QWidget *show_left_left(Master &master, Morpheme *morpheme);

} // namespace morpheme_page

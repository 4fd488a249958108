#pragma once

class Master;
class Num;
class QWidget;

namespace num_page {

// The page of a number that has no entry yet: the gloss is typed here and
// the first transcription on the keyboard, which makes the entry.
QWidget *add_num_page(Master &master, Num *num);

} // namespace num_page

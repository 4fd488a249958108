#pragma once

class HomophoneIndex;
class Master;
class QWidget;
class Syllable;

// The page of a syllable: how it is cut, the morphemes and entries that
// sound the same (ticked rows gather into one morpheme), and those with the
// same initial and final in other tones. Built afresh on every visit.
namespace syllable_page {

QWidget *show_left_syl(Master &master, Syllable *syllable);
// The two halves, from one homophone index (by final) for the page.
QWidget *show_same_syl(Master &master, Syllable *syllable, const HomophoneIndex &index);
QWidget *show_same_seg(Master &master, Syllable *syllable, const HomophoneIndex &index);

} // namespace syllable_page

#pragma once

class Num;
class Word;
class Wordlist;

// The entries the bottom bar's six buttons lead to, around a reference
// number; null where there is none. Recorded: at least one variant.
struct Neighbours {
    Word *previous = nullptr;
    Word *previousRecorded = nullptr;
    Word *previousUnrecorded = nullptr;
    Word *nextUnrecorded = nullptr;
    Word *nextRecorded = nullptr;
    Word *next = nullptr;

    // Around an entry's own number (an object filed in the word list) the
    // neighbours are taken by place in the sorted list, so that of two equal
    // numbers (7 and 07) neither is skipped. Around a number without entry
    // they are the entries ordered before and after it, the recorded one
    // preferred between two equal numbers.
    static Neighbours of(const Wordlist &wl, const Num *reference);
};

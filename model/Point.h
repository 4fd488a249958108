#pragma once

class Word;
class Num;
class Morpheme;

// Where the navigation frame goes when asked to show an item: the item
// itself, another item, an entry on a given variant, or (for a number whose
// recording produced no entry) nowhere.
struct Point {
    enum class Kind { None, Word, Num, Morpheme };
    Kind kind = Kind::None;
    Word *word = nullptr;
    Num *num = nullptr;
    Morpheme *morpheme = nullptr;
    int page = -1; // >= 0: the pair (entry, variant index)

    static Point none() { return {}; }
    static Point to(Word *w, int page = -1) { Point p; p.kind = Kind::Word; p.word = w; p.page = page; return p; }
    static Point to(Num *n) { Point p; p.kind = Kind::Num; p.num = n; return p; }
    static Point to(Morpheme *m) { Point p; p.kind = Kind::Morpheme; p.morpheme = m; return p; }

    bool isPair() const { return page >= 0; }
    const void *target() const {
        switch (kind) {
        case Kind::Word: return word;
        case Kind::Num: return num;
        case Kind::Morpheme: return morpheme;
        case Kind::None: break;
        }
        return nullptr;
    }
};

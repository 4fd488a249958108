#pragma once

#include <QString>
#include <memory>

class Word;
class Num;
class Morpheme;
class Syllable;
class Tongyinzibiao;

// What the navigation frame can show: an entry, a number without entry, a
// morpheme, a syllable, a syllabary, the tone-sandhi table, the sound system
// (音系) or the tone analysis (声调分析); or nothing (the empty page). The
// pages of the whole word list have no options: they are built from the word
// list as it is whenever they are shown.
struct Item {
    enum class Kind { None, Word, Num, Morpheme, Syllable, Tyzb, Sandhi, SoundSystem, Tones };
    Kind kind = Kind::None;
    Word *word = nullptr;
    Num *num = nullptr;
    Morpheme *morpheme = nullptr;
    Syllable *syllable = nullptr;
    std::shared_ptr<Tongyinzibiao> tyzb; // the history keeps syllabaries alive

    Item() = default;
    Item(Word *w) : kind(Kind::Word), word(w) {}
    Item(Num *n) : kind(Kind::Num), num(n) {}
    Item(Morpheme *m) : kind(Kind::Morpheme), morpheme(m) {}
    Item(Syllable *s) : kind(Kind::Syllable), syllable(s) {}
    Item(std::shared_ptr<Tongyinzibiao> t) : kind(Kind::Tyzb), tyzb(std::move(t)) {}

    static Item sandhi() {
        Item it;
        it.kind = Kind::Sandhi;
        return it;
    }
    static Item sound_system() {
        Item it;
        it.kind = Kind::SoundSystem;
        return it;
    }
    static Item tones() {
        Item it;
        it.kind = Kind::Tones;
        return it;
    }
    // The pages of the whole word list, without an object of their own.
    bool isWholeList() const { return kind == Kind::Sandhi || kind == Kind::SoundSystem || kind == Kind::Tones; }

    bool isNone() const { return kind == Kind::None; }
    const void *object() const;
    bool operator==(const Item &o) const { return kind == o.kind && object() == o.object(); }

    // The type tag: "word", "num", "morpheme", "syllable", "tyzb", "sandhi",
    // "soundsystem", "tones".
    QString tp() const;
    // How failure reports name the item: a number's text, otherwise the tag,
    // the item's text and its address.
    QString describe() const;
};

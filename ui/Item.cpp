/*
 * Maps an Item's kind to the pointer it holds, its tag and its text for reports. object() also
 * supplies the identity that operator== compares, so the pages without an object are equal
 * whenever their kinds are.
 */
#include "ui/Item.h"

#include "analysis/Tongyinzibiao.h"
#include "model/Wordlist.h"

const void *Item::object() const {
    switch (kind) {
    case Kind::Word: return word;
    case Kind::Num: return num;
    case Kind::Morpheme: return morpheme;
    case Kind::Syllable: return syllable;
    // Compared by address: two syllabaries with the same content are still different items.
    case Kind::Tyzb: return tyzb.get();
    case Kind::Sandhi:
    case Kind::SoundSystem:
    case Kind::Tones:
    case Kind::None: break;
    }
    return nullptr;
}

QString Item::tp() const {
    switch (kind) {
    case Kind::Word: return Word::tp;
    case Kind::Num: return Num::tp;
    case Kind::Morpheme: return Morpheme::tp;
    case Kind::Syllable: return Syllable::tp;
    case Kind::Tyzb: return QStringLiteral("tyzb");
    case Kind::Sandhi: return QStringLiteral("sandhi");
    case Kind::SoundSystem: return QStringLiteral("soundsystem");
    case Kind::Tones: return QStringLiteral("tones");
    case Kind::None: break;
    }
    return QString();
}

// Unlike object() and tp(), this reads through the pointers, so the object must still exist, and a
// word must have its num.
QString Item::describe() const {
    // The address is written in hexadecimal, so 255 would read 0xff.
    const QString address = QStringLiteral("0x%1").arg(quintptr(object()), 0, 16);
    switch (kind) {
    case Kind::Num: return num->num;
    // One arg call fills all places at once, so a %1 inside the gloss is left as text.
    case Kind::Word: return QStringLiteral("<word %1 %2 at %3>").arg(word->num->num, word->gloss, address);
    case Kind::Morpheme: return QStringLiteral("<morpheme %1 at %2>").arg(morpheme->name, address);
    case Kind::Syllable: return QStringLiteral("<syllable %1 at %2>").arg(syllable->syllable, address);
    case Kind::Tyzb: return QStringLiteral("<tyzb at %1>").arg(address);
    case Kind::Sandhi: return QStringLiteral("<sandhi>");
    case Kind::SoundSystem: return QStringLiteral("<soundsystem>");
    case Kind::Tones: return QStringLiteral("<tones>");
    case Kind::None: break;
    }
    return QStringLiteral("None");
}

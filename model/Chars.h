#pragma once

#include <QSet>
#include <QString>

// Character classes of transcriptions: the four fixed base sets, a set type
// that keeps its text (as stored in the project) and answers membership by
// code point, and the normalisation of typed and imported transcriptions.
namespace chars {

const char16_t kBaseConsonants[] = u"jw\u0265\u028B\u1DB9\u1D9D\u029B\u02B5\u02A6\u1DA0d\u1D56\u0257v\u1DA2\u0270\u1DAFg\u029C\u0256\u02B3\u02E1tq\u0266\u01C0\u1DAD\u027D\u028E\u0262\u1D9C\u0282\u025F\u03B2\u1D9E\u0281\u02E3\u1DBFh\u0278\u0271\u0235\u1DBC\u0272\u1D51\u02C0\u1DAE\u1D5B\u0284\u1DBB\u0274\u0267\u026Cl\u027B\u2C71\u02A3\u02A1f\u03C7\u1DA9c\u0255\u0288\u0294\u0290\u014B\u0127s\u00F0z\u01C1\u026E\u0295\u1DB4\u027A\u1D48\u0298\u1D4F\u1DBD\u026Dp\u02B6\u028D\u1DB2\u1D50\u1DB3\u029D\u0236\u0299\u029F\u0261\u02B4\u00E7r\u02E2\u207F\u0260b\u03B8\u01C3m\u0292\u1DB0\u1DAC\u0221\u0253\u1DBE\u01C2\u02A2\u0291\u1D61\u1DA3\u02B1\u1D47x\u1DA8\u1D57\u0283\u0273\u1D5D\u1DA1n\u027E\u0280\u1DAB\u0263\u0279k\u026B\u027C\u0286\u0287\u0293\u0296\u0297\u029E\u02A0\u02A4\u02A5\u02A7\u02A8\u02A9\u02AA\u02AB\u02AC\u02AD\u1D80\u1D81\u1D82\u1D83\u1D84\u1D85\u1D86\u1D87\u1D88\u1D89\u1D8A\u1D8B\u1D8C\u1D8D\u1D8E"; // 162 characters
const char16_t kBaseVowels[] = u"u\u0254\u0250\u026A\u028C\u0252\u027F\u1D46\u1D52\u0264\u1D53\u0285\u0259\u1D44\u025E\u1D9B\u1D43\u1DBA\u00E6\u1DB1\u1D5A\u025A\u025B\u0268\u0251aye\u1D58\u1D4B\u1DA4\uA7F9\u0289\u02B8\u0275\u1D45\u1D4A\u1DA6\u025C\u1DB7\u2071\u1D4C\u00F8\u026F\u0276i\u028F\u0258\u0153o\u1D49\u028A\u02AF\u02AE\u025D\u0277\u029A\u0269\u1D8F"; // 59 characters
const char16_t kBaseDiacritics[] = u"\u02B0\u031A\u032A\u031D\u02B2\u0339\u033D\u031E\u033C\u0320\u032F\u031F\u02E0\u0329\u0324\u02E4\u02DE\u02B7\u0303\u033B\u0330\u0318\u0325\u0319\u0308\u032C\u033A\u02BC\u0334\u031C\u02D0:\u0361\u035C\u030D"; // 35 characters
// The syllabic marks: a consonant carrying one (m̩, ŋ̍) is the nucleus of
// its syllable.
const char16_t kSyllabicMarks[] = u"\u0329\u030D";
// The subscript digits carry a sandhi tone after the citation tone (51₅₅):
// they are tone characters of their own, never mapped to ASCII digits.
const char16_t kBaseTones[] = u"0123456789\u00B9\u00B2\u00B3\u2074\u2075"
                              u"\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089"; // 25 characters
const char16_t kSubscriptDigits[] = u"\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089";

// Tone characters that end a syllable, whatever the word list's own `tones`.
const char16_t kSyllableTones[] = u"0123456789\u00B9\u00B2\u00B3\u2074\u2075"
                                  u"\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089";

QString baseConsonants();
QString baseVowels();
QString baseDiacritics();
QString baseTones();

bool isSyllableTone(uint cp);
bool isSyllabicMark(uint cp);

// A tone as written, read as citation tone and sandhi tone: the tone
// characters before the subscript digits, and those digits in ASCII
// ("51₅₅" -> "51", "55"). A tone written once is the citation tone with no
// sandhi, also when it is written in subscripts only.
struct Tone {
    QString citation;
    QString sandhi;
};
Tone splitTone(const QString &tone);
// ASCII digits as subscript digits ("35" -> "₃₅"): how a sandhi tone is
// written after its citation tone.
QString subscriptDigits(const QString &digits);

// The punctuation, white-space and Chinese-character tests that decide a
// character is not a transcription character without asking.
bool isFixedNonIpa(uint cp);

// Separator characters the parser skips inside names and between variants.
bool isNameSkip(uint cp);   // "：（）() ;；:/或" and the tab

// A digit as entry numbers see it: decimal digits of every script, and
// digit-like characters without decimal value (superscripts, circled digits).
bool isDigit(uint cp);
// The decimal value of a decimal digit; -1 for a digit-like character.
int decimalValue(uint cp);

// "U+0E45" and, when the system's Unicode character database (Debian's
// unicode-data) names it, " THAI CHARACTER LAKKHANGYAO": what tells a user
// which character a box that the fonts cannot draw stands for.
QString describe(uint cp);

// Normalises a transcription: fixed replacements in order, full-width Latin
// letters folded to ASCII, and a sandhi tone written after a hyphen or a
// superscript minus (213-35, ²¹³⁻³⁵) written in subscripts (213₃₅).
QString standardize(const QString &text);
// Only the superscript tone digits that versions before format 2 kept as
// typed (⁰ ⁶ ⁷ ⁸ ⁹), mapped as standardize() maps them: what the upgrade of
// such a project may change in texts that were normalised when entered.
QString standardizeLaterToneDigits(const QString &text);

} // namespace chars

// A set of characters that keeps the text it was made from, so that the
// project file stores exactly what the user built up.
class CharSet {
public:
    CharSet() = default;
    explicit CharSet(const QString &text) { set(text); }

    void set(const QString &text);
    void append(uint cp);
    void remove(uint cp);
    bool contains(uint cp) const { return cps_.contains(cp); }
    const QString &text() const { return text_; }
    bool operator==(const CharSet &o) const { return text_ == o.text_; }

private:
    QString text_;
    QSet<uint> cps_;
};

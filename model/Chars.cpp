#include "model/Chars.h"

#include "model/Text.h"

#include <QChar>
#include <QFile>

#include <iterator>

namespace chars {

QString baseConsonants() { return QString::fromUtf16(kBaseConsonants); }
QString baseVowels() { return QString::fromUtf16(kBaseVowels); }
QString baseDiacritics() { return QString::fromUtf16(kBaseDiacritics); }
QString baseTones() { return QString::fromUtf16(kBaseTones); }

bool isSyllableTone(uint cp) {
    for (const char16_t *p = kSyllableTones; *p; ++p)
        if (*p == cp) return true;
    return false;
}

bool isSyllabicMark(uint cp) {
    for (const char16_t *p = kSyllabicMarks; *p; ++p)
        if (*p == cp) return true;
    return false;
}

Tone splitTone(const QString &tone) {
    const text::CodePoints cps = text::codePoints(tone);
    Tone t;
    for (uint cp : cps) {
        if (cp >= 0x2080 && cp <= 0x2089) t.sandhi += QChar(ushort('0' + cp - 0x2080));
        else if (t.sandhi.isEmpty()) text::append(t.citation, cp);
        else text::append(t.sandhi, cp); // a damaged text: nothing is lost
    }
    if (t.citation.isEmpty()) std::swap(t.citation, t.sandhi);
    return t;
}

QString subscriptDigits(const QString &digits) {
    QString out = digits;
    for (QChar &c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QChar(ushort(0x2080 + c.unicode() - '0'));
    return out;
}

bool isFixedNonIpa(uint cp) {
    // The superscript minus only ever stands between a citation and a sandhi
    // tone, which normalisation joins; anywhere else it is left out.
    if (cp == 0x207B) return true;
    static const QString punctuation = QStringLiteral(",;/()[]{}<>.?_\u201D\u201C\u2018\u2019");
    if (cp < 0x10000 && punctuation.contains(QChar(ushort(cp)))) return true;
    if (QChar::isSpace(cp)) return true;
    struct Range { uint lo, hi; };
    static const Range ranges[] = {
        {0x3400, 0x4DB5}, {0x4E00, 0x9FBB}, {0xF900, 0xFA2D}, {0xFA30, 0xFA6A},
        {0xFA70, 0xFAD9}, {0x2E80, 0x2EFF}, {0x3000, 0x303F}, {0x31C0, 0x31EF},
        {0xFF00, 0xFFFF}, {0x20000, 0x2A6D6}, {0x2F800, 0x2FA1D},
    };
    for (const Range &r : ranges)
        if (cp >= r.lo && cp <= r.hi) return true;
    return false;
}

bool isNameSkip(uint cp) {
    static const QString skip = QStringLiteral("\uFF1A\uFF08\uFF09() ;\uFF1B:/\u6216\t\u207B");
    return cp < 0x10000 && skip.contains(QChar(ushort(cp)));
}

bool isDigit(uint cp) {
    return QChar::category(cp) == QChar::Number_DecimalDigit || QChar::digitValue(cp) >= 0;
}

int decimalValue(uint cp) {
    return QChar::category(cp) == QChar::Number_DecimalDigit ? QChar::digitValue(cp) : -1;
}

namespace {

// The name of a character in UnicodeData.txt: its own name, the older name
// of a control character ("<control>" has none of its own), or the name of
// the range it lies in. Empty when the database is not there.
QString unicodeName(uint cp) {
    QFile file(QStringLiteral("/usr/share/unicode/UnicodeData.txt"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    uint rangeStart = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() < 11) continue;
        bool ok = false;
        const uint code = fields[0].toUInt(&ok, 16);
        if (!ok) continue;
        const QByteArray &name = fields[1];
        if (name.endsWith(", First>")) {
            rangeStart = code;
            continue;
        }
        if (name.endsWith(", Last>") && cp >= rangeStart && cp <= code)
            return QString::fromLatin1(name.mid(1, name.size() - 8)).toUpper();
        if (code > cp) return QString();
        if (code != cp) continue;
        if (name.startsWith('<')) return QString::fromLatin1(fields[10]);
        return QString::fromLatin1(name);
    }
    return QString();
}

} // namespace

QString describe(uint cp) {
    QString out = QStringLiteral("U+%1").arg(cp, 4, 16, QLatin1Char('0')).toUpper();
    const QString name = unicodeName(cp);
    if (!name.isEmpty()) out += QLatin1Char(' ') + name;
    return out;
}

QString standardize(const QString &input) {
    // Each rule replaces one or two characters, and no replacement makes or
    // completes what another rule replaces: one pass from the left gives what
    // the rules applied in turn give.
    static const struct {
        char16_t first, second; // second: 0 for a rule of one character
        const char16_t *to;
    } rules[] = {
        {u't', u'\u0282', u"\u0288\u0282"},      {u'd', u'\u0290', u"\u0256\u0290"},
        {u't', u'\u00E7', u"c\u00E7"},           {u'd', u'\u029D', u"\u025F\u029D"},
        {u'\u0236', u'\u0255', u"t\u0255"},      {u'\u0221', u'\u0291', u"d\u0291"},
        {u'g', 0, u"\u0261"},                   {u'\u02A3', 0, u"dz"},
        {u'\u02A6', 0, u"ts"},                   {u'\u00B9', 0, u"1"},
        {u'\u00B2', 0, u"2"},                    {u'\u00B3', 0, u"3"},
        {u'\u2074', 0, u"4"},                    {u'\u2075', 0, u"5"},
        {u':', 0, u"\u02D0"},                    {u'\u02E5', 0, u"5"},
        {u'\u02E6', 0, u"4"},                    {u'\u02E7', 0, u"3"},
        {u'\u02E8', 0, u"2"},                    {u'\u02E9', 0, u"1"},
    };
    const QChar *in = input.constData();
    const int n = input.size();
    QString s;
    int copied = 0; // input before this is in s
    for (int i = 0; i < n;) {
        const char16_t c = in[i].unicode();
        const auto *rule = std::begin(rules);
        for (; rule != std::end(rules); ++rule)
            if (rule->first == c && (!rule->second || (i + 1 < n && in[i + 1].unicode() == rule->second))) break;
        if (rule == std::end(rules)) {
            ++i;
            continue;
        }
        if (s.isNull()) s.reserve(n + 8);
        s.append(in + copied, i - copied);
        s.append(QString::fromUtf16(rule->to));
        i += rule->second ? 2 : 1;
        copied = i;
    }
    if (s.isNull()) s = input;
    else s.append(in + copied, n - copied);
    // No step above reads or writes these digits, so where they are mapped
    // does not matter.
    s = standardizeLaterToneDigits(s);
    // Written only where a letter changes: a text shared stays shared.
    for (int k = 0; k < s.size(); ++k) {
        const ushort u = s.at(k).unicode();
        if (u >= 0xFF21 && u <= 0xFF3A) s[k] = QChar(ushort(u - 0xFF21 + 'A'));
        else if (u >= 0xFF41 && u <= 0xFF5A) s[k] = QChar(ushort(u - 0xFF41 + 'a'));
    }
    // Citation tone, then sandhi tone after a hyphen or a superscript minus:
    // the sandhi digits are written as subscripts, one notation for all.
    auto digit = [&](int k) { return k >= 0 && k < s.size() && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9'); };
    for (int k = 1; k + 1 < s.size(); ++k) {
        if ((s[k] != QLatin1Char('-') && s[k] != QChar(0x207B)) || !digit(k - 1) || !digit(k + 1)) continue;
        int end = k + 1;
        while (digit(end)) ++end;
        s.replace(k, end - k, subscriptDigits(s.mid(k + 1, end - k - 1)));
    }
    return s;
}

QString standardizeLaterToneDigits(const QString &input) {
    QString s = input;
    for (int k = 0; k < s.size(); ++k) {
        const ushort u = s.at(k).unicode();
        if (u == 0x2070) s[k] = QLatin1Char('0');
        else if (u >= 0x2076 && u <= 0x2079) s[k] = QChar(ushort(u - 0x2070 + '0'));
    }
    return s;
}

} // namespace chars

void CharSet::set(const QString &text) {
    text_ = text;
    cps_.clear();
    for (uint cp : text::codePoints(text)) cps_.insert(cp);
}

void CharSet::remove(uint cp) {
    if (!cps_.remove(cp)) return;
    text_ = text_.remove(text::fromCodePoint(cp));
}

void CharSet::append(uint cp) {
    text_ += text::fromCodePoint(cp);
    cps_.insert(cp);
}

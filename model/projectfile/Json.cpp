/*
 * Reads JSON through simdjson and hands it out as Value, Object and Array, which answer a missing
 * member or a wrong type with an undefined or empty result. Document::parse reads the whole text
 * at once; when simdjson refuses it, badUtf8 or Locator goes over the bytes again to find the
 * place for the message. Document::parseByRecords uses Outline to cut named tables of the root
 * into records, which are parsed one at a time when an Array is indexed. Values refer to memory
 * held by the parsers and are valid until the parser concerned parses again.
 */
#include "model/projectfile/Json.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace projectjson {

using simdjson::dom::element_type;

Value::Type Value::type() const {
    if (!defined_) return Type::Undefined;
    // A table cut into records has no element in e_, so records_ is asked before e_ here and in
    // the conversions below.
    if (records_) return Type::Array;
    switch (e_.type()) {
    case element_type::ARRAY: return Type::Array;
    case element_type::OBJECT: return Type::Object;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return Type::Number;
    case element_type::STRING: return Type::String;
    case element_type::BOOL: return Type::Bool;
    case element_type::NULL_VALUE: return Type::Null;
    }
    return Type::Undefined;
}

bool Value::toBool() const {
    bool b = false;
    // get() returns an error code, zero for success, so another type gives false.
    return defined_ && !records_ && !e_.get_bool().get(b) && b;
}

double Value::toDouble() const {
    if (!defined_ || records_) return 0.0;
    switch (e_.type()) {
    case element_type::INT64: return double(int64_t(e_.get_int64()));
    // simdjson reports UINT64 for whole numbers too large for int64. Above 2^53 the conversion to
    // double may round.
    case element_type::UINT64: return double(uint64_t(e_.get_uint64()));
    case element_type::DOUBLE: return double(e_.get_double());
    default: return 0.0;
    }
}

std::string_view Value::bytes() const {
    std::string_view s;
    // Something that is not a string and an empty string look the same here; type() tells them
    // apart.
    if (!defined_ || records_ || e_.get_string().get(s)) return {};
    return s;
}

QString Value::toString() const {
    const std::string_view s = bytes();
    return QString::fromUtf8(s.data(), int(s.size()));
}

Object Value::toObject() const {
    simdjson::dom::object o;
    if (!defined_ || records_ || e_.get_object().get(o)) return Object();
    // tables_ is set on the root value alone, so a nested object with a member named like a table
    // does not get the table's records.
    return Object(o, tables_);
}

Array Value::toArray() const {
    if (records_) return Array(records_);
    simdjson::dom::array a;
    if (!defined_ || e_.get_array().get(a)) return Array();
    return Array(a);
}

namespace {

quint32 keyHash(std::string_view key) {
    quint32 h = 2166136261u; // FNV-1a
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // change the upper bits of the hash.
    for (const char c : key) h = (h ^ quint8(c)) * 16777619u;
    return h;
}

} // namespace

// Builds a small hash index over the members; larger objects stay unindexed and are searched
// through simdjson. A slot holds a member's position in fields_ plus one, with 0 for empty. It is
// one byte wide, so maxIndexed must not exceed 255.
Object::Object(simdjson::dom::object o, const Tables *tables) : o_(o), tables_(tables), defined_(true) {
    const size_t n = o.size();
    if (n > size_t(maxIndexed)) return;
    indexed_ = true;
    int size = 4;
    while (size < int(n) * 2) size *= 2;
    // The size is a power of two, so that the mask works, and at least twice the number of
    // members: 5 members get 16 slots. The free slots are what ends a search for an absent key.
    slots_.resize(size);
    std::fill(slots_.begin(), slots_.end(), quint8(0));
    const quint32 mask = quint32(size - 1);
    for (const auto field : o) {
        for (quint32 at = keyHash(field.key) & mask;; at = (at + 1) & mask) {
            const quint8 taken = slots_[int(at)];
            if (!taken) {
                fields_.append({field.key, field.value});
                slots_[int(at)] = quint8(fields_.size());
                break;
            }
            // The first of several equal keys keeps its value; the later ones are only noted for
            // repeatedKey().
            if (fields_[taken - 1].key == field.key) {
                repeated_ = true;
                break;
            }
        }
    }
}

Value Object::value(std::string_view key) const {
    if (!defined_) return Value();
    // Tables come first: the parsed document holds just an empty array in their place, and looking
    // there would make the table seem empty.
    if (tables_)
        if (const Records *records = tables_->find(key)) return Value(records);
    if (indexed_) {
        const quint32 mask = quint32(slots_.size() - 1);
        for (quint32 at = keyHash(key) & mask;; at = (at + 1) & mask) {
            const quint8 taken = slots_[int(at)];
            if (!taken) return Value();
            if (fields_[taken - 1].key == key) return Value(fields_[taken - 1].value);
        }
    }
    simdjson::dom::element e;
    if (o_.at_key(key).get(e)) return Value();
    return Value(e);
}

std::optional<std::string_view> Object::repeatedKey() const {
    // An index that met no repeated key already gives the answer. An object too large for the
    // index is sorted and compared on each call.
    if (!defined_ || (indexed_ && !repeated_)) return std::nullopt;
    // Only when there is one: the first in byte order of the keys given
    // more than once, whatever their order in the file.
    QVarLengthArray<std::string_view, 16> keys;
    for (const auto field : o_) keys.append(field.key);
    std::sort(keys.begin(), keys.end());
    const auto it = std::adjacent_find(keys.begin(), keys.end());
    if (it != keys.end()) return *it;
    return std::nullopt;
}

Array::Array(simdjson::dom::array a) {
    // Copies the elements out, since simdjson reaches the nth element of an array by walking from
    // the start.
    items_.reserve(int(a.size()));
    for (const simdjson::dom::element e : a) items_.append(e);
}

int Array::size() const { return records_ ? records_->size() : items_.size(); }

Value Array::operator[](int i) const {
    if (i < 0 || i >= size()) return Value();
    // A record is parsed anew on each access, so a loop should keep the Value it got for the
    // current index rather than index again.
    return records_ ? records_->at(i) : Value(items_[i]);
}

// One parser serves the whole table, so asking for a record ends the life of the Values taken from
// the previous one. The index is not checked here; Array::operator[] does that.
Value Records::at(int i) const {
    const std::string_view span = spans_[size_t(i)];
    simdjson::dom::element e;
    // The bytes after a record are the rest of the document and its padding.
    if (parser_.parse(span.data(), span.size(), false).get(e)) throw Unsplit();
    return Value(e);
}

const Records *Tables::find(std::string_view name) const {
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return records[k].get();
    return nullptr;
}

namespace {

// The four blanks JSON allows; other white space, such as a no-break space, counts as content.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The offset of the first byte that does not belong to valid UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF), or -1.
qint64 badUtf8(const uchar *p, qint64 n) {
    qint64 i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        uint min;
        uint cp;
        // min is the smallest code point that needs this length. For C0 80 the bits give 0, below
        // 0x80, so it is refused as overlong; ED A0 80 gives 0xD800, a surrogate.
        if ((c & 0xE0) == 0xC0) more = 1, min = 0x80, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) more = 2, min = 0x800, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) more = 3, min = 0x10000, cp = c & 0x07;
        else return i;
        for (int k = 1; k <= more; ++k) {
            // A bad or absent continuation byte is reported at its lead byte: in E4 B8 41 the
            // offset is that of E4.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += more + 1;
    }
    return -1;
}

// Where a document that simdjson refused goes wrong, and how. Used only to
// explain a refusal: it follows the grammar of JSON without building
// anything.
struct Fault {
    qint64 at = -1;   // offset of the offending byte; -1 when not found
    bool cut = false; // the document stops before it is complete
    QString what;
};

// A small state machine: want says what may come next, and open holds the brackets not yet closed.
// A result with at -1 and cut false means that nothing wrong was found.
class Locator {
public:
    Locator(const char *p, qint64 n) : p_(p), n_(n) {}

    Fault run(qint64 from) {
        i_ = from;
        enum class Want { Value, KeyOrEnd, Key, Colon, CommaOrEnd };
        Want want = Want::Value;
        std::vector<char> open;
        for (;;) {
            while (i_ < n_ && isSpace(p_[i_])) ++i_;
            if (i_ >= n_) {
                // The end of the text is right only when the root value is finished and nothing is
                // open; anywhere else the document was cut short.
                if (open.empty() && want == Want::CommaOrEnd) return Fault(); // complete
                return cut();
            }
            if (want == Want::CommaOrEnd && open.empty())
                return fault(i_, QStringLiteral("在记音词表结束之后还有内容"));
            const char c = p_[i_];
            switch (want) {
            case Want::Colon:
                if (c != ':') return fault(i_, QStringLiteral("缺少冒号"));
                ++i_;
                want = Want::Value;
                continue;
            case Want::CommaOrEnd:
                if (c == ',') {
                    ++i_;
                    // After a comma an object needs a key and an array a value, so a closing
                    // bracket right after the comma is reported.
                    want = open.back() == '{' ? Want::Key : Want::Value;
                } else if ((c == '}' && open.back() == '{') || (c == ']' && open.back() == '[')) {
                    ++i_;
                    open.pop_back();
                } else {
                    return fault(i_, QStringLiteral("缺少逗号或括号"));
                }
                continue;
            case Want::KeyOrEnd:
                if (c == '}') {
                    ++i_;
                    open.pop_back();
                    want = Want::CommaOrEnd;
                    continue;
                }
                [[fallthrough]];
            case Want::Key:
                if (c != '"') return fault(i_, QStringLiteral("缺少键名"));
                if (Fault f = string(); f.cut || f.at >= 0) return f;
                want = Want::Colon;
                continue;
            case Want::Value:
                break;
            }
            if (c == '{' || c == '[') {
                // Tested before the push, so maxDepth levels are accepted and the next one is
                // reported at its bracket.
                if (int(open.size()) >= Document::maxDepth)
                    return fault(i_, QStringLiteral("嵌套超过%1层").arg(Document::maxDepth));
                open.push_back(c);
                ++i_;
                want = c == '{' ? Want::KeyOrEnd : Want::Value;
                // An empty array is settled here, so that Want::Value need not accept a closing
                // bracket. In [1,] the bracket after the comma therefore reaches literal() and is
                // reported there.
                if (c == '[') {
                    while (i_ < n_ && isSpace(p_[i_])) ++i_;
                    if (i_ < n_ && p_[i_] == ']') {
                        ++i_;
                        open.pop_back();
                        want = Want::CommaOrEnd;
                    }
                }
                continue;
            }
            Fault f;
            if (c == '"') f = string();
            else if (c == '-' || (c >= '0' && c <= '9')) f = number();
            else f = literal();
            if (f.cut || f.at >= 0) return f;
            want = Want::CommaOrEnd;
        }
    }

private:
    Fault cut() const {
        Fault f;
        f.cut = true;
        return f;
    }
    static Fault fault(qint64 at, const QString &what) {
        Fault f;
        f.at = at;
        f.what = what;
        return f;
    }
    // Gives 0 to 0xFFFF, -1 for a character that is no hex digit, or -2 when the text ends before
    // four characters; string() turns -2 into a cut document.
    int hex4(qint64 at) const {
        if (at + 4 > n_) return -2;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = p_[at + k];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return -1;
        }
        return v;
    }
    Fault string() {
        // On success i_ is left past the closing quote. Errors in an escape are reported at its
        // backslash, kept in at.
        ++i_; // the opening quote
        while (i_ < n_) {
            const uchar c = uchar(p_[i_]);
            if (c == '"') {
                ++i_;
                return Fault();
            }
            if (c < 0x20) return fault(i_, QStringLiteral("文字中有未转义的控制字符"));
            if (c != '\\') {
                ++i_;
                continue;
            }
            const qint64 at = i_;
            if (i_ + 1 >= n_) return cut();
            const char e = p_[i_ + 1];
            // strchr also finds the terminating zero of its list, so a zero byte after the
            // backslash has to be excluded by hand.
            if (std::strchr("\"\\/bfnrt", e) && e) {
                i_ += 2;
                continue;
            }
            if (e != 'u') return fault(at, QStringLiteral("有无效的转义符"));
            const int unit = hex4(i_ + 2);
            if (unit == -2) return cut();
            if (unit < 0) return fault(at, QStringLiteral("有无效的转义符"));
            i_ += 6;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fault(at, QStringLiteral("有不成对的代理项转义"));
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i_ + 6 > n_) return cut();
                const int low = p_[i_] == '\\' && p_[i_ + 1] == 'u' ? hex4(i_ + 2) : -1;
                if (low < 0xDC00 || low > 0xDFFF) return fault(at, QStringLiteral("有不成对的代理项转义"));
                i_ += 6;
            }
        }
        return cut();
    }
    Fault number() {
        const qint64 start = i_;
        auto digits = [&] {
            const qint64 from = i_;
            while (i_ < n_ && p_[i_] >= '0' && p_[i_] <= '9') ++i_;
            return i_ - from;
        };
        const QString bad = QStringLiteral("有无效的数字");
        if (p_[i_] == '-') ++i_;
        if (i_ >= n_) return cut();
        const qint64 intStart = i_;
        const qint64 intDigits = digits();
        if (intDigits == 0) return fault(start, bad);
        // A leading zero may stand alone, as in 0 or 0.5, but 01 is refused.
        if (intDigits > 1 && p_[intStart] == '0') return fault(start, bad);
        bool whole = true;
        if (i_ < n_ && p_[i_] == '.') {
            ++i_;
            whole = false;
            if (i_ >= n_) return cut();
            if (digits() == 0) return fault(start, bad);
        }
        if (i_ < n_ && (p_[i_] == 'e' || p_[i_] == 'E')) {
            ++i_;
            whole = false;
            if (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-')) ++i_;
            if (i_ >= n_) return cut();
            if (digits() == 0) return fault(start, bad);
        }
        // strtod needs a terminating zero, which the text does not have after the number.
        const std::string token(p_ + start, size_t(i_ - start));
        bool inRange;
        // Whole numbers have to fit the types simdjson gives them: int64 with a minus sign, uint64
        // without. Others have to be finite as a double, so 1e999 is out of range.
        if (whole && token[0] == '-') {
            int64_t v;
            inRange = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc();
        } else if (whole) {
            uint64_t v;
            inRange = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc();
        } else {
            inRange = std::isfinite(std::strtod(token.c_str(), nullptr));
        }
        if (!inRange) return fault(start, QStringLiteral("的数字超出范围"));
        return Fault();
    }
    Fault literal() {
        for (const char *word : {"true", "false", "null"}) {
            const qint64 size = qint64(std::strlen(word));
            // Compares only as many bytes as are left: a text ending in "tr" matches the start of
            // true and counts as cut, not as malformed.
            const qint64 have = std::min(size, n_ - i_);
            if (std::memcmp(p_ + i_, word, size_t(have)) != 0) continue;
            if (have < size) return cut();
            i_ += size;
            return Fault();
        }
        return fault(i_, QStringLiteral("格式有误"));
    }

    const char *p_;
    qint64 n_;
    qint64 i_ = 0;
};

// Where the tables of a document lie, found by following its strings and
// brackets only: nothing is decoded or checked here. Each piece cut out is
// parsed afterwards, and the pieces put back together make the document
// again, so a document cut wrongly here fails there.
class Outline {
public:
    Outline(const char *p, size_t n) : p_(p), n_(n) {}

    // The end of the string whose opening quote is at `i`, past its closing
    // quote; n_ when it does not end.
    size_t string(size_t i) const {
        for (++i; i < n_; ++i) {
            if (p_[i] == '"') return i + 1;
            // Steps over the escaped byte, so an escaped quote does not end the string.
            if (p_[i] == '\\') ++i;
        }
        return n_;
    }
    size_t blanks(size_t i) const {
        while (i < n_ && isSpace(p_[i])) ++i;
        return i;
    }
    // The end of the object or array opening at `i`, past its closing
    // bracket; n_ when it does not end.
    size_t container(size_t i) const {
        int depth = 0;
        while (i < n_) {
            const char c = p_[i];
            if (c == '"') {
                i = string(i);
                continue;
            }
            // Both kinds of bracket share one count. A mismatched pair passes here and is refused
            // when the piece is parsed.
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return n_;
    }
    // The records of the array opening at `i`, each an object, separated by
    // single commas; the end of the array, past its bracket, or 0.
    size_t records(size_t i, std::vector<std::string_view> &out) const {
        i = blanks(i + 1);
        if (i < n_ && p_[i] == ']') return i + 1;
        for (;;) {
            if (i >= n_ || p_[i] != '{') return 0;
            const size_t end = container(i);
            // n_ also stands for a container that does not end. One that ends exactly there leaves
            // no room for the array's own bracket, so refusing both is right.
            if (end >= n_) return 0;
            out.emplace_back(p_ + i, end - i);
            i = blanks(end);
            if (i < n_ && p_[i] == ']') return i + 1;
            if (i >= n_ || p_[i] != ',') return 0;
            i = blanks(i + 1);
        }
    }

private:
    const char *p_;
    size_t n_;
};

} // namespace

// Returns false for whatever it cannot split or parse, without a reason; parse() is the one that
// gives messages. root_, text_ and tables_ change only on success.
bool Document::parseByRecords(const QByteArray &given, std::initializer_list<std::string_view> tables) {
    QByteArray data = given;
    // simdjson reads some bytes past the end of what it parses. reserve() gives data its own
    // larger buffer when needed and leaves the caller's array as it was.
    if (qint64(data.capacity()) - qint64(data.size()) < padding) data.reserve(data.size() + padding);
    const char *p = data.constData();
    const size_t n = size_t(data.size());
    size_t start = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const Outline outline(p, n);
    start = outline.blanks(start);
    if (start >= n || p[start] != '{') return false;

    Tables found;
    size_t largest = 0;
    // All but the records, parsed at once: the document with every table
    // written as [].
    QByteArray rest;
    size_t copied = start; // what `rest` holds so far ends here
    // The members of the root: a string at its level followed by a colon
    // is a key.
    int depth = 0;
    for (size_t i = start; i < n;) {
        const char c = p[i];
        if (c == '"') {
            const size_t end = outline.string(i);
            if (end >= n) return false;
            const size_t colon = outline.blanks(end);
            // Strings at deeper levels and strings that are values are stepped over whole, so
            // brackets inside them do not disturb depth.
            if (depth != 1 || colon >= n || p[colon] != ':') {
                i = end;
                continue;
            }
            const std::string_view key(p + i + 1, end - i - 2);
            const size_t value = outline.blanks(colon + 1);
            const auto name = std::find(tables.begin(), tables.end(), key);
            if (name == tables.end() || value >= n || p[value] != '[') {
                // Goes on at the value itself, so that an opening bracket there is counted in
                // depth.
                i = value;
                continue;
            }
            if (found.find(key)) return false; // given twice: reading it whole says so
            auto records = std::make_unique<Records>();
            const size_t close = outline.records(value, records->spans_);
            if (close == 0) return false;
            for (const std::string_view span : records->spans_) largest = std::max(largest, span.size());
            // Copies up to the table's opening bracket, writes [] and resumes after the closing
            // one: {"a":1,"t":[{"b":2}],"c":3} leaves {"a":1,"t":[],"c":3}.
            rest.append(p + copied, int(value - copied)).append("[]");
            copied = close;
            found.names.push_back(*name);
            found.records.push_back(std::move(records));
            i = close;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        ++i;
    }
    // What follows the root, if anything, is in `rest` too.
    rest.append(p + copied, int(n - copied));
    // A record lies two levels inside the document.
    for (const auto &records : found.records)
        if (records->parser_.allocate(std::max<size_t>(largest, 64), maxDepth - 2)) return false;
    // allocate() sets the nesting limit along with the capacity; a result other than zero is an
    // error.
    if (parser_.allocate(std::max<size_t>(size_t(rest.size()), 64), maxDepth)) return false;
    simdjson::dom::element root;
    // simdjson keeps its own copy of the strings, so rest may end with this function.
    if (parser_.parse(rest.constData(), size_t(rest.size())).get(root)) return false;
    // Shares the buffer the spans point into and keeps it alive. Changing text_ later could move
    // the bytes and leave the spans dangling.
    text_ = data;
    tables_ = std::move(found);
    // root_ points to this Document's own tables_, so the Document must stay at the same address
    // while its Values are in use.
    root_ = Value(root, &tables_);
    return true;
}

std::optional<QString> Document::parse(const QByteArray &data) {
    const char *p = data.constData();
    qint64 n = data.size();
    // A byte-order mark is no part of JSON, but editors put one in front.
    qint64 start = 0;
    if (data.startsWith("\xEF\xBB\xBF")) start = 3;
    qint64 first = start;
    while (first < n && isSpace(p[first])) ++first;
    if (first >= n) {
        // A byte-order mark with nothing but blanks after it is not empty to trimmed() and gets
        // the next message; the first test there keeps p[first] inside the data.
        if (data.trimmed().isEmpty()) return QStringLiteral("文件是空的，不是记音词表。");
    }
    if (first >= n || (p[first] != '{' && p[first] != '[')) return QStringLiteral("文件不是记音词表：它不是记音词表那样的文本文件。");

    const size_t size = size_t(n - start);
    if (parser_.allocate(std::max<size_t>(size, 64), maxDepth))
        return QStringLiteral("文件不是记音词表：内容太多，无法读取。");
    simdjson::dom::element root;
    // With enough spare room behind the text simdjson can read in place; otherwise it is told to
    // make a padded copy.
    const bool padded = qint64(data.capacity()) - n >= padding;
    const simdjson::error_code error = parser_.parse(p + start, size, !padded).get(root);
    if (!error) {
        root_ = Value(root);
        return std::nullopt;
    }

    // Refused: find the place for the message.
    qint64 end = n;
    while (end > start && isSpace(p[end - 1])) --end;
    if (error == simdjson::UTF8_ERROR) {
        // Searched from the start of the file, byte-order mark included, so the offset is the
        // file's own. Messages count bytes from 1.
        const qint64 at = badUtf8(reinterpret_cast<const uchar *>(p), n);
        if (at >= 0) return QStringLiteral("文件不是记音词表：第%1字节处不是UTF-8文字。").arg(at + 1);
        return QStringLiteral("文件不是记音词表：其中有不是UTF-8的文字。");
    }
    const Fault f = Locator(p, n).run(start);
    // end leaves out trailing blanks: for {"a":1 and a line break, 7 bytes in all, the message
    // names byte 6.
    if (f.cut) return QStringLiteral("文件在第%1字节处中断，记音词表不完整。").arg(end);
    if (f.at >= 0) return QStringLiteral("文件不是记音词表：第%1字节处%2。").arg(f.at + 1).arg(f.what);
    // Reached when simdjson refused the text but Locator found nothing wrong; the error code then
    // gives a message without a place.
    switch (error) {
    case simdjson::DEPTH_ERROR: return QStringLiteral("文件不是记音词表：嵌套超过%1层。").arg(maxDepth);
    case simdjson::NUMBER_ERROR: return QStringLiteral("文件不是记音词表：有无效的数字。");
    case simdjson::STRING_ERROR: return QStringLiteral("文件不是记音词表：有无效的转义符。");
    case simdjson::UNESCAPED_CHARS: return QStringLiteral("文件不是记音词表：文字中有未转义的控制字符。");
    default: return QStringLiteral("文件不是记音词表：格式有误。");
    }
}

} // namespace projectjson

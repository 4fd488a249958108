#include "model/JsonTree.h"

#include <cstring>

namespace jsontree {

namespace {

// Deeper documents are no project file; QJsonDocument explains them.
constexpr int maxDepth = 64;
// Whole numbers of up to this many digits fit in 32 bits.
constexpr int maxDigits = 9;

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

class Document::Parser {
public:
    Parser(Document &doc, const char *begin, const char *end) : d_(doc), begin_(begin), p_(begin), end_(end) {}

    bool document() {
        skipSpace();
        if (p_ == end_ || *p_ != '{') return false;
        if (!value(d_.root_, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && isSpace(*p_)) ++p_;
    }

    static Slot slot(uint32_t type, bool flag, uint32_t count, uint32_t at) {
        return {type | (flag ? 8u : 0u) | (count << 4), at};
    }

    bool value(Slot &out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"': {
            uint32_t offset, size;
            bool escaped;
            if (!string(offset, size, escaped)) return false;
            out = slot(QJsonValue::String, escaped, size, offset);
            return true;
        }
        case 't': return literal("true", QJsonValue::Bool, true, out);
        case 'f': return literal("false", QJsonValue::Bool, false, out);
        case 'n': return literal("null", QJsonValue::Null, false, out);
        default: return number(out);
        }
    }

    template <size_t N> bool literal(const char (&word)[N], uint32_t type, bool flag, Slot &out) {
        if (size_t(end_ - p_) < N - 1 || std::memcmp(p_, word, N - 1) != 0) return false;
        p_ += N - 1;
        out = slot(type, flag, 0, 0);
        return true;
    }

    // Only -?(0|[1-9][0-9]*), short enough for 32 bits; anything else (a
    // fraction, an exponent, a long number) is left to QJsonDocument.
    bool number(Slot &out) {
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        const char *digits = p_;
        int32_t v = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
            if (p_ - digits == maxDigits) return false;
            v = v * 10 + (*p_ - '0');
            ++p_;
        }
        const ptrdiff_t n = p_ - digits;
        if (n == 0 || (n > 1 && *digits == '0')) return false;
        if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        out = slot(QJsonValue::Double, false, 0, uint32_t(negative ? -v : v));
        return true;
    }

    // The bytes between the quotes, checked: valid UTF-8 without control
    // characters or noncharacters, escapes well formed and not naming
    // surrogates or NUL.
    bool string(uint32_t &offset, uint32_t &size, bool &escaped) {
        ++p_; // the opening quote
        const char *start = p_;
        escaped = false;
        for (;;) {
            // The common case: printable ASCII.
            while (p_ != end_ && uchar(*p_) >= 0x20 && uchar(*p_) < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
            if (p_ == end_) return false;
            const uchar c = uchar(*p_);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                if (!escape()) return false;
                continue;
            }
            if (!utf8()) return false;
        }
        offset = uint32_t(start - begin_);
        size = uint32_t(p_ - start);
        ++p_; // the closing quote
        return true;
    }

    bool escape() {
        ++p_; // the backslash
        if (p_ == end_) return false;
        switch (*p_) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': ++p_; return true;
        case 'u': {
            if (end_ - p_ < 5) return false;
            uint v = 0;
            for (int k = 1; k <= 4; ++k) {
                const int h = hexDigit(p_[k]);
                if (h < 0) return false;
                v = v * 16 + uint(h);
            }
            if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
            p_ += 5;
            return true;
        }
        default: return false;
        }
    }

    // One multi-byte UTF-8 character, strictly: no overlong forms, no
    // surrogates, nothing above U+10FFFF, no noncharacters.
    bool utf8() {
        const uchar c = uchar(*p_);
        int more;
        uint cp, min;
        if (c >= 0xC2 && c <= 0xDF) { more = 1; cp = c & 0x1F; min = 0x80; }
        else if (c >= 0xE0 && c <= 0xEF) { more = 2; cp = c & 0x0F; min = 0x800; }
        else if (c >= 0xF0 && c <= 0xF4) { more = 3; cp = c & 0x07; min = 0x10000; }
        else return false;
        if (end_ - p_ <= more) return false;
        for (int k = 1; k <= more; ++k) {
            const uchar b = uchar(p_[k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
        p_ += more + 1;
        return true;
    }

    // The items of an array or the members of an object, from the opening
    // bracket to `close`, each read by `item` and separated by commas.
    template <class F>
    bool items(char close, F &&item) {
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == close) {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (!item()) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == close) { ++p_; return true; }
            return false;
        }
    }

    // The items read since `from` move from the list of those still open
    // to the document's, where the container's slot finds them together.
    template <class T>
    Slot settle(QJsonValue::Type type, std::vector<T> &open, std::vector<T> &done, size_t from) {
        const Slot s = slot(type, false, uint32_t(open.size() - from), uint32_t(done.size()));
        done.insert(done.end(), open.begin() + ptrdiff_t(from), open.end());
        open.resize(from);
        return s;
    }

    bool array(Slot &out, int depth) {
        if (depth > maxDepth) return false;
        const size_t from = elements_.size();
        const bool read = items(']', [&] {
            Slot v;
            if (!value(v, depth)) return false;
            elements_.push_back(v);
            return true;
        });
        if (!read) return false;
        out = settle(QJsonValue::Array, elements_, d_.elements_, from);
        return true;
    }

    bool object(Slot &out, int depth) {
        if (depth > maxDepth) return false;
        const size_t from = members_.size();
        const bool read = items('}', [&] {
            if (p_ == end_ || *p_ != '"') return false;
            Member m;
            uint32_t size;
            bool escaped;
            if (!string(m.key, size, escaped) || escaped) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            if (!value(m.value, depth)) return false;
            members_.push_back(m);
            return true;
        });
        if (!read) return false;
        out = settle(QJsonValue::Object, members_, d_.members_, from);
        return true;
    }

    Document &d_;
    const char *begin_;
    const char *p_;
    const char *end_;
    // The elements and members of the arrays and objects still open.
    std::vector<Slot> elements_;
    std::vector<Member> members_;
};

bool Document::parse(const QByteArray &data) {
    data_ = data.constData();
    root_ = Slot();
    elements_.clear();
    members_.clear();
    // Counts and offsets are kept in 28 and 32 bits.
    if (quint64(data.size()) >= (quint64(1) << 28)) return false;
    // Room for what a project file usually holds, so that the tables are not
    // copied while they grow.
    elements_.reserve(size_t(data.size()) / 16 + 16);
    members_.reserve(size_t(data.size()) / 8 + 16);
    Parser parser(*this, data.constData(), data.constData() + data.size());
    if (parser.document()) return true;
    root_ = Slot();
    elements_.clear();
    members_.clear();
    return false;
}

QString Document::text(Slot s) const {
    const char *p = data_ + s.at;
    const int size = int(s.head >> 4);
    if (!(s.head & 8)) return QString::fromUtf8(p, size);
    // Checked by the parser: every escape is complete and valid.
    const char *end = p + size;
    QString out;
    out.reserve(size);
    while (p != end) {
        const char *run = p;
        while (p != end && *p != '\\') ++p;
        if (p != run) out += QString::fromUtf8(run, int(p - run));
        if (p == end) break;
        ++p;
        switch (*p++) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case '/': out += QLatin1Char('/'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            ushort v = 0;
            for (int k = 0; k < 4; ++k) v = ushort(v * 16 + hexDigit(*p++));
            out += QChar(v);
            break;
        }
        }
    }
    return out;
}

QString Value::toString() const { return isString() ? doc_->text(slot_) : QString(); }

bool Value::rawString(const char **data, int *size) const {
    if (!isString() || (slot_.head & 8)) return false;
    *data = doc_->data_ + slot_.at;
    *size = int(slot_.head >> 4);
    return true;
}

Object Value::toObject() const { return isObject() ? Object(doc_, slot_) : Object(); }

Array Value::toArray() const { return isArray() ? Array(doc_, slot_) : Array(); }

Value Object::value(QLatin1String key) const {
    if (!doc_) return Value();
    const char *k = key.data();
    const int size = key.size();
    const Document::Member *m = doc_->members_.data() + first_;
    const Document::Member *end = m + count_;
    const Document::Member *found = nullptr;
    for (; m != end; ++m) {
        // Byte by byte: a stored key ends at its quote, which no key asked
        // for contains, so the comparison never runs past it.
        const char *stored = doc_->data_ + m->key;
        int i = 0;
        while (i < size && stored[i] == k[i]) ++i;
        if (i < size || stored[size] != '"') continue;
        if (found) throw AmbiguousKey();
        found = m;
    }
    return found ? Value(doc_, found->value) : Value();
}

Value Array::operator[](int i) const {
    if (!doc_ || i < 0 || uint32_t(i) >= count_) return Value();
    return Value(doc_, doc_->elements_[size_t(first_) + size_t(i)]);
}

} // namespace jsontree

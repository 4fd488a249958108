#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <cstdint>
#include <vector>

// A read-only JSON tree over the bytes it was parsed from, for reading large
// project files: all values of a document in a few flat arrays, strings left
// in place until asked for. QJsonDocument builds a container per object and
// array and copies every string, which for a project of many thousand
// records took longer than reading the records themselves.
//
// The parser accepts only plain, strict JSON, a subset of what QJsonDocument
// reads, and gives the same values for it. Everything else (any error, but
// also escapes for surrogates, numbers other than small whole numbers, deep
// nesting, a byte-order mark) is refused without a reason: the caller then
// reads the document with QJsonDocument, which decides and explains.
//
// Value, Object and Array mirror the parts of QJsonValue, QJsonObject and
// QJsonArray that the project reader uses, so that one reader serves both.
namespace jsontree {

class Document;
class Object;
class Array;

// A key met twice in an object where QJsonDocument would have decided which
// one counts: the caller reads the document with QJsonDocument instead.
struct AmbiguousKey {};

// A value as its parent holds it: the kind, and where its contents are.
struct Slot {
    uint32_t head = QJsonValue::Null; // a QJsonValue::Type, a flag (bit 3), a count (from bit 4)
    uint32_t at = 0;                  // a string's offset, a number, the first element or member
};

class Value {
public:
    Value() = default;
    Value(const Document *doc, Slot slot) : doc_(doc), slot_(slot) {}

    QJsonValue::Type type() const { return doc_ ? QJsonValue::Type(slot_.head & 7) : QJsonValue::Undefined; }
    bool isUndefined() const { return !doc_; }
    bool isNull() const { return type() == QJsonValue::Null; }
    bool isBool() const { return type() == QJsonValue::Bool; }
    bool isDouble() const { return type() == QJsonValue::Double; }
    bool isString() const { return type() == QJsonValue::String; }
    bool isArray() const { return type() == QJsonValue::Array; }
    bool isObject() const { return type() == QJsonValue::Object; }

    bool toBool() const { return isBool() && (slot_.head & 8); }
    double toDouble() const { return isDouble() ? double(int32_t(slot_.at)) : 0.0; }
    QString toString() const;
    // The bytes of a string as they stand in the document; false for any
    // other value, and for a string with escapes.
    bool rawString(const char **data, int *size) const;
    Object toObject() const;
    Array toArray() const;

private:
    const Document *doc_ = nullptr;
    Slot slot_;
};

// What an object and an array share: where their members or items lie in
// the document, and how many there are.
class Span {
public:
    Span() = default;
    Span(const Document *doc, Slot slot) : doc_(doc), first_(slot.at), count_(slot.head >> 4) {}

protected:
    const Document *doc_ = nullptr;
    uint32_t first_ = 0;
    uint32_t count_ = 0;
};

class Object : public Span {
public:
    using Span::Span;
    // Undefined when the key is absent; throws AmbiguousKey when it is there twice.
    Value value(QLatin1String key) const;
};

class Array : public Span {
public:
    using Span::Span;
    int size() const { return int(count_); }
    bool isEmpty() const { return count_ == 0; }
    Value operator[](int i) const; // undefined out of range
};

class Document {
public:
    // False when the bytes are not within the subset read here (see above);
    // `data` must outlive the document.
    bool parse(const QByteArray &data);
    bool isObject() const { return (root_.head & 7) == QJsonValue::Object; }
    Object object() const { return isObject() ? Object(this, root_) : Object(); }

private:
    friend class Value;
    friend class Object;
    friend class Array;

    struct Member {
        uint32_t key; // offset of the key's bytes, never escaped, up to the closing quote
        Slot value;
    };
    class Parser;

    QString text(Slot s) const;

    const char *data_ = nullptr;
    Slot root_;
    std::vector<Slot> elements_;  // of each array, together
    std::vector<Member> members_; // of each object, together
};

} // namespace jsontree

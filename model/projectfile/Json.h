#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <string_view>

#include <simdjson.h>

// The JSON of a project file, read with simdjson: strict JSON in valid UTF-8,
// nothing else. Value, Object and Array are thin views of the parsed document
// and live as long as the Document they came from.
namespace projectjson {

class Object;
class Array;

class Value {
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object };

    Value() = default;
    explicit Value(simdjson::dom::element e) : e_(e), defined_(true) {}

    Type type() const;
    bool isUndefined() const { return !defined_; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const;
    double toDouble() const;
    // A string's UTF-8 bytes, escapes resolved; empty for any other value.
    std::string_view bytes() const;
    QString toString() const;
    Object toObject() const;
    Array toArray() const;

private:
    simdjson::dom::element e_;
    bool defined_ = false;
};

class Object {
public:
    Object() = default;
    // Finds the fields in one pass, noting a key given twice on the way.
    explicit Object(simdjson::dom::object o);
    // Undefined when the key is absent.
    Value value(std::string_view key) const;
    // A key given more than once: which of them counts would be a guess.
    std::optional<std::string_view> repeatedKey() const;

private:
    struct Field {
        std::string_view key;
        simdjson::dom::element value;
    };
    // The objects of a project file have a few dozen fields at most; larger
    // ones (no project file has them) are searched field by field instead.
    static constexpr int maxIndexed = 64;

    simdjson::dom::object o_;
    bool defined_ = false;
    bool indexed_ = false;
    bool repeated_ = false;
    QVarLengthArray<Field, 16> fields_;
    // Open addressing by the hash of the key: a field's place in fields_
    // plus one, 0 for an empty slot; a power of two in size.
    QVarLengthArray<quint8, 32> slots_;
};

class Array {
public:
    Array() = default;
    explicit Array(simdjson::dom::array a);
    int size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    Value operator[](int i) const { return i >= 0 && i < items_.size() ? Value(items_[i]) : Value(); }

private:
    // Held by index: simdjson walks arrays in order only.
    QVarLengthArray<simdjson::dom::element, 8> items_;
};

class Document {
public:
    // Deeper documents are no project file; the project file itself is seven
    // levels deep.
    static constexpr int maxDepth = 64;
    // Bytes the parser may read past the end of the data. Data whose buffer
    // has this much room after its end is parsed where it lies; other data
    // is first copied into a buffer that has.
    static constexpr int padding = int(simdjson::SIMDJSON_PADDING);

    // Parses `data`; on failure returns the reason, in Chinese, naming the
    // byte where the file goes wrong when that can be found.
    std::optional<QString> parse(const QByteArray &data);
    Value root() const { return root_; }

private:
    simdjson::dom::parser parser_;
    Value root_;
};

} // namespace projectjson

#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <simdjson.h>

// The JSON of a project file, read with simdjson: strict JSON in valid UTF-8,
// nothing else. Value, Object and Array are thin views of the parsed document
// and live as long as the Document they came from; a record of a table read
// record by record (Document::parseByRecords) lives until the next record of
// that table is read.
namespace projectjson {

class Object;
class Array;
class Records;
struct Tables;

// Thrown when a record of a table read record by record is no valid JSON:
// the caller reads the whole document again, which names the fault.
struct Unsplit {};

class Value {
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object };

    Value() = default;
    explicit Value(simdjson::dom::element e, const Tables *tables = nullptr)
        : e_(e), tables_(tables), defined_(true) {}
    explicit Value(const Records *records) : records_(records), defined_(true) {}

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
    // A table read record by record, in place of e_.
    const Records *records_ = nullptr;
    // The root of a document whose tables are read record by record.
    const Tables *tables_ = nullptr;
    bool defined_ = false;
};

class Object {
public:
    Object() = default;
    // Finds the fields in one pass, noting a key given twice on the way.
    explicit Object(simdjson::dom::object o, const Tables *tables = nullptr);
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
    const Tables *tables_ = nullptr;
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
    explicit Array(const Records *records) : records_(records) {}
    int size() const;
    bool isEmpty() const { return size() == 0; }
    // A record of a table read record by record is read here (throws Unsplit).
    Value operator[](int i) const;

private:
    // Held by index: simdjson walks arrays in order only.
    QVarLengthArray<simdjson::dom::element, 8> items_;
    const Records *records_ = nullptr;
};

// A table of records, each read when it is asked for, by a parser of the
// size of one record.
class Records {
public:
    int size() const { return int(spans_.size()); }
    Value at(int i) const;

private:
    friend class Document;
    std::vector<std::string_view> spans_; // the records' bytes, in the document's buffer
    mutable simdjson::dom::parser parser_;
};

struct Tables {
    std::vector<std::string_view> names;
    std::vector<std::unique_ptr<Records>> records; // by name
    const Records *find(std::string_view name) const;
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
    // Parses `data`, an object whose members named in `tables` are arrays of
    // objects, all but those records at once and each record when it is
    // read (Array::operator[]). The tables of a project file hold nearly all
    // of it, and a parsed document takes about three times the memory of
    // its text, memory first touched while the user waits; record by record
    // only the text is held (open within 700 ms at 50,000 entries). False
    // when `data` is not of that shape or not valid JSON in a way seen here:
    // parse() then names the fault.
    bool parseByRecords(const QByteArray &data, std::initializer_list<std::string_view> tables);
    Value root() const { return root_; }

private:
    simdjson::dom::parser parser_;
    Value root_;
    QByteArray text_; // holds the records' bytes
    Tables tables_;
};

} // namespace projectjson

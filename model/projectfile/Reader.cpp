#include "model/projectfile/Reader.h"

#include "model/Chars.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Recordings.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"
#include "model/projectfile/Json.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <array>
#include <deque>
#include <string>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace projectfile {

namespace {

using projectjson::Array;
using projectjson::Object;
using projectjson::Value;

// Ids carry the kind of object they name, so that a reader of the file sees
// at once what a reference points to, and a reference of the wrong kind is
// caught on reading.
enum class Kind { Num, Word, Syllable, Morpheme };

// What the reader's messages call an object of the kind.
QString kindName(Kind k) {
    switch (k) {
    case Kind::Num: return QStringLiteral("编号");
    case Kind::Word: return QStringLiteral("词语");
    case Kind::Syllable: return QStringLiteral("音节");
    case Kind::Morpheme: return QStringLiteral("语素");
    }
    return QStringLiteral("?");
}

// Where in the file a value sits, kept as a chain of stack objects and only
// spelt out ("words[3].ipalist[0].syllables[1]") when something is wrong:
// formatting it for every value would cost more than the reading itself.
struct Where {
    const Where *parent = nullptr;
    const char *key = nullptr; // a field name, or none for an array index
    int index = -1;

    Where operator[](const char *k) const { return {this, k, -1}; }
    Where operator[](int i) const { return {this, nullptr, i}; }

    // The place in words a linguist can find in the file: "第12条词语的记音
    // （ipalist）第1项", the field's own name in brackets.
    QString text() const {
        if (isTop()) return QStringLiteral("最外层");
        std::vector<const Where *> chain;
        for (const Where *w = this; w; w = w->parent) chain.push_back(w);
        QString out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Where *w = *it;
            if (w->key) {
                if (!out.isEmpty()) out += QStringLiteral("的");
                out += fieldName(w->key, w->atTop());
            } else if (w->index >= 0) {
                const QString table = w->parent && w->parent->key && w->parent->atTop()
                                          ? tableRecord(w->parent->key) : QString();
                if (!table.isEmpty()) out = QStringLiteral("第%1条%2").arg(qint64(w->index) + 1).arg(table);
                else out += QStringLiteral("第%1项").arg(qint64(w->index) + 1);
            }
        }
        return out;
    }

    bool isTop() const { return !parent && !key && index < 0; }
    // A field of the top level, such as a table.
    bool atTop() const { return !parent || parent->isTop(); }

    // A record of a top-level table: "词语" for "words".
    static QString tableRecord(const char *table) {
        static const std::pair<const char *, const char *> names[] = {
            {"nums", "编号"}, {"words", "词语"}, {"syllables", "音节"}, {"morphemes", "语素"}};
        for (const auto &[key, name] : names)
            if (std::strcmp(key, table) == 0) return QString::fromUtf8(name);
        return QString();
    }
    // A field, in the top level (`top`) or in a record.
    static QString fieldName(const char *key, bool top) {
        static const std::pair<const char *, const char *> fields[] = {
            {"format", "格式"}, {"version", "格式版本"}, {"project", "词表设置"}, {"language", "语言信息"},
            {"id", "标识"}, {"num", "编号"}, {"gloss", "汉语"}, {"memo", "备注"},
            {"page", "显示的读音"}, {"point", "跳转"}, {"kind", "类型"}, {"to", "目标"},
            {"ipalist", "记音"}, {"name", "名称"}, {"audio", "录音文件"}, {"spans", "音节范围"}, {"syllable", "音节文字"}, {"manual", "手动切分"},
            {"cut", "切分位置"}, {"sm", "声母"}, {"ym", "韵母"}, {"sd", "声调"}, {"yf", "韵腹"},
            {"yw", "韵尾"}, {"jy", "介音"}, {"sandhi", "变调"}, {"smym", "声韵母"}, {"phoneme", "音位"}, {"wordij", "所在位置"},
            {"morpheme", "语素"}, {"init", "建成"}, {"deleted", "已解散"}, {"ipa", "读音"},
            {"sep", "分隔符"}, {"sepmode", "分隔方式"}, {"cutmode", "切分方式"},
            {"as_vowels", "切分到韵母的辅音"}, {"yw_vowels", "切分到韵尾的元音"},
            {"medials", "介音字母"}, {"cut_medials", "切分介音"},
            {"variants", "声韵母归并"}, {"consonants", "辅音字母"}, {"vowels", "元音字母"},
            {"diacritics", "附加符号"}, {"tones", "声调字母"}, {"not_ipa", "非IPA字符"},
            {"see_mp", "查看最小对立"}, {"ask", "重复编号的回答"}, {"last_saved_time", "上次保存时间"},
            {"log", "日志"}};
        if (top) {
            static const std::pair<const char *, const char *> tables[] = {
                {"nums", "编号表"}, {"words", "词语表"}, {"syllables", "音节表"}, {"morphemes", "语素表"}};
            for (const auto &[k, name] : tables)
                if (std::strcmp(k, key) == 0) return QStringLiteral("%1（%2）").arg(QString::fromUtf8(name), QLatin1String(key));
        } else if (std::strcmp(key, "words") == 0 || std::strcmp(key, "morphemes") == 0 ||
                   std::strcmp(key, "syllables") == 0) {
            // Lists inside a record: the project's entries and morphemes, the
            // syllables of a variant or the members of a morpheme.
            const char *name = key[0] == 'w' ? "词语列表" : key[0] == 'm' ? "语素列表" : "音节";
            return QStringLiteral("%1（%2）").arg(QString::fromUtf8(name), QLatin1String(key));
        }
        for (const auto &[k, name] : fields)
            if (std::strcmp(k, key) == 0) return QStringLiteral("%1（%2）").arg(QString::fromUtf8(name), QLatin1String(key));
        return QStringLiteral("“%1”").arg(QLatin1String(key));
    }
};

// An id's letter (0 to 3 for "nwsm") and serial when it has the form the
// writer gives ids: the letter, then a serial from 1 without leading zeros.
bool idParts(std::string_view id, int &letter, uint &serial) {
    if (id.size() < 2 || id.size() > 10) return false;
    switch (id[0]) {
    case 'n': letter = 0; break;
    case 'w': letter = 1; break;
    case 's': letter = 2; break;
    case 'm': letter = 3; break;
    default: return false;
    }
    if (id[1] < '1' || id[1] > '9') return false;
    quint64 v = 0;
    for (size_t k = 1; k < id.size(); ++k) {
        if (id[k] < '0' || id[k] > '9') return false;
        v = v * 10 + quint64(id[k] - '0');
    }
    if (v > quint64(INT_MAX)) return false;
    serial = uint(v);
    return true;
}

// Said once where a fault stops the reading.
QString unreadableRest() { return QStringLiteral("其余部分无法读取，没有检查。"); }

// Reads one file's JSON into a new word list, checking every field and
// reference on the way. A record found wrong is noted and left, and reading
// goes on with the next, so that the refusal lists every record wrong, not
// only the first; the cross-references are checked once every record has
// been read. The half-built word list is then destroyed with everything it
// made.
class Reader {
public:
    Reader(const QString &path, Wordlist &wl) : path_(path), wl_(wl) {}
    // Version 3 added the medial and the sandhi tone of every syllable, and
    // a fourth cut point; older files have neither.
    bool hasMedials() const { return version_ >= 3; }

    void read(const Value &document, ProjectFile::LoadInfo *info);

private:
    struct Target {
        Kind kind;
        int index;
    };

    // What is wrong in one record, and where: the record is left there.
    struct Refusal {
        QString problem;
    };
    [[noreturn]] void fail(const QString &where, const QString &what) const { throw Refusal{where + what}; }
    [[noreturn]] void fail(const Where &where, const QString &what) const { fail(where.text(), what); }
    // Runs `read` over one record; false when it was refused (noted).
    template <class F>
    bool attempt(F &&read) {
        try {
            read();
            return true;
        } catch (const Refusal &r) {
            note(r.problem);
            return false;
        }
    }
    // A file of millions of damaged records lists the first ones and counts
    // the rest, so that reading it stays within memory.
    static constexpr int kListed = 1000;
    void note(const QString &problem) {
        if (problems_.size() < kListed) problems_ << problem;
        else ++unlisted_;
    }

    static QString typeName(const Value &v) {
        switch (v.type()) {
        case Value::Type::Null: return QStringLiteral("空值（null）");
        case Value::Type::Bool: return QStringLiteral("真假值");
        case Value::Type::Number: return QStringLiteral("数字");
        case Value::Type::String: return QStringLiteral("文字");
        case Value::Type::Array: return QStringLiteral("列表");
        case Value::Type::Object: return QStringLiteral("对象");
        case Value::Type::Undefined: break;
        }
        return QStringLiteral("空缺");
    }
    static QString number(double d) {
        return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(d, 'f', 0) : QString::number(d);
    }

    Value need(const Object &o, const char *key, const Where &where) const {
        const Value v = o.value(key);
        if (v.isUndefined()) fail(where, QStringLiteral("缺少%1").arg(Where::fieldName(key, where.isTop())));
        return v;
    }
    QString asString(const Value &v, const Where &where) const {
        if (!v.isString()) fail(where, QStringLiteral("应为文字，实为%1").arg(typeName(v)));
        return v.toString();
    }
    bool asBool(const Value &v, const Where &where) const {
        if (!v.isBool()) fail(where, QStringLiteral("应为真假值（true或false），实为%1").arg(typeName(v)));
        return v.toBool();
    }
    Array asArray(const Value &v, const Where &where) const {
        if (!v.isArray()) fail(where, QStringLiteral("应为列表，实为%1").arg(typeName(v)));
        return v.toArray();
    }
    Object asObject(const Value &v, const Where &where) const {
        if (!v.isObject()) fail(where, QStringLiteral("应为对象，实为%1").arg(typeName(v)));
        const Object o = v.toObject();
        // JSON leaves open which of two equal keys counts; a file that has
        // them was not written by us, and reading one of them would be a guess.
        if (const auto key = o.repeatedKey())
            fail(where, QStringLiteral("的键“%1”出现了不止一次")
                            .arg(QString::fromUtf8(key->data(), int(key->size()))));
        return o;
    }
    // Indexes and counts: whole numbers from 0 to INT_MAX.
    int asIndex(const Value &v, const Where &where) const {
        if (!v.isNumber()) fail(where, QStringLiteral("应为整数，实为%1").arg(typeName(v)));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::floor(d)) fail(where, QStringLiteral("应为整数，实为%1").arg(number(d)));
        if (d < 0) fail(where, QStringLiteral("为负数%1").arg(number(d)));
        if (d > double(INT_MAX)) fail(where, QStringLiteral("的数%1太大").arg(number(d)));
        return int(d);
    }
    // A place in a recording: a non-negative number of seconds.
    double asSeconds(const Value &v, const Where &where) const {
        if (!v.isNumber()) fail(where, QStringLiteral("应为秒数，实为%1").arg(typeName(v)));
        const double d = v.toDouble();
        if (!std::isfinite(d)) fail(where, QStringLiteral("应为秒数，实为%1").arg(number(d)));
        if (d < 0) fail(where, QStringLiteral("为负数%1").arg(number(d)));
        return d;
    }
    QStringList asStrings(const Value &v, const Where &where) const {
        const Array a = asArray(v, where);
        QStringList out;
        out.reserve(a.size());
        for (int k = 0; k < a.size(); ++k) out << asString(a[k], where[k]);
        return out;
    }
    // A fixed-length array such as [entry, variant index, syllable index].
    Array tuple(const Value &v, int size, const char *form, const Where &where) const {
        const Array a = asArray(v, where);
        if (a.size() != size)
            fail(where, QStringLiteral("应为%1，实有%2项").arg(QString::fromUtf8(form)).arg(a.size()));
        return a;
    }
    QString string(const Object &o, const char *key, const Where &where) const {
        return asString(need(o, key, where), where[key]);
    }
    // The word list's shared copy of a text field (Wordlist::intern), found
    // by the field's bytes: the same initials, finals and tones recur in
    // every syllable, and decoding and hashing each again cost a fifth of
    // reading the file (open within 700 ms at 50,000 entries).
    QString interned(const Object &o, const char *key, const Where &where) const {
        const Value v = need(o, key, where);
        if (!v.isString()) return asString(v, where[key]); // refused there
        return interned(v);
    }
    QString interned(const Value &v) const {
        const std::string_view bytes = v.bytes();
        const auto known = internedBytes_.find(bytes);
        if (known != internedBytes_.end()) return known->second;
        const QString text = wl_.intern(v.toString());
        internedBytes_.emplace(kept(bytes), text);
        return text;
    }
    // The texts of `keys` in `o`, each as interned() gives it, found together
    // by all their bytes: a syllable's segments recur with it, and one look
    // up in place of nine keeps opening within 700 ms at 50,000 entries.
    template <size_t N>
    std::array<QString, N> internedAll(const Object &o, const std::array<const char *, N> &keys, const Where &where) const {
        std::array<Value, N> values;
        QVarLengthArray<char, 256> all;
        for (size_t k = 0; k < N; ++k) {
            values[k] = need(o, keys[k], where);
            if (!values[k].isString()) asString(values[k], where[keys[k]]); // refused there
            const std::string_view bytes = values[k].bytes();
            const int size = int(bytes.size());
            all.append(reinterpret_cast<const char *>(&size), int(sizeof size));
            all.append(bytes.data(), size);
        }
        const std::string_view key(all.constData(), size_t(all.size()));
        std::array<QString, N> texts;
        const auto known = internedTogether_.find(key);
        if (known != internedTogether_.end()) {
            std::copy(known->second.begin(), known->second.end(), texts.begin());
            return texts;
        }
        for (size_t k = 0; k < N; ++k) texts[k] = interned(values[k]);
        internedTogether_.emplace(kept(key), QVector<QString>(texts.begin(), texts.end()));
        return texts;
    }
    std::optional<QString> optString(const Object &o, const char *key, const Where &where) const {
        const Value v = o.value(key);
        if (v.isUndefined()) return std::nullopt;
        return asString(v, where[key]);
    }

    // A reference: an id of the given kind, or (when allowed) null.
    int resolve(const Value &v, Kind kind, const Where &where, bool nullable) const {
        if (v.isNull() && nullable) return -1;
        if (!v.isString())
            fail(where, QStringLiteral("应为%1的标识%2，实为%3")
                            .arg(kindName(kind), nullable ? QStringLiteral("或空值（null）") : QString(), typeName(v)));
        Target target{kind, -1};
        int letter;
        uint serial;
        if (bySerial(v, letter, serial)) {
            const std::vector<Target> &list = serialIds_[size_t(letter)];
            if (serial < list.size()) target = list[serial];
        } else {
            const auto it = ids_.constFind(v.toString());
            if (it != ids_.cend()) target = *it;
        }
        if (target.index < 0) fail(where, QStringLiteral("的标识“%1”在文件中不存在").arg(v.toString()));
        if (target.kind != kind)
            fail(where, QStringLiteral("应为%1，但“%2”是%3").arg(kindName(kind), v.toString(), kindName(target.kind)));
        return target.index;
    }
    // Whether the id has the form the writer gives ids, a letter of "nwsm"
    // and a serial ("s12"), with a serial no larger than the records of the
    // file: such ids are found by index in serialIds_, all others by text
    // in ids_.
    bool bySerial(const Value &v, int &letter, uint &serial) const {
        return idParts(v.bytes(), letter, serial) && serial <= serialBound_;
    }
    Num *numRef(const Value &v, const Where &where, bool nullable = false) const {
        const int k = resolve(v, Kind::Num, where, nullable);
        return k < 0 ? nullptr : nums_[size_t(k)];
    }
    Word *wordRef(const Value &v, const Where &where, bool nullable = false) const {
        const int k = resolve(v, Kind::Word, where, nullable);
        return k < 0 ? nullptr : words_[size_t(k)];
    }
    Syllable *syllableRef(const Value &v, const Where &where, bool nullable = false) const {
        const int k = resolve(v, Kind::Syllable, where, nullable);
        return k < 0 ? nullptr : syllables_[size_t(k)];
    }
    Morpheme *morphemeRef(const Value &v, const Where &where, bool nullable = false) const {
        const int k = resolve(v, Kind::Morpheme, where, nullable);
        return k < 0 ? nullptr : morphemes_[size_t(k)];
    }

    Array table(const Object &root, const char *name, Kind kind);
    Point point(const Value &v, const Where &where) const;
    void readNum(Num *n, const Object &o, const Where &where) const;
    void readWord(Word *w, const Object &o, const Where &where) const;
    QVector<Span> readSpans(const Value &value, const Variant &v, const Where &where) const;
    void readSyllable(Syllable *s, const Object &o, const Where &where) const;
    void readMorpheme(Morpheme *m, const Object &o, const Where &where) const;
    Settings readSettings(const Object &o, ProjectFile::LoadInfo *info) const;
    void readProject(const Object &o, ProjectFile::LoadInfo *info);
    void readLanguage(const Object &root) const;
    void readAll(const Value &document, ProjectFile::LoadInfo *info);
    void checkSyllablePlaces();
    void checkManualSegments();
    void checkFiledSyllables();
    void checkLiveMorphemes();
    void checkRedirections();
    // What reading found: the faults that refuse the file (the first
    // kListed of them, and how many more), and the inconsistencies mended,
    // for the change log.
    QStringList problems_;
    qint64 unlisted_ = 0;
    QStringList repairs_;
    // Records refused while reading, by table (Kind), and the objects they
    // were to fill: nothing else reads them.
    std::array<QSet<int>, 4> refused_;
    QSet<const void *> broken_;

    QString path_;
    Wordlist &wl_;
    int version_ = ProjectFile::version;
    std::array<std::vector<Target>, 4> serialIds_; // by letter, then serial
    size_t serialBound_ = 0;
    QHash<QString, Target> ids_;
    std::vector<Num *> nums_;
    // By the bytes the document holds them in, while it is read.
    mutable std::unordered_map<std::string_view, QString> internedBytes_;
    mutable std::unordered_map<std::string_view, QVector<QString>> internedTogether_;
    // The keys of those: a record's bytes last only until the next record
    // is read.
    mutable std::deque<std::string> keys_;
    std::string_view kept(std::string_view bytes) const { return keys_.emplace_back(bytes); }
    std::vector<Word *> words_;
    std::vector<Syllable *> syllables_;
    std::vector<Morpheme *> morphemes_;
};

// Registers the ids of one table; the objects are made afterwards, once every
// id of every table is known, so that references may point forwards.
Array Reader::table(const Object &root, const char *name, Kind kind) {
    const Where where{nullptr, name, -1};
    const Array a = asArray(need(root, name, Where{}), where);
    for (int k = 0; k < a.size(); ++k) {
        const bool read = attempt([&] {
            const Where w = where[k];
            const Object o = asObject(a[k], w);
            const Value v = need(o, "id", w);
            if (!v.isString()) asString(v, w["id"]);
            int letter;
            uint serial;
            if (bySerial(v, letter, serial)) {
                std::vector<Target> &list = serialIds_[size_t(letter)];
                if (serial >= list.size()) list.resize(size_t(serial) + 1, Target{kind, -1});
                if (list[serial].index >= 0)
                    fail(w["id"], QStringLiteral("“%1”重复").arg(v.toString()));
                list[serial] = {kind, k};
            } else {
                const QString id = v.toString();
                if (id.isEmpty()) fail(w["id"], QStringLiteral("为空"));
                if (ids_.contains(id)) fail(w["id"], QStringLiteral("“%1”重复").arg(id));
                ids_.insert(id, {kind, k});
            }
        });
        if (!read) refused_[size_t(kind)].insert(k);
    }
    return a;
}

Point Reader::point(const Value &v, const Where &where) const {
    if (v.isNull()) return Point::none();
    const Object o = asObject(v, where);
    const QString kind = string(o, "kind", where);
    const Value to = need(o, "to", where);
    Point p;
    if (kind == QLatin1String("word")) {
        p.kind = Point::Kind::Word;
        p.word = wordRef(to, where["to"], true);
    } else if (kind == QLatin1String("num")) {
        p.kind = Point::Kind::Num;
        p.num = numRef(to, where["to"], true);
    } else if (kind == QLatin1String("morpheme")) {
        p.kind = Point::Kind::Morpheme;
        p.morpheme = morphemeRef(to, where["to"], true);
    } else {
        fail(where["kind"], QStringLiteral("“%1”无法识别").arg(kind));
    }
    const Value page = o.value("page");
    if (!page.isUndefined()) p.page = asIndex(page, where["page"]);
    return p;
}

void Reader::readNum(Num *n, const Object &o, const Where &where) const {
    n->point = point(need(o, "point", where), where["point"]);
}

void Reader::readWord(Word *w, const Object &o, const Where &where) const {
    w->wordlist = &wl_;
    w->num = numRef(need(o, "num", where), where["num"]);
    w->gloss = string(o, "gloss", where);
    w->memo = string(o, "memo", where);
    w->page = asIndex(need(o, "page", where), where["page"]);
    w->point = point(need(o, "point", where), where["point"]);
    const Where lw = where["ipalist"];
    const Array list = asArray(need(o, "ipalist", where), lw);
    w->ipalist.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const Where vw = lw[i];
        const Object vo = asObject(list[i], vw);
        Variant v;
        v.name = string(vo, "name", vw);
        if (const std::optional<QString> audio = optString(vo, "audio", vw); audio && !audio->isEmpty()) {
            // Only a name: opening reads no sound, and a name that could
            // lead out of the audio folder is damage like any other.
            const QString problem = recordings::name_problem(*audio);
            if (!problem.isEmpty()) fail(vw["audio"], QStringLiteral("“%1”%2").arg(*audio, problem));
            v.audio = *audio;
        }
        const Where sw = vw["syllables"];
        const Array syls = asArray(need(vo, "syllables", vw), sw);
        // A variant is cut from a non-empty transcription: it always has a
        // syllable, and the pages that show it rely on that.
        if (syls.isEmpty()) fail(sw, QStringLiteral("为空：读音没有音节"));
        v.syllables.reserve(syls.size());
        for (int j = 0; j < syls.size(); ++j) v.syllables << syllableRef(syls[j], sw[j]);
        if (const Value spans = vo.value("spans"); !spans.isUndefined()) v.spans = readSpans(spans, v, vw["spans"]);
        w->ipalist << v;
    }
}

QVector<Span> Reader::readSpans(const Value &value, const Variant &v, const Where &where) const {
    if (v.audio.isEmpty()) fail(where, QStringLiteral("标在没有录音的读音上"));
    const Array list = asArray(value, where);
    QVector<Span> out;
    out.reserve(list.size());
    for (int k = 0; k < list.size(); ++k) {
        const Array pair = tuple(list[k], 2, "[起点, 终点]", where[k]);
        Span s;
        s.start = asSeconds(pair[0], where[k][0]);
        s.end = asSeconds(pair[1], where[k][1]);
        out << s;
    }
    const QString problem = recordings::spans_problem(out, v.syllables.size());
    if (!problem.isEmpty()) fail(where, problem);
    return out;
}

void Reader::readSyllable(Syllable *s, const Object &o, const Where &where) const {
    s->wordlist = &wl_;
    s->syllable = interned(o, "syllable", where);
    const int length = text::length(s->syllable);
    if (length == 0) fail(where["syllable"], QStringLiteral("为空"));
    const Value manual = o.value("manual");
    s->manual = manual.isUndefined() ? false : asBool(manual, where["manual"]);
    const Value cut = o.value("cut");
    s->hasCut = !cut.isUndefined();
    if (s->hasCut) {
        const Where cw = where["cut"];
        const Array c = asArray(cut, cw);
        const int points = hasMedials() ? 4 : 3;
        if (c.size() != points)
            fail(cw, QStringLiteral("应有%1个切分点，实有%2个").arg(points).arg(c.size()));
        for (int k = 0; k < points; ++k) {
            const int v = asIndex(c[k], cw[k]);
            if (v > length)
                fail(cw[k], QStringLiteral("%1超出了%2个字符的音节").arg(v).arg(length));
            s->cut[k] = v;
        }
        if (!hasMedials()) s->cut[3] = s->cut[0];
        // The initial ends before the coda starts, and the coda before the
        // tone; the medial lies between the initial and the nucleus.
        if (s->cut[0] > s->cut[2] || s->cut[2] > s->cut[1])
            fail(cw, QStringLiteral("[%1, %2, %3]次序不对：声母应在韵尾之前结束，韵尾应在声调之前开始")
                         .arg(s->cut[0]).arg(s->cut[1]).arg(s->cut[2]));
        if (s->cut[3] < s->cut[0] || s->cut[3] > s->cut[2])
            fail(cw[3], QStringLiteral("%1次序不对：韵腹应在声母之后、韵尾之前开始").arg(s->cut[3]));
    }
    if (hasMedials()) {
        const auto t = internedAll<9>(o, {"sm", "ym", "sd", "yf", "yw", "jy", "sandhi", "smym", "phoneme"}, where);
        s->sm = t[0], s->ym = t[1], s->sd = t[2], s->yf = t[3], s->yw = t[4];
        s->jy = t[5], s->sandhi = t[6], s->smym = t[7], s->phoneme = t[8];
    } else {
        const auto t = internedAll<7>(o, {"sm", "ym", "sd", "yf", "yw", "smym", "phoneme"}, where);
        s->sm = t[0], s->ym = t[1], s->sd = t[2], s->yf = t[3], s->yw = t[4];
        s->jy = QStringLiteral("0");
        s->smym = t[5], s->phoneme = t[6];
    }
    const Value wij = need(o, "wordij", where);
    if (wij.isNull()) {
        s->wordij = {};
    } else {
        const Where ww = where["wordij"];
        const Array a = tuple(wij, 3, "[词语, 读音序号, 音节序号]", ww);
        s->wordij.word = wordRef(a[0], ww[0]);
        s->wordij.i = asIndex(a[1], ww[1]);
        s->wordij.j = asIndex(a[2], ww[2]);
    }
    s->morpheme = morphemeRef(need(o, "morpheme", where), where["morpheme"], true);
}

void Reader::readMorpheme(Morpheme *m, const Object &o, const Where &where) const {
    m->wordlist = &wl_;
    m->name = string(o, "name", where);
    m->init = asBool(need(o, "init", where), where["init"]);
    m->deleted = asBool(need(o, "deleted", where), where["deleted"]);
    m->memo = string(o, "memo", where);
    m->ipa = syllableRef(need(o, "ipa", where), where["ipa"], true);
    const Where lw = where["syllables"];
    const Array list = asArray(need(o, "syllables", where), lw);
    m->syllables.reserve(list.size());
    for (int k = 0; k < list.size(); ++k) {
        const Where rw = lw[k];
        const Array r = tuple(list[k], 3, "[编号, 读音序号, 音节序号]", rw);
        SyllableRef ref;
        ref.num = numRef(r[0], rw[0]);
        ref.i = asIndex(r[1], rw[1]);
        ref.j = asIndex(r[2], rw[2]);
        m->syllables << ref;
    }
    m->point = point(need(o, "point", where), where["point"]);
}

Settings Reader::readSettings(const Object &o, ProjectFile::LoadInfo *info) const {
    const Where where{nullptr, "project", -1};
    // What a key left out keeps: a new word list's value.
    Settings s = wl_.settings;
    s.sep = string(o, "sep", where);
    s.sepmode = string(o, "sepmode", where);
    s.cutmode = string(o, "cutmode", where);
    s.as_vowels = string(o, "as_vowels", where);
    if (auto v = optString(o, "yw_vowels", where)) s.yw_vowels = *v;
    if (hasMedials()) {
        s.medials = string(o, "medials", where);
        s.cut_medials = asBool(need(o, "cut_medials", where), where["cut_medials"]);
    } else {
        s.cut_medials = false;
    }

    const Where vw = where["variants"];
    const Array variants = asArray(need(o, "variants", where), vw);
    s.variants.clear();
    for (int k = 0; k < variants.size(); ++k) {
        const Array e = tuple(variants[k], 2, "[代表片段, [片段…]]", vw[k]);
        s.variants.push_back({asString(e[0], vw[k][0]), asStrings(e[1], vw[k][1])});
    }

    // Files from before `not_ipa` existed get their classes derived again
    // by the upgrade; what they hold of them is then only read if present.
    const std::optional<QString> notIpa = optString(o, "not_ipa", where);
    if (info) info->hadNotIpa = notIpa.has_value();
    auto charSet = [&](const char *key, CharSet &set) {
        const std::optional<QString> v =
            notIpa ? std::optional<QString>(string(o, key, where)) : optString(o, key, where);
        if (v) set.set(*v);
    };
    charSet("consonants", s.consonants);
    charSet("vowels", s.vowels);
    charSet("diacritics", s.diacritics);
    charSet("tones", s.tones);
    s.not_ipa.set(notIpa.value_or(QString()));

    s.see_mp = asBool(need(o, "see_mp", where), where["see_mp"]);
    const Value ask = need(o, "ask", where);
    if (ask.isNull()) s.ask.reset();
    else s.ask = asBool(ask, where["ask"]);
    return s;
}

void Reader::readProject(const Object &o, ProjectFile::LoadInfo *info) {
    const Where where{nullptr, "project", -1};
    Wordlist &wl = wl_;
    // Set again from the path by whoever opens the file; read when present.
    attempt([&] {
        if (auto v = optString(o, "name", where)) wl.name = *v;
    });
    attempt([&] {
        if (auto v = optString(o, "path", where)) wl.path = *v;
    });
    attempt([&] { wl.settings = readSettings(o, info); });
    attempt([&] { wl.log = optString(o, "log", where).value_or(QString()); });
    attempt([&] { wl.last_saved_time = string(o, "last_saved_time", where); });
    // The inventories are recomputed by the first save; keep what is stored
    // until then.
    for (auto [key, list] : {std::pair<const char *, QStringList *>{"sm", &wl.sm},
                             {"ym", &wl.ym}, {"sd", &wl.sd}})
        attempt([&, key = key, list = list] {
            const Value v = o.value(key);
            if (!v.isUndefined()) *list = asStrings(v, where[key]);
        });

    const Where ww = where["words"];
    attempt([&] {
        const Array words = asArray(need(o, "words", where), ww);
        for (int k = 0; k < words.size(); ++k)
            attempt([&] {
                const Array e = tuple(words[k], 2, "[编号, 词语]", ww[k]);
                Num *num = numRef(e[0], ww[k][0]);
                Word *word = wordRef(e[1], ww[k][1]);
                // A refused record is said already.
                if (broken_.contains(num) || broken_.contains(word)) return;
                if (wl.words.contains(num))
                    fail(ww[k][0], QStringLiteral("的编号“%1”下有两个词语").arg(num->num));
                // Occurrences are addressed by the entry's own number object
                // (SyllableRef), which must therefore be the key it is filed under.
                if (word->num != num)
                    fail(ww[k][1], QStringLiteral("的词语的编号“%1”不是它所在的编号“%2”").arg(word->num->num, num->num));
                wl.words.insert(num, word);
            });
    });

    const Where mw = where["morphemes"];
    attempt([&] {
        const Array morphemes = asArray(need(o, "morphemes", where), mw);
        QSet<const Morpheme *> seen;
        for (int k = 0; k < morphemes.size(); ++k)
            attempt([&] {
                Morpheme *m = morphemeRef(morphemes[k], mw[k]);
                if (seen.contains(m)) fail(mw[k], QStringLiteral("重复列出了同一个语素"));
                seen.insert(m);
                wl.morphemes << m;
            });
    });
}

// The language's metadata: absent in files written before it existed; every
// field a string, and the whole checked as the dialog checks it.
void Reader::readLanguage(const Object &root) const {
    const Value v = root.value("language");
    if (v.isUndefined()) return;
    const Where where{nullptr, "language", -1};
    const Object o = asObject(v, where);
    Language language;
    for (const Language::Field &f : Language::fields())
        if (auto text = optString(o, f.key, where)) language.*f.member = *text;
    const QString problem = language.problem();
    if (!problem.isEmpty()) fail(where, QStringLiteral("有误：") + problem.chopped(1));
    wl_.language = language;
}

// A back-reference names the place of its syllable, or nothing once the
// syllable has left its entry. The place must exist and hold that syllable:
// pages look it up, and a back-reference to another syllable's place would
// outlive that place when the other entry is recorded again, and the next
// save would then not open.
//
// The entries' lists of syllables say where a syllable stands; its wordij
// only points back. A wordij naming a place where the syllable does not
// stand is mended: the syllable stands nowhere (filed syllables got theirs
// from checkFiledSyllables).
void Reader::checkSyllablePlaces() {
    for (size_t k = 0; k < syllables_.size(); ++k) {
        Syllable *s = syllables_[k];
        const Word *w = s->wordij.word;
        if (!w) continue;
        QString wrong;
        if (s->wordij.i >= w->ipalist.size())
            wrong = QStringLiteral("是第%1个读音，但词语只有%2个读音").arg(qint64(s->wordij.i) + 1).arg(w->ipalist.size());
        else if (s->wordij.j >= w->ipalist[s->wordij.i].syllables.size())
            wrong = QStringLiteral("是第%1个音节，但读音只有%2个音节")
                        .arg(qint64(s->wordij.j) + 1)
                        .arg(w->ipalist[s->wordij.i].syllables.size());
        else if (w->ipalist[s->wordij.i].syllables[s->wordij.j] != s)
            wrong = QStringLiteral("是另一个音节的位置");
        if (wrong.isEmpty()) continue;
        s->wordij = {};
        const Where table{nullptr, "syllables", -1};
        repairs_ << table[int(k)]["wordij"].text() + wrong + QStringLiteral("，已改为不在词语中");
    }
}

// Every syllable of a filed entry stands in one place only, and points back
// to it (a missing or wrong back-reference is mended). The members a filed
// morpheme lists are its members: a syllable naming a morpheme that does not
// list it, or one no longer filed (merged or dissolved), is let go.
void Reader::checkFiledSyllables() {
    struct Place {
        const Word *word;
        int i, j;
    };
    // Where a syllable stands, in words: made only for a message.
    const auto describe = [](const Place &p) {
        return QStringLiteral("编号“%1”的词语的第%2个读音的第%3个音节“%4”")
            .arg(p.word->num->num)
            .arg(qint64(p.i) + 1)
            .arg(qint64(p.j) + 1)
            .arg(p.word->ipalist[p.i].syllables[p.j]->syllable);
    };
    QHash<const Syllable *, Place> owner;
    owner.reserve(int(syllables_.size()));
    const QSet<const Morpheme *> listed(wl_.morphemes.cbegin(), wl_.morphemes.cend());
    for (const auto &item : wl_.words) {
        Word *w = item.second;
        for (int i = 0; i < w->ipalist.size(); ++i)
            for (int j = 0; j < w->ipalist[i].syllables.size(); ++j) {
                Syllable *s = w->ipalist[i].syllables[j];
                const Place at{w, i, j};
                if (const auto first = owner.constFind(s); first != owner.cend()) {
                    note(describe(at) + QStringLiteral("与") + describe(*first) + QStringLiteral("是同一个音节"));
                    continue;
                }
                owner.insert(s, at);
                if (s->wordij.word != w || s->wordij.i != i || s->wordij.j != j) {
                    s->wordij = {w, i, j};
                    repairs_ << describe(at) + QStringLiteral("的位置（wordij）有误，已改正");
                }
                Morpheme *m = s->morpheme;
                if (!m) continue;
                const SyllableRef ref{w->num, i, j};
                if (!listed.contains(m)) {
                    s->morpheme = nullptr;
                    repairs_ << describe(at) + QStringLiteral("所属的语素“%1”已不在语素列表中，已取消").arg(m->name);
                } else if (!m->syllables.contains(ref)) {
                    s->morpheme = nullptr;
                    repairs_ << describe(at) + QStringLiteral("不在所属语素“%1”的成员中，已取消它与语素的联系").arg(m->name);
                }
            }
    }
}

// A syllable cut by hand keeps its segments through every later change of
// the settings, so they are stored; but they follow from its text and cut
// points. Segmentation again on opening covers the automatic syllables; for
// a manual one, segments that no mapping of its pieces explains are damage
// (an empty final would later make an empty sheet name in the syllabary).
void Reader::checkManualSegments() {
    const Where table{nullptr, "syllables", -1};
    for (size_t k = 0; k < syllables_.size(); ++k) attempt([&] {
        const Syllable *s = syllables_[k];
        if (!s->manual || !s->hasCut) return;
        const Where where = table[int(k)];
        const text::CodePoints cps = text::codePoints(s->syllable);
        const int j1 = s->cut[0], j2 = s->cut[1], j3 = s->cut[2], j4 = s->cut[3];
        // The cut points as the file gives them.
        QString points = QStringLiteral("%1, %2, %3").arg(j1).arg(j2).arg(j3);
        if (hasMedials()) points += QStringLiteral(", %1").arg(j4);
        const QString toneText = text::fromCodePoints(cps, j2);
        // Before version 3 the tone was stored as written, sandhi included.
        const chars::Tone tone = hasMedials() ? chars::splitTone(toneText) : chars::Tone{toneText, QString()};
        if (s->sandhi != tone.sandhi)
            fail(where["sandhi"], QStringLiteral("“%1”与音节文字“%2”不符，应为“%3”").arg(s->sandhi, s->syllable, tone.sandhi));
        struct Piece {
            const char *key;
            const QString &stored;
            QString raw;
        };
        const Piece pieces[] = {
            {"sm", s->sm, text::fromCodePoints(cps, 0, j1)},
            {"ym", s->ym, text::fromCodePoints(cps, j1, j2 - j1)},
            {"jy", s->jy, text::fromCodePoints(cps, j1, j4 - j1)},
            {"yf", s->yf, text::fromCodePoints(cps, j4, j3 - j4)},
            {"yw", s->yw, text::fromCodePoints(cps, j3, j2 - j3)},
            {"sd", s->sd, tone.citation},
        };
        for (const Piece &piece : pieces) {
            const bool tone = piece.key[1] == 'd';
            const QString unmapped = tone || !piece.raw.isEmpty() ? piece.raw : QStringLiteral("0");
            const QString mapped = wl_.to_phoneme(unmapped);
            // The mapping of the time it was cut may since have changed:
            // a non-empty piece may stand under any non-empty name.
            const bool fits = piece.stored == mapped || piece.stored == unmapped ||
                              (!piece.raw.isEmpty() && !piece.stored.isEmpty() &&
                               piece.stored != QLatin1String("0"));
            if (!fits)
                fail(where[piece.key], QStringLiteral("“%1”与音节文字“%2”和切分位置[%3]不符，应为“%4”")
                                           .arg(piece.stored, s->syllable, points, mapped));
        }
        QString smym = s->sm + s->ym;
        smym.remove(QLatin1Char('0'));
        if (s->smym != smym)
            fail(where["smym"], QStringLiteral("“%1”与声母和韵母不符，应为“%2”").arg(s->smym, smym));
        if (s->phoneme != smym + s->sd)
            fail(where["phoneme"], QStringLiteral("“%1”与声母、韵母和声调不符，应为“%2”").arg(s->phoneme, smym + s->sd));
    });
}

// A morpheme filed in the word list is live: each member names a syllable of
// a filed entry, and that syllable names the morpheme back. Merged-away and
// dissolved morphemes keep member lists that may no longer resolve, so only
// the filed ones are held to this.
void Reader::checkLiveMorphemes() {
    for (int k = 0; k < wl_.morphemes.size(); ++k) {
        Morpheme *m = wl_.morphemes[k];
        auto where = [&](int member = -1) {
            QString w = QStringLiteral("语素列表中第%1个语素“%2”").arg(qint64(k) + 1).arg(m->name);
            if (member >= 0) w += QStringLiteral("的第%1个成员").arg(qint64(member) + 1);
            return w;
        };
        // A member listed twice: once is enough.
        for (int r = m->syllables.size() - 1; r > 0; --r)
            if (m->syllables.indexOf(m->syllables[r]) < r) {
                m->syllables.remove(r);
                repairs_ << where(r) + QStringLiteral("重复，已删去");
            }
        if (m->syllables.isEmpty()) {
            note(where() + QStringLiteral("没有成员"));
            continue;
        }
        bool sound = true;
        bool pronounced = false;
        for (int r = 0; r < m->syllables.size(); ++r) {
            const SyllableRef &ref = m->syllables[r];
            if (!wl_.words.contains(ref.num)) {
                note(where(r) + QStringLiteral("的编号“%1”下没有词语").arg(ref.num->num));
                sound = false;
                continue;
            }
            Syllable *s = wl_.get_syl(ref);
            if (!s) {
                note(where(r) + QStringLiteral("不存在：编号“%1”的词语没有第%2个读音的第%3个音节")
                                            .arg(ref.num->num)
                                            .arg(qint64(ref.i) + 1)
                                            .arg(qint64(ref.j) + 1));
                sound = false;
                continue;
            }
            if (!s->morpheme) {
                s->morpheme = m;
                repairs_ << where(r) + QStringLiteral("所指的音节没有指回这个语素，已补上");
            } else if (s->morpheme != m) {
                note(where(r) + QStringLiteral("所指的音节属于另一个语素“%1”").arg(s->morpheme->name));
                sound = false;
            }
            if (s == m->ipa) pronounced = true;
        }
        // The pronunciation is one of the members' syllables.
        if (sound && !pronounced) {
            m->ipa = wl_.get_syl(m->syllables.first());
            repairs_ << where() + QStringLiteral("的读音（ipa）不是成员的音节，已改为第一个成员的音节");
        }
    }
}

// Redirections lead somewhere: an item points to itself, to nothing or to
// another item, and following them never comes back round.
void Reader::checkRedirections() {
    QHash<const void *, const void *> next;
    auto add = [&](const void *item, const Point &p) {
        if (p.target() && p.target() != item) next.insert(item, p.target());
    };
    for (const Num *n : nums_) add(n, n->point);
    for (const Word *w : words_) add(w, w->point);
    for (const Morpheme *m : morphemes_) add(m, m->point);
    // An object in words, looked up only for a ring found.
    const auto names = [this](const void *item) {
        const auto at = [item](const auto &list) {
            const auto it = std::find(list.cbegin(), list.cend(), item);
            return it == list.cend() ? -1 : int(it - list.cbegin());
        };
        if (const int k = at(nums_); k >= 0) return QStringLiteral("编号“%1”").arg(nums_[size_t(k)]->num);
        if (const int k = at(words_); k >= 0)
            return QStringLiteral("第%1条词语（%2）").arg(qint64(k) + 1).arg(words_[size_t(k)]->gloss);
        const int k = at(morphemes_);
        return QStringLiteral("第%1个语素“%2”").arg(qint64(k) + 1).arg(morphemes_[size_t(k)]->name);
    };
    QHash<const void *, int> state; // 1: on the way being followed, 2: leads somewhere
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        QVector<const void *> way;
        const void *at = it.key();
        while (at && !state.contains(at)) {
            state.insert(at, 1);
            way << at;
            at = next.value(at, nullptr);
        }
        if (at && state.value(at) == 1) {
            QStringList ring;
            for (int k = way.indexOf(at); k < way.size(); ++k) ring << names(way[k]);
            note(QStringLiteral("重定向（point）成环：") + ring.join(QStringLiteral("→")) + QStringLiteral("→") +
                             names(at));
        }
        for (const void *p : way) state.insert(p, 2);
    }
}

void Reader::readAll(const Value &document, ProjectFile::LoadInfo *info) {
    const Where top;
    if (!document.isObject())
        throw ProjectFileError(path_, QStringLiteral("文件不是记音词表：最外层不是对象。"));
    const Object root = asObject(document, top);

    if (root.value("format").toString() != ProjectFile::formatName)
        throw ProjectFileError(path_, QStringLiteral("文件不是记音词表：其中没有记音词表的格式标记（format）。"));
    const int version = asIndex(need(root, "version", top), top["version"]);
    if (version < 1) fail(top["version"], QStringLiteral("%1无法识别").arg(version));
    if (version > ProjectFile::version)
        throw ProjectFileError(path_, QStringLiteral("文件由较新版本的程序保存（格式版本%1），本程序只能读取到格式版本%2，"
                                                     "请使用新版本打开。")
                                          .arg(version).arg(ProjectFile::version));
    if (info) info->version = version;
    version_ = version;

    const Object project = asObject(need(root, "project", top), top["project"]);
    for (const char *name : {"nums", "words", "syllables", "morphemes"}) {
        const Value v = root.value(name);
        if (v.isArray()) serialBound_ += size_t(v.toArray().size());
    }
    const Array nums = table(root, "nums", Kind::Num);
    const Array words = table(root, "words", Kind::Word);
    const Array syllables = table(root, "syllables", Kind::Syllable);
    const Array morphemes = table(root, "morphemes", Kind::Morpheme);

    // Make every object first, then fill them in, so that references in any
    // direction resolve to the objects of this word list. A record refused
    // gets an object all the same, left as made: references to it resolve,
    // and nothing reads it.
    const auto refused = [this](Kind kind, int k, void *object) {
        if (!refused_[size_t(kind)].contains(k)) return false;
        broken_.insert(object);
        return true;
    };
    const Where numsAt = top["nums"];
    nums_.reserve(size_t(nums.size()));
    for (int k = 0; k < nums.size(); ++k) {
        std::optional<Num> n;
        if (!refused_[size_t(Kind::Num)].contains(k))
            attempt([&] {
                const QString text = string(nums[k].toObject(), "num", numsAt[k]);
                n = Num::make(text);
                if (!n) fail(numsAt[k]["num"], QStringLiteral("“%1”不是编号").arg(text));
            });
        if (!n) {
            refused_[size_t(Kind::Num)].insert(k);
            n = Num::make(QStringLiteral("0"));
        }
        nums_.push_back(wl_.adopt_num(*n));
    }
    words_.reserve(size_t(words.size()));
    for (int k = 0; k < words.size(); ++k) words_.push_back(wl_.new_word());
    syllables_.reserve(size_t(syllables.size()));
    for (int k = 0; k < syllables.size(); ++k) syllables_.push_back(wl_.new_syllable());
    morphemes_.reserve(size_t(morphemes.size()));
    for (int k = 0; k < morphemes.size(); ++k) morphemes_.push_back(wl_.new_morpheme());

    for (int k = 0; k < nums.size(); ++k)
        if (!refused(Kind::Num, k, nums_[size_t(k)]))
            if (!attempt([&] { readNum(nums_[size_t(k)], nums[k].toObject(), numsAt[k]); }))
                broken_.insert(nums_[size_t(k)]);
    const Where wordsAt = top["words"];
    for (int k = 0; k < words.size(); ++k)
        if (!refused(Kind::Word, k, words_[size_t(k)]))
            if (!attempt([&] { readWord(words_[size_t(k)], words[k].toObject(), wordsAt[k]); }))
                broken_.insert(words_[size_t(k)]);
    const Where syllablesAt = top["syllables"];
    for (int k = 0; k < syllables.size(); ++k)
        if (!refused(Kind::Syllable, k, syllables_[size_t(k)]))
            if (!attempt([&] { readSyllable(syllables_[size_t(k)], syllables[k].toObject(), syllablesAt[k]); }))
                broken_.insert(syllables_[size_t(k)]);
    const Where morphemesAt = top["morphemes"];
    for (int k = 0; k < morphemes.size(); ++k)
        if (!refused(Kind::Morpheme, k, morphemes_[size_t(k)]))
            if (!attempt([&] { readMorpheme(morphemes_[size_t(k)], morphemes[k].toObject(), morphemesAt[k]); }))
                broken_.insert(morphemes_[size_t(k)]);
    readProject(project, info);
    attempt([&] { readLanguage(root); });
}

void Reader::read(const Value &document, ProjectFile::LoadInfo *info) {
    // A refusal outside any record (the project or a table missing, say)
    // leaves nothing further to read.
    bool whole = true;
    try {
        readAll(document, info);
    } catch (const Refusal &r) {
        note(r.problem);
        whole = false;
    }
    // The cross-references are checked over records read in full only.
    const bool readInFull = whole && problems_.isEmpty();
    if (readInFull) {
        checkFiledSyllables();
        checkSyllablePlaces();
        checkManualSegments();
        checkLiveMorphemes();
        checkRedirections();
    }
    if (!problems_.isEmpty()) {
        QString text = QStringLiteral("文件不是记音词表：") + problems_.join(QStringLiteral("；\n")) + QStringLiteral("。");
        if (unlisted_ > 0) text += QStringLiteral("另有%1处错误未列出。").arg(unlisted_);
        ProjectFileError error(path_, text);
        if (whole) error.problems = problems_;
        if (!whole) error.unchecked = unreadableRest();
        else if (!readInFull) error.unchecked = QStringLiteral("以上错误改正之前，词语、音节和语素之间的相互引用无法检查。");
        throw error;
    }
    if (!repairs_.isEmpty())
        wl_.add_log(QStringLiteral("打开时修复了文件中的不一致：\n") + repairs_.join(QStringLiteral("；\n")) +
                        QStringLiteral("。"),
                    QStringLiteral("ProjectFile.load"), false);
    if (info) info->repairs = repairs_;
}
} // namespace

std::unique_ptr<Wordlist> read(const QByteArray &data, ProjectFile::LoadInfo *info, const QString &path) {
    if (data.size() > ProjectFile::maxFileSize) throw tooLarge(path, data.size());
    const auto readRoot = [&](const projectjson::Value &root) {
        ProjectFile::LoadInfo local;
        auto wl = std::make_unique<Wordlist>();
        Reader(path, *wl).read(root, &local);
        if (info) *info = local;
        return wl;
    };
    // Record by record first. A file refused is read again whole, so that
    // what it is refused for is said as reading it whole says it.
    {
        projectjson::Document byRecords;
        if (byRecords.parseByRecords(data, {"nums", "words", "syllables", "morphemes"})) {
            try {
                return readRoot(byRecords.root());
            } catch (const projectjson::Unsplit &) {
            } catch (const ProjectFileError &) {
            }
        }
    }
    projectjson::Document document;
    if (const std::optional<QString> refusal = document.parse(data)) {
        ProjectFileError error(path, *refusal);
        error.unchecked = unreadableRest();
        throw error;
    }
    return readRoot(document.root());
}

ProjectFileError tooLarge(const QString &path, qint64 size) {
    return ProjectFileError(path, QStringLiteral("文件不是记音词表：文件有%1字节，超过了记音词表的上限%2字节。")
                                      .arg(size).arg(ProjectFile::maxFileSize));
}

} // namespace projectfile

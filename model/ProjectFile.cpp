#include "model/ProjectFile.h"

#include "model/AddressMap.h"
#include "model/JsonTree.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QSet>
#include <array>
#include <cctype>
#include <cmath>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <type_traits>

const QString ProjectFile::formatName = QStringLiteral("jiyin-wordlist");

// ================================================================= writing

namespace {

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

// Object ids by address. Objects of one kind do not overlap, so within a
// page of 4 KiB each has a place of its own at (offset in the page) /
// sizeof(T), and a small hash finds the page. Entries, numbers and
// syllables are mostly made in the order the save walks them (syllables by
// the block), so consecutive lookups fall on nearby addresses and the table
// is read almost in order, where a hash over all addresses sent every object
// to a random place of a table larger than the cache.
template <class T>
class PagedIds {
public:
    void reserve(size_t n) {
        const size_t pages = n * sizeof(T) / pageSize + 16;
        pages_.reserve(pages);
        ids_.reserve(pages * perPage);
    }
    // The address's id; `id` when it had none (and then *added is true).
    int add(const T *p, int id, bool *added) {
        const size_t k = place(p);
        int &slot = ids_[k];
        *added = !slot;
        if (!slot) slot = id;
        return slot;
    }

private:
    static constexpr size_t pageBits = 12;
    static constexpr size_t pageSize = size_t(1) << pageBits;
    static constexpr size_t perPage = pageSize / sizeof(T) + 1;
    size_t place(const T *p) {
        const quintptr address = quintptr(p);
        const quintptr page = address >> pageBits;
        if (page != lastPage_) {
            // No object lies in the first page of memory: page 0 is never a key.
            bool added;
            lastFirst_ = pages_.findOrAdd(page, ids_.size(), &added);
            if (added) ids_.resize(ids_.size() + perPage, 0);
            lastPage_ = page;
        }
        return lastFirst_ + (address & (pageSize - 1)) / sizeof(T);
    }

    AddressMap<size_t> pages_; // page -> the first of its places in ids_
    std::vector<int> ids_;     // 0: none
    quintptr lastPage_ = 0;
    size_t lastFirst_ = 0;
};

// Every object reachable from the project, numbered in the order the walk
// meets them: filed entries first, in the order of `words`, then the
// morphemes, then whatever only redirections and back-references reach.
//
// The ids of all references are kept as the walk meets them, in the order
// the writer needs them: looking every one up again by address while
// writing jumped all over tables larger than the cache.
class Graph {
public:
    explicit Graph(const Wordlist &wl) {
        numIds.reserve(wl.words.size() + 16);
        wordIds.reserve(wl.words.size() + 16);
        syllableIds.reserve(4 * wl.words.size() + 16);
        morphemeIds.reserve(wl.morphemes.size() + 16);
        wordSyllablesFrom.reserve(size_t(wl.words.size()) + 16);
        wordSyllables.reserve(4 * size_t(wl.words.size()) + 16);
        syllableWord.reserve(4 * size_t(wl.words.size()) + 16);
        syllableMorpheme.reserve(4 * size_t(wl.words.size()) + 16);
        filed.reserve(size_t(wl.words.size()));
        // The number each entry is filed under, by the entry's serial: most
        // entries name it, and so do their points.
        std::vector<std::pair<const Num *, int>> filedNum;
        filedNum.reserve(size_t(wl.words.size()));
        for (const auto &item : wl.words) {
            if (!item.first || !item.second)
                throw std::logic_error("the word list files a null entry or number");
            const int num = add(item.first);
            const size_t before = words.size();
            filed.push_back({num, add(item.second)});
            if (words.size() > before) filedNum.push_back({item.first, num});
        }
        listed.reserve(size_t(wl.morphemes.size()));
        for (const Morpheme *m : wl.morphemes) {
            if (!m) throw std::logic_error("the word list holds a null morpheme");
            listed.push_back(add(m));
        }
        // Breadth-first over the four tables until nothing new turns up.
        size_t n = 0, w = 0, s = 0, m = 0;
        while (n < nums.size() || w < words.size() || s < syllables.size() ||
               m < morphemes.size()) {
            for (; w < words.size(); ++w) {
                const Word *word = words[w];
                const int serial = int(w) + 1;
                const Known filedUnder = w < filedNum.size() ? Known{filedNum[w].first, filedNum[w].second}
                                                              : Known{};
                const int num = add(word->num, filedUnder);
                wordNum.push_back(num);
                wordPoint.push_back(add(word->point, {word, serial}, {word->num, num}, {}));
                wordSyllablesFrom.push_back(wordSyllables.size());
                for (const Variant &v : word->ipalist)
                    for (const Syllable *syl : v.syllables) {
                        if (!syl) throw std::logic_error("an entry holds a null syllable");
                        const size_t before = syllables.size();
                        wordSyllables.push_back(add(syl));
                        if (syllables.size() > before) syllableFoundIn.push_back(serial);
                    }
            }
            for (; s < syllables.size(); ++s) {
                const Syllable *syl = syllables[s];
                const int in = syllableFoundIn[s];
                syllableWord.push_back(add(syl->wordij.word, in ? Known{words[size_t(in - 1)], in} : Known{}));
                syllableMorpheme.push_back(add(syl->morpheme));
            }
            for (; m < morphemes.size(); ++m) {
                const Morpheme *mo = morphemes[m];
                const size_t before = syllables.size();
                morphemeIpa.push_back(add(mo->ipa));
                if (syllables.size() > before) syllableFoundIn.push_back(0);
                morphemeMembersFrom.push_back(morphemeMembers.size());
                for (const SyllableRef &r : mo->syllables) morphemeMembers.push_back(add(r.num));
                morphemePoint.push_back(add(mo->point, {}, {}, {mo, int(m) + 1}));
            }
            for (; n < nums.size(); ++n) numPoint.push_back(add(nums[n]->point, {}, {nums[n], int(n) + 1}, {}));
        }
    }

    // An id as written: the kind's letter and a serial number; 0 for none.
    struct Id {
        char prefix;
        int serial;
    };

    std::vector<const Num *> nums;
    std::vector<const Word *> words;
    std::vector<const Syllable *> syllables;
    std::vector<const Morpheme *> morphemes;
    // Serials, in walk order: the syllables of each entry (those of
    // words[k] from wordSyllablesFrom[k] on), and the entry and morpheme of
    // each syllable (0 for none).
    std::vector<int> wordSyllables;
    std::vector<size_t> wordSyllablesFrom;
    std::vector<int> syllableWord, syllableMorpheme;
    // Likewise the other references, by the serial of the record holding
    // them: a point's serial is that of its target of the point's kind.
    std::vector<std::pair<int, int>> filed; // number and entry of each of `words`
    std::vector<int> listed;                 // each of `morphemes`
    std::vector<int> numPoint, wordNum, wordPoint, morphemeIpa, morphemePoint;
    std::vector<int> morphemeMembers; // those of morphemes[k] from morphemeMembersFrom[k] on
    std::vector<size_t> morphemeMembersFrom;

private:
    template <class T, class Ids>
    static int addTo(const T *p, std::vector<const T *> &list, Ids &ids) {
        if (!p) return 0;
        bool added = false;
        const int serial = ids.add(p, int(list.size()) + 1, &added);
        if (added) list.push_back(p);
        return serial;
    }
    int add(const Num *p) { return addTo(p, nums, numIds); }
    int add(const Word *p) { return addTo(p, words, wordIds); }
    int add(const Syllable *p) { return addTo(p, syllables, syllableIds); }
    int add(const Morpheme *p) { return addTo(p, morphemes, morphemeIds); }
    // An object whose serial is known without looking it up: the record
    // being walked, or what it is filed under. Most references are to these,
    // and looking each up in tables larger than the cache cost more than
    // the rest of the walk.
    struct Known {
        const void *p = nullptr;
        int serial = 0;
    };
    template <class T> int add(const T *p, Known known) {
        return p && p == known.p ? known.serial : add(p);
    }
    int add(const Point &p, Known word, Known num, Known morpheme) {
        const int wordSerial = add(p.word, word);
        const int numSerial = add(p.num, num);
        const int morphemeSerial = add(p.morpheme, morpheme);
        switch (p.kind) {
        case Point::Kind::Word: return wordSerial;
        case Point::Kind::Num: return numSerial;
        case Point::Kind::Morpheme: return morphemeSerial;
        case Point::Kind::None: break;
        }
        return 0;
    }

    PagedIds<Num> numIds;
    PagedIds<Word> wordIds;
    PagedIds<Syllable> syllableIds;
    PagedIds<Morpheme> morphemeIds;
    std::vector<int> syllableFoundIn; // by syllable: the serial of the entry it was found in, or 0
};

// A compact JSON writer that keeps keys in the order written (QJsonObject
// sorts them), so that each record reads id first, as documented.
//
// Every save writes the whole project, a few megabytes for a large survey,
// so the bytes go through a plain cursor into a buffer grown by doubling:
// appending to a QByteArray one character at a time costs a library call
// and a capacity check per byte, which made the serialisation several times
// slower than writing the file.
class Out {
public:
    using Sink = ProjectFile::Sink;

    // Everything in one buffer, for take().
    explicit Out(qint64 expected) {
        buf_.resize(int(qBound<qint64>(4096, expected, qint64(1) << 30)));
        p_ = buf_.data();
        end_ = p_ + buf_.size();
    }
    // Through a buffer of fixed size, handed to `sink` whenever it fills
    // and by finish(): a save then never holds the whole file in memory,
    // and the buffer it writes into stays in the cache.
    explicit Out(const Sink &sink) : sink_(sink) {
        buf_.resize(streamBuffer);
        p_ = buf_.data();
        end_ = p_ + buf_.size();
    }

    QByteArray take() {
        buf_.resize(int(p_ - buf_.data()));
        p_ = end_ = nullptr;
        return std::move(buf_);
    }
    void finish() { flush(); }

    template <size_t N> void raw(const char (&s)[N]) { put(s, int(N - 1)); }
    void str(const QString &s) {
        const QChar *q = s.constData();
        const int n = s.size();
        // At most six bytes per UTF-16 unit (an escape), and the quotes.
        room(qint64(n) * 6 + 2);
        char *p = p_;
        *p++ = '"';
        for (int k = 0; k < n; ++k) {
            const ushort c = q[k].unicode();
            if (c == '"') {
                *p++ = '\\';
                *p++ = '"';
            } else if (c == '\\') {
                *p++ = '\\';
                *p++ = '\\';
            } else if (c < 0x20) {
                switch (c) {
                case '\n': *p++ = '\\'; *p++ = 'n'; break;
                case '\r': *p++ = '\\'; *p++ = 'r'; break;
                case '\t': *p++ = '\\'; *p++ = 't'; break;
                default: p = hex(p, c);
                }
            } else if (c < 0x80) {
                *p++ = char(c);
            } else if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(q[k + 1].unicode())) {
                p = utf8(p, QChar::surrogateToUcs4(c, q[k + 1].unicode()));
                ++k;
            } else if (QChar::isSurrogate(c)) {
                p = hex(p, c); // a lone surrogate has no UTF-8 form; keep it as an escape
            } else {
                p = utf8(p, c);
            }
        }
        *p++ = '"';
        p_ = p;
    }
    void id(Graph::Id id) {
        if (id.serial <= 0) {
            raw("null");
            return;
        }
        char buf[16];
        char *end = buf + sizeof buf;
        *--end = '"';
        char *p = decimal(end, quint64(id.serial));
        *--p = id.prefix;
        *--p = '"';
        put(p, int(end + 1 - p));
    }
    void num(qint64 v) {
        char buf[24];
        char *end = buf + sizeof buf;
        char *p = decimal(end, v < 0 ? quint64(0) - quint64(v) : quint64(v));
        if (v < 0) *--p = '-';
        put(p, int(end - p));
    }
    void boolean(bool b) {
        if (b) raw("true");
        else raw("false");
    }
    // The next key or item starts a new line.
    void breakLine() { break_ = true; }
    // (The writing functions work on a local copy of the cursor: stores
    // through a char pointer may alias the cursor itself, which otherwise
    // has to be read again after every byte.)
    template <size_t N> Q_ALWAYS_INLINE void key(const char (&k)[N]) {
        room(N + 4);
        char *p = separator(p_);
        *p++ = '"';
        std::memcpy(p, k, N - 1);
        p += N - 1;
        *p++ = '"';
        *p++ = ':';
        p_ = p;
    }
    void open(char c) {
        put(c);
        first_ = true;
    }
    void close(char c) {
        put(c);
        first_ = false;
    }
    void item() { separate(); }
    void strings(const QStringList &list) {
        open('[');
        for (const QString &s : list) {
            item();
            str(s);
        }
        close(']');
    }

private:
    Q_ALWAYS_INLINE void room(qint64 n) {
        if (end_ - p_ < n) grow(n);
    }
    Q_NEVER_INLINE void grow(qint64 n) {
        if (sink_) {
            flush();
            if (end_ - p_ >= n) return;
            // A text longer than the buffer (a long log): the buffer grows
            // for it, and is flushed as usual after.
        }
        const qint64 used = p_ - buf_.data();
        const qint64 size = qMax(qint64(buf_.size()) * 2, used + n);
        // The reader refuses files above 128 MB; the buffer cannot come near
        // the 2 GB a QByteArray holds before that.
        if (size > qint64(INT_MAX) - 64) throw std::length_error("project too large to save");
        buf_.resize(int(size));
        p_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }
    Q_ALWAYS_INLINE void put(char c) {
        room(1);
        *p_++ = c;
    }
    Q_ALWAYS_INLINE void put(const char *s, int n) {
        room(n);
        std::memcpy(p_, s, size_t(n));
        p_ += n;
    }
    static char *hex(char *p, ushort c) {
        static const char digits[] = "0123456789abcdef";
        *p++ = '\\';
        *p++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) *p++ = digits[(c >> shift) & 0xF];
        return p;
    }
    static char *utf8(char *p, uint cp) {
        if (cp < 0x800) {
            *p++ = char(0xC0 | (cp >> 6));
            *p++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = char(0xE0 | (cp >> 12));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        } else {
            *p++ = char(0xF0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3F));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        }
        return p;
    }
    Q_ALWAYS_INLINE void separate() {
        room(2);
        p_ = separator(p_);
    }
    // The comma before any key or item but the first, and the line break
    // asked for; room for both is made by the caller.
    Q_ALWAYS_INLINE char *separator(char *p) {
        if (!first_) *p++ = ',';
        if (break_) *p++ = '\n';
        first_ = false;
        break_ = false;
        return p;
    }
    // The decimal digits of v, ending just before `end`; where they begin.
    static char *decimal(char *end, quint64 v) {
        static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
        while (v >= 100) {
            const unsigned r = unsigned(v % 100);
            v /= 100;
            end -= 2;
            std::memcpy(end, pairs + 2 * r, 2);
        }
        if (v >= 10) {
            end -= 2;
            std::memcpy(end, pairs + 2 * v, 2);
        } else {
            *--end = char('0' + v);
        }
        return end;
    }

    void flush() {
        if (!sink_ || p_ == buf_.data()) return;
        sink_(buf_.constData(), qint64(p_ - buf_.data()));
        p_ = buf_.data();
    }

    static constexpr int streamBuffer = 256 * 1024;
    Sink sink_;
    QByteArray buf_;
    char *p_ = nullptr;
    char *end_ = nullptr;
    bool first_ = true;
    bool break_ = false;
};

// `serial`: that of the point's target (Graph).
void writePoint(Out &o, const Point &p, int serial) {
    if (p.kind == Point::Kind::None) {
        o.raw("null");
        return;
    }
    o.open('{');
    o.key("kind");
    switch (p.kind) {
    case Point::Kind::Word:
        o.raw("\"word\"");
        o.key("to");
        o.id({'w', serial});
        break;
    case Point::Kind::Num:
        o.raw("\"num\"");
        o.key("to");
        o.id({'n', serial});
        break;
    case Point::Kind::Morpheme:
        o.raw("\"morpheme\"");
        o.key("to");
        o.id({'m', serial});
        break;
    case Point::Kind::None: break;
    }
    if (p.page >= 0) {
        o.key("page");
        o.num(p.page);
    }
    o.close('}');
}

void writeProject(Out &o, const Graph &g, const Wordlist &wl) {
    o.open('{');
    o.key("name"); o.str(wl.name);
    o.key("path"); o.str(wl.path);
    o.key("sep"); o.str(wl.sep);
    o.key("sepmode"); o.str(wl.sepmode);
    o.key("cutmode"); o.str(wl.cutmode);
    o.key("as_vowels"); o.str(wl.as_vowels);
    o.key("yw_vowels"); o.str(wl.yw_vowels);
    o.key("variants");
    o.open('[');
    for (const auto &entry : wl.variants) {
        o.item();
        o.open('[');
        o.item(); o.str(entry.first);
        o.item(); o.strings(entry.second);
        o.close(']');
    }
    o.close(']');
    o.key("consonants"); o.str(wl.consonants.text());
    o.key("vowels"); o.str(wl.vowels.text());
    o.key("diacritics"); o.str(wl.diacritics.text());
    o.key("tones"); o.str(wl.tones.text());
    o.key("not_ipa"); o.str(wl.not_ipa.text());
    o.key("see_mp"); o.boolean(wl.see_mp);
    o.key("ask");
    if (wl.ask) o.boolean(*wl.ask);
    else o.raw("null");
    o.key("last_saved_time"); o.str(wl.last_saved_time);
    o.key("sm"); o.strings(wl.sm);
    o.key("ym"); o.strings(wl.ym);
    o.key("sd"); o.strings(wl.sd);
    o.key("words");
    o.open('[');
    for (const auto &item : g.filed) {
        o.item();
        o.open('[');
        o.item(); o.id({'n', item.first});
        o.item(); o.id({'w', item.second});
        o.close(']');
    }
    o.close(']');
    o.key("morphemes");
    o.open('[');
    for (const int serial : g.listed) {
        o.item();
        o.id({'m', serial});
    }
    o.close(']');
    o.key("log"); o.str(wl.log);
    o.close('}');
}

// Each record on a line of its own: the file stays compact, yet a text
// editor or a line-oriented diff shows one object per line.
template <class T, size_t N, class F>
void writeTable(Out &o, const char (&name)[N], const std::vector<const T *> &list, F record) {
    o.key(name);
    o.open('[');
    for (size_t k = 0; k < list.size(); ++k) {
        o.breakLine();
        o.item();
        record(list[k], int(k) + 1); // the serial of list[k]
    }
    if (!list.empty()) o.raw("\n");
    o.close(']');
    o.breakLine();
}

void writeFile(Out &o, const Graph &g, const Wordlist &wl) {
    o.open('{');
    o.key("format"); o.str(ProjectFile::formatName);
    o.key("version"); o.num(ProjectFile::version);
    o.breakLine();
    o.key("project");
    writeProject(o, g, wl);
    o.breakLine();
    writeTable(o, "nums", g.nums, [&](const Num *n, int serial) {
        o.open('{');
        o.key("id"); o.id({'n', serial});
        o.key("num"); o.str(n->num);
        o.key("point"); writePoint(o, n->point, g.numPoint[size_t(serial - 1)]);
        o.close('}');
    });
    writeTable(o, "words", g.words, [&](const Word *w, int serial) {
        const int *syllableSerial = g.wordSyllables.data() + g.wordSyllablesFrom[size_t(serial - 1)];
        o.open('{');
        o.key("id"); o.id({'w', serial});
        o.key("num"); o.id({'n', g.wordNum[size_t(serial - 1)]});
        o.key("gloss"); o.str(w->gloss);
        o.key("memo"); o.str(w->memo);
        o.key("page"); o.num(w->page);
        o.key("point"); writePoint(o, w->point, g.wordPoint[size_t(serial - 1)]);
        o.key("ipalist");
        o.open('[');
        for (const Variant &v : w->ipalist) {
            o.item();
            o.open('{');
            o.key("name"); o.str(v.name);
            o.key("syllables");
            o.open('[');
            for (int k = 0; k < v.syllables.size(); ++k) {
                o.item();
                o.id({'s', *syllableSerial++});
            }
            o.close(']');
            o.close('}');
        }
        o.close(']');
        o.close('}');
    });
    writeTable(o, "syllables", g.syllables, [&](const Syllable *s, int serial) {
        o.open('{');
        o.key("id"); o.id({'s', serial});
        o.key("syllable"); o.str(s->syllable);
        o.key("manual"); o.boolean(s->manual);
        if (s->hasCut) {
            o.key("cut");
            o.open('[');
            for (int c : s->cut) {
                o.item();
                o.num(c);
            }
            o.close(']');
        }
        o.key("sm"); o.str(s->sm);
        o.key("ym"); o.str(s->ym);
        o.key("sd"); o.str(s->sd);
        o.key("yf"); o.str(s->yf);
        o.key("yw"); o.str(s->yw);
        o.key("smym"); o.str(s->smym);
        o.key("phoneme"); o.str(s->phoneme);
        o.key("wordij");
        if (s->wordij.word) {
            o.open('[');
            o.item(); o.id({'w', g.syllableWord[size_t(serial - 1)]});
            o.item(); o.num(s->wordij.i);
            o.item(); o.num(s->wordij.j);
            o.close(']');
        } else {
            o.raw("null");
        }
        o.key("morpheme"); o.id({'m', g.syllableMorpheme[size_t(serial - 1)]});
        o.close('}');
    });
    writeTable(o, "morphemes", g.morphemes, [&](const Morpheme *m, int serial) {
        o.open('{');
        o.key("id"); o.id({'m', serial});
        o.key("name"); o.str(m->name);
        o.key("init"); o.boolean(m->init);
        o.key("deleted"); o.boolean(m->deleted);
        o.key("memo"); o.str(m->memo);
        o.key("ipa"); o.id({'s', g.morphemeIpa[size_t(serial - 1)]});
        o.key("syllables");
        o.open('[');
        const int *memberSerial = g.morphemeMembers.data() + g.morphemeMembersFrom[size_t(serial - 1)];
        for (const SyllableRef &r : m->syllables) {
            o.item();
            o.open('[');
            o.item(); o.id({'n', *memberSerial++});
            o.item(); o.num(r.i);
            o.item(); o.num(r.j);
            o.close(']');
        }
        o.close(']');
        o.key("point"); writePoint(o, m->point, g.morphemePoint[size_t(serial - 1)]);
        o.close('}');
    });
    o.close('}');
    o.raw("\n");
}

void stream(const Graph &g, const Wordlist &wl, const ProjectFile::Sink &sink) {
    Out o(sink);
    writeFile(o, g, wl);
    o.finish();
}

} // namespace

QByteArray ProjectFile::serialize(const Wordlist &wl) {
    const Graph g(wl);
    Out o(qint64(96) * qint64(g.nums.size() + g.words.size()) + qint64(320) * qint64(g.syllables.size()) +
          qint64(160) * qint64(g.morphemes.size()) + qint64(wl.log.size()) * 3 + 4096);
    writeFile(o, g, wl);
    return o.take();
}

void ProjectFile::write(const Wordlist &wl, const Sink &sink) {
    stream(Graph(wl), wl, sink);
}

void ProjectFile::save(const Wordlist &wl, const QString &path) {
    // Whatever the project itself gets wrong is found before the file is touched.
    const Graph g(wl);
    QSaveFile file(path);
    // Never fall back to writing the file in place: a failure half-way would
    // leave neither the old nor the new project.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a short write (the disk filling up) is seen here:
    // through the write buffer Qt drops the rest of the data on a partial
    // write and would still commit the truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw SaveError(path, file.errorString());
    try {
        stream(g, wl, [&](const char *data, qint64 size) {
            qint64 done = 0;
            while (done < size) {
                const qint64 n = file.write(data + done, size - done);
                if (n <= 0) {
                    // The retry after a short write is what reports the cause.
                    throw SaveError(path, file.errorString());
                }
                done += n;
            }
        });
    } catch (...) {
        // The temporary file goes; the previous project stays as it was.
        file.cancelWriting();
        throw;
    }
    if (!file.commit()) throw SaveError(path, file.errorString());
}

// ================================================================= reading

namespace {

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
                if (!table.isEmpty()) out = QStringLiteral("第%1条%2").arg(w->index + 1).arg(table);
                else out += QStringLiteral("第%1项").arg(w->index + 1);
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
            {"format", "格式"}, {"version", "格式版本"}, {"project", "词表设置"},
            {"id", "标识"}, {"num", "编号"}, {"gloss", "汉语"}, {"memo", "备注"},
            {"page", "显示的读音"}, {"point", "跳转"}, {"kind", "类型"}, {"to", "目标"},
            {"ipalist", "记音"}, {"name", "名称"}, {"syllable", "音节文字"}, {"manual", "手动切分"},
            {"cut", "切分位置"}, {"sm", "声母"}, {"ym", "韵母"}, {"sd", "声调"}, {"yf", "韵腹"},
            {"yw", "韵尾"}, {"smym", "声韵母"}, {"phoneme", "音位"}, {"wordij", "所在位置"},
            {"morpheme", "语素"}, {"init", "建成"}, {"deleted", "已解散"}, {"ipa", "读音"},
            {"sep", "分隔符"}, {"sepmode", "分隔方式"}, {"cutmode", "切分方式"},
            {"as_vowels", "切分到韵母的辅音"}, {"yw_vowels", "切分到韵尾的元音"},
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
template <class C> // uchar or ushort
bool idParts(const C *p, int size, int &letter, uint &serial) {
    if (size < 2 || size > 10) return false;
    switch (p[0]) {
    case 'n': letter = 0; break;
    case 'w': letter = 1; break;
    case 's': letter = 2; break;
    case 'm': letter = 3; break;
    default: return false;
    }
    if (p[1] < '1' || p[1] > '9') return false;
    quint64 v = 0;
    for (int k = 1; k < size; ++k) {
        if (p[k] < '0' || p[k] > '9') return false;
        v = v * 10 + quint64(p[k] - '0');
    }
    if (v > quint64(INT_MAX)) return false;
    serial = uint(v);
    return true;
}
bool idParts(const QJsonValue &v, int &letter, uint &serial) {
    const QString id = v.toString();
    return idParts(id.utf16(), id.size(), letter, serial);
}
bool idParts(const jsontree::Value &v, int &letter, uint &serial) {
    const char *p;
    int size;
    if (v.rawString(&p, &size)) return idParts(reinterpret_cast<const uchar *>(p), size, letter, serial);
    // Escapes may still spell an id of that form.
    const QString id = v.toString();
    return idParts(id.utf16(), id.size(), letter, serial);
}

// Texts by the bytes that spell them in the file. The keys are copied into
// one pool: the few thousand of them then stay in the cache, where keys
// left in the document would be looked at all over it.
class TextsByBytes {
public:
    const QString *find(const char *p, int size) const {
        if (slots_.empty()) return nullptr;
        const quint64 h = hash(p, size);
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot &s = slots_[i];
            if (s.size < 0) return nullptr;
            if (s.hash == h && s.size == size && std::memcmp(pool_.data() + s.at, p, size_t(size)) == 0)
                return &texts_[s.text];
        }
    }
    const QString &add(const char *p, int size, const QString &text) {
        if ((texts_.size() + 1) * 2 > slots_.size()) rehash(qMax<size_t>(64, slots_.size() * 2));
        const quint64 h = hash(p, size);
        size_t i = h & (slots_.size() - 1);
        while (slots_[i].size >= 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = {h, pool_.size(), size, texts_.size()};
        pool_.insert(pool_.end(), p, p + size);
        texts_.push_back(text);
        return texts_.back();
    }

private:
    struct Slot {
        quint64 hash = 0;
        size_t at = 0;
        int size = -1; // -1: empty
        size_t text = 0;
    };
    static quint64 hash(const char *p, int size) {
        quint64 h = 14695981039346656037ULL;
        for (int k = 0; k < size; ++k) h = (h ^ uchar(p[k])) * 1099511628211ULL;
        return h ^ (h >> 29);
    }
    void rehash(size_t cap) {
        std::vector<Slot> old(cap);
        old.swap(slots_);
        for (const Slot &s : old) {
            if (s.size < 0) continue;
            size_t i = s.hash & (cap - 1);
            while (slots_[i].size >= 0) i = (i + 1) & (cap - 1);
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::vector<char> pool_;
    std::deque<QString> texts_; // stays in place as it grows
};

// The two ways a document is held while it is read: the fast tree, and
// QJsonDocument for everything the tree leaves to it.
struct QtJson {
    using Value = QJsonValue;
    using Object = QJsonObject;
    using Array = QJsonArray;
};
struct TreeJson {
    using Value = jsontree::Value;
    using Object = jsontree::Object;
    using Array = jsontree::Array;
};

// Reads one file's JSON into a new word list, checking every field and
// reference on the way. Any failure throws; the half-built word list is then
// destroyed with everything it made.
template <class J>
class Reader {
public:
    using Value = typename J::Value;
    using Object = typename J::Object;
    using Array = typename J::Array;

    Reader(const QString &path, Wordlist &wl) : path_(path), wl_(wl) {}

    // `root`: the document's top-level object.
    void read(const Object &root, ProjectFile::LoadInfo *info);

private:
    struct Target {
        Kind kind;
        int index;
    };

    // The file is refused: "文件不是记音词表：" and where, what is wrong there.
    [[noreturn]] void fail(const QString &where, const QString &what) const {
        throw ProjectFileError(path_, QStringLiteral("文件不是记音词表：%1%2。").arg(where, what));
    }
    [[noreturn]] void fail(const Where &where, const QString &what) const { fail(where.text(), what); }

    static QString typeName(const Value &v) {
        switch (v.type()) {
        case QJsonValue::Null: return QStringLiteral("空值（null）");
        case QJsonValue::Bool: return QStringLiteral("真假值");
        case QJsonValue::Double: return QStringLiteral("数字");
        case QJsonValue::String: return QStringLiteral("文字");
        case QJsonValue::Array: return QStringLiteral("列表");
        case QJsonValue::Object: return QStringLiteral("对象");
        case QJsonValue::Undefined: break;
        }
        return QStringLiteral("空缺");
    }
    static QString number(double d) {
        return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(d, 'f', 0) : QString::number(d);
    }

    Value need(const Object &o, const char *key, const Where &where) const {
        const Value v = o.value(QLatin1String(key));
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
        return v.toObject();
    }
    // Indexes and counts: whole numbers from 0 to INT_MAX.
    int asIndex(const Value &v, const Where &where) const {
        if (!v.isDouble()) fail(where, QStringLiteral("应为整数，实为%1").arg(typeName(v)));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::floor(d)) fail(where, QStringLiteral("应为整数，实为%1").arg(number(d)));
        if (d < 0) fail(where, QStringLiteral("为负数%1").arg(number(d)));
        if (d > double(INT_MAX)) fail(where, QStringLiteral("的数%1太大").arg(number(d)));
        return int(d);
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
    // The word list's shared copy of a text field (Wordlist::intern). The
    // few thousand texts that all syllables share are known by their bytes
    // in the tree: a syllable's eight texts then cost no new string each.
    QString interned(const Object &o, const char *key, const Where &where) const {
        if constexpr (std::is_same_v<J, TreeJson>) {
            const Value v = need(o, key, where);
            const char *p;
            int size;
            if (v.rawString(&p, &size)) {
                if (const QString *known = internedBytes_.find(p, size)) return *known;
                return internedBytes_.add(p, size, wl_.intern(v.toString()));
            }
        }
        return wl_.intern(string(o, key, where));
    }
    std::optional<QString> optString(const Object &o, const char *key, const Where &where) const {
        const Value v = o.value(QLatin1String(key));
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
    // file: such ids are kept in serialIds_, all others in ids_. Every
    // reference is looked up, and a hash of strings by the hundred thousand
    // was the slowest part of reading.
    bool bySerial(const Value &v, int &letter, uint &serial) const {
        return idParts(v, letter, serial) && serial <= serialBound_;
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
    void readSyllable(Syllable *s, const Object &o, const Where &where) const;
    void readMorpheme(Morpheme *m, const Object &o, const Where &where) const;
    void readProject(const Object &o, ProjectFile::LoadInfo *info) const;
    void checkSyllablePlaces() const;
    void checkLiveMorphemes() const;

    QString path_;
    Wordlist &wl_;
    std::array<std::vector<Target>, 4> serialIds_; // by letter, then serial
    size_t serialBound_ = 0;
    QHash<QString, Target> ids_;
    mutable TextsByBytes internedBytes_;
    std::vector<Num *> nums_;
    std::vector<Word *> words_;
    std::vector<Syllable *> syllables_;
    std::vector<Morpheme *> morphemes_;
};

// Registers the ids of one table; the objects are made afterwards, once every
// id of every table is known, so that references may point forwards.
template <class J>
auto Reader<J>::table(const Object &root, const char *name, Kind kind) -> Array {
    const Where where{nullptr, name, -1};
    const Array a = asArray(need(root, name, Where{}), where);
    for (int k = 0; k < a.size(); ++k) {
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
    }
    return a;
}

template <class J>
Point Reader<J>::point(const Value &v, const Where &where) const {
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
    const Value page = o.value(QLatin1String("page"));
    if (!page.isUndefined()) p.page = asIndex(page, where["page"]);
    return p;
}

template <class J>
void Reader<J>::readNum(Num *n, const Object &o, const Where &where) const {
    n->point = point(need(o, "point", where), where["point"]);
}

template <class J>
void Reader<J>::readWord(Word *w, const Object &o, const Where &where) const {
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
        const Where sw = vw["syllables"];
        const Array syls = asArray(need(vo, "syllables", vw), sw);
        // A variant is cut from a non-empty transcription: it always has a
        // syllable, and the pages that show it rely on that.
        if (syls.isEmpty()) fail(sw, QStringLiteral("为空：读音没有音节"));
        v.syllables.reserve(syls.size());
        for (int j = 0; j < syls.size(); ++j) v.syllables << syllableRef(syls[j], sw[j]);
        w->ipalist << v;
    }
}

template <class J>
void Reader<J>::readSyllable(Syllable *s, const Object &o, const Where &where) const {
    s->wordlist = &wl_;
    s->syllable = interned(o, "syllable", where);
    const int length = text::length(s->syllable);
    if (length == 0) fail(where["syllable"], QStringLiteral("为空"));
    const Value manual = o.value(QLatin1String("manual"));
    s->manual = manual.isUndefined() ? false : asBool(manual, where["manual"]);
    const Value cut = o.value(QLatin1String("cut"));
    s->hasCut = !cut.isUndefined();
    if (s->hasCut) {
        const Where cw = where["cut"];
        const Array c = asArray(cut, cw);
        if (c.size() != 3) fail(cw, QStringLiteral("应有3个切分点，实有%1个").arg(c.size()));
        for (int k = 0; k < 3; ++k) {
            const int v = asIndex(c[k], cw[k]);
            if (v > length)
                fail(cw[k], QStringLiteral("%1超出了%2个字符的音节").arg(v).arg(length));
            s->cut[k] = v;
        }
        // The initial ends before the coda starts, and the coda before the tone.
        if (s->cut[0] > s->cut[2] || s->cut[2] > s->cut[1])
            fail(cw, QStringLiteral("[%1, %2, %3]次序不对：声母应在韵尾之前结束，韵尾应在声调之前开始")
                         .arg(s->cut[0]).arg(s->cut[1]).arg(s->cut[2]));
    }
    s->sm = interned(o, "sm", where);
    s->ym = interned(o, "ym", where);
    s->sd = interned(o, "sd", where);
    s->yf = interned(o, "yf", where);
    s->yw = interned(o, "yw", where);
    s->smym = interned(o, "smym", where);
    s->phoneme = interned(o, "phoneme", where);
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

template <class J>
void Reader<J>::readMorpheme(Morpheme *m, const Object &o, const Where &where) const {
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

template <class J>
void Reader<J>::readProject(const Object &o, ProjectFile::LoadInfo *info) const {
    const Where where{nullptr, "project", -1};
    Wordlist &wl = wl_;
    // Set again from the path by whoever opens the file; read when present.
    if (auto v = optString(o, "name", where)) wl.name = *v;
    if (auto v = optString(o, "path", where)) wl.path = *v;
    wl.sep = string(o, "sep", where);
    wl.sepmode = string(o, "sepmode", where);
    wl.cutmode = string(o, "cutmode", where);
    wl.as_vowels = string(o, "as_vowels", where);
    if (auto v = optString(o, "yw_vowels", where)) wl.yw_vowels = *v;

    const Where vw = where["variants"];
    const Array variants = asArray(need(o, "variants", where), vw);
    wl.variants.clear();
    for (int k = 0; k < variants.size(); ++k) {
        const Array e = tuple(variants[k], 2, "[代表片段, [片段…]]", vw[k]);
        wl.variants.push_back({asString(e[0], vw[k][0]), asStrings(e[1], vw[k][1])});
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
    charSet("consonants", wl.consonants);
    charSet("vowels", wl.vowels);
    charSet("diacritics", wl.diacritics);
    charSet("tones", wl.tones);
    wl.not_ipa.set(notIpa.value_or(QString()));

    wl.see_mp = asBool(need(o, "see_mp", where), where["see_mp"]);
    const Value ask = need(o, "ask", where);
    if (ask.isNull()) wl.ask.reset();
    else wl.ask = asBool(ask, where["ask"]);
    wl.log = optString(o, "log", where).value_or(QString());
    wl.last_saved_time = string(o, "last_saved_time", where);
    // The inventories are recomputed by the first save; keep what is stored
    // until then.
    for (auto [key, list] : {std::pair<const char *, QStringList *>{"sm", &wl.sm},
                             {"ym", &wl.ym}, {"sd", &wl.sd}}) {
        const Value v = o.value(QLatin1String(key));
        if (!v.isUndefined()) *list = asStrings(v, where[key]);
    }

    const Where ww = where["words"];
    const Array words = asArray(need(o, "words", where), ww);
    for (int k = 0; k < words.size(); ++k) {
        const Array e = tuple(words[k], 2, "[编号, 词语]", ww[k]);
        Num *num = numRef(e[0], ww[k][0]);
        Word *word = wordRef(e[1], ww[k][1]);
        if (wl.words.contains(num))
            fail(ww[k][0], QStringLiteral("的编号“%1”下有两个词语").arg(num->num));
        // Occurrences are addressed by the entry's own number object
        // (SyllableRef), which must therefore be the key it is filed under.
        if (word->num != num)
            fail(ww[k][1], QStringLiteral("的词语的编号“%1”不是它所在的编号“%2”").arg(word->num->num, num->num));
        wl.words.insert(num, word);
    }

    const Where mw = where["morphemes"];
    const Array morphemes = asArray(need(o, "morphemes", where), mw);
    QSet<const Morpheme *> seen;
    for (int k = 0; k < morphemes.size(); ++k) {
        Morpheme *m = morphemeRef(morphemes[k], mw[k]);
        if (seen.contains(m)) fail(mw[k], QStringLiteral("重复列出了同一个语素"));
        seen.insert(m);
        wl.morphemes << m;
    }
}

// A back-reference names the place of its syllable, or nothing once the
// syllable has left its entry. The place must exist and hold that syllable:
// pages look it up, and a back-reference to another syllable's place would
// outlive that place when the other entry is recorded again, and the next
// save would then not open.
template <class J>
void Reader<J>::checkSyllablePlaces() const {
    for (size_t k = 0; k < syllables_.size(); ++k) {
        const Syllable *s = syllables_[k];
        const Word *w = s->wordij.word;
        if (!w) continue;
        const Where table{nullptr, "syllables", -1};
        const Where record = table[int(k)];
        const Where where = record["wordij"];
        if (s->wordij.i >= w->ipalist.size())
            fail(where, QStringLiteral("是第%1个读音，但词语只有%2个读音").arg(s->wordij.i + 1).arg(w->ipalist.size()));
        if (s->wordij.j >= w->ipalist[s->wordij.i].syllables.size())
            fail(where, QStringLiteral("是第%1个音节，但读音只有%2个音节")
                            .arg(s->wordij.j + 1).arg(w->ipalist[s->wordij.i].syllables.size()));
        if (w->ipalist[s->wordij.i].syllables[s->wordij.j] != s)
            fail(where, QStringLiteral("是另一个音节的位置"));
    }
}

// A morpheme filed in the word list is live: each member names a syllable of
// a filed entry, and that syllable names the morpheme back. Merged-away and
// dissolved morphemes keep member lists that may no longer resolve, so only
// the filed ones are held to this.
template <class J>
void Reader<J>::checkLiveMorphemes() const {
    for (int k = 0; k < wl_.morphemes.size(); ++k) {
        const Morpheme *m = wl_.morphemes[k];
        auto where = [&](int member = -1) {
            QString w = QStringLiteral("语素列表中第%1个语素“%2”").arg(k + 1).arg(m->name);
            if (member >= 0) w += QStringLiteral("的第%1个成员").arg(member + 1);
            return w;
        };
        if (m->syllables.isEmpty()) fail(where(), QStringLiteral("没有成员"));
        if (!m->ipa) fail(where(), QStringLiteral("没有读音（ipa）"));
        for (int r = 0; r < m->syllables.size(); ++r) {
            const SyllableRef &ref = m->syllables[r];
            if (!wl_.words.contains(ref.num))
                fail(where(r), QStringLiteral("的编号“%1”下没有词语").arg(ref.num->num));
            const Syllable *s = wl_.get_syl(ref);
            if (!s)
                fail(where(r), QStringLiteral("不存在：编号“%1”的词语没有第%2个读音的第%3个音节")
                                   .arg(ref.num->num).arg(ref.i + 1).arg(ref.j + 1));
            if (s->morpheme != m)
                fail(where(r), QStringLiteral("所指的音节不属于这个语素"));
        }
    }
}

template <class J>
void Reader<J>::read(const Object &root, ProjectFile::LoadInfo *info) {
    const Where top;

    if (root.value(QLatin1String("format")).toString() != ProjectFile::formatName)
        throw ProjectFileError(path_, QStringLiteral("文件不是记音词表：其中没有记音词表的格式标记（format）。"));
    const int version = asIndex(need(root, "version", top), top["version"]);
    if (version < 1) fail(top["version"], QStringLiteral("%1无法识别").arg(version));
    if (version > ProjectFile::version)
        throw ProjectFileError(path_, QStringLiteral("文件由较新版本的程序保存（格式版本%1），本程序只能读取到格式版本%2，"
                                                     "请使用新版本打开。")
                                          .arg(version).arg(ProjectFile::version));
    if (info) info->version = version;

    const Object project = asObject(need(root, "project", top), top["project"]);
    for (const char *name : {"nums", "words", "syllables", "morphemes"}) {
        const Value v = root.value(QLatin1String(name));
        if (v.isArray()) serialBound_ += size_t(v.toArray().size());
    }
    const Array nums = table(root, "nums", Kind::Num);
    const Array words = table(root, "words", Kind::Word);
    const Array syllables = table(root, "syllables", Kind::Syllable);
    const Array morphemes = table(root, "morphemes", Kind::Morpheme);

    // Make every object first, then fill them in, so that references in any
    // direction resolve to the objects of this word list.
    const Where numsAt = top["nums"];
    nums_.reserve(size_t(nums.size()));
    for (int k = 0; k < nums.size(); ++k) {
        const QString text = string(nums[k].toObject(), "num", numsAt[k]);
        const std::optional<Num> n = Num::make(text);
        if (!n) fail(numsAt[k]["num"], QStringLiteral("“%1”不是编号").arg(text));
        nums_.push_back(wl_.adopt_num(*n));
    }
    words_.reserve(size_t(words.size()));
    for (int k = 0; k < words.size(); ++k) words_.push_back(wl_.new_word());
    syllables_.reserve(size_t(syllables.size()));
    for (int k = 0; k < syllables.size(); ++k) syllables_.push_back(wl_.new_syllable());
    morphemes_.reserve(size_t(morphemes.size()));
    for (int k = 0; k < morphemes.size(); ++k) morphemes_.push_back(wl_.new_morpheme());

    for (int k = 0; k < nums.size(); ++k) readNum(nums_[size_t(k)], nums[k].toObject(), numsAt[k]);
    const Where wordsAt = top["words"];
    for (int k = 0; k < words.size(); ++k) readWord(words_[size_t(k)], words[k].toObject(), wordsAt[k]);
    const Where syllablesAt = top["syllables"];
    for (int k = 0; k < syllables.size(); ++k)
        readSyllable(syllables_[size_t(k)], syllables[k].toObject(), syllablesAt[k]);
    const Where morphemesAt = top["morphemes"];
    for (int k = 0; k < morphemes.size(); ++k)
        readMorpheme(morphemes_[size_t(k)], morphemes[k].toObject(), morphemesAt[k]);
    readProject(project, info);

    checkSyllablePlaces();
    checkLiveMorphemes();
}

} // namespace

namespace {

ProjectFileError tooLarge(const QString &path, qint64 size) {
    return ProjectFileError(path, QStringLiteral("文件不是记音词表：文件有%1字节，超过了记音词表的上限%2字节。")
                                      .arg(size).arg(ProjectFile::maxFileSize));
}

// Why QJsonDocument could not read the bytes, for a linguist: an empty file,
// a file cut short (a save that did not finish, a copy broken off), or a file
// of another kind.
QString unreadable(const QByteArray &data, const QJsonParseError &error) {
    if (data.trimmed().isEmpty()) return QStringLiteral("文件是空的，不是记音词表。");
    int start = 0;
    if (data.startsWith("\xEF\xBB\xBF")) start = 3;
    while (start < data.size() && std::isspace(uchar(data[start]))) ++start;
    if (data[start] != '{') return QStringLiteral("文件不是记音词表：它不是记音词表那样的文本文件。");
    int end = data.size();
    while (end > 0 && std::isspace(uchar(data[end - 1]))) --end;
    if (error.offset >= end) return QStringLiteral("文件在第%1字节处中断，记音词表不完整。").arg(end);
    QString what;
    switch (error.error) {
    case QJsonParseError::IllegalUTF8String: what = QStringLiteral("不是UTF-8文字"); break;
    case QJsonParseError::DeepNesting: what = QStringLiteral("嵌套太深"); break;
    case QJsonParseError::DocumentTooLarge: what = QStringLiteral("内容太多"); break;
    case QJsonParseError::GarbageAtEnd: what = QStringLiteral("在记音词表结束之后还有内容"); break;
    case QJsonParseError::IllegalEscapeSequence: what = QStringLiteral("有无效的转义符"); break;
    case QJsonParseError::IllegalNumber: what = QStringLiteral("有无效的数字"); break;
    default: what = QStringLiteral("格式有误"); break;
    }
    return QStringLiteral("文件不是记音词表：第%1字节处%2（%3）。").arg(error.offset).arg(what, error.errorString());
}

void checkSize(const QByteArray &data, const QString &path) {
    if (data.size() > ProjectFile::maxFileSize)
        throw tooLarge(path, data.size());
}

std::unique_ptr<Wordlist> readWithQt(const QByteArray &data, ProjectFile::LoadInfo *info, const QString &path) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw ProjectFileError(path, unreadable(data, error));
    if (!doc.isObject())
        throw ProjectFileError(path, QStringLiteral("文件不是记音词表：最外层不是对象。"));
    auto wl = std::make_unique<Wordlist>();
    Reader<QtJson>(path, *wl).read(doc.object(), info);
    return wl;
}

} // namespace

std::unique_ptr<Wordlist> ProjectFile::parse(const QByteArray &data, LoadInfo *info,
                                             const QString &path) {
    checkSize(data, path);
    LoadInfo local;
    // Plain, well-formed files are read through the fast tree; whatever it
    // leaves aside, QJsonDocument reads and, when wrong, explains.
    {
        jsontree::Document tree;
        if (tree.parse(data)) {
            auto wl = std::make_unique<Wordlist>();
            try {
                Reader<TreeJson>(path, *wl).read(tree.object(), &local);
                if (info) *info = local;
                return wl;
            } catch (const jsontree::AmbiguousKey &) {
                // A key given twice in a record: QJsonDocument decides which counts.
            }
        }
    }
    std::unique_ptr<Wordlist> wl = readWithQt(data, &local, path);
    if (info) *info = local;
    return wl;
}

std::unique_ptr<Wordlist> ProjectFile::parseWithQJsonDocument(const QByteArray &data, LoadInfo *info,
                                                              const QString &path) {
    checkSize(data, path);
    LoadInfo local;
    std::unique_ptr<Wordlist> wl = readWithQt(data, &local, path);
    if (info) *info = local;
    return wl;
}

std::unique_ptr<Wordlist> ProjectFile::load(const QString &path, LoadInfo *info) {
    const QFileInfo fileInfo(path);
    if (fileInfo.exists() && !fileInfo.isFile())
        throw ProjectFileError(path, QStringLiteral("所选的不是文件（可能是文件夹或设备）。"));
    if (!fileInfo.exists()) throw ProjectFileError(path, QStringLiteral("文件不存在。"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
    // Checked before reading: a file this large is no word list, and reading
    // it whole would exhaust memory.
    const qint64 size = file.size();
    if (size > maxFileSize)
        throw tooLarge(path, size);
    // Read in pieces up to the limit, in case the file grows meanwhile.
    QByteArray data;
    data.reserve(int(size));
    for (;;) {
        const QByteArray piece = file.read(1 << 20);
        if (file.error() != QFileDevice::NoError)
            throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
        if (piece.isEmpty()) break;
        if (data.size() + qint64(piece.size()) > maxFileSize)
            throw tooLarge(path, data.size() + qint64(piece.size()));
        data += piece;
    }
    return parse(data, info, path);
}

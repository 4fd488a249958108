#include "model/ProjectFile.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/SaveFile.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"
#include "model/projectfile/Reader.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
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
#include <unordered_map>

const QString ProjectFile::formatName = QStringLiteral("jiyin-wordlist");

// ================================================================= writing

namespace {

// Object ids by address.
template <class T>
class Ids {
public:
    void reserve(size_t n) { ids_.reserve(n); }
    // The address's id; `id` when it had none (and then *added is true).
    int add(const T *p, int id, bool *added) {
        const auto [it, inserted] = ids_.try_emplace(p, id);
        *added = inserted;
        return it->second;
    }

private:
    std::unordered_map<const T *, int> ids_;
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

    Ids<Num> numIds;
    Ids<Word> wordIds;
    Ids<Syllable> syllableIds;
    Ids<Morpheme> morphemeIds;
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
                // A lone surrogate has no UTF-8 form, and its escape is no
                // valid JSON text either: the file would not open again.
                p = utf8(p, QChar::ReplacementCharacter);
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
    const QDateTime started = QDateTime::currentDateTimeUtc();
    replace(path, [&](const Sink &sink) { stream(g, wl, sink); });
    SaveFile::removeLeftovers(path, started);
}

void ProjectFile::replace(const QString &path, const std::function<void(const Sink &)> &produce) {
    const SaveFile::Outcome saved = SaveFile::replace(path, produce);
    if (!saved.saved()) throw SaveError(path, saved.reason.isEmpty() ? saved.message : saved.reason);
}

std::unique_ptr<Wordlist> ProjectFile::parse(const QByteArray &data, LoadInfo *info, const QString &path) {
    return projectfile::read(data, info, path);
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
        throw projectfile::tooLarge(path, size);
    // Read in pieces up to the limit, in case the file grows meanwhile.
    QByteArray data;
    data.reserve(int(size));
    for (;;) {
        const QByteArray piece = file.read(1 << 20);
        if (file.error() != QFileDevice::NoError)
            throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
        if (piece.isEmpty()) break;
        if (data.size() + qint64(piece.size()) > maxFileSize)
            throw projectfile::tooLarge(path, data.size() + qint64(piece.size()));
        data += piece;
    }
    return parse(data, info, path);
}

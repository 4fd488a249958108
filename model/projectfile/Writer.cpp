#include "model/projectfile/Writer.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"
#include "model/projectfile/Graph.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace projectfile {

namespace {

// A compact JSON writer that keeps keys in the order written, so that each
// record reads id first, as documented. The bytes go through a cursor into a
// buffer that is checked for room once per value, not once per byte.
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
    // and by finish(): a save never holds the whole file in memory.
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
    // An id as written: the kind's letter and the serial; null for none.
    void id(char prefix, int serial) {
        if (serial <= 0) {
            raw("null");
            return;
        }
        room(16);
        char *p = p_;
        *p++ = '"';
        *p++ = prefix;
        p = std::to_chars(p, p + 12, serial).ptr;
        *p++ = '"';
        p_ = p;
    }
    void num(qint64 v) {
        room(24);
        p_ = std::to_chars(p_, p_ + 24, v).ptr;
    }
    // A number of seconds, in its shortest form that reads back the same.
    void real(double v) {
        room(32);
        p_ = std::to_chars(p_, p_ + 32, v).ptr;
    }
    void boolean(bool b) {
        if (b) raw("true");
        else raw("false");
    }
    // The next key or item starts a new line.
    void breakLine() { break_ = true; }
    // (The writing functions work on a local copy of the cursor: stores
    // through a char pointer may alias the cursor itself.)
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

void writePoint(Out &o, const Point &p, const Graph &g) {
    const int serial = g.serial(p);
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
        o.id('w', serial);
        break;
    case Point::Kind::Num:
        o.raw("\"num\"");
        o.key("to");
        o.id('n', serial);
        break;
    case Point::Kind::Morpheme:
        o.raw("\"morpheme\"");
        o.key("to");
        o.id('m', serial);
        break;
    case Point::Kind::None: break;
    }
    if (p.page >= 0) {
        o.key("page");
        o.num(p.page);
    }
    o.close('}');
}

// The settings' keys, in the project object between its path and the time
// of its last save.
void writeSettings(Out &o, const Settings &s) {
    o.key("sep"); o.str(s.sep);
    o.key("sepmode"); o.str(s.sepmode);
    o.key("cutmode"); o.str(s.cutmode);
    o.key("as_vowels"); o.str(s.as_vowels);
    o.key("yw_vowels"); o.str(s.yw_vowels);
    o.key("medials"); o.str(s.medials);
    o.key("cut_medials"); o.boolean(s.cut_medials);
    o.key("variants");
    o.open('[');
    for (const auto &entry : s.variants) {
        o.item();
        o.open('[');
        o.item(); o.str(entry.first);
        o.item(); o.strings(entry.second);
        o.close(']');
    }
    o.close(']');
    o.key("consonants"); o.str(s.consonants.text());
    o.key("vowels"); o.str(s.vowels.text());
    o.key("diacritics"); o.str(s.diacritics.text());
    o.key("tones"); o.str(s.tones.text());
    o.key("not_ipa"); o.str(s.not_ipa.text());
    o.key("see_mp"); o.boolean(s.see_mp);
    o.key("ask");
    if (s.ask) o.boolean(*s.ask);
    else o.raw("null");
}

void writeProject(Out &o, const Graph &g, const Wordlist &wl) {
    o.open('{');
    o.key("name"); o.str(wl.name);
    o.key("path"); o.str(wl.path);
    writeSettings(o, wl.settings);
    o.key("last_saved_time"); o.str(wl.last_saved_time);
    o.key("sm"); o.strings(wl.sm);
    o.key("ym"); o.strings(wl.ym);
    o.key("sd"); o.strings(wl.sd);
    o.key("words");
    o.open('[');
    for (const auto &item : wl.words) {
        o.item();
        o.open('[');
        o.item(); o.id('n', g.nums.serial(item.first));
        o.item(); o.id('w', g.words.serial(item.second));
        o.close(']');
    }
    o.close(']');
    o.key("morphemes");
    o.open('[');
    for (const Morpheme *m : wl.morphemes) {
        o.item();
        o.id('m', g.morphemes.serial(m));
    }
    o.close(']');
    o.key("log"); o.str(wl.log);
    o.close('}');
}

// The language's metadata, every field a string (empty when unknown).
void writeLanguage(Out &o, const Language &l) {
    o.open('{');
    o.key("name"); o.str(l.name);
    o.key("id"); o.str(l.id);
    o.key("glottocode"); o.str(l.glottocode);
    o.key("iso639_3"); o.str(l.iso639_3);
    o.key("latitude"); o.str(l.latitude);
    o.key("longitude"); o.str(l.longitude);
    o.key("dialect_group"); o.str(l.dialect_group);
    o.key("speaker"); o.str(l.speaker);
    o.key("investigator"); o.str(l.investigator);
    o.key("recording_date"); o.str(l.recording_date);
    o.key("recording_place"); o.str(l.recording_place);
    o.key("source"); o.str(l.source);
    o.key("title"); o.str(l.title);
    o.key("license"); o.str(l.license);
    o.close('}');
}

// Each record on a line of its own: the file stays compact, yet a text
// editor or a line-oriented diff shows one object per line.
template <class T, size_t N, class F>
void writeTable(Out &o, const char (&name)[N], const Numbering<T> &objects, F record) {
    const std::vector<const T *> &list = objects.list();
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
    o.key("language");
    writeLanguage(o, wl.language);
    o.breakLine();
    writeTable(o, "nums", g.nums, [&](const Num *n, int serial) {
        o.open('{');
        o.key("id"); o.id('n', serial);
        o.key("num"); o.str(n->num);
        o.key("point"); writePoint(o, n->point, g);
        o.close('}');
    });
    writeTable(o, "words", g.words, [&](const Word *w, int serial) {
        o.open('{');
        o.key("id"); o.id('w', serial);
        o.key("num"); o.id('n', g.nums.serial(w->num));
        o.key("gloss"); o.str(w->gloss);
        o.key("memo"); o.str(w->memo);
        o.key("page"); o.num(w->page);
        o.key("point"); writePoint(o, w->point, g);
        o.key("ipalist");
        o.open('[');
        for (const Variant &v : w->ipalist) {
            o.item();
            o.open('{');
            o.key("name"); o.str(v.name);
            if (!v.audio.isEmpty()) {
                o.key("audio"); o.str(v.audio);
            }
            if (!v.spans.isEmpty()) {
                o.key("spans");
                o.open('[');
                for (const Span &s : v.spans) {
                    o.item();
                    o.open('[');
                    o.item(); o.real(s.start);
                    o.item(); o.real(s.end);
                    o.close(']');
                }
                o.close(']');
            }
            o.key("syllables");
            o.open('[');
            for (const Syllable *syl : v.syllables) {
                o.item();
                o.id('s', g.syllables.serial(syl));
            }
            o.close(']');
            o.close('}');
        }
        o.close(']');
        o.close('}');
    });
    writeTable(o, "syllables", g.syllables, [&](const Syllable *s, int serial) {
        o.open('{');
        o.key("id"); o.id('s', serial);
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
        o.key("jy"); o.str(s->jy);
        o.key("sandhi"); o.str(s->sandhi);
        o.key("smym"); o.str(s->smym);
        o.key("phoneme"); o.str(s->phoneme);
        o.key("wordij");
        if (s->wordij.word) {
            o.open('[');
            o.item(); o.id('w', g.words.serial(s->wordij.word));
            o.item(); o.num(s->wordij.i);
            o.item(); o.num(s->wordij.j);
            o.close(']');
        } else {
            o.raw("null");
        }
        o.key("morpheme"); o.id('m', g.morphemes.serial(s->morpheme));
        o.close('}');
    });
    writeTable(o, "morphemes", g.morphemes, [&](const Morpheme *m, int serial) {
        o.open('{');
        o.key("id"); o.id('m', serial);
        o.key("name"); o.str(m->name);
        o.key("init"); o.boolean(m->init);
        o.key("deleted"); o.boolean(m->deleted);
        o.key("memo"); o.str(m->memo);
        o.key("ipa"); o.id('s', g.syllables.serial(m->ipa));
        o.key("syllables");
        o.open('[');
        for (const SyllableRef &r : m->syllables) {
            o.item();
            o.open('[');
            o.item(); o.id('n', g.nums.serial(r.num));
            o.item(); o.num(r.i);
            o.item(); o.num(r.j);
            o.close(']');
        }
        o.close(']');
        o.key("point"); writePoint(o, m->point, g);
        o.close('}');
    });
    o.close('}');
    o.raw("\n");
}

} // namespace

QByteArray serialize(const Graph &g, const Wordlist &wl) {
    Out o(qint64(96) * qint64(g.nums.size() + g.words.size()) + qint64(320) * qint64(g.syllables.size()) +
          qint64(160) * qint64(g.morphemes.size()) + qint64(wl.log.size()) * 3 + 4096);
    writeFile(o, g, wl);
    return o.take();
}

void write(const Graph &g, const Wordlist &wl, const ProjectFile::Sink &sink) {
    Out o(sink);
    writeFile(o, g, wl);
    o.finish();
}

} // namespace projectfile

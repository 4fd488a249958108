/*
 * Groups syllables from a word list's entries under one name, provided their pronunciations match.
 * gather() and join() turn what the user picked into references and hand them to create(), which
 * settles the name, checks the members and only then makes the object. Membership is held twice,
 * as references in `syllables` and as a pointer back from the syllable, so joining and leaving
 * must deal with both. Merging and breaking up take a morpheme off the word list's `morphemes` and
 * set its `point` to what stands in its place, while refresh() splits off members that no longer
 * match the first.
 */
#include "model/Morpheme.h"

#include "model/Limits.h"
#include "model/Num.h"
#include "model/Prompter.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QVariant>
#include <algorithm>
#include <stdexcept>

const QString Morpheme::tp = QStringLiteral("morpheme");

// Returns null when the name question is cancelled or the members disagree; in both cases no
// morpheme has been made. With a name given, nothing is asked.
Morpheme *Morpheme::create(Wordlist *wl, const std::optional<QString> &name,
                           const QVector<SyllableRef> &refs, const QVector<Morpheme *> &morphemes) {
    // Nothing is made before the name is known and the members agree: the
    // word list keeps every object it makes, and one made for nothing would
    // stay a change of the command.
    std::optional<QString> given = name;
    if (!given) {
        QStringList candidates;
        QString def;
        for (const SyllableRef &ref : refs) {
            Word *w = wl->words.value(ref.num);
            if (!w) throw std::logic_error("morpheme member names no entry");
            QString c = w->gloss;
            const QString &vname = w->ipalist.value(ref.i).name;
            if (!vname.isEmpty()) c += QStringLiteral("（%1）").arg(vname);
            candidates << c;
            // The character written for this syllable: the gloss's (or else
            // the memo's) at its place, when it has a character per syllable.
            const int count = ref.i < w->ipalist.size() ? int(w->ipalist[ref.i].syllables.size()) : -1;
            // The first reference that yields a character decides the default. For the second
            // syllable of a two-syllable variant (j = 1), a two-character gloss yields its second
            // character; a gloss of three characters yields none, and the memo is tried. A missing
            // variant has count -1, which matches no text.
            for (const QString *text : {&w->gloss, &w->memo}) {
                const text::CodePoints cps = text::codePoints(*text);
                if (def.isEmpty() && cps.size() == count && ref.j < count) def = text::fromCodePoint(cps[ref.j]);
            }
        }
        // One occurrence without such a character: its gloss.
        if (def.isEmpty() && refs.size() == 1 && morphemes.isEmpty()) def = wl->words.value(refs.first().num)->gloss;
        for (const Morpheme *o : morphemes) candidates << o->name;
        given = ask_name(wl, candidates, def);
        if (!given) return nullptr;
    }
    // agree() has already logged the reason when it fails.
    if (!agree(wl, *given, refs)) return nullptr;
    Morpheme *m = wl->new_morpheme();
    m->name = *given;
    m->construct(refs);
    // merge() returns nothing: a morpheme whose pronunciation differs is left as it was, and the
    // new one is returned all the same.
    for (Morpheme *o : morphemes) m->merge(o);
    return m;
}

// Entries with one listed occurrence go in directly; for those with more, the user chooses. No
// object is touched until create(), so cancelling at a later entry drops the earlier choices
// without a trace.
Morpheme *Morpheme::gather(Wordlist *wl, const QString &phoneme, const QVector<Ticked> &entries,
                           const QVector<Morpheme *> &morphemes) {
    QVector<SyllableRef> refs;
    for (const Ticked &t : entries) {
        if (t.listed.size() <= 1) {
            for (const Pos &p : t.listed) refs << SyllableRef{t.word->num, p.i, p.j};
            continue;
        }
        // Buttons count the listed occurrences, not positions in a variant.
        QStringList buttons{QStringLiteral("全部")};
        for (int k = 0; k < t.listed.size(); ++k) buttons << QStringLiteral("第%1个音节").arg(k + 1);
        Prompter::Question q = buttonsOnlyQuestion(
            Prompter::Parent::Frame, QStringLiteral("提示"),
            QStringLiteral("合并") + t.word->one_line() + QStringLiteral("的哪一个") + phoneme, buttons);
        q.buttons.push_back({QStringLiteral("取消"), Prompter::Role::No});
        const int answer = wl->prompter ? wl->prompter->ask(q) : -1;
        // Answer 0 is all, and 1 to n are the listed occurrences. With three listed, cancel is
        // answer 4 and so falls out of range, as does the -1 used when there is no prompter.
        if (answer < 0 || answer > t.listed.size()) return nullptr;
        if (answer == 0) {
            for (const Pos &p : t.listed) refs << SyllableRef{t.word->num, p.i, p.j};
        } else {
            const Pos &p = t.listed[answer - 1];
            refs << SyllableRef{t.word->num, p.i, p.j};
        }
    }
    return create(wl, std::nullopt, refs, morphemes);
}

void Morpheme::rename(const QString &text) { name = text; }

// Comparing with the first member is enough to compare them all. An empty list agrees. The first
// pass looks up the same reference as `first`, so a missing syllable throws before `first` is
// dereferenced.
bool Morpheme::agree(Wordlist *wl, const QString &name, const QVector<SyllableRef> &refs) {
    const Syllable *first = refs.isEmpty() ? nullptr : wl->get_syl(refs.first());
    for (const SyllableRef &ref : refs) {
        const Syllable *s = wl->get_syl(ref);
        if (!s) throw std::logic_error("morpheme member names no syllable");
        if (!s->sameAs(*first)) {
            Word *w = wl->words.value(ref.num);
            wl->add_log(QStringLiteral("%1和%2的第%3个音节记音不相同！未合并！").arg(name, w->name(ref.i)).arg(ref.j + 1));
            return false;
        }
    }
    return true;
}

// Expects references that agree() has passed, since the syllables found are used without a null
// check.
void Morpheme::construct(const QVector<SyllableRef> &refs) {
    init = true;
    deleted = false;
    memo.clear();
    // Points at the member's own syllable, not at a copy. Without references it stays null until
    // merge() takes over the pronunciation of another morpheme.
    ipa = refs.isEmpty() ? nullptr : wordlist->get_syl(refs.first());
    syllables = refs;
    for (const SyllableRef &ref : refs) wordlist->get_syl(ref)->morpheme = this;
    wordlist->morphemes.push_back(this);
    sort_syllables();
    point = Point::to(this);
}

// Gives nullopt when the user cancels or there is no prompter, so callers must stop without
// changing anything. An empty answer is not a cancel: it becomes "N/A".
std::optional<QString> Morpheme::ask_name(Wordlist *wl, const QStringList &candidates, const QString &given) {
    // The name given, else the characters every candidate holds.
    QString def = given;
    if (candidates.isEmpty()) {
        def.clear();
    } else if (def.isEmpty()) {
        static const QString skip = QStringLiteral("（）() ");
        // Goes through the first candidate in order and keeps what all the others contain: "大风"
        // and "风雨" give "风". A single candidate keeps everything but brackets and spaces.
        for (uint cp : text::codePoints(candidates.first())) {
            if (text::contains(skip, cp)) continue;
            const QString ch = text::fromCodePoint(cp);
            bool everywhere = true;
            for (int k = 1; k < candidates.size(); ++k)
                if (!candidates[k].contains(ch)) { everywhere = false; break; }
            if (everywhere) def += ch;
        }
    }
    const QString prompt = QStringLiteral("将%1%2为")
                               .arg(candidates.join(QStringLiteral("和")),
                                    candidates.size() >= 2 ? QStringLiteral("合并") : QStringLiteral("设置"));
    // A name longer than a cell may hold is refused there, and the question
    // stays open to shorten it.
    const Prompter::Line question{prompt, def, QStringLiteral("N/A"),
                                  [](const QString &t) { return limits::overCell(QStringLiteral("汉语"), t).isEmpty(); },
                                  QStringLiteral("汉语超过了一个单元格的上限%1个字符，请缩短。").arg(limits::cellCharacters)};
    const std::optional<QString> answer = wl->prompter ? wl->prompter->line(question) : std::nullopt;
    if (!answer) return std::nullopt;
    return answer->isEmpty() ? QStringLiteral("N/A") : *answer;
}

// Throws on misuse by the caller, but only warns when the pronunciations differ. `other` is not
// destroyed: it leaves the list and keeps its own references.
void Morpheme::merge(Morpheme *other, const NewName &newName) {
    if (!other || other == this || other->wordlist != wordlist)
        throw std::logic_error("invalid morpheme merge");
    // A morpheme made from other morphemes alone has no pronunciation yet; without this line its
    // first merge would be refused.
    if (!ipa) ipa = other->ipa;
    if (!ipa || !other->ipa || !ipa->sameAs(*other->ipa)) {
        if (wordlist->prompter)
            wordlist->prompter->warn(QStringLiteral("%1和%2的记音不相同！未合并！").arg(name, other->name));
        return;
    }
    // Asked after the comparison, so no name is requested for a merge that cannot happen, and
    // before the members move, so a cancel leaves both groups whole. Any other kind keeps the
    // present name.
    if (newName.kind == NewName::Kind::Ask) {
        const std::optional<QString> asked = ask_name(wordlist, newName.candidates);
        if (!asked) return;
        name = *asked;
    } else if (newName.kind == NewName::Kind::Text) {
        name = newName.text;
    }
    other->point = Point::to(this);
    for (const SyllableRef &ref : other->syllables) {
        syllables << ref;
        if (Syllable *s = wordlist->get_syl(ref)) s->morpheme = this;
    }
    const int k = wordlist->morphemes.indexOf(other);
    if (k >= 0) wordlist->morphemes.remove(k);
    sort_syllables();
}

bool Morpheme::add(Num *num, int i, int j) {
    Word *w = wordlist->words.value(num);
    if (!w) throw std::logic_error("morpheme add: no entry with that number");
    return add(w, i, j);
}

// A wrong word list or position throws; a different pronunciation is told to the user and returns
// false with nothing changed.
bool Morpheme::add(Word *word, int i, int j) {
    if (!word || word->wordlist != wordlist) throw std::logic_error("morpheme add across word lists");
    Syllable *s = word->get_syl(i, j);
    if (!s) throw std::logic_error("morpheme add: no such syllable");
    if (!ipa || !s->sameAs(*ipa)) {
        if (wordlist->prompter)
            wordlist->prompter->tell(Prompter::Icon::Critical, Prompter::Parent::None,
                                     QStringLiteral("提示"),
                                     QStringLiteral("%1和%2的第%3个音节记音不相同！")
                                         .arg(name, word->name(i))
                                         .arg(j + 1));
        return false;
    }
    syllables << SyllableRef{word->num, i, j};
    s->morpheme = this;
    sort_syllables();
    return true;
}

// `main` picks the member whose entry and variant `point` will lead to; out of range, `point`
// stays as it is. `discard` lists positions whose syllables keep their pointer back.
void Morpheme::break_(int main, const QVector<int> &discard) {
    if (main >= 0 && main < syllables.size()) {
        const SyllableRef &m = syllables[main];
        point = Point::to(wordlist->words.value(m.num), m.i);
    }
    for (int k = 0; k < syllables.size(); ++k) {
        if (discard.contains(k)) continue;
        Syllable *s = wordlist->get_syl(syllables[k]);
        // The syllable may belong to another morpheme by now, and that link must survive.
        if (s && s->morpheme == this) s->morpheme = nullptr;
    }
    const int k = wordlist->morphemes.indexOf(this);
    if (k >= 0) wordlist->morphemes.remove(k);
    deleted = true;
}

void Morpheme::delete_(int position, bool discard) {
    // The last member takes the morpheme with it. break_() has to run while the member is still
    // listed, because it reads the member to set `point`.
    if (syllables.size() == 1) break_(0);
    if (position < 0 || position >= syllables.size())
        throw std::logic_error("morpheme delete: no such member");
    // A copy, as a reference into the vector would not survive the removal.
    const SyllableRef ref = syllables[position];
    syllables.remove(position);
    if (!discard)
        if (Syllable *s = wordlist->get_syl(ref); s && s->morpheme == this) s->morpheme = nullptr;
    // The pronunciation is one of the members' syllables: the one gone (or
    // one that left its entry before) gives way to the first member's.
    const bool member = std::any_of(syllables.cbegin(), syllables.cend(),
                                    [this](const SyllableRef &r) { return wordlist->get_syl(r) == ipa; });
    if (!member && !syllables.isEmpty())
        if (Syllable *first = wordlist->get_syl(syllables.first())) ipa = first;
}

void Morpheme::delete_(const SyllableRef &ref, bool discard) {
    const int k = syllables.indexOf(ref);
    if (k < 0) throw std::logic_error("morpheme delete: not a member");
    delete_(k, discard);
}

// Searches afresh after each removal, because delete_() changes the vector and invalidates the
// iterator. Removing the last member sets `deleted`, which ends the loop.
void Morpheme::remove_variant(Num *num, int i) {
    while (!deleted) {
        const auto it = std::find_if(syllables.cbegin(), syllables.cend(),
                                     [&](const SyllableRef &r) { return r.num == num && r.i == i; });
        if (it == syllables.cend()) return;
        delete_(int(it - syllables.cbegin()));
    }
}

bool Morpheme::join(Wordlist *wl, const SyllableRef &row, const SyllableRef &focus) {
    Syllable *f = wl->get_syl(focus);
    if (!f) throw std::logic_error("join: the focus names no syllable");
    if (f->morpheme) return f->morpheme->add(row.num, row.i, row.j);
    // The row comes first, so its character is preferred as the default name.
    return create(wl, std::nullopt, {row, focus}) != nullptr;
}

// Entries appear in the order of their first member, which a hash would lose.
QVector<QPair<Num *, QVector<Pos>>> Morpheme::syl_dic() const {
    QVector<QPair<Num *, QVector<Pos>>> out;
    for (const SyllableRef &ref : syllables) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == ref.num; });
        if (it == out.end()) {
            out.push_back({ref.num, {}});
            // push_back() may move the storage, so the iterator is taken again.
            it = out.end() - 1;
        }
        it->second << Pos{ref.i, ref.j};
    }
    return out;
}

// Returns how many morphemes the members now form: phonemes ma, ma, mo, mu leave the two ma here,
// create one each for mo and mu, and give 3. Without a pronunciation the result is nullopt.
std::optional<int> Morpheme::refresh() {
    if (!ipa) return std::nullopt;
    if (syllables.isEmpty()) return 1;
    // The first member decides, even when more of the others agree on a different pronunciation.
    ipa = wordlist->get_syl(syllables.first());
    if (!ipa) throw std::logic_error("morpheme member names no syllable");
    QVector<QPair<QString, QVector<SyllableRef>>> groups;
    for (const SyllableRef &ref : syllables) {
        Syllable *s = wordlist->get_syl(ref);
        if (!s || s->sameAs(*ipa)) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == s->phoneme; });
        if (it == groups.end()) groups.push_back({s->phoneme, {ref}});
        else it->second << ref;
    }
    for (const auto &group : groups) {
        // The groups were collected beforehand because delete_() alters `syllables`, which the
        // loop above was reading. Passing the name on keeps create() from asking.
        for (const SyllableRef &ref : group.second) delete_(ref);
        Morpheme::create(wordlist, name, group.second);
    }
    return groups.size() + 1;
}

// Gives -1 once the morpheme has left the list.
int Morpheme::index() const { return wordlist->morphemes.indexOf(const_cast<Morpheme *>(this)); }

// Orders by entry number, then variant, then syllable. Numbers are compared by value in both
// directions, so neither being less means equal. Positions given to break_() and delete_() count
// in this order and may be stale after add() or merge().
void Morpheme::sort_syllables() {
    std::stable_sort(syllables.begin(), syllables.end(), [](const SyllableRef &a, const SyllableRef &b) {
        if (numLess(*a.num, *b.num)) return true;
        if (numLess(*b.num, *a.num)) return false;
        if (a.i != b.i) return a.i < b.i;
        return a.j < b.j;
    });
}

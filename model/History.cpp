/*
 * Finds what a user command changed by comparing the project with a remembered copy, instead of
 * having each edit report itself. The outermost begin looks first, so earlier changes stay out of
 * the step; the matching end looks again, drops what was changed back and pushes the rest onto the
 * undo list. Undo and redo move a step between the two lists and write its values into both the
 * live objects and the copy, because a difference between them would count as a new change.
 * Renamed files are the exception: they are reported through moved and replayed in order.
 */
#include "model/History.h"

#include "model/Log.h"
#include "model/Recordings.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QHash>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The same() overloads decide what counts as a change. A field they do not compare makes no step
// when it alone changes, so a new field that undo must restore has to be added here.
bool same(const Point &a, const Point &b) {
    return a.kind == b.kind && a.word == b.word && a.num == b.num && a.morpheme == b.morpheme && a.page == b.page;
}

bool same(const Num &a, const Num &b) {
    return text::same(a.num, b.num) && a.infinite == b.infinite && text::same(a.digits, b.digits) && text::same(a.m, b.m) &&
           same(a.point, b.point);
}

bool same(const Word &a, const Word &b) {
    if (a.num != b.num || a.page != b.page || !text::same(a.gloss, b.gloss) || !text::same(a.memo, b.memo) ||
        !same(a.point, b.point) ||
        a.ipalist.size() != b.ipalist.size())
        return false;
    // The sizes were found equal above, so one index serves both lists.
    for (int i = 0; i < a.ipalist.size(); ++i)
        if (!text::same(a.ipalist[i].name, b.ipalist[i].name) || a.ipalist[i].syllables != b.ipalist[i].syllables ||
            !text::same(a.ipalist[i].audio, b.ipalist[i].audio) || a.ipalist[i].spans != b.ipalist[i].spans)
            return false;
    return true;
}

bool same(const Syllable &a, const Syllable &b) {
    return a.wordij.word == b.wordij.word && a.wordij.i == b.wordij.i && a.wordij.j == b.wordij.j &&
           a.morpheme == b.morpheme && a.manual == b.manual && a.hasCut == b.hasCut &&
           std::equal(a.cut, a.cut + 4, b.cut) && text::same(a.syllable, b.syllable) && text::same(a.sm, b.sm) &&
           text::same(a.ym, b.ym) && text::same(a.sd, b.sd) && text::same(a.jy, b.jy) && text::same(a.yf, b.yf) &&
           text::same(a.yw, b.yw) && text::same(a.sandhi, b.sandhi) && text::same(a.smym, b.smym) &&
           text::same(a.phoneme, b.phoneme);
}

bool same(const Morpheme &a, const Morpheme &b) {
    return a.init == b.init && a.deleted == b.deleted && a.ipa == b.ipa && text::same(a.name, b.name) &&
           text::same(a.memo, b.memo) &&
           a.syllables == b.syllables && same(a.point, b.point);
}

// Roughly what a copy holds of its own: the object and its texts.
qint64 size(const Num &n) { return qint64(sizeof n) + 2 * (n.num.size() + n.digits.size() + n.m.size()); }
qint64 size(const Word &w) {
    qint64 n = qint64(sizeof w) + 2 * (w.gloss.size() + w.memo.size());
    for (const Variant &v : w.ipalist)
        n += qint64(sizeof v) + 2 * (v.name.size() + v.audio.size()) + 8 * v.syllables.size() +
             qint64(sizeof(Span)) * v.spans.size();
    return n;
}
// An estimate that avoids measuring each text: eight texts as long as the syllable, two bytes a
// character. A syllable of 3 characters adds 48 bytes to the object's size.
qint64 size(const Syllable &s) { return qint64(sizeof s) + 2 * 8 * s.syllable.size(); }
qint64 size(const Morpheme &m) {
    return qint64(sizeof m) + 2 * (m.name.size() + m.memo.size()) + qint64(sizeof(SyllableRef)) * m.syllables.size();
}

template <typename T>
struct Change {
    // The position in the word list's store, which serves as the object's identity; it stays right
    // only while that store neither reorders nor drops objects.
    size_t index = 0;
    std::optional<T> before; // none: the command made the object
    T after;
};

template <typename T>
struct Kind {
    // At most one change for each object, in the order they were first noted.
    std::vector<Change<T>> changes;
    QHash<size_t, size_t> at; // object index -> its change, while the command is open

    // The object at `index` was `before` and is `after` now.
    void note(size_t index, std::optional<T> before, const T &after) {
        const auto k = at.constFind(index);
        // A later look replaces only the value after; the value before stays the one from the
        // command's start. An object going from A to B to C is kept as A to C.
        if (k != at.constEnd()) {
            changes[*k].after = after;
            return;
        }
        at.insert(index, changes.size());
        changes.push_back(Change<T>{index, std::move(before), after});
    }
    // Changed and changed back: not a change.
    void settle() {
        // The indexes in the map point into the list that is about to be filtered, so they are
        // dropped first. No note may follow settle.
        at.clear();
        std::vector<Change<T>> kept;
        // An object the command made has no value before and is kept, whatever its fields hold.
        for (Change<T> &c : changes)
            if (!c.before || !same(*c.before, c.after)) kept.push_back(std::move(c));
        changes.swap(kept);
    }
    qint64 bytes() const {
        qint64 n = 0;
        for (const Change<T> &c : changes) n += size(c.after) + (c.before ? size(*c.before) : 0);
        return n;
    }
};

template <typename T>
void look_at(const std::deque<std::unique_ptr<T>> &live, std::vector<T> &seen, Kind<T> *kind) {
    // Compares by position, so the copy must be a prefix of the live store: places beyond the
    // copy's end are objects made since the last look. With 5 objects seen and 7 live, places 5
    // and 6 are noted as new. Without a kind to note in, the copy is only brought up to date.
    for (size_t k = 0; k < live.size(); ++k) {
        const T &now = *live[k];
        if (k < seen.size()) {
            if (same(now, seen[k])) continue;
            // Noted before the next line overwrites the copy, which holds the only old value left.
            if (kind) kind->note(k, seen[k], now);
            seen[k] = now;
        } else {
            if (kind) kind->note(k, std::nullopt, now);
            seen.push_back(now);
        }
    }
}

// Each changed object back to its value before (back) or after the step.
// Objects the step made keep their values when it is undone: nothing left
// refers to them then.
template <typename T>
void put(const Kind<T> &kind, const std::deque<std::unique_ptr<T>> &live, std::vector<T> &seen, bool back) {
    // The copy must be as long as the live store, which the callers ensure by looking first.
    // Values are assigned into the existing objects, so pointers to them stay valid.
    for (const Change<T> &c : kind.changes) {
        const T *value = back ? (c.before ? &*c.before : nullptr) : &c.after;
        if (!value) continue;
        *live[c.index] = *value;
        seen[c.index] = *value;
    }
}

// A value changed as a whole: the settings, the language's metadata.
template <typename T>
struct Whole {
    // An empty before means unchanged. The value after is filled in by settle, so a command that
    // is still open can only be put back, not forward.
    std::optional<T> before, after;

    // `seen` was the value before it changed.
    void note(const T &seen) {
        if (!before) before = seen;
    }
    void settle(const T &now) {
        // A setting switched on and off again within one command ends as no change.
        if (before && *before == now) before.reset();
        if (before) after = now;
    }
    bool changed() const { return before.has_value(); }
    void put(T &live, T &seen, bool back) const {
        if (!before) return;
        seen = back ? *before : *after;
        live = seen;
    }
};

template <typename T>
void look_at(const T &live, T &seen, Whole<T> *whole) {
    if (seen == live) return;
    if (whole) whole->note(seen);
    seen = live;
}

using Items = std::vector<WordMap::Item>;

// A list in which a stretch was replaced: `from` the first place that
// differs, `before` and `after` the stretch.
template <typename List>
struct Spliced {
    // The same place serves both directions, as everything in front of it is equal in both lists.
    int from = 0;
    List before, after;

    static Spliced between(const List &a, const List &b) {
        const int na = int(a.size()), nb = int(b.size());
        // Length of the common beginning. For A B C D against A X C D it is 1.
        int p = 0;
        while (p < na && p < nb && a[p] == b[p]) ++p;
        // Length of the common end, 2 in that example, leaving B before and X after. It may not
        // reach into the common beginning: for A A against A the beginning takes 1 and the end 0,
        // so one A is recorded as removed.
        int s = 0;
        while (s < na - p && s < nb - p && a[na - 1 - s] == b[nb - 1 - s]) ++s;
        Spliced d;
        d.from = p;
        for (int k = p; k < na - s; ++k) d.before.push_back(a[k]);
        for (int k = p; k < nb - s; ++k) d.after.push_back(b[k]);
        return d;
    }
    // Works only on a list equal to the one the step left on that side, as the stretch is replaced
    // by place and length without checking its contents. Going back, A X C D loses the 1 item at
    // place 1 and gets B there.
    List apply(const List &now, bool back) const {
        const List &out = back ? after : before;
        const List &in = back ? before : after;
        List l;
        l.reserve(int(now.size()) - int(out.size()) + int(in.size()));
        for (int k = 0; k < from; ++k) l.push_back(now[k]);
        for (const auto &x : in) l.push_back(x);
        for (int k = from + int(out.size()); k < int(now.size()); ++k) l.push_back(now[k]);
        return l;
    }
};

} // namespace

// The project as History last saw it: a copy of every object's fields (texts
// and lists shared with the objects until one of them changes), the order of
// the entries and morphemes, and the settings.
struct History::Seen {
    std::vector<Num> nums;
    std::vector<Word> words;
    std::vector<Syllable> syllables;
    std::vector<Morpheme> morphemes;
    Items entries;
    QVector<Morpheme *> morphemeList;
    Settings settings;
    Language language;
};

// Passes through two states: open, when it holds whole orders from the start, and settled, when it
// holds only the stretches that differ. A step on the undo or redo list is settled.
struct History::Changes {
    Kind<Num> nums;
    Kind<Word> words;
    Kind<Syllable> syllables;
    Kind<Morpheme> morphemes;
    // While the command is open, the orders and settings at its start;
    // once it ended, what changed of them.
    std::optional<Items> entriesAtStart;
    std::optional<QVector<Morpheme *>> morphemeListAtStart;
    std::optional<Spliced<Items>> entries;
    std::optional<Spliced<QVector<Morpheme *>>> morphemeList;
    Whole<Settings> settings;
    Whole<Language> language;
    // The files of the audio folder renamed, in order: [from, to].
    std::vector<std::pair<QString, QString>> moves;

    // Meaningful after settle only, since the orders kept from the start are not looked at here.
    bool empty() const {
        return nums.changes.empty() && words.changes.empty() && syllables.changes.empty() &&
               morphemes.changes.empty() && !entries && !morphemeList && !settings.changed() &&
               !language.changed() && moves.empty();
    }
    // The files renamed again, backwards (undo) or forwards (redo).
    void replay(Wordlist &wl, bool back) const {
        // Backwards also reverses the order: after a to b and then b to c, undo must rename c to b
        // before b to a.
        if (back)
            for (auto m = moves.rbegin(); m != moves.rend(); ++m) recordings::replay(wl, m->second, m->first);
        else
            for (const auto &m : moves) recordings::replay(wl, m.first, m.second);
    }
    // The copy passed in must be fresh from a look, as the end values of the orders and settings
    // are taken from it.
    void settle(const Seen &seen) {
        nums.settle();
        words.settle();
        syllables.settle();
        morphemes.settle();
        // An order that differed during the command but is the starting one again yields no
        // stretch.
        if (entriesAtStart && *entriesAtStart != seen.entries)
            entries = Spliced<Items>::between(*entriesAtStart, seen.entries);
        if (morphemeListAtStart && *morphemeListAtStart != seen.morphemeList)
            morphemeList = Spliced<QVector<Morpheme *>>::between(*morphemeListAtStart, seen.morphemeList);
        entriesAtStart.reset();
        morphemeListAtStart.reset();
        settings.settle(seen.settings);
        language.settle(seen.language);
    }
    qint64 bytes() const {
        qint64 n = nums.bytes() + words.bytes() + syllables.bytes() + morphemes.bytes();
        if (entries) n += qint64(sizeof(WordMap::Item)) * qint64(entries->before.size() + entries->after.size());
        if (morphemeList) n += 8 * (morphemeList->before.size() + morphemeList->after.size());
        for (const auto &m : moves) n += 2 * (m.first.size() + m.second.size());
        return n;
    }
};

History::History(Wordlist &wordlist) : wl_(wordlist) {}

History::~History() = default;

History::Command::Command(History &history, const QString &name) : history_(history) { history_.begin(name); }

History::Command::~Command() { history_.end(); }

qint64 History::bytes() const {
    qint64 n = 0;
    if (seen_) {
        for (const Num &x : seen_->nums) n += size(x);
        for (const Word &x : seen_->words) n += size(x);
        // Syllables and morphemes in the copy count by object size alone, without their texts.
        n += qint64(sizeof(Syllable)) * qint64(seen_->syllables.size());
        n += qint64(sizeof(Morpheme)) * qint64(seen_->morphemes.size());
        n += qint64(sizeof(WordMap::Item)) * qint64(seen_->entries.size());
    }
    for (const auto *steps : {&undo_, &redo_})
        for (const Step &s : *steps) n += s.changes->bytes();
    return n;
}

void History::look() {
    // Differences go to a command only while the depth is above zero; begin and end rely on this
    // to choose where a look's findings land.
    Changes *open = depth_ > 0 ? open_.get() : nullptr;
    if (!seen_) {
        // The first look: everything is as it was at the start.
        seen_ = std::make_unique<Seen>();
        look_at(wl_.nums_, seen_->nums, static_cast<Kind<Num> *>(nullptr));
        look_at(wl_.words_, seen_->words, static_cast<Kind<Word> *>(nullptr));
        look_at(wl_.syllables_, seen_->syllables, static_cast<Kind<Syllable> *>(nullptr));
        look_at(wl_.morphemes_, seen_->morphemes, static_cast<Kind<Morpheme> *>(nullptr));
        seen_->entries = wl_.words.items();
        seen_->morphemeList = wl_.morphemes;
        seen_->settings = wl_.settings;
        seen_->language = wl_.language;
        if (!open) return;
    }
    look_at(wl_.nums_, seen_->nums, open ? &open->nums : nullptr);
    look_at(wl_.words_, seen_->words, open ? &open->words : nullptr);
    look_at(wl_.syllables_, seen_->syllables, open ? &open->syllables : nullptr);
    look_at(wl_.morphemes_, seen_->morphemes, open ? &open->morphemes : nullptr);
    if (seen_->entries != wl_.words.items()) {
        // Only the first order is kept, so it stays the one from the command's start however often
        // the project is looked at.
        if (open && !open->entriesAtStart) open->entriesAtStart = seen_->entries;
        seen_->entries = wl_.words.items();
    }
    if (seen_->morphemeList != wl_.morphemes) {
        if (open && !open->morphemeListAtStart) open->morphemeListAtStart = seen_->morphemeList;
        seen_->morphemeList = wl_.morphemes;
    }
    look_at(wl_.settings, seen_->settings, open ? &open->settings : nullptr);
    look_at(wl_.language, seen_->language, open ? &open->language : nullptr);
}

void History::begin(const QString &name) {
    // An inner command only deepens the count: the outer one's name, place and changes go on.
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    name_ = name;
    try {
        place_ = place ? place() : QStringList();
        // What changed outside any command belongs to no step.
        look();
        open_ = std::make_unique<Changes>();
    } catch (const std::exception &e) {
        // The command goes on; it only cannot be undone.
        core_log::write(QStringLiteral("cannot keep the changes of %1: %2").arg(name, QString::fromLocal8Bit(e.what())));
        // The look may have failed halfway, so the copy is dropped and made anew by the next look.
        seen_.reset();
        open_.reset();
    }
    // Raised after a failure too, since the matching end lowers it in any case. It also has to
    // come after the look above, which must run with no command open.
    ++depth_;
}

void History::end() {
    // Inner commands stop here, and so does one whose begin failed and left nothing open.
    if (--depth_ > 0 || !open_) return;
    try {
        // The depth has just reached zero, but this look must still add to the open command, so it
        // is raised around the call. If the look throws, the handler sets it back to zero.
        ++depth_;
        look();
        --depth_;
        std::unique_ptr<Changes> changes = std::move(open_);
        changes->settle(*seen_);
        // A command without effect leaves the steps to redo in place and tells nobody.
        if (changes->empty()) return;
        // The steps to redo start from a state that this command has now left.
        redo_.clear();
        undo_.push_back(Step{name_, place_, std::shared_ptr<const Changes>(std::move(changes))});
        while (int(undo_.size()) > kept) undo_.pop_front();
    } catch (const std::exception &e) {
        depth_ = 0;
        open_.reset();
        core_log::write(QStringLiteral("cannot keep the changes of %1: %2").arg(name_, QString::fromLocal8Bit(e.what())));
        // What was seen may be half brought up to date: look afresh next time.
        seen_.reset();
    }
    notify();
}

bool History::take_back() {
    if (depth_ == 0 || !open_) return false;
    // Brings the changes made so far into the open command; without it there would be nothing to
    // put back.
    look();
    const Changes &c = *open_;
    put(c.nums, wl_.nums_, seen_->nums, true);
    put(c.words, wl_.words_, seen_->words, true);
    put(c.syllables, wl_.syllables_, seen_->syllables, true);
    put(c.morphemes, wl_.morphemes_, seen_->morphemes, true);
    // The command has not been settled, so the order is restored whole instead of by stretch.
    if (c.entriesAtStart) {
        seen_->entries = *c.entriesAtStart;
        wl_.words.assign(seen_->entries);
    }
    if (c.morphemeListAtStart) {
        seen_->morphemeList = *c.morphemeListAtStart;
        wl_.morphemes = seen_->morphemeList;
    }
    c.settings.put(wl_.settings, seen_->settings, true);
    c.language.put(wl_.language, seen_->language, true);
    c.replay(wl_, true);
    // A fresh record, so that end compares with the restored state and makes a step only of what
    // the command does from here on.
    open_ = std::make_unique<Changes>();
    wl_.restored();
    wl_.add_log(QStringLiteral("撤回 ") + name_, QString(), false);
    // Whatever shows the settings shows them as they are back.
    notify();
    return true;
}

void History::moved(const QString &from, const QString &to) {
    // Recorded at once, because comparing the project's objects would not tell which files were
    // renamed or in what order.
    if (depth_ > 0 && open_) open_->moves.emplace_back(from, to);
}

// Undo and redo differ only in which list gives the step, which receives it and which values are
// written.
History::Step History::undo() { return move(undo_, redo_, true); }

History::Step History::redo() { return move(redo_, undo_, false); }

History::Step History::move(std::deque<Step> &from, std::deque<Step> &to, bool back) {
    if (from.empty()) throw std::logic_error("no step to take");
    // The open command would otherwise record the restored values as its own changes.
    if (depth_ > 0) throw std::logic_error("undo or redo inside a command");
    // Anything changed since the last command is taken in first, so that the
    // copy is the project as it stands.
    look();
    // The copy shares the changes, so they outlive the removal from the list and the reference
    // below stays valid.
    Step step = from.back();
    from.pop_back();
    const Changes &c = *step.changes;
    put(c.nums, wl_.nums_, seen_->nums, back);
    put(c.words, wl_.words_, seen_->words, back);
    put(c.syllables, wl_.syllables_, seen_->syllables, back);
    put(c.morphemes, wl_.morphemes_, seen_->morphemes, back);
    if (c.entries) {
        // The look above made the copy equal to the live order, so the stretch is applied to the
        // copy and the result assigned to the word list.
        seen_->entries = c.entries->apply(seen_->entries, back);
        wl_.words.assign(seen_->entries);
    }
    if (c.morphemeList) {
        seen_->morphemeList = c.morphemeList->apply(seen_->morphemeList, back);
        wl_.morphemes = seen_->morphemeList;
    }
    c.settings.put(wl_.settings, seen_->settings, back);
    c.language.put(wl_.language, seen_->language, back);
    c.replay(wl_, back);
    wl_.restored();
    // The step changes sides only after everything was put back; its changes are the same object
    // for undo and redo.
    to.push_back(step);
    notify();
    wl_.add_log((back ? QStringLiteral("撤销 ") : QStringLiteral("重做 ")) + step.name, QString(), false);
    return step;
}

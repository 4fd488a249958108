#include "model/Wordlist.h"

#include "model/Limits.h"
#include "model/Log.h"
#include "model/ProjectFile.h"
#include "model/Prompter.h"
#include "model/Recordings.h"
#include "model/Text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>

const QString Wordlist::tp = QStringLiteral("wordlist");

// ---------------------------------------------------------------- project

Wordlist::Wordlist() {
    settings.variants = defaultVariants();
    derive_char_classes();
}

Wordlist::~Wordlist() = default;

void Wordlist::derive_char_classes() {
    const text::CodePoints glides = text::codePoints(settings.as_vowels);
    QString cons;
    for (uint cp : text::codePoints(chars::baseConsonants()))
        if (!glides.contains(cp)) cons += text::fromCodePoint(cp);
    settings.consonants.set(cons);
    settings.vowels.set(chars::baseVowels() + settings.as_vowels);
    settings.diacritics.set(chars::baseDiacritics());
    settings.tones.set(chars::baseTones());
}

QString Wordlist::nameFromPath(const QString &path) {
    QString base = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (base.endsWith(QLatin1String(".cb"))) base.chop(3);
    return base;
}

std::unique_ptr<Wordlist> Wordlist::create(const QString &chosen, Prompter *prompter) {
    QString path = chosen;
    if (!path.endsWith(QLatin1String(".cb"))) path += QLatin1String(".cb");
    auto wl = std::make_unique<Wordlist>();
    wl->prompter = prompter;
    wl->path = path;
    wl->name = nameFromPath(path);
    wl->new_version_init(false);
    wl->save();
    return wl;
}

std::unique_ptr<Wordlist> Wordlist::open(const QString &path, Prompter *prompter, bool *changed) {
    ProjectFile::LoadInfo info;
    std::unique_ptr<Wordlist> wl = ProjectFile::load(path, &info);
    wl->prompter = prompter;
    const Upgrade upgrade = wl->new_version_init(info.hadNotIpa, info.beforeToneNotations(), info.beforeSandhi());
    wl->path = path;
    wl->name = nameFromPath(path);
    // The inventories as the next save would write them.
    const QStringList stored[] = {wl->sm, wl->ym, wl->sd};
    wl->compute_inventories();
    // A file of an older format is written again in this one.
    const bool moved = upgrade.changed || info.version < ProjectFile::version || stored[0] != wl->sm ||
                       stored[1] != wl->ym || stored[2] != wl->sd;
    if (changed) *changed = moved;
    wl->access.disk = info.disk;
    wl->access.disk_path = path;
    wl->add_log(QStringList{QString(40, QLatin1Char('-')) + QStringLiteral("opened"),
                            QString(40, QLatin1Char('-')) + QStringLiteral("\n上次保存时间：%1。")
                                                                .arg(wl->last_saved_time)},
                QString(), false);
    if (!upgrade.log.isEmpty()) wl->add_log(upgrade.log, QString(), false);
    if (!moved) wl->saved_log_size = wl->log.size();
    return wl;
}

// Initial, final and tone of every syllable of an entry.
static QStringList segments_of(const Word &w) {
    QStringList out;
    for (const Variant &v : w.ipalist)
        for (const Syllable *s : v.syllables) out << s->sm + QLatin1Char(' ') + s->ym + QLatin1Char(' ') + s->sd;
    return out;
}

Wordlist::Upgrade Wordlist::new_version_init(bool hadNotIpa, bool beforeToneNotations, bool beforeSandhi) {
    Upgrade out;
    if (!hadNotIpa) {
        derive_char_classes();
        settings.not_ipa.set(QString());
        out.changed = true;
    }
    // What the syllables of every entry were as stored, to name the entries
    // whose segments the upgrade below moves.
    QHash<const Word *, QStringList> stored;
    if (beforeSandhi)
        for (const auto &item : words) stored.insert(item.second, segments_of(*item.second));
    if (refresh_all_syl()) out.changed = true;
    if (beforeToneNotations) {
        const QStringList recut = recut_tone_notations();
        if (!recut.isEmpty())
            out.log << QStringLiteral("按新的声调写法（⁰、⁶–⁹改为数字，下标数字为连读变调）重新切分了编号为%1的记音。")
                           .arg(recut.join(QStringLiteral("、")));
    }
    if (beforeSandhi) out.log << upgrade_sandhi(stored);
    return out;
}

QStringList Wordlist::upgrade_sandhi(const QHash<const Word *, QStringList> &stored) {
    // The syllabic mark above (ŋ̍) is a diacritic now, unless the user
    // classed it otherwise.
    const uint above = 0x030D;
    if (!settings.consonants.contains(above) && !settings.vowels.contains(above) && !settings.diacritics.contains(above) &&
        !settings.tones.contains(above) && !settings.not_ipa.contains(above))
        settings.diacritics.append(above);
    // A syllable cut by hand keeps its cut; its tone is read again.
    for (const auto &item : words)
        for (const Variant &v : item.second->ipalist)
            for (Syllable *s : v.syllables)
                if (s->manual && s->hasCut) s->refresh_by_cut();
    QStringList moved;
    for (const auto &item : words)
        if (segments_of(*item.second) != stored.value(item.second)) moved << item.first->num;
    QStringList lines;
    if (!moved.isEmpty())
        lines << QStringLiteral("按新的音节切分（声调分为本调和变调，自成音节的辅音归入韵母）重新切分了编号为%1的记音。")
                     .arg(moved.join(QStringLiteral("、")));
    for (Morpheme *m : QVector<Morpheme *>(morphemes)) {
        const std::optional<int> n = m->refresh();
        if (n && *n > 1) lines << QStringLiteral("语素%1被拆为了%2个。").arg(m->name).arg(*n);
    }
    return lines;
}

QStringList Wordlist::recut_tone_notations() {
    // The subscript digits are tone characters now, whatever the user
    // answered about them before.
    for (const char16_t *p = chars::kSubscriptDigits; *p; ++p) {
        settings.consonants.remove(*p);
        settings.vowels.remove(*p);
        settings.diacritics.remove(*p);
        settings.not_ipa.remove(*p);
        if (!settings.tones.contains(*p)) settings.tones.append(*p);
    }
    QStringList recut;
    for (const auto &item : words) {
        Word *w = item.second;
        RawVariants raw;
        bool changed = false, cuttable = true;
        for (const Variant &v : qAsConst(w->ipalist)) {
            QString text;
            for (const Syllable *s : v.syllables) text += s->syllable;
            raw << RawVariant{v.name, chars::standardizeLaterToneDigits(text)};
            const QStringList now = Word::syllable_texts(raw.last().text);
            changed = changed || now.size() != v.syllables.size() ||
                      !std::equal(now.cbegin(), now.cend(), v.syllables.cbegin(),
                                  [](const QString &t, const Syllable *s) { return t == s->syllable; });
            cuttable = cuttable && !now.contains(QString());
        }
        // Character classes that the settings allow but no recording could
        // have made (letters among the tones) may cut a syllable down to
        // nothing: such an entry keeps the syllables the file gives it.
        if (!changed || !cuttable) continue;
        // As a new recording of the same text, except that a syllable cut by
        // hand that comes back unchanged keeps its cut.
        for (const Variant &v : qAsConst(w->ipalist))
            for (Syllable *s : v.syllables) s->wordij = {};
        const QVector<Variant> old = w->ipalist;
        w->_cut_syllables(raw);
        for (int i = 0; i < old.size(); ++i)
            for (int j = 0; j < old[i].syllables.size(); ++j) {
                const Syllable *was = old[i].syllables[j];
                Syllable *now = w->get_syl(i, j);
                if (!was->manual || !now || now->syllable != was->syllable) continue;
                std::copy(std::begin(was->cut), std::end(was->cut), std::begin(now->cut));
                now->manual = true;
                now->refresh_by_cut();
            }
        w->check_morpheme(old);
        recut << w->num->num;
    }
    return recut;
}

Num *Wordlist::make_num(const QString &text) {
    std::optional<Num> n = Num::make(text);
    return n ? adopt_num(*n) : nullptr;
}

Num *Wordlist::adopt_num(const Num &num) {
    nums_.push_back(std::make_unique<Num>(num));
    Num *n = nums_.back().get();
    n->point = Point::to(n);
    return n;
}

Word *Wordlist::new_word() {
    words_.push_back(std::make_unique<Word>());
    Word *w = words_.back().get();
    w->wordlist = this;
    w->point = Point::to(w);
    return w;
}

Syllable *Wordlist::new_syllable() {
    syllables_.push_back(std::make_unique<Syllable>());
    syllables_.back()->wordlist = this;
    return syllables_.back().get();
}

Morpheme *Wordlist::new_morpheme() {
    morphemes_.push_back(std::make_unique<Morpheme>());
    morphemes_.back()->wordlist = this;
    return morphemes_.back().get();
}

Syllable *Wordlist::syllable_from_text(const QString &text, Word *word, int i, int j) {
    Syllable *s = new_syllable();
    s->wordij = {word, i, j};
    if (segmented_) {
        const auto same = segmented_->constFind(text);
        if (same != segmented_->constEnd()) {
            s->syllable = same->syllable;
            s->refresh_like(*same);
            return s;
        }
    }
    s->syllable = intern(text);
    s->refresh();
    if (segmented_) segmented_->insert(s->syllable, *s);
    return s;
}

Syllable *Wordlist::syllable_from_segments(const QString &initial, const QString &final_,
                                           const QString &tone) {
    Syllable *s = new_syllable();
    s->set_segments(initial, final_, tone);
    return s;
}

// ---------------------------------------------------------------- characters

bool Wordlist::isipa(uint cp, const QString &env) {
    if (settings.consonants.contains(cp) || settings.vowels.contains(cp) || settings.diacritics.contains(cp) ||
        settings.tones.contains(cp))
        return true;
    if (settings.not_ipa.contains(cp)) return false;
    if (chars::isFixedNonIpa(cp)) return false;

    const QString ch = text::fromCodePoint(cp);
    QString question;
    if (!env.isNull()) question = QStringLiteral("在 %1 中，").arg(env);
    // The code point and name beside the character: the fonts may show
    // nothing but a box for it.
    question += QStringLiteral("字符 ") + ch + QStringLiteral("（%1）").arg(chars::describe(cp)) +
                QStringLiteral(" 是否是IPA字母？\n选择后将所有字符%1按所选处理。").arg(ch);
    const QStringList buttons{QStringLiteral("不是"), QStringLiteral("辅音字母"),
                              QStringLiteral("元音字母"), QStringLiteral("附加符号"),
                              QStringLiteral("声调字母")};
    int answer = -1;
    if (prompter)
        answer = prompter->ask(buttonsOnlyQuestion(Prompter::Parent::Frame,
                                                   QStringLiteral("提示"), question, buttons));
    // The answer may cut the texts worked out so far otherwise.
    if (segmented_) segmented_->clear();
    switch (answer) {
    case 1: settings.consonants.append(cp); return true;
    case 2: settings.vowels.append(cp); return true;
    case 3: settings.diacritics.append(cp); return true;
    case 4: settings.tones.append(cp); return true;
    default: settings.not_ipa.append(cp); return false;
    }
}

void Wordlist::change_as_vowels(const QString &text) {
    settings.as_vowels = text;
    const CharSet keepDiacritics = settings.diacritics, keepTones = settings.tones;
    derive_char_classes();
    // Only the consonant and vowel classes are rebuilt; letters the user
    // classed as diacritics or tones stay so.
    settings.diacritics = keepDiacritics;
    settings.tones = keepTones;
    resegment();
}

// ---------------------------------------------------------------- segmentation

std::array<int, 4> Wordlist::cut(const QString &syllable) const {
    const text::CodePoints s = text::codePoints(syllable);
    const int L = s.size();
    // A consonant carrying a syllabic mark (m̩, ŋ̍, the z̩ of tsz̩) is the
    // nucleus of its syllable, as a vowel is.
    auto syllabic = [&](int i) {
        for (int k = i + 1; k < L && settings.diacritics.contains(s[k]); ++k)
            if (chars::isSyllabicMark(s[k])) return true;
        return false;
    };
    auto vowel = [&](int i) { return settings.vowels.contains(s[i]) || (settings.consonants.contains(s[i]) && syllabic(i)); };
    auto consonant = [&](int i) { return settings.consonants.contains(s[i]) && !syllabic(i); };
    const text::CodePoints codaVowels = text::codePoints(settings.yw_vowels);

    int j1 = 0, j2 = L, j3 = -1;
    bool nucleus = L > 0 && vowel(0);
    bool coda = false;
    for (int i = 0; i + 1 < L; ++i) {
        const uint a = s[i], b = s[i + 1];
        if (!nucleus && (consonant(i) || settings.diacritics.contains(a)) && (vowel(i + 1) || settings.tones.contains(b))) {
            j1 = i + 1;
            nucleus = true;
        } else if (nucleus && !coda && (consonant(i) || codaVowels.contains(a))) {
            j3 = i;
            coda = true;
        }
        if (!settings.tones.contains(a) && settings.tones.contains(b)) j2 = i + 1;
    }
    if (!coda) j3 = j2;
    // On a text that is no syllable (letters after the tone, say, read from
    // a damaged file) the rule above can find the coda after the tone, or
    // the nucleus only after it; the points are kept in order, so that every
    // segment is a piece of the text and the project saved can be read again.
    j1 = qMin(j1, j2);
    j3 = qBound(j1, j3, j2);
    int j4 = j1;
    if (settings.cut_medials && j1 < j2) {
        // The medial: a first letter of `medials` (with its diacritics)
        // followed by another vowel. Nucleus and coda are then found in the
        // rest, the nucleus never empty: iaŋ is i + a + ŋ, in is 0 + i + n.
        const text::CodePoints medialLetters = text::codePoints(settings.medials);
        int next = j1 + 1;
        while (next < j2 && settings.diacritics.contains(s[next])) ++next;
        if (medialLetters.contains(s[j1]) && next < j2 && vowel(next)) j4 = next;
        int nucleusEnd = j4 + 1;
        while (nucleusEnd < j2 && settings.diacritics.contains(s[nucleusEnd])) ++nucleusEnd;
        j3 = j2;
        for (int i = nucleusEnd; i < j2; ++i)
            if (consonant(i) || codaVowels.contains(s[i])) {
                j3 = i;
                break;
            }
    }
    return {j1, j2, j3, j4};
}

QString Wordlist::to_phoneme(const QString &segment) const {
    for (const auto &entry : settings.variants)
        if (entry.second.contains(segment)) return entry.first;
    return intern(segment);
}

QString Wordlist::intern(const QString &text) const {
    auto it = interned_.constFind(text);
    if (it == interned_.constEnd()) it = interned_.insert(text);
    return *it;
}

bool Wordlist::refresh_all_syl() {
    bool moved = false;
    // Syllables of one text are cut and segmented alike: each text is
    // worked out once (open within 60 ms at 5,000 entries).
    QHash<QString, const Syllable *> done;
    for (const auto &item : words)
        for (const Variant &v : item.second->ipalist)
            for (Syllable *s : v.syllables) {
                if (s->manual) continue;
                if (const Syllable *same = done.value(s->syllable)) {
                    if (s->refresh_like(*same)) moved = true;
                    continue;
                }
                if (s->refresh()) moved = true;
                done.insert(s->syllable, s);
            }
    return moved;
}

void Wordlist::resegment() {
    refresh_all_syl();
    refresh_all_morpheme(true);
}

void Wordlist::change_yw_vowels(const QString &text) {
    settings.yw_vowels = text;
    resegment();
}

void Wordlist::change_cut_medials(bool on) {
    settings.cut_medials = on;
    resegment();
}

void Wordlist::change_medials(const QString &text) {
    settings.medials = text;
    resegment();
}

// ---------------------------------------------------------------- entries

Word *Wordlist::make_word(Num *num, const QString &gloss, const RawVariants &raw,
                          const QString &memo) {
    Word *w = new_word();
    w->num = num;
    w->gloss = gloss;
    w->memo = memo;
    w->_cut_syllables(raw);
    return w;
}

Word *Wordlist::add_word(Num *num, const QString &gloss, const RawVariants &raw,
                         const QString &memo) {
    Word *existing = words.byText(num->num);
    if (!existing) {
        Word *w = make_word(num, gloss, raw, memo);
        num->point = Point::to(num);
        words.insert(num, w);
        return w;
    }
    if (existing->gloss != gloss) {
        bool overwrite;
        if (settings.ask) {
            overwrite = *settings.ask;
        } else {
            Prompter::Question q = buttonsOnlyQuestion(
                Prompter::Parent::Frame, QStringLiteral("提示"),
                QStringLiteral("编号为%1的重复，是否覆盖？").arg(num->num),
                {QStringLiteral("是"), QStringLiteral("全部选是"), QStringLiteral("否"),
                 QStringLiteral("全部选否")});
            // The number alone does not say which of the two to keep.
            q.detail = QStringLiteral("已有：%1\n导入：%2").arg(existing->gloss, gloss);
            const int a = prompter->ask(q);
            if (a == 1) settings.ask = true;
            if (a == 3) settings.ask = false;
            overwrite = (a == 0 || a == 1);
        }
        if (!overwrite) return nullptr;
        Num *key = existing->num;
        Word *w = make_word(key, gloss, raw, memo);
        words.insert(key, w);
        w->check_morpheme(existing->ipalist);
        // The old entry is no longer filed: whatever still shows it follows
        // the redirection to its replacement.
        existing->point = Point::to(w);
        for (const Variant &v : existing->ipalist)
            for (Syllable *s : v.syllables) s->wordij = {};
        return w;
    }

    // Same number and gloss: merge the new variants into the entry.
    const int oldCount = existing->ipalist.size();
    QVector<QStringList> oldTexts;
    for (int i = 0; i < oldCount; ++i) {
        QStringList t;
        for (Syllable *s : existing->ipalist[i].syllables) t << s->syllable;
        oldTexts << t;
    }
    Word scratch;
    scratch.wordlist = this;
    scratch._cut_syllables(raw);
    for (const Variant &v : scratch.ipalist) {
        QStringList t;
        for (Syllable *s : v.syllables) t << s->syllable;
        const int k = oldTexts.indexOf(t);
        if (k >= 0) {
            QString &oldName = existing->ipalist[k].name;
            if (!(oldName.isEmpty() || v.name.isEmpty() || oldName == v.name)) {
                oldName += QLatin1Char('/') + v.name;
            }
            for (Syllable *s : v.syllables) s->wordij = {};
        } else {
            const int index = existing->ipalist.size();
            for (int j = 0; j < v.syllables.size(); ++j) v.syllables[j]->wordij = {existing, index, j};
            existing->ipalist.push_back(v);
        }
    }
    return existing;
}

void Wordlist::delete_word(Word *w) {
    if (!w || words.value(w->num) != w) throw std::logic_error("deleting an entry that is not filed");
    for (int i = 0; i < w->ipalist.size(); ++i) {
        const QVector<Syllable *> &syls = w->ipalist[i].syllables;
        for (int j = 0; j < syls.size(); ++j) {
            syls[j]->wordij = {};
            if (Morpheme *m = syls[j]->morpheme) m->delete_(SyllableRef{w->num, i, j}, true);
        }
    }
    words.remove(w->num);
    w->point = Point::to(make_num(w->num->num));
    recordings::remove_all(*this, *w);
}

Syllable *Wordlist::get_syl(const SyllableRef &ref) const {
    Word *w = words.value(ref.num);
    return w ? w->get_syl(ref.i, ref.j) : nullptr;
}

Word *Wordlist::get_word(const QString &text) const { return words.byText(text); }

QVector<WordMap::Item> Wordlist::sort() const {
    QVector<WordMap::Item> items(words.begin(), words.end());
    std::stable_sort(items.begin(), items.end(),
                     [](const WordMap::Item &a, const WordMap::Item &b) { return numLess(*a.first, *b.first); });
    return items;
}

// ---------------------------------------------------------------- morphemes

namespace {

// Set in the test suites: every use of a kept table first checks it against
// a table made afresh, so that a change read before its save fails there
// instead of showing stale homophones to a user.
bool checkTables() {
    static const bool on = qEnvironmentVariableIsSet("JIYIN_CHECK_TABLES");
    return on;
}

} // namespace

template <typename T>
std::shared_ptr<const T> Wordlist::kept(std::shared_ptr<const T> &k) const {
    if (!k) k = std::make_shared<const T>(*this);
    else if (checkTables() && !(T(*this) == *k))
        throw std::logic_error("a table kept by the word list missed a change");
    return k;
}

void Wordlist::check_tables() {
    if (table_ && !table_->matches(*this)) table_.reset();
}

std::shared_ptr<const SyllableTable> Wordlist::syllable_table() const { return kept(table_); }

void Wordlist::refresh_all_morpheme(bool info) {
    const QVector<Morpheme *> snapshot = morphemes;
    QString report;
    for (Morpheme *m : snapshot) {
        const std::optional<int> n = m->refresh();
        if (n && *n > 1) report += QStringLiteral("语素%1被拆为了%2个。").arg(m->name).arg(*n);
    }
    if ((info || !report.isEmpty()) && prompter)
        prompter->info(QStringLiteral("设置成功。") + report);
}

QVector<Syllable *> Wordlist::same_before_tone(const Syllable &s) const {
    const text::CodePoints own = text::codePoints(s.syllable);
    const int L = qBound(0, s.cut[1], own.size());
    QVector<Syllable *> out;
    for (const auto &item : words)
        for (const Variant &v : item.second->ipalist)
            for (Syllable *o : v.syllables) {
                if (o->cut[1] != L) continue;
                const text::CodePoints other = text::codePoints(o->syllable);
                if (other.size() >= L && std::equal(own.cbegin(), own.cbegin() + L, other.cbegin()))
                    out << o;
            }
    return out;
}

void Wordlist::apply_cut(const QVector<Syllable *> &targets, std::optional<HandCut> counts) {
    for (Syllable *s : targets) {
        if (counts)
            s->manual_set(counts->initial, counts->initial + counts->medial + counts->nucleus,
                          counts->initial + counts->medial);
        else s->manual_cancel();
    }
    refresh_all_morpheme(false);
}

bool Wordlist::cell_fits(const QString &what, const QString &text) const {
    const QString over = limits::overCell(what, text);
    if (over.isEmpty()) return true;
    if (prompter) prompter->warn(over + QStringLiteral("。未更改。"), Prompter::Parent::Frame);
    return false;
}

// ---------------------------------------------------------------- saving

QString Wordlist::now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void Wordlist::save() {
    ++saves;
    check_tables();
    const QString previous = last_saved_time;
    // Before the save, so that the file holds the inventories of what it holds.
    compute_inventories();
    // Nothing was written: the file still holds the previous save.
    const auto failed = [&] {
        access.save_failed(*this);
        last_saved_time = previous;
        save_failed = true;
    };
    try {
        access.before_save(*this);
        backups.before_save(*this);
        last_saved_time = now();
        access.after_save(*this, ProjectFile::save(*this, path));
    } catch (const SaveTooLarge &e) {
        failed();
        // The command that would have made a file the reader refuses is
        // taken back: the project stays as it was before it.
        const bool takenBack = history.take_back();
        if (saved) saved();
        if (!takenBack) throw;
        throw SaveTooLarge(e.path, e.reason + QStringLiteral("；这一步操作已撤回"));
    } catch (const SaveCancelled &) {
        // The user chose not to write over the other program's file: the
        // command is taken back too, so that nothing shown is held nowhere.
        failed();
        history.take_back();
        if (saved) saved();
        throw;
    } catch (...) {
        failed();
        if (saved) saved();
        throw;
    }
    save_failed = false;
    saved_log_size = log.size();
    if (saved) saved();
    core_log::write(QStringLiteral("saved ") + now());
}

void Wordlist::add_log(const QStringList &lines, const QString &place, bool echo) {
    const QString where = place.isEmpty() ? QString() : QStringLiteral("in ") + place;
    log += QStringLiteral("[%1] %2\n").arg(now(), where) + lines.join(QLatin1Char(' ')) +
           QStringLiteral("\n\n");
    if (echo) core_log::write(lines.join(QLatin1Char(' ')));
}

QStringList Wordlist::sandhi_tones() const {
    QSet<QString> seen;
    for (const auto &item : words)
        for (const Variant &v : item.second->ipalist)
            for (const Syllable *s : v.syllables)
                if (!s->sandhi.isEmpty()) seen.insert(s->sandhi);
    QStringList l(seen.begin(), seen.end());
    std::sort(l.begin(), l.end(), text::less);
    return l;
}

void Wordlist::compute_inventories() {
    // Segments are interned: most texts met again are the very string met
    // before, known by its address without reading it.
    struct Inventory {
        QSet<QString> texts;
        QSet<const QChar *> seen;
        void add(const QString &segment) {
            if (seen.contains(segment.constData())) return;
            seen.insert(segment.constData());
            texts.insert(segment);
        }
    } a, b, c;
    for (const auto &item : words)
        for (const Variant &v : item.second->ipalist)
            for (const Syllable *s : v.syllables) {
                a.add(s->sm);
                b.add(s->ym);
                c.add(s->sd);
            }
    const auto sorted = [](const QSet<QString> &texts) {
        QStringList l(texts.begin(), texts.end());
        std::sort(l.begin(), l.end(), text::less);
        return l;
    };
    sm = sorted(a.texts);
    ym = sorted(b.texts);
    sd = sorted(c.texts);
}

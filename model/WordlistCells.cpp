/*
 * Cuts the text of one cell into variants, each a name with its transcription, and gathers a
 * message for each chunk it refuses. The longer cut_sep settles the mode, then either cuts at the
 * given separators or first marks the variant borders with a character the cell does not contain.
 * Both ways end in SeparatorParse::run, which sorts a chunk's characters and checks the tones. A
 * refused chunk does not stop the others, so variants and messages can come back together.
 */
#include "model/Wordlist.h"

#include "model/Chars.h"
#include "model/Limits.h"
#include "model/Text.h"

#include <algorithm>

// Transcription cells: a cell's variants, apart at the separators or where
// the transcription begins or ends, each with the name written beside it.

ParseResult Wordlist::cut_sep(const QString &text, const ImportContext *ctx) {
    return cut_sep(text, ctx, settings.sep, settings.sepmode);
}

namespace {
// env is a reference and has to outlive the parse. It stays the cell as entered even when run()
// gets a text with marks inserted, so both passes ask isipa() with the same second argument.
struct SeparatorParse {
    Wordlist *wl;
    const QString &env;
    const ImportContext *ctx;

    ParseResult run(const QString &text, const text::CodePoints &separators) {
        const text::CodePoints cps = text::codePoints(text);
        // The chunks between the separators, [from, to) in cps; the last
        // one without white space around it, and left out when empty.
        QVector<QPair<int, int>> chunks;
        int from = 0;
        for (int k = 0; k < cps.size(); ++k) {
            if (!separators.contains(cps[k])) continue;
            // An empty chunk before a separator is kept: with a comma as separator, "pa55,,ma55"
            // gives three chunks, the middle one refused for lack of a transcription, while
            // "pa55," gives one.
            chunks.append({from, k});
            from = k + 1;
        }
        int to = cps.size();
        while (from < to && QChar::isSpace(cps[from])) ++from;
        while (to > from && QChar::isSpace(cps[to - 1])) --to;
        if (from < to) chunks.append({from, to});

        ParseResult result;
        for (const auto &chunk : qAsConst(chunks)) {
            QString ipa, name;
            // White space between letters ends the syllable before it, as a
            // tone does: the first syllable it ended without a tone.
            QString syllable, unended;
            ipa.reserve(chunk.second - chunk.first);
            bool gap = false;
            for (int k = chunk.first; k < chunk.second; ++k) {
                const uint cp = cps[k];
                if (QChar::isSpace(cp)) {
                    gap = !ipa.isEmpty();
                    if (!chars::isNameSkip(cp)) text::append(name, cp);
                } else if (wl->isipa(cp, env)) {
                    // A tone followed by anything else closes the syllable; several tone
                    // characters in a row, as in 55, stay together.
                    if (!syllable.isEmpty() && chars::isSyllableTone(text::last(syllable)) &&
                        !chars::isSyllableTone(cp))
                        syllable.clear();
                    // In "pa ma55" the m follows a gap while syllable still ends in a, so unended
                    // becomes "pa" and the chunk is refused although its last character is a tone.
                    // In "pa 55" a tone follows the blank and nothing is recorded.
                    if (gap && !wl->isTone(cp) && !wl->isTone(text::last(syllable)) && unended.isEmpty())
                        unended = syllable;
                    gap = false;
                    text::append(ipa, cp);
                    text::append(syllable, cp);
                } else if (!chars::isNameSkip(cp)) {
                    text::append(name, cp);
                }
            }
            // Emptiness comes first because the later tests look at the first and last character.
            // The first test that fits gives the chunk's one message.
            if (ipa.isEmpty()) {
                result.message += ctx ? QStringLiteral("第%1行编号为%2的，“%3”没有记音。")
                                            .arg(ctx->row + 1).arg(ctx->num, name)
                                      : QStringLiteral("%1没有记音。").arg(name);
            } else if (!wl->isTone(text::last(ipa))) {
                result.message += ctx ? QStringLiteral("请检查第%1行编号为%2的记音，%3最后一位不是声调。")
                                            .arg(ctx->row + 1).arg(ctx->num, ipa)
                                      : QStringLiteral("%1最后一位不是声调。").arg(ipa);
            } else if (wl->isTone(text::first(ipa))) {
                result.message += ctx ? QStringLiteral("请检查第%1行编号为%2的记音，%3第一位是声调。")
                                            .arg(ctx->row + 1).arg(ctx->num, ipa)
                                      : QStringLiteral("%1第一位是声调。").arg(ipa);
            } else if (!unended.isEmpty()) {
                result.message += ctx ? QStringLiteral("请检查第%1行编号为%2的记音，%3最后一位不是声调。")
                                            .arg(ctx->row + 1).arg(ctx->num, unended)
                                      : QStringLiteral("%1最后一位不是声调。").arg(unended);
            } else {
                result.variants.push_back({name, ipa});
            }
        }
        return result;
    }
};
} // namespace

ParseResult Wordlist::cut_sep(const QString &input, const ImportContext *ctx,
                              const QString &separators, const QString &modeIn) {
    const QString over = limits::overCell(QStringLiteral("记音"), input);
    if (!over.isEmpty()) return ParseResult{{}, over + QStringLiteral("。")};
    const text::CodePoints cps = text::codePoints(input);
    const text::CodePoints sepCps = text::codePoints(separators);
    SeparatorParse parse{this, input, ctx};

    QString mode = modeIn;
    // A separator anywhere in the cell decides before the first character does. A mode not named
    // here is handled like "ipa last".
    if (mode == QLatin1String("auto")) {
        const bool hasSep = std::any_of(cps.begin(), cps.end(),
                                        [&](uint cp) { return sepCps.contains(cp); });
        if (hasSep) mode = QStringLiteral("separator");
        else if (!cps.isEmpty() && isipa(cps.first(), input)) mode = QStringLiteral("ipa first");
        else mode = QStringLiteral("ipa last");
    }
    if (mode == QLatin1String("separator")) return parse.run(input, sepCps);

    // "ipa first" / "ipa last": insert a free separator where a variant begins.
    uint free = 'A';
    while (cps.contains(free)) ++free;
    // These characters are copied without touching prev, so a bracket or slash inside a name or a
    // transcription opens no variant.
    static const QString keep = QStringLiteral("\uFF1A\uFF08\uFF09() ;\uFF1B:/\u6216\u207B");
    const bool ipaFirst = (mode == QLatin1String("ipa first"));
    enum class Prev { None, Ipa, NotIpa } prev = Prev::None;
    text::CodePoints out;
    out.reserve(cps.size() + 4);
    for (uint cp : cps) {
        // White space is kept as one blank: inside a variant it ends a
        // syllable; it never goes into a name.
        if (QChar::isSpace(cp)) {
            if (out.isEmpty() || out.last() != ' ') out << ' ';
            continue;
        }
        if (cp < 0x10000 && keep.contains(QChar(ushort(cp)))) {
            out << cp;
            continue;
        }
        const bool ipa = isipa(cp, input);
        // With p, a, m and 5 as transcription and A as the mark, "pa55爸ma55妈" becomes
        // "pa55爸Ama55妈"; in the other mode "爸pa55妈ma55" becomes "爸pa55A妈ma55".
        if (ipaFirst && ipa && prev == Prev::NotIpa) out << free;
        if (!ipaFirst && !ipa && prev == Prev::Ipa) out << free;
        out << cp;
        prev = ipa ? Prev::Ipa : Prev::NotIpa;
    }
    // In "ipa last" mode, text after the last transcription has got a mark before it. Dropping
    // that mark leaves the text in the last variant instead of a chunk without transcription. In
    // "ipa first" mode transcription follows a mark directly, so the walk stops before reaching
    // one.
    for (int k = out.size() - 1; k >= 0; --k) {
        if (out[k] == free) {
            out.remove(k);
            break;
        }
        if (isipa(out[k], input)) break;
    }
    return parse.run(text::fromCodePoints(out), text::CodePoints{free});
}

/*
 * Turns command-line text into ready answers and column indexes, then answers questions by
 * returning the index of one of their buttons. parseClasses fills the table in which ask looks
 * characters up, so it has to run before the questions come. ask first tries to recognise a
 * character question by its wording, then hands over to the terminal if askTerminal is set, and
 * otherwise gives the standing answer on duplicates or takes the last button. What is printed goes
 * through say. parseColumns stands apart and uses no prompter state.
 */
#include "cli/BatchPrompter.h"

#include "model/Text.h"

// Matches the whole trimmed text, case included; an unknown name leaves *out as it was.
bool BatchPrompter::parseClass(const QString &text, CharClass *out) {
    static const QHash<QString, CharClass> names{
        {QStringLiteral("not"), NotIpa},         {QStringLiteral("不是"), NotIpa},
        {QStringLiteral("consonant"), Consonant}, {QStringLiteral("辅音字母"), Consonant},
        {QStringLiteral("vowel"), Vowel},         {QStringLiteral("元音字母"), Vowel},
        {QStringLiteral("diacritic"), Diacritic}, {QStringLiteral("附加符号"), Diacritic},
        {QStringLiteral("tone"), Tone},           {QStringLiteral("声调字母"), Tone},
    };
    const auto it = names.constFind(text.trimmed());
    if (it == names.constEnd()) return false;
    *out = *it;
    return true;
}

// Items take effect as they are read, so those ahead of a faulty one stay in force when this
// returns false.
bool BatchPrompter::parseClasses(const QString &text, QString *why) {
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Splitting at the last equals sign lets the sign itself be listed: "==tone" has eq 1 and
        // classes "=" as a tone. An eq of 0 means that no character precedes it.
        const int eq = item.lastIndexOf(QLatin1Char('='));
        if (eq <= 0) {
            *why = QStringLiteral("--classify 的每一项应为“字符=类别”，而不是%1").arg(item);
            return false;
        }
        // Composed, so that ẽ typed as e and a combining tilde is one character.
        const QString ch = item.left(eq).trimmed().normalized(QString::NormalizationForm_C);
        CharClass c;
        if (!parseClass(item.mid(eq + 1), &c)) {
            *why = QStringLiteral("未知的类别%1（可用 not、consonant、vowel、diacritic、tone）").arg(item.mid(eq + 1));
            return false;
        }
        if (ch == QLatin1String("*")) {
            otherClass = c;
            continue;
        }
        const text::CodePoints cps = text::codePoints(ch);
        // A base and mark with no composed form are still two code points here and are refused, as
        // is an item with only blanks before the sign.
        if (cps.size() != 1) {
            *why = QStringLiteral("--classify 每项只能指定一个字符，而不是%1").arg(ch);
            return false;
        }
        classes.insert(cps.first(), c);
    }
    return true;
}

int BatchPrompter::ask(const Question &q) {
    QStringList buttons;
    for (const Button &b : q.buttons) buttons << b.text;
    // "……字符 X（U+0E45 NAME） 是否是IPA字母？……": the code point is the
    // one named last before the marker (the context before it is the cell,
    // which may hold anything).
    static const QString marker = QStringLiteral(" 是否是IPA字母");
    const int at = q.text.lastIndexOf(marker);
    const int named = at > 0 ? q.text.lastIndexOf(QStringLiteral("（U+"), at) : -1;
    if (buttons.size() == 5 && buttons.first() == QStringLiteral("不是") && named > 0) {
        ++classified;
        // The opening "（U+" is three UTF-16 units long, so the digits start at named + 3; in
        // "（U+0E45 NAME" the scan stops at the space and cp becomes 0xE45.
        int end = named + 3;
        while (end < q.text.size() && QStringLiteral("0123456789ABCDEF").contains(q.text.at(end))) ++end;
        const uint cp = q.text.mid(named + 3, end - named - 3).toUInt(nullptr, 16);
        // The character stands just before the bracket and takes two units above U+FFFF, one
        // otherwise.
        const int start = named - int(QString::fromUcs4(&cp, 1).size());
        const CharClass c = classes.value(cp, otherClass);
        const QString shown = QChar::isPrint(cp) ? q.text.mid(start, named - start) : QString();
        say(QStringLiteral("U+%1 %2：%3\n")
                .arg(QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0')), shown, buttons[c]));
        // The class doubles as the button index, so CharClass must number its values in the order
        // of the buttons.
        return c;
    }
    // Character questions have returned by now: even with askTerminal set, they are answered from
    // classes and otherClass.
    if (askTerminal) return askOn(q, buttons);
    const int all = buttons.indexOf(overwrite ? QStringLiteral("全部选是") : QStringLiteral("全部选否"));
    if (all >= 0) {
        ++duplicates;
        return all;
    }
    ++others;
    say(q.text + QStringLiteral("：") + (buttons.isEmpty() ? QString() : buttons.constLast()) + QLatin1Char('\n'));
    // Without buttons this is -1, as in askOn.
    return buttons.size() - 1;
}

// The question, its buttons numbered from 1, and a line read until it names
// one (by number or by text). At the end of the input the last button holds,
// which for the duplicate question keeps every entry as it is.
int BatchPrompter::askOn(const Question &q, const QStringList &buttons) {
    if (buttons.isEmpty()) return -1;
    for (;;) {
        QString text = q.text + QLatin1Char('\n');
        if (!q.detail.isEmpty()) text += q.detail + QLatin1Char('\n');
        for (int k = 0; k < buttons.size(); ++k) text += QStringLiteral("  %1) %2\n").arg(k + 1).arg(buttons[k]);
        say(text + QStringLiteral("请选择（1-%1）：").arg(buttons.size()), true);
        QByteArray line;
        char chunk[256];
        bool got = false;
        // A line longer than the chunk arrives in pieces, joined until the newline; a last line
        // without one still counts as an answer.
        while (std::fgets(chunk, sizeof chunk, in)) {
            got = true;
            line += chunk;
            if (line.endsWith('\n')) break;
        }
        if (!got) {
            say(QLatin1Char('\n') + buttons.constLast() + QLatin1Char('\n'), true);
            return buttons.size() - 1;
        }
        const QString answer = QString::fromUtf8(line).trimmed();
        bool ok = false;
        // A number in range wins over a button's text; an answer that fits neither brings the
        // whole question up again.
        const int n = answer.toInt(&ok);
        if (ok && n >= 1 && n <= buttons.size()) return n - 1;
        const int named = buttons.indexOf(answer);
        if (named >= 0) return named;
    }
}

void BatchPrompter::tell(Icon, Parent, const QString &title, const QString &text) {
    say(title + QStringLiteral("：") + text + QLatin1Char('\n'));
}

void BatchPrompter::say(const QString &text, bool always) {
    if (quiet && !always) return;
    // A progress line may stand where this begins: the rest of it goes.
    if (clearLine) std::fputs("\033[K", out);
    std::fputs(text.toUtf8().constData(), out);
    std::fflush(out);
}

bool parseColumns(const QString &text, bool rowNumbers, Columns *out, QString *why) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != (rowNumbers ? 3 : 4)) {
        *why = rowNumbers ? QStringLiteral("与 --row-numbers 同用时，--columns 须给三个列号：汉语,记音,备注")
                          : QStringLiteral("--columns 须给四个列号：编号,汉语,记音,备注");
        return false;
    }
    QVector<int> values;
    // Stands in for the number column, so "2,3,4" becomes 0,2,3,4 and is stored as -1,1,2,3, just
    // as if the 0 had been typed.
    if (rowNumbers) values << 0;
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        if (!ok) {
            *why = QStringLiteral("不是列号：%1").arg(p);
            return false;
        }
        values << v;
    }
    // Each column is stored once it passes, so a false return from here can leave *out partly
    // changed.
    for (int k = 0; k < 4; ++k) {
        if (values[k] < (k == 0 ? 0 : 1)) {
            *why = QStringLiteral("列号从1起（编号列可为0，表示以行号为编号）");
            return false;
        }
        for (int l = 0; l < k; ++l)
            if (values[k] == values[l]) {
                *why = QStringLiteral("不能有相同的列号：%1").arg(values[k]);
                return false;
            }
        (*out)[size_t(k)] = values[k] - 1;
    }
    return true;
}

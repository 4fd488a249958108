/*
 * Describes a language as plain text fields, checks their form, and makes an identifier from a
 * name and a BibTeX entry from the source. The table in fields() drives the lookup by key, the
 * emptiness test and the comparison. problem() stops at the first malformed field, using
 * coordinate() for the degrees and the BibTeX helpers for the source. bibtex() uses the same
 * helpers to tell an entry from free text.
 */
#include "model/Language.h"

#include <QRegularExpression>
#include <cmath>

// A field left out of this table would be ignored by isEmpty() and operator== without any error.
// The table is built once and never changes, so the pointers field() returns into it stay valid.
const QVector<Language::Field> &Language::fields() {
    static const QVector<Field> all{
        {"name", QStringLiteral("名称"), &Language::name},
        {"id", QStringLiteral("ID"), &Language::id},
        {"glottocode", QStringLiteral("Glottocode"), &Language::glottocode},
        {"iso639_3", QStringLiteral("ISO 639-3"), &Language::iso639_3},
        {"latitude", QStringLiteral("纬度"), &Language::latitude},
        {"longitude", QStringLiteral("经度"), &Language::longitude},
        {"dialect_group", QStringLiteral("方言区"), &Language::dialect_group},
        {"speaker", QStringLiteral("发音人"), &Language::speaker},
        {"investigator", QStringLiteral("调查人"), &Language::investigator},
        {"recording_date", QStringLiteral("录音日期"), &Language::recording_date},
        {"recording_place", QStringLiteral("录音地点"), &Language::recording_place},
        {"source", QStringLiteral("来源"), &Language::source},
        {"title", QStringLiteral("数据集标题"), &Language::title},
        {"license", QStringLiteral("许可协议"), &Language::license},
    };
    return all;
}

const Language::Field *Language::field(const QString &key) {
    for (const Field &f : fields())
        if (key == QLatin1String(f.key)) return &f;
    return nullptr;
}

bool Language::isEmpty() const {
    for (const Field &f : fields())
        if (!(this->*f.member).isEmpty()) return false;
    return true;
}

bool Language::operator==(const Language &o) const {
    for (const Field &f : fields())
        if (this->*f.member != o.*f.member) return false;
    return true;
}

bool Language::coordinate(const QString &text, double limit, double *value) {
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\z"));
    const QString t = text.trimmed();
    if (!decimal.match(t).hasMatch()) return false;
    const double v = t.toDouble();
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    *value = v;
    return true;
}

namespace {

// "@type{key," at the start of an entry.
const QRegularExpression &entryHead() {
    // Capture 2 is the key that bibtex() hands out. The comma is required, so "@misc{a}" does not
    // match.
    static const QRegularExpression re(QStringLiteral("\\A\\s*@\\s*([A-Za-z]+)\\s*\\{\\s*([^,\\s{}\\[\\];\"#%'()=]+)\\s*,"));
    return re;
}

// A closing brace before its opening one fails at once: "}{" has equal counts but takes the depth
// to -1.
bool balanced(const QString &text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}') && --depth < 0) return false;
    }
    return depth == 0;
}

} // namespace

QString Language::problem() const {
    static const QRegularExpression idForm(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    static const QRegularExpression glottoForm(QStringLiteral("\\A[a-z0-9]{4}[0-9]{4}\\z"));
    static const QRegularExpression isoForm(QStringLiteral("\\A[a-z]{3}\\z"));
    if (!id.isEmpty() && !idForm.match(id).hasMatch())
        return QStringLiteral("语言ID只能由英文字母、数字、“_”和“-”组成，“%1”不行。").arg(id);
    if (!glottocode.isEmpty() && !glottoForm.match(glottocode).hasMatch())
        return QStringLiteral("Glottocode应为四个小写字母或数字加四个数字（如beij1234），“%1”不是。").arg(glottocode);
    if (!iso639_3.isEmpty() && !isoForm.match(iso639_3).hasMatch())
        return QStringLiteral("ISO 639-3代码应为三个小写字母（如cmn），“%1”不是。").arg(iso639_3);
    double v;
    if (!latitude.isEmpty() && !coordinate(latitude, 90, &v))
        return QStringLiteral("纬度应为-90到90之间的十进制度数（如39.9），“%1”不是。").arg(latitude);
    if (!longitude.isEmpty() && !coordinate(longitude, 180, &v))
        return QStringLiteral("经度应为-180到180之间的十进制度数（如116.4），“%1”不是。").arg(longitude);
    // "@book{a,} x" has a proper head and paired braces, and only the test of the last character
    // refuses it.
    if (source.trimmed().startsWith(QLatin1Char('@')) &&
        (!entryHead().match(source).hasMatch() || !balanced(source) || !source.trimmed().endsWith(QLatin1Char('}'))))
        return QStringLiteral("来源以@开头，应为一条完整的BibTeX条目（如@book{zhang2020, title={…}}），括号要配对。");
    return QString();
}

QString Language::propose_id(const QString &name) {
    QString out;
    bool gap = false;
    // Decomposition splits an accented letter into the letter and a combining mark. The mark is
    // skipped without opening a gap, so "São Paulo" gives "Sao_Paulo".
    for (QChar c : name.normalized(QString::NormalizationForm_D)) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (keep) {
            // Written only once another kept character follows, so gaps at either end leave
            // nothing.
            if (gap && !out.isEmpty()) out += QLatin1Char('_');
            out += c;
            gap = false;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            gap = true;
        }
    }
    return out;
}

QString Language::bibtex(const QString &fallbackKey, QString *key) const {
    const QString text = source.trimmed();
    // `*key` stays untouched here, so the caller must look at the result first.
    if (text.isEmpty()) return QString();
    const QRegularExpressionMatch head = entryHead().match(text);
    if (head.hasMatch() && balanced(text)) {
        *key = head.captured(2);
        return text + QLatin1Char('\n');
    }
    *key = fallbackKey;
    // Braces would end the field early: a note keeps them as brackets.
    QString note = text;
    note.replace(QLatin1Char('{'), QLatin1Char('(')).replace(QLatin1Char('}'), QLatin1Char(')'));
    // One arg() call takes both texts: with chained calls a "%2" inside the key would be replaced
    // too.
    return QStringLiteral("@misc{%1,\n  note = {%2}\n}\n").arg(fallbackKey, note);
}

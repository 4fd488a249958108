#include "exchange/Import.h"

#include "exchange/SheetReader.h"
#include "model/Chars.h"
#include "model/Failure.h"
#include "model/Limits.h"
#include "model/Log.h"
#include "model/Num.h"
#include "model/Prompter.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QLocale>
#include <cmath>

namespace {

// Log lines of the first failures are also said (core_log); after that only
// the change log gets them, so that a badly matched sheet does not flood the
// console.
constexpr int kPrintedFailures = 20;
constexpr int kPrintedTraces = 5;

bool isBlank(const XlsValue &v) {
    if (v.isEmpty()) return true;
    if (v.isText()) return v.text.isEmpty();
    return v.number == 0;
}

QString cellText(const XlsValue &v) {
    if (v.isText()) return v.text;
    if (v.isNumeric()) return wordlist_import::numeric_cell_text(v.number);
    return QString();
}

// The entry number a number cell stands for; no value when a numeric cell
// holds no number at all (not finite).
std::optional<QString> numberText(const XlsValue &v) {
    if (v.isText()) return v.text;
    if (!std::isfinite(v.number)) return std::nullopt;
    const double whole = std::trunc(v.number);
    if (whole == 0) return QStringLiteral("0"); // -0.5 is 0 as well, not "-0"
    return QString::number(whole, 'f', 0);
}

class Import {
public:
    Import(Wordlist &wl) : wl(wl) {}

    void row(int r, const XlsValue &numValue, const XlsValue &glossValue, const XlsValue &ipaValue,
             const XlsValue &memoValue);

    Wordlist &wl;
    ImportSummary summary;

private:
    // A failed row: its number text joins the failures and the reason goes
    // to the log (printed while there are few failures).
    void fail(const QString &num, const QString &line) {
        summary.failures << num;
        wl.add_log(line, QString(), summary.failures.size() <= kPrintedFailures);
    }
    void unexpected(int r, const QString &num) {
        const bool print = summary.failures.size() <= kPrintedFailures;
        ++summary.unexpected;
        wl.add_log(QStringLiteral("第%1行编号为%2的记音异常未导入，具体错误见日志。").arg(r + 1).arg(num),
                   QString(), print);
        wl.add_log(describe_failure(std::current_exception()), QStringLiteral("Wordlist.load"),
                   summary.unexpected <= kPrintedTraces);
        summary.failures << num;
    }
};

void Import::row(int r, const XlsValue &numValue, const XlsValue &glossValue,
                 const XlsValue &ipaValue, const XlsValue &memoValue) {
    if (isBlank(numValue)) return;

    const std::optional<QString> numText = numberText(numValue);
    if (!numText || !chars::isDigit(text::first(*numText))) {
        ++summary.counted;
        fail(numText ? *numText : cellText(numValue),
             QStringLiteral("请检查第%1行，编号起始不是数字。").arg(r + 1));
        return;
    }
    // A leading digit-like character without decimal value (a superscript)
    // makes no number: this row fails, the others are still imported.
    Num *num = wl.make_num(*numText);
    if (!num) {
        ++summary.counted;
        fail(*numText, QStringLiteral("请检查第%1行，编号无效。").arg(r + 1));
        return;
    }
    const QString gloss = cellText(glossValue);
    const QString memo = cellText(memoValue);

    if (!isBlank(ipaValue) && !ipaValue.isText()) {
        ++summary.counted;
        fail(*numText, QStringLiteral("请检查第%1行编号为%2的记音，可能被识别为了日期。").arg(r + 1).arg(*numText));
        return;
    }

    ++summary.counted;
    try {
        if (isBlank(ipaValue)) {
            if (!wl.add_word(num, gloss, {}, memo)) --summary.counted; // overwrite declined
            return;
        }
        const QString ipa = chars::standardize(ipaValue.text);
        const ImportContext context{r, *numText};
        ParseResult parsed = wl.cut_sep(ipa, &context);
        QString entryMemo = memo;
        // A lone variant's name in a sheet without memo is a remark about
        // the entry, such as 口语.
        if (entryMemo.isEmpty() && parsed.variants.size() == 1) {
            entryMemo = parsed.variants[0].name;
            parsed.variants[0].name.clear();
        }
        if (!wl.add_word(num, gloss, parsed.variants, entryMemo)) {
            --summary.counted;
            return;
        }
        if (!parsed.message.isEmpty()) fail(*numText, parsed.message);
    } catch (...) {
        unexpected(r, *numText);
        // The entry is kept without transcription, so that the row is not
        // lost from the list; the log says what to record again.
        try {
            wl.add_word(num, gloss, {}, memo);
        } catch (...) {
            wl.add_log(describe_failure(std::current_exception()), QStringLiteral("Wordlist.load"), false);
        }
    }
}

// Why a sheet cannot be imported at all, before anything changes: too many
// rows, or a cell longer than any gloss, memo or transcription (a project
// that held it would soon be too large to save and read). Empty when none.
QString overLimits(int rows, const QVector<XlsValue> &glosses, const QVector<XlsValue> &ipas,
                   const QVector<XlsValue> &memos) {
    if (rows > limits::rows)
        return QStringLiteral("工作表有%1行，超过了一次可以导入的上限%2行。未导入。").arg(rows).arg(limits::rows);
    const struct {
        const QVector<XlsValue> &cells;
        QString name;
    } columns[] = {{glosses, QStringLiteral("汉语")}, {ipas, QStringLiteral("记音")}, {memos, QStringLiteral("备注")}};
    for (int r = 0; r < rows; ++r)
        for (const auto &c : columns) {
            const XlsValue v = c.cells.value(r);
            if (v.kind != XlsValue::Text) continue;
            const QString over = limits::overCell(c.name, v.text);
            if (!over.isEmpty()) return QStringLiteral("第%1行的%2。未导入。").arg(QString::number(qint64(r) + 1), over);
        }
    return QString();
}

} // namespace

QString wordlist_import::numeric_cell_text(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e16)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<ImportSummary> wordlist_import::load(Wordlist &wl, const QString &path, const Columns &columns,
                                  const ImportProgress &progress) {
    // The remembered overwrite answer holds for one import only: neither an
    // earlier import nor this one may answer for the entry page later.
    struct ForgetAnswer {
        Wordlist &wl;
        explicit ForgetAnswer(Wordlist &wl) : wl(wl) { wl.settings.ask.reset(); }
        ~ForgetAnswer() { wl.settings.ask.reset(); }
    } forget(wl);

    SheetReader reader;
    if (!reader.open(path))
        throw ImportError(reader.errorString());

    auto missing = [&](int column) {
        if (wl.prompter)
            wl.prompter->info(QStringLiteral("您Excel表格的第%1列没有内容！").arg(column + 1));
    };
    const int rows = reader.rowCount();
    const QVector<XlsValue> nothing(rows);

    const auto glosses = reader.column(columns[GlossColumn]);
    if (!glosses) {
        missing(columns[GlossColumn]);
        return std::nullopt;
    }
    const QVector<XlsValue> ipas = reader.column(columns[IpaColumn]).value_or(nothing);
    const QVector<XlsValue> memos = reader.column(columns[MemoColumn]).value_or(nothing);
    QVector<XlsValue> nums;
    if (columns[NumColumn] == -1) {
        nums.resize(rows);
        for (int r = 0; r < rows; ++r) {
            nums[r].kind = XlsValue::Number;
            nums[r].number = r + 1;
        }
    } else {
        const auto column = reader.column(columns[NumColumn]);
        if (!column) {
            missing(columns[NumColumn]);
            return std::nullopt;
        }
        nums = *column;
    }

    const QString refusal = overLimits(rows, *glosses, ipas, memos);
    if (!refusal.isEmpty()) throw ImportError(refusal);
    Import import(wl);
    const Wordlist::SegmentOnce segmentOnce(wl);
    for (int r = 0; r < rows; ++r) {
        if (progress) progress(r, rows);
        import.row(r, nums.value(r), glosses->value(r), ipas.value(r), memos.value(r));
    }
    if (progress) progress(rows, rows);
    const ImportSummary &s = import.summary;
    if (s.failures.size() > kPrintedFailures) core_log::write(QStringLiteral("……"));

    if (!s.failures.isEmpty())
        wl.add_log(QStringLiteral("失败的编号为：") + s.failures.join(QStringLiteral("、")) + QStringLiteral("。"),
                   QString(), false);
    finish(wl, QStringLiteral("共成功导入%1个，失败%2个。%3")
                          .arg(s.succeeded())
                          .arg(s.failures.size())
                          .arg(s.failures.isEmpty() ? QString() : QStringLiteral("具体错误信息见日志。")));
    return s;
}

void wordlist_import::finish(Wordlist &wl, const QString &message) {
    // The answer must not reach the file: reopened, the project would
    // overwrite or keep entries on the entry page without asking.
    wl.settings.ask.reset();
    if (wl.prompter) wl.prompter->info(message);
}

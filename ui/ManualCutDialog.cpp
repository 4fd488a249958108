/*
 * Lets the user type how many characters the initial, medial and nucleus of a syllable take, and
 * shows at once what each segment would be. Each edit runs refresh(), which parses the counts into
 * `countA`, `countM` and `countB`, updates the previews and enables the apply buttons only when
 * all four segments fit. apply() merely records the choice. manual_set_ui() carries it out after
 * the dialog is gone.
 */
#include "ui/ManualCutDialog.h"

#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/UpDownLineEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, const QFont &font) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A count as typed: a decimal whole number of at least 0, or nothing.
std::optional<int> count(const QString &text) {
    // toInt also fails on an empty text and on a number too large for int, so both give nothing;
    // "12" gives 12 and "-1" gives nothing.
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

} // namespace

ManualCutDialog::ManualCutDialog(Syllable *s) : QDialog(nullptr), syllable(s) {
    setWindowModality(Qt::ApplicationModal);
    setMinimumHeight(300);
    // Counting is by code point, so a character that takes two QChars still counts as one.
    const text::CodePoints chars = text::codePoints(s->syllable);
    // cut[1] is where the tone starts. The bound keeps L within the text, because the ruler loop
    // below indexes `chars` up to it.
    L = qBound(0, s->cut[1], chars.size());

    auto *lyt = new QVBoxLayout(this);
    manual = new QCheckBox(QStringLiteral("手动切分音节"));
    manual->setFont(basics::st(10));
    manual->setChecked(s->manual);
    lyt->addWidget(manual);

    lyt->addStretch();
    lyt->addWidget(plainLabel(s->syllable, basics::tnr(12)), 0, Qt::AlignCenter);
    lyt->addStretch();

    auto *ruler = new QGridLayout;
    ruler->setSpacing(5);
    for (int k = 0; k < L; ++k) {
        ruler->addWidget(plainLabel(QString::number(k + 1), basics::st(9)), 0, k, Qt::AlignCenter);
        ruler->addWidget(plainLabel(text::fromCodePoint(chars[k]), basics::tnr(12)), 1, k, Qt::AlignCenter);
    }
    lyt->addLayout(ruler);

    lyt->addStretch();
    auto *grid = new QGridLayout;
    const auto edit = [](const QString &name) {
        auto *e = new UpDownLineEdit;
        e->setObjectName(name);
        e->setFont(basics::st(12));
        e->setMaximumWidth(15);
        return e;
    };
    const auto named = [](QLabel *label, const QString &name) {
        label->setObjectName(name);
        return label;
    };
    const auto preview = [&](const QString &name) {
        QLabel *label = named(plainLabel(QString(), basics::tnr(12)), name);
        label->setFixedWidth(50);
        return label;
    };
    a = edit(QStringLiteral("a"));
    m = edit(QStringLiteral("m"));
    b = edit(QStringLiteral("b"));
    a->downFocus = m;
    m->upFocus = a;
    m->downFocus = b;
    b->upFocus = m;
    medialStart = named(plainLabel(QString(), basics::st(12)), QStringLiteral("medialStart"));
    nucleusStart = named(plainLabel(QString(), basics::st(12)), QStringLiteral("nucleusStart"));
    codaStart = named(plainLabel(QString(), basics::st(12)), QStringLiteral("codaStart"));
    codaLength = named(plainLabel(QString(), basics::st(12)), QStringLiteral("codaLength"));
    initialPreview = preview(QStringLiteral("initialPreview"));
    medialPreview = preview(QStringLiteral("medialPreview"));
    nucleusPreview = preview(QStringLiteral("nucleusPreview"));
    codaPreview = preview(QStringLiteral("codaPreview"));
    const QString segment[4] = {QStringLiteral("声母"), QStringLiteral("介音"), QStringLiteral("韵腹"),
                                QStringLiteral("韵尾")};
    // The initial starts at character 1 whatever is typed, and the coda's length is a label
    // because it is what the three counts leave over.
    QWidget *rows[4][3] = {{plainLabel(QStringLiteral("1"), basics::st(12)), a, initialPreview},
                           {medialStart, m, medialPreview},
                           {nucleusStart, b, nucleusPreview},
                           {codaStart, codaLength, codaPreview}};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(plainLabel(segment[r] + QStringLiteral("：从第"), basics::st(12)), r, 0);
        grid->addWidget(rows[r][0], r, 1, Qt::AlignCenter);
        grid->addWidget(plainLabel(QStringLiteral("个字符开始"), basics::st(12)), r, 2);
        grid->addWidget(rows[r][1], r, 3, Qt::AlignCenter);
        grid->addWidget(plainLabel(QStringLiteral("个字符"), basics::st(12)), r, 4);
        grid->addWidget(rows[r][2], r, 5, Qt::AlignCenter);
    }
    lyt->addLayout(grid);
    lyt->addStretch();

    const auto button = [&](const QString &text) {
        auto *btn = new QPushButton(text);
        btn->setMinimumWidth(200);
        // Buttons in a dialog are auto-default, so without this Enter in a count field would press
        // one of them.
        btn->setAutoDefault(false);
        lyt->addWidget(btn, 0, Qt::AlignHCenter);
        return btn;
    };
    // The line break only wraps the caption; manual_set_ui() removes it when it names the command.
    toAll = button(QStringLiteral("对所有相同记音（不记声调）\n的音节应用"));
    toThis = button(QStringLiteral("对这一个音节应用"));
    QPushButton *cancel = button(QStringLiteral("取消"));

    // Must come before the refresh() at the end, which reads the counts from the fields when the
    // box is ticked.
    setCounts(s->cut);

    // textEdited, not textChanged: unticking writes the automatic counts
    // into the edits, and that is no edit of the user's.
    connect(a, &QLineEdit::textEdited, this, &ManualCutDialog::refresh);
    connect(m, &QLineEdit::textEdited, this, &ManualCutDialog::refresh);
    connect(b, &QLineEdit::textEdited, this, &ManualCutDialog::refresh);
    connect(manual, &QCheckBox::clicked, this, &ManualCutDialog::refresh);
    connect(toAll, &QPushButton::clicked, this, [this] { apply(true); });
    connect(toThis, &QPushButton::clicked, this, [this] { apply(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

void ManualCutDialog::setCounts(const int *cut) {
    // cut: end of initial, start of tone, start of coda, start of nucleus.
    a->setText(QString::number(cut[0]));
    // The order in `cut` is not the order in the text. With cut = {1, 4, 3, 2} the initial takes 1
    // character, the medial 2 - 1 = 1 and the nucleus 3 - 2 = 1, which leaves 4 - 3 = 1 for the
    // coda.
    m->setText(QString::number(cut[3] - cut[0]));
    b->setText(QString::number(cut[2] - cut[3]));
}

void ManualCutDialog::refresh() {
    const bool ticked = manual->isChecked();
    a->setEnabled(ticked);
    m->setEnabled(ticked);
    b->setEnabled(ticked);
    // Unticked, the fields show the automatic cut and whatever was typed is overwritten.
    // setCounts() keeps no pointer, so the data need only last for this call.
    if (!ticked) setCounts(syllable->wordlist->cut(syllable->syllable).data());
    countA = count(a->text());
    countM = count(m->text());
    countB = count(b->text());
    // In 64 bits: typed counts near the largest int add up beyond it.
    const std::optional<qint64> am =
        countA && countM ? std::optional<qint64>(qint64(*countA) + *countM) : std::nullopt;
    const std::optional<qint64> amb = am && countB ? std::optional<qint64>(*am + *countB) : std::nullopt;
    const QString none = QStringLiteral("-");
    // Starts are shown counting from 1, one past the characters already taken. With L = 4 and
    // counts 1, 1, 1 the starts are 2, 3 and 4 and the coda length is 4 - 3 = 1.
    medialStart->setText(countA ? QString::number(qint64(*countA) + 1) : none);
    nucleusStart->setText(am ? QString::number(*am + 1) : none);
    codaStart->setText(amb ? QString::number(*amb + 1) : none);
    codaLength->setText(amb ? QString::number(L - *amb) : none);

    const text::CodePoints chars = text::codePoints(syllable->syllable);
    bool shown = true;
    // A segment of characters [from, to) of the text, or "N/A" when it
    // cannot be shown; then nothing can be applied.
    const auto show = [&](QLabel *label, bool can, qint64 from, qint64 to) {
        if (can) {
            // Narrowing to int loses nothing here: `can` means that `to` is at most L, and `from`
            // is no larger than `to`.
            label->setText(text::fromCodePoints(chars, int(from), int(to - from)));
        } else {
            label->setText(QStringLiteral("N/A"));
            shown = false;
        }
    };
    // Counts may use up all L characters, which leaves an empty coda, but may not go beyond them.
    const bool fits = amb && *amb <= L;
    // value_or(0) only avoids reading an empty optional; when a count is missing, `can` is false
    // and the zero is not used.
    show(initialPreview, countA && *countA <= L, 0, countA.value_or(0));
    show(medialPreview, am && *am <= L, countA.value_or(0), am.value_or(0));
    show(nucleusPreview, fits, am.value_or(0), amb.value_or(0));
    show(codaPreview, fits, amb.value_or(0), L);
    // One "N/A" among the four previews disables both buttons.
    toAll->setEnabled(shown);
    toThis->setEnabled(shown);
}

void ManualCutDialog::apply(bool all) {
    if (!toThis->isEnabled()) return;
    const QVector<Syllable *> targets = all ? syllable->wordlist->same_before_tone(*syllable)
                                            : QVector<Syllable *>{syllable};
    std::optional<Wordlist::HandCut> counts;
    // Reading the optionals needs the test at the top: an enabled button means that refresh()
    // found all three counts present and within L. Unticked, `counts` stays empty, which asks for
    // the automatic cut.
    if (manual->isChecked()) counts = Wordlist::HandCut{*countA, *countM, *countB};
    chosen = Choice{targets, counts, all};
    accept();
}

void ManualCutDialog::manual_set_ui(Syllable *syllable) {
    Wordlist *wl = syllable->wordlist;
    std::optional<Choice> chosen;
    QString name;
    {
        ManualCutDialog dialog(syllable);
        dialog.exec();
        // Copied out, because the dialog is destroyed at the end of this block.
        chosen = dialog.chosen;
        // The command is named after its button.
        if (chosen) name = (chosen->all ? dialog.toAll : dialog.toThis)->text().remove(QLatin1Char('\n'));
    }
    // Saved once the dialog's loop has ended, so that the rebuilt page
    // replaces the old one from the loop that showed it.
    if (!chosen) return;
    // Lives to the end of the function, so both the cut and the save happen while the command is
    // open.
    History::Command command(wl->history, name);
    wl->apply_cut(chosen->targets, chosen->counts);
    wl->save();
}

#include "ui/Keyboard.h"

#include "model/Chars.h"
#include "model/Prompter.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/FlowLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// One key of a grid: where it stands, what it types, and what it types in
// superscript mode (none: the key has no superscript form).
struct KeyDef {
    int row;
    int column;
    const char *text;
    const char *up;
};

#define RING_BELOW "\u0325"
#define RING_ABOVE "\u030A"

// Manners by row, places by column; voiceless and voiced side by side.
const KeyDef kConsonants[] = {
    // plosives
    {1, 0, "pʰ", nullptr}, {1, 1, "p", "ᵖ"}, {1, 2, "b", "ᵇ"}, {1, 9, "tʰ", nullptr},
    {1, 10, "t", "ᵗ"}, {1, 11, "d", "ᵈ"}, {1, 15, "ʈʰ", nullptr}, {1, 16, "ʈ", nullptr},
    {1, 17, "ɖ", nullptr}, {1, 18, "ȶʰ", nullptr}, {1, 19, "ȶ", nullptr}, {1, 20, "ȡ", nullptr},
    {1, 21, "cʰ", nullptr}, {1, 22, "c", "ᶜ"}, {1, 23, "ɟ", "ᶡ"}, {1, 24, "kʰ", nullptr},
    {1, 25, "k", "ᵏ"}, {1, 26, "ɡ", "ᶢ"}, {1, 27, "qʰ", nullptr}, {1, 28, "q", nullptr},
    {1, 29, "ɢ", nullptr}, {1, 32, "ʔ", "ˀ"},
    // nasals
    {2, 1, "m" RING_BELOW, nullptr}, {2, 2, "m", "ᵐ"}, {2, 4, "ɱ" RING_ABOVE, nullptr},
    {2, 5, "ɱ", "ᶬ"}, {2, 10, "n" RING_BELOW, nullptr}, {2, 11, "n", "ⁿ"},
    {2, 16, "ɳ" RING_ABOVE, nullptr}, {2, 17, "ɳ", "ᶯ"}, {2, 19, "ȵ" RING_ABOVE, nullptr},
    {2, 20, "ȵ", nullptr}, {2, 22, "ɲ" RING_ABOVE, nullptr}, {2, 23, "ɲ", "ᶮ"},
    {2, 25, "ŋ" RING_ABOVE, nullptr}, {2, 26, "ŋ", "ᵑ"}, {2, 28, "ɴ" RING_BELOW, nullptr},
    {2, 29, "ɴ", "ᶰ"},
    // trills
    {3, 1, "ʙ" RING_BELOW, nullptr}, {3, 2, "ʙ", nullptr}, {3, 10, "r" RING_BELOW, nullptr},
    {3, 11, "r", "ʳ"}, {3, 28, "ʀ" RING_BELOW, nullptr}, {3, 29, "ʀ", nullptr},
    // taps and flaps
    {4, 4, "ⱱ" RING_BELOW, nullptr}, {4, 5, "ⱱ", nullptr}, {4, 10, "ɾ" RING_BELOW, nullptr},
    {4, 11, "ɾ", nullptr}, {4, 16, "ɽ" RING_ABOVE, nullptr}, {4, 17, "ɽ", nullptr},
    // fricatives; h is superscripted with the breathy ʱ
    {5, 1, "ɸ", "ᶲ"}, {5, 2, "β", "ᵝ"}, {5, 4, "f", "ᶠ"}, {5, 5, "v", "ᵛ"}, {5, 7, "θ", "ᶿ"},
    {5, 8, "ð", "ᶞ"}, {5, 10, "s", "ˢ"}, {5, 11, "z", "ᶻ"}, {5, 13, "ʃ", "ᶴ"}, {5, 14, "ʒ", "ᶾ"},
    {5, 16, "ʂ", "ᶳ"}, {5, 17, "ʐ", "ᶼ"}, {5, 19, "ɕ", "ᶝ"}, {5, 20, "ʑ", "ᶽ"},
    {5, 22, "ç", nullptr}, {5, 23, "ʝ", "ᶨ"}, {5, 25, "x", "ˣ"}, {5, 26, "ɣ", "ˠ"},
    {5, 28, "χ", "ᵡ"}, {5, 29, "ʁ", "ʶ"}, {5, 30, "ħ", nullptr}, {5, 31, "ʕ", "ˤ"},
    {5, 32, "h", "\u02B1"}, {5, 33, "ɦ", nullptr},
    // affricates
    {6, 3, "pfʰ", nullptr}, {6, 4, "pf", nullptr}, {6, 5, "bv", nullptr}, {6, 6, "tθʰ", nullptr},
    {6, 7, "tθ", nullptr}, {6, 8, "dð", nullptr}, {6, 9, "tsʰ", nullptr}, {6, 10, "ts", nullptr},
    {6, 11, "dz", nullptr}, {6, 12, "tʃʰ", nullptr}, {6, 13, "tʃ", nullptr}, {6, 14, "dʒ", nullptr},
    {6, 15, "ʈʂʰ", nullptr}, {6, 16, "ʈʂ", nullptr}, {6, 17, "ɖʐ", nullptr}, {6, 18, "tɕʰ", nullptr},
    {6, 19, "tɕ", nullptr}, {6, 20, "dʑ", nullptr}, {6, 21, "cçʰ", nullptr}, {6, 22, "cç", nullptr},
    {6, 23, "ɟʝ", nullptr},
    // lateral fricatives
    {7, 10, "ɬ", nullptr}, {7, 11, "ɮ", nullptr},
    // approximants
    {8, 4, "ʋ" RING_BELOW, nullptr}, {8, 5, "ʋ", "ᶹ"}, {8, 10, "ɹ" RING_BELOW, nullptr},
    {8, 11, "ɹ", "ʴ"}, {8, 16, "ɻ" RING_ABOVE, nullptr}, {8, 17, "ɻ", "ʵ"},
    {8, 22, "j" RING_ABOVE, nullptr}, {8, 23, "j", "ʲ"}, {8, 25, "ɰ" RING_ABOVE, nullptr},
    {8, 26, "ɰ", "ᶭ"},
    // lateral approximants
    {9, 10, "l" RING_BELOW, nullptr}, {9, 11, "l", "ˡ"}, {9, 16, "ɭ" RING_ABOVE, nullptr},
    {9, 17, "ɭ", "ᶩ"}, {9, 22, "ʎ" RING_BELOW, nullptr}, {9, 23, "ʎ", nullptr},
    {9, 25, "ʟ" RING_BELOW, nullptr}, {9, 26, "ʟ", "ᶫ"},
    // implosives
    {10, 1, "ɓ" RING_BELOW, nullptr}, {10, 2, "ɓ", nullptr}, {10, 10, "ɗ" RING_BELOW, nullptr},
    {10, 11, "ɗ", nullptr}, {10, 16, "ᶑ" RING_ABOVE, nullptr}, {10, 17, "ᶑ", nullptr},
    {10, 22, "ʄ" RING_ABOVE, nullptr}, {10, 23, "ʄ", nullptr}, {10, 25, "ɠ" RING_ABOVE, nullptr},
    {10, 26, "ɠ", nullptr}, {10, 28, "ʛ" RING_BELOW, nullptr}, {10, 29, "ʛ", nullptr},
    // clicks: the alveolar one is typed as the ASCII exclamation mark
    {11, 1, "ʘ", nullptr}, {11, 7, "ǀ", nullptr}, {11, 10, "!", nullptr}, {11, 11, "ǁ", nullptr},
    {11, 22, "ǂ", nullptr},
};

// Keys of the two-column panels, in order.
struct PlainDef {
    const char *text;
    const char *up;
};

const PlainDef kOthers[] = {
    {"ʍ", nullptr}, {"w", "ʷ"},      {"ɥ", "ᶣ"},      {"ʜ", nullptr}, {"ʢ", nullptr}, {"ʡ", nullptr},
    {"ɺ", nullptr}, {"ɧ", nullptr}, {"\u0361", nullptr}, {"\u035C", nullptr}, {"ɿ", nullptr},
    {"ʅ", nullptr},
};

const char *const kCombined[] = {"ʦ", "ʣ", "ʧ", "ʤ", "ʨ", "ʥ", "ɚ", "ɝ", "ɫ"};

// Height by row, front to back (unrounded, rounded) by column.
const KeyDef kVowels[] = {
    {1, 1, "i", "ⁱ"}, {1, 2, "y", "ʸ"}, {1, 3, "ɨ", "ᶤ"}, {1, 4, "ʉ", nullptr}, {1, 5, "ɯ", "ᵚ"},
    {1, 6, "u", "ᵘ"}, {2, 1, "ɪ", "ᶦ"}, {2, 2, "ʏ", nullptr}, {2, 6, "ʊ", "ᶷ"},
    {3, 1, "e", "ᵉ"}, {3, 2, "ø", nullptr}, {3, 3, "ɘ", nullptr}, {3, 4, "ɵ", "ᶱ"},
    {3, 5, "ɤ", nullptr}, {3, 6, "o", "ᵒ"}, {4, 3, "ə", "ᵊ"}, {5, 1, "ɛ", "ᵋ"}, {5, 2, "œ", "ꟹ"},
    {5, 3, "ɜ", "ᵌ"}, {5, 4, "ɞ", nullptr}, {5, 5, "ʌ", "ᶺ"}, {5, 6, "ɔ", "ᵓ"}, {6, 1, "æ", "ᵆ"},
    {6, 3, "ɐ", "ᵄ"}, {7, 1, "a", "ᵃ"}, {7, 2, "ɶ", nullptr}, {7, 5, "ɑ", "ᵅ"}, {7, 6, "ɒ", "ᶛ"},
};

// Below-marks whose superscript form is the same mark above.
const PlainDef kDiacritics[] = {
    {"\u02BC", nullptr},  {"\u0325", "\u030A"}, {"\u032C", nullptr},  {"\u02B0", nullptr},
    {"\u0339", "\u0357"}, {"\u031C", "\u0351"}, {"\u031F", nullptr},  {"\u0320", nullptr},
    {"\u0308", nullptr},  {"\u033D", nullptr},  {"\u0329", "\u030D"}, {"\u032F", nullptr},
    {"\u02DE", nullptr},  {"\u0324", nullptr},  {"\u0330", nullptr},  {"\u033C", nullptr},
    {"\u02B7", nullptr},  {"\u02B2", nullptr},  {"\u02E0", nullptr},  {"\u02E4", nullptr},
    {"\u0334", nullptr},  {"\u031D", nullptr},  {"\u031E", nullptr},  {"\u0318", nullptr},
    {"\u0319", nullptr},  {"\u032A", "\u0346"}, {"\u033A", nullptr},  {"\u033B", nullptr},
    {"\u0303", nullptr},  {"\u031A", nullptr},
};

// Stress, length, tone diacritics and the five tone letters.
const char16_t kSuprasegmentals[] =
    u"\u02C8\u02CC\u02D0\u02D1\u0306\u030B\u0301\u0304\u0300\u030F\u030C\u0302\u1DC4\u1DC5\u1DC8"
    u"\u02E5\u02E6\u02E7\u02E8\u02E9";

// Every digit that normalisation maps back; subscript digits (a sandhi
// tone) stay as they are.
const QString kSuperDigits = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");

QString superscriptTone(const QString &tone) {
    QString out = tone;
    for (int d = 0; d <= 9; ++d)
        out.replace(QChar(u'0' + d), kSuperDigits.at(d));
    return out;
}

bool isMark(uint cp) {
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

const QString kDottedCircle = QStringLiteral("\u25CC");

QLabel *caption(const QString &text) {
    auto *l = new QLabel(text);
    l->setFont(basics::font2());
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QGridLayout *keyGrid(int bottom) {
    auto *g = new QGridLayout;
    g->setSpacing(0);
    g->setContentsMargins(10, 0, 10, bottom);
    return g;
}

// A panel: its caption over its grid, both held to the top.
QVBoxLayout *panel(const QString &title, QGridLayout *grid) {
    auto *v = new QVBoxLayout;
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(caption(title), 0, Qt::AlignTop);
    v->addLayout(grid);
    v->addStretch(1);
    return v;
}

// What a window's frame (title bar, borders) may take of the room.
constexpr int kFrameReserve = 40;

const QString kUpOff = QStringLiteral("转为上标");
const QString kUpOn = QStringLiteral("上标模式");
const QString kUpOnStyle = QStringLiteral(
    "QPushButton{background-color:rgb(255,255,0);border-radius:4px; border: 1px groove gray;border-style: outset;}");

} // namespace

QString Keyboard::label(const QString &text) {
    const QVector<uint> cps = text.toUcs4();
    if (cps.isEmpty() || !isMark(cps.first())) {
        // A button reads "&" as the start of a shortcut; a tone character
        // the user chose may be one.
        QString shown = text;
        return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
    // The tie bars join two letters: show one on each side.
    if (cps.size() == 1 && (cps.first() == 0x0361 || cps.first() == 0x035C))
        return kDottedCircle + text + kDottedCircle;
    return kDottedCircle + text;
}

Keyboard::Keyboard(Wordlist *wl, const QString &old, bool check, QWidget *parent,
                   std::optional<bool> standardize)
    : QDialog(parent), wordlist(wl), old(old), check(check),
      standardize(standardize.value_or(check)), tones(wl->sd) {
    setWindowTitle(QStringLiteral("键盘"));
    auto *main = new QVBoxLayout(this);
    const QRect space = basics::room(parent);

    // The edit line with the command buttons beside it, always in view:
    // at the right of the keys they made the dialog wider than a laptop's
    // screen.
    auto *top = new QHBoxLayout;
    main->addLayout(top);
    edit = new QLineEdit(old, this);
    // 750 pixels wide, or what the room leaves beside the buttons.
    edit->setFixedSize(std::min(750, space.width() - kFrameReserve - 3 * (basics::width(100) + 6) - 22), 42);
    edit->setFont(basics::tnr(15));
    edit->setTextMargins(0, 0, 0, 0);
    connect(edit, &QLineEdit::returnPressed, this, &Keyboard::confirm);
    connect(edit, &QLineEdit::textChanged, this, [this] { edit->setFocus(); });
    connect(edit, &QLineEdit::selectionChanged, this, &Keyboard::selection_changed);
    top->addWidget(edit, 0, Qt::AlignVCenter);
    top->addStretch(1);

    // The keys scroll, should they need more room than the screen has; the
    // edit line above and the command buttons beside them stay in view.
    auto *body = new QHBoxLayout;
    main->addLayout(body, 1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("keys"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->addWidget(scroll, 1);
    auto *keysWidget = new QWidget;
    auto *keysLayout = new QVBoxLayout(keysWidget);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    keysLayout->setSpacing(0);

    auto command = [&](const QString &text, int h) {
        auto *b = new QPushButton(text, this);
        b->setFont(basics::wryh(12));
        b->setFixedSize(basics::width(100), basics::height(h));
        b->setAutoDefault(false);
        top->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    backspace = command(QStringLiteral("← 退格"), 50);
    connect(backspace, &QPushButton::clicked, this, &Keyboard::delete_back);
    up = command(kUpOff, 50);
    connect(up, &QPushButton::clicked, this, &Keyboard::toggle_shift);
    ok = command(QStringLiteral("确定"), 62);
    ok->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(193,210,240);border-radius:4px; "
                                     "border: 1px groove gray;border-style: outset;}"));
    connect(ok, &QPushButton::clicked, this, &Keyboard::confirm);

    // The width the keys have: the room less the dialog's margins, a scroll
    // bar and the window's frame.
    const int margins = main->contentsMargins().left() + main->contentsMargins().right();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int keysRoom = std::max(basics::width(200), space.width() - margins - bar - kFrameReserve);
    // A panel wider than that goes on in a panel of its own.
    const int panelRoom = keysRoom - 20;

    keysLayout->addWidget(caption(QStringLiteral("辅音")));
    QGridLayout *consonants = keyGrid(10);
    for (const KeyDef &k : kConsonants)
        add_key(consonants, k.row, k.column, QString::fromUtf8(k.text),
                k.up ? QString::fromUtf8(k.up) : QString());
    keysLayout->addLayout(consonants);

    // The panels go on to a new line where the width runs out.
    auto *flowHolder = new QWidget;
    auto *flow = new FlowLayout(flowHolder);
    flow->setContentsMargins(0, 0, 0, 0);
    keysLayout->addWidget(flowHolder);
    // How much of the current line the panels so far take, as the flow
    // will place them.
    int lineUsed = 0;
    auto addPanel = [flow, &lineUsed, keysRoom](const QString &title, QGridLayout *grid) {
        auto *w = new QWidget;
        w->setLayout(panel(title, grid));
        flow->addWidget(w);
        const int width = w->sizeHint().width();
        lineUsed = lineUsed > 0 && lineUsed + flow->spacing() + width <= keysRoom
                       ? lineUsed + flow->spacing() + width
                       : width;
    };

    QGridLayout *others = keyGrid(5);
    for (int k = 0; k < int(std::size(kOthers)); ++k)
        add_key(others, k / 2, k % 2, QString::fromUtf8(kOthers[k].text),
                kOthers[k].up ? QString::fromUtf8(kOthers[k].up) : QString());
    addPanel(QStringLiteral("其他符号"), others);

    QGridLayout *combined = keyGrid(5);
    for (int k = 0; k < int(std::size(kCombined)); ++k)
        add_key(combined, k / 2, k % 2, QString::fromUtf8(kCombined[k]));
    addPanel(QStringLiteral("复合符号"), combined);

    QGridLayout *vowels = keyGrid(5);
    for (const KeyDef &k : kVowels)
        add_key(vowels, k.row, k.column, QString::fromUtf8(k.text),
                k.up ? QString::fromUtf8(k.up) : QString());
    addPanel(QStringLiteral("元音"), vowels);

    QGridLayout *diacritics = keyGrid(5);
    for (int k = 0; k < int(std::size(kDiacritics)); ++k)
        add_key(diacritics, (k / 6) * 2, (k % 6) * 2, QString::fromUtf8(kDiacritics[k].text),
                kDiacritics[k].up ? QString::fromUtf8(kDiacritics[k].up) : QString(), 27, 38, 18);
    addPanel(QStringLiteral("附加符号"), diacritics);

    // Columns of five, filled top to bottom: the plain keys, the digits,
    // then one key per recorded tone that is not a single digit key. A list
    // with many tones goes on in further panels, each within the width.
    QGridLayout *supra = keyGrid(5);
    QString supraTitle = QStringLiteral("超音段成分");
    // The first of these panels takes what is left of the line, so that the
    // digits and the first tones stand beside the diacritics, in view; the
    // rest goes on below.
    int room = keysRoom - lineUsed - flow->spacing() - 20;
    if (room < 5 * basics::width(27)) room = panelRoom;
    int k = 0, column = 0, panelWidth = 0, columnWidth = 0;
    auto supraKey = [&](const QString &text, const QString &up) {
        const int w = up.isEmpty() ? 27 : 16 * int(text.toUcs4().size()) + 11;
        if (k % 5 == 0) {
            // A new column: it must fit beside the ones before.
            panelWidth += columnWidth;
            columnWidth = 0;
            if (column > 0 && panelWidth + basics::width(w) > room) {
                room = panelRoom;
                addPanel(supraTitle, supra);
                supra = keyGrid(5);
                supraTitle = QStringLiteral("声调");
                column = 0;
                panelWidth = 0;
            }
            ++column;
        }
        columnWidth = std::max(columnWidth, basics::width(w));
        add_key(supra, k % 5, column - 1, text, up, w, 38, 18);
        ++k;
    };
    for (const char16_t c : kSuprasegmentals)
        if (c) supraKey(QString(QChar(c)), QString());
    for (const QString &d : {QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"),
                             QStringLiteral("2"), QStringLiteral("1")})
        supraKey(d, superscriptTone(d));
    static const QStringList digitKeys{"1", "2", "3", "4", "5"};
    for (const QString &t : tones)
        if (!digitKeys.contains(t)) supraKey(t, superscriptTone(t));
    addPanel(supraTitle, supra);

    // The tone keys above are the citation tones; after them, a key per
    // sandhi tone written in the entries, which types its digits as
    // subscripts after the citation tone (ʂuei214₃₅), in rows as wide as
    // the keys have room for.
    const QStringList sandhi = wl->sandhi_tones();
    if (!sandhi.isEmpty()) {
        QGridLayout *grid = keyGrid(5);
        int row = 0, col = 0, rowWidth = 0;
        for (const QString &t : sandhi) {
            const int w = 12 * int(t.size()) + 15;
            if (col > 0 && (col >= 20 || rowWidth + basics::width(w) > panelRoom)) {
                ++row;
                col = 0;
                rowWidth = 0;
            }
            add_key(grid, row, col++, chars::subscriptDigits(t), QString(), w, 38, 18);
            rowWidth += basics::width(w);
        }
        addPanel(QStringLiteral("变调"), grid);
    }
    scroll->setWidget(keysWidget);

    // As large as the keys need, within the room: the whole width when the
    // panels fit on fewer lines there, scrolling when even that is too short.
    const int natural = std::max(keysLayout->sizeHint().width(), flow->sizeHint().width());
    const int keysWidth = std::min(natural, keysRoom);
    const int keysHeight = keysWidget->heightForWidth(keysWidth) > 0 ? keysWidget->heightForWidth(keysWidth)
                                                                     : keysLayout->sizeHint().height();
    const int heightRoom = space.height() - top->sizeHint().height() - main->spacing() - kFrameReserve -
                           main->contentsMargins().top() - main->contentsMargins().bottom();
    const bool scrolls = keysHeight > heightRoom;
    scroll->setMinimumSize(keysWidth + (scrolls ? bar : 0), std::min(keysHeight, std::max(heightRoom, 100)));

    adjustSize();
    move(space.topLeft() + QPoint(25, 50));
    edit->setFocus();
}

std::optional<Keyboard::Result> Keyboard::ask(Wordlist *wordlist, const QString &old, bool check,
                                              QWidget *parent, std::optional<bool> standardize) {
    Keyboard keyboard(wordlist, old, check, parent, standardize);
    keyboard.exec();
    return keyboard.new_;
}

void Keyboard::setVisible(bool visible) {
    QDialog::setVisible(visible);
    if (!visible) return;
    basics::fit_window(this);
    // A dialog that opens hands the focus to its first widget as if tabbed
    // to, which selects the whole line: the first key would then replace
    // everything. Start with the cursor at the end instead.
    edit->end(false);
    previous = current = Selection{};
}

QPushButton *Keyboard::add_key(QGridLayout *grid, int row, int column, const QString &text,
                               const QString &upText, int w, int h, int fontSize) {
    auto *b = new QPushButton(label(text), this);
    b->setFont(basics::tnr(fontSize));
    b->setFixedSize(basics::width(w), basics::height(h));
    // Enter belongs to the edit line; no key may be the dialog's default.
    b->setAutoDefault(false);
    grid->addWidget(b, row, column);
    const int index = keys.size();
    keys.push_back({b, text, upText});
    if (upText.isEmpty()) no_up.push_back(b);
    connect(b, &QPushButton::clicked, this, [this, index] { press(index); });
    return b;
}

void Keyboard::selection_changed() {
    const Selection now{edit->selectionStart(), edit->selectionLength()};
    // A selection the user changes inside the edit line replaces the one
    // before, which must not come back: only what was selected when the line
    // lost the focus (to a key) is remembered.
    if (edit->hasFocus()) previous = Selection{};
    else previous = current;
    current = now;
}

bool Keyboard::restore_selection() {
    if (previous.start < 0) return false;
    const Selection target = previous;
    edit->setSelection(target.start, target.length);
    current = Selection{};
    previous = Selection{};
    return true;
}

void Keyboard::press(int k) {
    const Key &key = keys[k];
    const QString text = shift && !key.up.isEmpty() ? key.up : key.text;
    if (shift) toggle_shift();
    restore_selection();
    // insert() replaces whatever is selected.
    edit->insert(text);
    previous = Selection{};
    edit->setFocus();
}

void Keyboard::delete_back() {
    restore_selection();
    edit->backspace();
    previous = Selection{};
    edit->setFocus();
}

void Keyboard::toggle_shift() {
    shift = !shift;
    for (const Key &key : qAsConst(keys)) {
        if (!key.up.isEmpty()) continue;
        key.button->setEnabled(!shift);
        key.button->setText(shift ? QString() : label(key.text));
    }
    up->setText(shift ? kUpOn : kUpOff);
    up->setStyleSheet(shift ? kUpOnStyle : QStringLiteral("QPushButton{}"));
}

std::optional<RawVariants> Keyboard::parse(const QString &text, bool diagnostics) {
    // White space alone would parse into no variants at all, which would
    // silently wipe an entry's transcriptions: it counts as empty.
    if (text.trimmed().isEmpty()) {
        wordlist->prompter->tell(Prompter::Icon::Critical, Prompter::Parent::None, QStringLiteral("提示"),
                                 QStringLiteral("不能为空。"));
        return std::nullopt;
    }
    ParseResult result;
    try {
        result = wordlist->cut_sep(text);
    } catch (const std::exception &e) {
        if (diagnostics) std::fprintf(stderr, "parsing %s: %s\n", text.toUtf8().constData(), e.what());
        result = ParseResult{{}, QStringLiteral("错误！")};
    }
    if (!result.message.isEmpty()) {
        if (diagnostics) {
            std::printf("%s\n", result.message.toUtf8().constData());
            std::fflush(stdout);
        }
        wordlist->prompter->tell(Prompter::Icon::Critical, Prompter::Parent::None, QStringLiteral("提示"),
                                 result.message);
        return std::nullopt;
    }
    return result.variants;
}

void Keyboard::confirm() {
    if (!check) {
        // Exactly as typed: the variant-mapping setting needs its ASCII
        // colons, which normalisation would turn into length marks.
        new_ = Result{{}, edit->text()};
        close();
        return;
    }
    const QString text = standardize ? chars::standardize(edit->text()) : edit->text();
    if (std::optional<RawVariants> variants = parse(text, true)) {
        new_ = Result{*variants, text};
        close();
    }
}

bool Keyboard::may_close() {
    if (new_) return true;
    QString text = edit->text();
    if (text == old || (standardize && chars::standardize(text) == chars::standardize(old)))
        return true;
    if (standardize) text = chars::standardize(text);

    Prompter::Question q;
    q.parent = Prompter::Parent::Dialog;
    q.title = QStringLiteral("提示");
    q.text = QStringLiteral("进行了更改，是否保存？");
    q.buttons = {{QStringLiteral("保存"), Prompter::Role::Yes},
                 {QStringLiteral("不保存"), Prompter::Role::No},
                 {QStringLiteral("取消"), Prompter::Role::No}};
    switch (wordlist->prompter->ask(q)) {
    case 0:
        if (!check) {
            new_ = Result{{}, text};
            return true;
        }
        if (std::optional<RawVariants> variants = parse(text, false)) {
            new_ = Result{*variants, text};
            return true;
        }
        return false;
    case 1: return true;
    default: return false; // "取消"
    }
}

void Keyboard::done(int result) {
    if (!may_close()) return;
    QDialog::done(result);
}

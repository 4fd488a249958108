#include "ui/NumPage.h"

#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/Editors.h"
#include "ui/Master.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace num_page {

QWidget *add_num_page(Master &master, Num *num) {
    auto *page = new QWidget;
    // The row takes what the number and the 200-pixel field need: held to
    // 200 pixels in all, it cut the field off at its right border.
    auto *top = new QWidget;
    auto *h = new QHBoxLayout(top);
    auto *label = new QLabel(num->num);
    label->setTextFormat(Qt::PlainText);
    label->setFont(basics::st(16));
    auto *gloss = new QLineEdit;
    gloss->setFont(basics::ks(16));
    gloss->setFixedWidth(200);
    gloss->setMinimumHeight(35);
    h->addWidget(label);
    h->addWidget(gloss);

    auto *record = new QPushButton(QStringLiteral("保存汉语\n并记录"));
    record->setFont(basics::st(80));
    record->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));

    // The user types the gloss first.
    page->setFocusProxy(gloss);
    auto *v = new QVBoxLayout(page);
    v->addWidget(top, 0, Qt::AlignCenter);
    v->addStretch(1);
    v->addWidget(record, 0, Qt::AlignCenter);
    v->addStretch(1);

    QObject::connect(record, &QPushButton::clicked, page, [&master, num, gloss] {
        Wordlist *wl = master.wordlist;
        History::Command command(wl->history, QStringLiteral("保存汉语并记录"));
        // The number's text may have got an entry since the page was built:
        // recording here would go over it. The frame shows that entry.
        if (wl->get_word(num->num)) {
            master.refresh();
            return;
        }
        if (!wl->cell_fits(QStringLiteral("汉语"), gloss->text())) return;
        const auto typed = master.editors->keyboard(wl, QString(), true);
        if (!typed) return;
        Word *w = wl->add_word(num, gloss->text(), typed->variants, QString());
        num->point = w ? Point::to(w) : Point::none();
        wl->save();
    });
    return page;
}

} // namespace num_page

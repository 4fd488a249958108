/*
 * Remembers which check box stands for which entry or morpheme, with the same file-local templates
 * serving both kinds. The ticks themselves are not stored: each question reads the boxes as they
 * are at that moment.
 */
#include "ui/Ticks.h"

#include <QCheckBox>

namespace {

template <typename T, typename B>
void remember(B &boxes, QCheckBox *box, T *item) {
    // An item watched again keeps its place in the order and is not listed twice; the newer box
    // replaces the older one.
    if (!boxes.box.contains(item)) boxes.order.append(item);
    boxes.box.insert(item, box);
}

template <typename T, typename B>
bool ticked(const B &boxes, const T *item) {
    // The QPointer is null when the item has no box or its box has been deleted, and both count as
    // unticked.
    const QPointer<QCheckBox> box = boxes.box.value(item);
    return box && box->isChecked();
}

template <typename T, typename B>
QVector<T *> allTicked(const B &boxes) {
    QVector<T *> out;
    for (T *item : boxes.order)
        if (ticked(boxes, item)) out.append(item);
    return out;
}

} // namespace

void Ticks::connectBox(QCheckBox *box) { connect(box, &QCheckBox::clicked, this, &Ticks::clicked); }

void Ticks::watch(QCheckBox *box, Word *word) {
    remember(words_, box, word);
    connectBox(box);
}

void Ticks::watch(QCheckBox *box, Morpheme *morpheme) {
    remember(morphemes_, box, morpheme);
    connectBox(box);
}

bool Ticks::isTicked(const Word *word) const { return ticked(words_, word); }
bool Ticks::isTicked(const Morpheme *morpheme) const { return ticked(morphemes_, morpheme); }
QVector<Word *> Ticks::words() const { return allTicked<Word>(words_); }
QVector<Morpheme *> Ticks::morphemes() const { return allTicked<Morpheme>(morphemes_); }

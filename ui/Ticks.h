#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

class QCheckBox;
class Morpheme;
class Word;

// The check boxes of the rows of one page, and what they hold. The page owns
// this, never the model: the ticked entries and morphemes are handed to the
// model as plain lists. A row that was never built (lists build their rows as
// they scroll) counts as unticked.
class Ticks : public QObject {
    Q_OBJECT
public:
    explicit Ticks(QObject *parent = nullptr) : QObject(parent) {}

    // Called by the rows when they make their box.
    void watch(QCheckBox *box, Word *word);
    void watch(QCheckBox *box, Morpheme *morpheme);

    bool isTicked(const Word *word) const;
    bool isTicked(const Morpheme *morpheme) const;
    // The ticked ones, in the order their rows were built.
    QVector<Word *> words() const;
    QVector<Morpheme *> morphemes() const;

signals:
    // Each time a box is clicked, ticking or unticking.
    void clicked();

private:
    void connectBox(QCheckBox *box);
    template <typename T>
    struct Boxes {
        QVector<T *> order;
        QHash<const T *, QPointer<QCheckBox>> box;
    };
    Boxes<Word> words_;
    Boxes<Morpheme> morphemes_;
};

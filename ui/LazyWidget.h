#pragma once

#include <QScrollArea>
#include <QWidget>
#include <functional>

// Stands in for content that is built the first time it is shown, such as a
// tab the user may never open. Once built, the content stays.
class LazyWidget : public QWidget {
    Q_OBJECT
public:
    explicit LazyWidget(std::function<QWidget *()> make, QWidget *parent = nullptr);

    // The content, built now if it was not yet.
    QWidget *content();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<QWidget *()> make_;
    QWidget *content_ = nullptr;
};

// A scroll area whose widget is built the first time it is shown, such as a
// syllabary tab the user may never open.
class LazyScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit LazyScrollArea(std::function<QWidget *()> make, QWidget *parent = nullptr);

    // The widget, built now if it was not yet.
    QWidget *content();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<QWidget *()> make_;
};

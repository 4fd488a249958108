#pragma once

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

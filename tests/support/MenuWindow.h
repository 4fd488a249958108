#pragma once

#include "Fixtures.h"
#include "ScriptedEditors.h"
#include "app/MainWindow.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"

#include <QAction>
#include <stdexcept>

// The window's action of that text, or null.
inline QAction *findAction(QWidget &w, const QString &text) {
    for (QAction *a : w.findChildren<QAction *>())
        if (a->text() == text) return a;
    return nullptr;
}

// A main window on a word list filled by `fill`, with scripted questions and
// editors, for the pages and commands of its menus.
struct MenuWindow {
    TestProject p;
    ScriptedPrompter prompter;
    ScriptedEditors editors;
    MainWindow w{&prompter, &editors};

    explicit MenuWindow(const std::function<void(TestProject &)> &fill) {
        fill(p);
        w.set_wl(std::move(p.wl));
    }
    // Triggers an enabled menu action; a test failure when there is none.
    void trigger(const QString &text) {
        QAction *a = findAction(w, text);
        if (!a || !a->isEnabled()) throw std::logic_error("no enabled action " + text.toStdString());
        a->trigger();
    }
    // The first link of the page shown with that text, or null.
    ClickLabel *link(const QString &text) const {
        for (ClickLabel *l : w.master->leftWidget->findChildren<ClickLabel *>())
            if (l->text() == text) return l;
        return nullptr;
    }
};

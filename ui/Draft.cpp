/*
 * Finds in-place edits through the object tree: settle and openField search for the Draft objects
 * under an area, so a draft counts only while it is a descendant of it. A draft holds no text
 * itself; its hooks tell the state of the edit and do the saving or discarding.
 */
#include "ui/Draft.h"

#include "model/Prompter.h"

#include <QVariant>
#include <QVector>
#include <QWidget>

namespace {
const char *const kFieldProperty = "jiyin_edit_field";
}

Draft::Draft(const QString &w, QWidget *f, Hooks h, QObject *parent)
    : QObject(parent), what(w), field(f), hooks(std::move(h)) {
    if (f) markField(f);
}

void Draft::markField(QWidget *field) { field->setProperty(kFieldProperty, true); }

bool Draft::isField(const QWidget *w) { return w && w->property(kFieldProperty).toBool(); }

bool Draft::settle(QWidget *area, Prompter *prompter) {
    if (!area) return true;
    // Weak pointers, so that a draft deleted while a question or a hook runs reads as null and is
    // skipped.
    QVector<QPointer<Draft>> drafts;
    for (Draft *d : area->findChildren<Draft *>()) drafts << d;
    for (const QPointer<Draft> &d : drafts) {
        // Saving one draft saves the project, and the pages built before go;
        // their objects stay until the event loop deletes them.
        if (!d || !d->isChanged()) continue;
        // With nobody to ask, a changed draft keeps the page.
        if (!prompter) return false;
        Prompter::Question q;
        q.parent = Prompter::Parent::Frame;
        q.title = QStringLiteral("提示");
        q.text = d->what + QStringLiteral("尚未保存。是否保存？");
        // The cases below go by the position of these buttons, so both must keep the same order.
        q.buttons = {{QStringLiteral("保存"), Prompter::Role::Yes},
                     {QStringLiteral("不保存"), Prompter::Role::No},
                     {QStringLiteral("取消"), Prompter::Role::No}};
        switch (prompter->ask(q)) {
        case 0:
            d->hooks.save();
            // Refused (too long, say): the draft stays, and so does the page.
            if (d && d->isChanged()) return false;
            break;
        case 1: d->hooks.discard(); break;
        default: return false;
        }
    }
    return true;
}

QWidget *Draft::openField(QWidget *area) {
    if (!area) return nullptr;
    for (Draft *d : area->findChildren<Draft *>())
        if (d->isOpen() && d->field) return d->field;
    return nullptr;
}

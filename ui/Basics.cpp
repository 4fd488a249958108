#include "ui/Basics.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace basics {

namespace {

constexpr int baseWidth = 1080;
constexpr int baseHeight = 720;

// Until start() runs the design desktop stands in, so that scaling before
// start-up (in tests that do not care) is the identity.
int desktopWidth = baseWidth;
int desktopHeight = baseHeight;

QRect fixedRoom;

int scale(double n, bool proportional, int desktop, int base) {
    if (proportional)
        return static_cast<int>(std::trunc(n * desktop / base));
    return static_cast<int>(std::trunc(n + desktop - base));
}

QFont make(const char *family, int size) {
    return QFont(QString::fromUtf8(family), size);
}

// The Latin family first so that IPA letters and diacritics come from one
// font; the Chinese families start with the CJK font. Each list ends with the
// other font, for the characters the first one lacks.
const QString ipaFont = QStringLiteral("Charis SIL");
const QString cjkFont = QStringLiteral("WenQuanYi Micro Hei");

} // namespace

void start() {
    const QRect desktop = QApplication::desktop()->geometry();
    set_desktop(desktop.width(), desktop.height());
    font2();
    install_font_substitutions();
}

int desktop_w() { return desktopWidth; }
int desktop_h() { return desktopHeight; }

void set_desktop(int w, int h) {
    desktopWidth = w;
    desktopHeight = h;
}

QRect room(const QWidget *w) {
    if (!fixedRoom.isEmpty()) return fixedRoom;
    const QScreen *screen = w ? w->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, desktopWidth, desktopHeight);
}

void set_room(const QRect &r) { fixedRoom = r; }

void fit_window(QWidget *window) {
    const QRect space = room(window);
    // The frame the window manager adds (title bar, borders), known once
    // the window has been shown; none before.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int extraW = frame.width() - inner.width(), extraH = frame.height() - inner.height();
    const QSize most(std::max(1, space.width() - extraW), std::max(1, space.height() - extraH));
    if (inner.width() > most.width() || inner.height() > most.height())
        window->resize(std::min(inner.width(), most.width()), std::min(inner.height(), most.height()));
    QRect now = window->frameGeometry();
    QPoint to = now.topLeft();
    if (now.right() > space.right()) to.setX(space.right() - now.width() + 1);
    if (now.bottom() > space.bottom()) to.setY(space.bottom() - now.height() + 1);
    to.setX(std::max(to.x(), space.left()));
    to.setY(std::max(to.y(), space.top()));
    if (to != now.topLeft()) window->move(to);
}

int width(double n, bool r) { return scale(n, r, desktopWidth, baseWidth); }
int height(double n, bool r) { return scale(n, r, desktopHeight, baseHeight); }

QFont tnr(int size) { return make("Times New Roman", size); }
QFont wryh(int size) { return make("微软雅黑", size); }
QFont st(int size) { return make("宋体", size); }
QFont ks(int size) { return make("楷体", size); }
QFont fs(int size) { return make("仿宋", size); }

const QFont &font2() {
    static const QFont font = wryh(6);
    return font;
}

void install_font_substitutions() {
    const QStringList latin{ipaFont, cjkFont};
    const QStringList chinese{cjkFont, ipaFont};
    const struct {
        const char *family;
        const QStringList &substitutes;
    } table[] = {
        {"Times New Roman", latin}, {"微软雅黑", chinese}, {"宋体", chinese},
        {"楷体", chinese},          {"仿宋", chinese},
    };
    for (const auto &row : table) {
        const QString family = QString::fromUtf8(row.family);
        // insertSubstitutions appends; removing first keeps repeated calls
        // from growing the list.
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, row.substitutes);
    }
}

} // namespace basics

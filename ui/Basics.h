#pragma once

#include <QFont>
#include <QRect>

class QWidget;

// What every window uses to look alike and to fit the screen: the desktop
// size read once at start-up, scaling from the 1080 × 720 design desktop, and
// the font makers.
//
// The functions live in a namespace because `width` and `height` would be
// hidden by QWidget's own members inside any widget class.
namespace basics {

// Reads the desktop size from the application's desktop widget, makes
// `font2` and installs the font substitutions. Call once, right after the
// QApplication exists and before any window is built.
void start();

// The desktop size as read by start(). Tests set a fixed one.
int desktop_w();
int desktop_h();
void set_desktop(int w, int h);

// The room windows have: the available area (without panels and docks) of
// the screen `w` stands on, or of the primary screen. Tests set a fixed one;
// an empty rectangle goes back to the screen's.
QRect room(const QWidget *w = nullptr);
void set_room(const QRect &r);

// Brings a top-level window within the room: never wider or taller than it
// (its frame included), and moved onto it where it stood partly outside.
void fit_window(QWidget *window);

// Design sizes for a 1080 × 720 desktop converted to the real one.
// Proportional (r true): n × desktop / base, truncated toward zero.
// Offset (r false): n plus whatever the desktop has more than the base.
int width(double n, bool r = true);
int height(double n, bool r = true);

// Font makers: a new font of the family and point size, nothing else set.
QFont tnr(int size = 12);  // "Times New Roman": transcriptions, keys, memos
QFont wryh(int size = 12); // "微软雅黑": command buttons of the IPA keyboard
QFont st(int size = 12);   // "宋体": labels and buttons
QFont ks(int size = 12);   // "楷体": glosses and Chinese input fields
QFont fs(int size = 12);   // "仿宋": secondary captions

// The one shared 6-point "微软雅黑" font of the keyboard's group captions.
const QFont &font2();

// A font maker, as passed to dialogs that let the caller choose the family.
using FontMaker = QFont (*)(int);

// Maps the five family names, which are Windows fonts, onto installed fonts
// that cover IPA (with combining diacritics and modifier letters) and
// Chinese. Safe to call more than once.
void install_font_substitutions();

} // namespace basics

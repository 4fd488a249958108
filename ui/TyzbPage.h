#pragma once

#include <QString>
#include <QTabWidget>

class Master;
class Tongyinzibiao;
struct SyllabaryCell;

// The on-screen syllabary: one tab per shown final (or initial), each a grid
// of initials (or finals) against tones whose cells name the syllable and how
// many items it has; a cell opens the page of its syllable.
namespace tyzb_page {

// Recounts and builds the tabs, the remembered tab current.
QTabWidget *show_left(Master &master, Tongyinzibiao &tyzb);

// The table of one final (or initial) inside its scroll area (a
// LazyScrollArea: the table is built when the tab is first shown, or by its
// `content()`).
QWidget *show_tab(Master &master, const Tongyinzibiao &tyzb, const QString &item);

// A cell's rich text: the syllable (escaped, never markup) and how many
// items it has, "pa55  <font size = 1.7>(2个)</font>".
QString cell_label(const SyllabaryCell &cell);

// Shows the syllable page of the triple, always initial, final, tone.
void to_syl(Master &master, const QString &sm, const QString &ym, const QString &sd);

} // namespace tyzb_page

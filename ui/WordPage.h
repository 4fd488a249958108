#pragma once

#include <QString>
#include <array>
#include <functional>

class Master;
class QTabWidget;
class QWidget;
class Word;

// The page of one entry: number and gloss with their buttons, under every
// syllable of every variant its morpheme and its homophones (and, with "查看
// 词时的最小对立" on, its near-minimal pairs), and under each variant its
// recording. Every change ends in a save, after which the frame builds the
// page again.
namespace word_page {

// The whole page. The frame calls it; `page` of the entry is made to name an
// existing variant.
QWidget *show_left(Master &master, Word *word);

// The body of variant i: per syllable its heading and its lists, of the given
// heights, and under them the variant's recording (ui/RecordingRow.h).
QWidget *show_tab(Master &master, Word *word, int i, int mpHeight, int sameHeight);

// The action of the "设为语素" button of syllable j of variant i.
std::function<void()> new_m_func(Master &master, Word *word, int i, int j);

// The transcription edit ("修改记音", "记音", Ctrl+J).
void edit_transcription(Master &master, Word *word);

// The near-minimal pairs of syllable j of variant i: tabs "声母对立",
// "介音对立" (when medials are cut), "韵腹对立", "韵尾对立", each with a tab
// per contrasting syllable, whose list is built when first shown.
QTabWidget *show_mp(Master &master, Word *word, int i, int j, int ht);
std::array<QWidget *, 4> show_dif_sm_yf_yw(Master &master, Word *word, int i, int j, int ht);

// A tab title shows "&" as itself.
QString tab_title(const QString &text);

} // namespace word_page

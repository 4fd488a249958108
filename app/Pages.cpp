/*
 * Fills a table of callbacks that build the word list's pages, bottom bar and search pane on
 * demand, each working on the Master handed to it at call time.
 */
#include "app/Pages.h"

#include "ui/BottomButtons.h"
#include "ui/MorphemePage.h"
#include "ui/NumPage.h"
#include "ui/SandhiPage.h"
#include "ui/SoundSystemPage.h"
#include "ui/Search.h"
#include "ui/SyllablePage.h"
#include "ui/TonesPage.h"
#include "ui/TyzbPage.h"
#include "ui/WordPage.h"

// The lambdas capture nothing, so the returned table stays valid after this call and holds no
// window or word list.
PageBuilders page_builders() {
    using Memo = PageBuilders::Memo;
    PageBuilders b;
    b.word = [](Master &m, Word *w) { return word_page::show_left(m, w); };
    b.num = [](Master &m, Num *n) { return num_page::add_num_page(m, n); };
    b.morpheme = [](Master &m, Morpheme *mo) { return morpheme_page::show_left(m, mo); };
    b.syllable = [](Master &m, Syllable *s) { return syllable_page::show_left_syl(m, s); };
    b.tyzb = [](Master &m, Tongyinzibiao &t) -> QWidget * { return tyzb_page::show_left(m, t); };
    b.sandhi = [](Master &m) { return sandhi_page::show_left(m); };
    b.sound_system = [](Master &m) { return sound_system_page::show_left(m); };
    b.tones = [](Master &m) { return tones_page::show_left(m); };
    b.bottom = [](Master &m, const Item &it, Num *reference, Memo memo) {
        return new BottomButtons(m, it, reference, memo);
    };
    b.search = [](Master &m) { return new Search(m); };
    // The pane comes back as a plain QWidget, hence the cast: a null pointer or a widget of
    // another class gives null and is left alone.
    b.research = [](QWidget *pane) {
        if (auto *search = qobject_cast<Search *>(pane)) search->refresh();
    };
    return b;
}

#include "Bench.h"

#include "analysis/Homophones.h"
#include "analysis/Tongyinzibiao.h"
#include "app/Pages.h"
#include "model/History.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/Master.h"
#include "ui/Search.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

namespace bench {

namespace {

// Shows `item` through the frame as after a save, until the page is laid out
// and painted once: what the user waits for after each change.
void showPainted(Master &master, const Item &item) {
    master.set_left(item);
    QApplication::processEvents();
    master.repaint();
}

} // namespace

void bench_pages(Wordlist &wl, const Options &o) {
    Master master(&wl, nullptr, page_builders());
    master.resize(basics::desktop_w(), basics::desktop_h() - 100);
    master.show();
    QApplication::processEvents();

    Word *busiest = const_cast<Word *>(busiest_entry(wl));
    // The pages the frame let go of are deleted, as the program's event loop
    // does once the user's action returns to it. Here no event loop runs, and
    // processEvents() never deletes what was let go of outside one: every page
    // of every run would stay in memory, which the program never holds.
    const auto dropOld = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    // Between runs: a save while the frame shows the empty page, so that the
    // timed page is built afresh and nothing else is rebuilt inside the run.
    const auto afterSave = [&] {
        master.set_left(Item());
        wl.save();
        QApplication::processEvents();
        dropOld();
    };
    const bool seeMp = wl.settings.see_mp;
    wl.settings.see_mp = false;
    report("pages.word", measure(o.runs, afterSave, [&] { showPainted(master, Item(busiest)); }));
    wl.settings.see_mp = true;
    report("pages.word_mp", measure(o.runs, afterSave, [&] { showPainted(master, Item(busiest)); }));
    wl.settings.see_mp = seeMp;

    // The search pane, rebuilt after every page the frame shows, for the
    // gloss character with the most results; then a new-entry page with its
    // bar (and the pane searched again).
    auto *pane = qobject_cast<Search *>(master.right);
    pane->line->setText(common_character(wl));
    report("pages.search", measure(o.fastRuns, dropOld, [&] {
               pane->search();
               QApplication::processEvents();
               master.repaint();
           }));
    int k = 0;
    report("pages.new_entry", measure(o.runs, afterSave, [&] {
               showPainted(master, Item(wl.make_num(QStringLiteral("新%1").arg(++k))));
           }));
    pane->line->clear();

    // The syllable page of the largest cell of the homophone index.
    Syllable *busiestSyllable = nullptr;
    {
        const HomophoneIndex index = homophones::tyzb(wl, true);
        int most = -1;
        for (const auto &item : wl.words)
            for (const Variant &v : item.second->ipalist)
                for (Syllable *s : v.syllables) {
                    const ResultSet &cell = index.syllable(s->sm, s->ym, s->sd);
                    const int n = cell.morphemes.size() + cell.entries.size();
                    if (n > most) {
                        most = n;
                        busiestSyllable = s;
                    }
                }
    }
    if (busiestSyllable)
        report("pages.syllable", measure(o.runs, afterSave, [&] { showPainted(master, Item(busiestSyllable)); }));

    // The morpheme page whose first occurrence has the most homophones.
    Morpheme *loudest = nullptr;
    {
        int most = -1;
        for (Morpheme *m : wl.morphemes) {
            const SyllableRef &first = m->syllables.first();
            const Same s = homophones::same(*wl.words.value(first.num), first.i, first.j);
            const int n = s.homophones.morphemes.size() + s.homophones.entries.size();
            if (n > most) {
                most = n;
                loudest = m;
            }
        }
    }
    if (loudest) report("pages.morpheme", measure(o.runs, afterSave, [&] { showPainted(master, Item(loudest)); }));

    // The syllabary by final, complete, every final.
    report("pages.syllabary", measure(o.runs, afterSave, [&] {
               auto t = std::make_shared<Tongyinzibiao>(&wl);
               t->set_options(false, true, false, std::nullopt);
               showPainted(master, Item(t));
           }));

    // The sound system: the charts of initials and finals and the tones,
    // every segment with its count and examples.
    report("pages.soundsystem", measure(o.runs, afterSave, [&] { showPainted(master, Item::sound_system()); }));

    // Undo and redo in turn of one command made on the page of the busiest
    // entry: the changed values put back, the save, and the page rebuilt and
    // painted.
    master.set_left(Item(busiest));
    {
        History::Command command(wl.history, QStringLiteral("修改汉语"));
        busiest->change_gloss(busiest->gloss + QStringLiteral("又"));
        wl.save();
    }
    bool back = true;
    report("undo", measure(o.runs, dropOld, [&] {
               if (back) master.undo();
               else master.redo();
               back = !back;
               QApplication::processEvents();
               master.repaint();
           }));
    master.set_left(Item());
}

} // namespace bench

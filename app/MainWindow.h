#pragma once

#include "exchange/Columns.h"
#include "ui/Editors.h"
#include "ui/QtPrompter.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class Master;
class Prompter;
class Tongyinzibiao;
class Wordlist;

// The one main window: menus for every feature, and once a word list is set,
// the navigation frame as its central widget.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Questions and editors go to the window's own real dialogs unless the
    // caller (a test) hands in others, which it keeps.
    explicit MainWindow(Prompter *prompter = nullptr, Editors *editors = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    std::unique_ptr<Wordlist> wordlist;
    Master *master = nullptr;
    // The menus, and the actions the window enables, checks or renames.
    QMenu *edit_menu = nullptr, *view_menu = nullptr, *display_menu = nullptr, *settings_menu = nullptr;
    QMenu *syllabary_menu = nullptr, *log_menu = nullptr, *about_menu = nullptr;
    QAction *new_action = nullptr, *open_action = nullptr, *import_action = nullptr, *export_action = nullptr;
    QAction *cldf_action = nullptr, *restore_action = nullptr;
    QAction *undo_action = nullptr, *redo_action = nullptr;
    QAction *search_pane_action = nullptr, *see_mp = nullptr, *cut_medials = nullptr;


    void new_wordlist();
    void open_wordlist();
    // Opens the project at `path` as "打开词表文件" does (the program's
    // command line names one).
    void open_path(const QString &path);
    void set_wl(std::unique_ptr<Wordlist> wl);
    // Reads the project again from its file, dropping what this window has
    // not saved: what the user chose when another program changed the file.
    void reload();

    void see_num();
    void see_first();
    void see_last();
    void see_first_recorded();
    void see_last_recorded();
    void record_first();
    void record_last();

    void hide_show_right();
    void mp();

    // "撤销" and "重做"; a text field with the focus takes them for its text.
    void undo();
    void redo();

    void as_vowels();
    void yw_vowels();
    void toggle_cut_medials();
    void medials();
    void merge_sy();

    void tyzb_f();
    void load_file();
    void save_excel();
    void save_cldf();
    void save_tyzb();
    // "连读变调" and "导出连读变调表": the tone-sandhi table on a page of its
    // own and as a workbook.
    void sandhi_f();
    void save_sandhi();
    // "恢复备份…": a copy of the project chosen by its time is written where
    // the user says, never over the project itself, and opened in a window
    // of its own (one project per window).
    void restore_backup();
    // Starts the program on a project file; false when it could not start.
    std::function<bool(const QString &path)> open_window;

    void see_log();
    void see_about();
    void see_help();

    static QString help_text();
    static QString about_text();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show_text(const QString &text, bool toEnd);
    void centre_on_screen();
    // "词表" and the project's name, and "（只读）" for a project opened read-only.
    void update_title();
    // The texts and enabling of "撤销" and "重做", and what else a restored
    // state changes in the menus.
    void update_history();
    void report_failure(const QString &place);
    // Asks where to export, writes there with `write` (false: the user
    // cancelled its options) and says how it went, `done` on success.
    void export_workbook(const QString &done, const QString &place,
                         const std::function<bool(const QString &path)> &write);
    void show_extreme(bool recordedFilter, bool wantRecorded, bool last, const QString &none);
    // Edits a settings text in the keyboard's free-text mode, normalised;
    // none when the user discarded it.
    std::optional<QString> edit_text(const QString &text);
    // A setting of letters (as_vowels, yw_vowels, medials) edited as the
    // command `name`, applied through `change` and saved when it changed.
    void edit_letters(const QString &name, QString Wordlist::*letters, void (Wordlist::*change)(const QString &));
    QtPrompter ownPrompter;
    QtEditors ownEditors;

public:
    Prompter *const prompter;
    Editors *const editors;
};

#pragma once

#include "exchange/Columns.h"
#include "ui/Editors.h"
#include "ui/QtPrompter.h"
#include "ui/SoundDevices.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPrinter;
class Master;
class Prompter;
class Tongyinzibiao;
class Wordlist;
struct Settings;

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
    QAction *cldf_import_action = nullptr;
    QAction *new_action = nullptr, *open_action = nullptr, *import_action = nullptr, *export_action = nullptr;
    QAction *cldf_action = nullptr, *restore_action = nullptr, *audio_folder_action = nullptr;
    QAction *undo_action = nullptr, *redo_action = nullptr;
    QAction *search_pane_action = nullptr, *see_mp = nullptr, *cut_medials = nullptr;


    void new_wordlist();
    void open_wordlist();
    // "从CLDF数据集新建…": a new project from one language of a CLDF Wordlist,
    // read with a progress bar; the language chosen when there are several.
    void new_from_cldf();
    // Opens the project at `path` as "打开词表文件" does (the program's
    // command line names one).
    void open_path(const QString &path);
    // Shows the word list, and saves it unless `save` says the file already
    // holds it as it is.
    void set_wl(std::unique_ptr<Wordlist> wl, bool save = true);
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

    // "撤销" and "重做" of the project (a field being edited keeps its own
    // Ctrl+Z and Ctrl+Y: see eventFilter()).
    void undo();
    void redo();

    void as_vowels();
    void yw_vowels();
    void toggle_cut_medials();
    void medials();
    void merge_sy();
    // "语言信息…": the metadata of the language the list records, saved when
    // it changed.
    void language_info();

    void tyzb_f();
    void load_file();
    void save_excel();
    void save_cldf();
    void save_tyzb();
    // "连读变调" and "导出连读变调表": the tone-sandhi table on a page of its
    // own and as a workbook.
    void sandhi_f();
    void save_sandhi();
    // "音系": the initials, finals and tones at a glance; "导出音系报告…"
    // writes them with the homophone syllabary as a PDF file, "打印…" prints
    // the same.
    void sound_system_f();
    void tones_f();
    void save_report();
    void print_report();
    // Sets up the printer for "打印…": false when the user cancelled. The
    // system's print dialog unless a test sets another.
    std::function<bool(QPrinter &printer)> print_setup;
    // "恢复备份…": a copy of the project chosen by its time is written where
    // the user says, never over the project itself, and opened in a window
    // of its own (one project per window).
    void restore_backup();
    // "导入录音文件夹…": the sound files of a folder attached to the entries
    // their names start with (ui/AttachFolder.h).
    void attach_audio_folder();
    // A project that could not be opened, whose copies "恢复备份…" offers
    // while no project is open.
    QString damaged;
    // Starts the program on a project file; false when it could not start.
    std::function<bool(const QString &path)> open_window;

    void see_log();
    void see_about();
    void see_help();

    static QString help_text();
    static QString about_text();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Once shown, with the window manager's frame: back within the screen.
    void showEvent(QShowEvent *event) override;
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
    void edit_letters(const QString &name, QString Settings::*letters, void (Wordlist::*change)(const QString &));
    QtPrompter ownPrompter;
    QtEditors ownEditors;
    QtSoundDevices ownSound;

public:
    Prompter *const prompter;
    Editors *const editors;
    // The microphone and loudspeaker of the word page: the system's, unless
    // a test sets others before a project is opened.
    SoundDevices *sound = &ownSound;
};

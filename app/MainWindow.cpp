#include "app/MainWindow.h"

#include "analysis/SandhiTable.h"
#include "analysis/Tongyinzibiao.h"
#include "app/Pages.h"
#include "exchange/CldfExport.h"
#include "exchange/CldfImport.h"
#include "exchange/Import.h"
#include "exchange/SandhiExport.h"
#include "exchange/SyllabaryExport.h"
#include "exchange/WordlistExport.h"
#include "model/Backups.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "model/Wordlist.h"
#include "report/SoundReport.h"
#include "ui/AttachFolder.h"
#include "ui/Basics.h"
#include "ui/Draft.h"
#include "ui/Failure.h"
#include "ui/Keyboard.h"
#include "ui/LineDialog.h"
#include "ui/Master.h"
#include "ui/NumsDialog.h"
#include "ui/QtPrompter.h"
#include "ui/Search.h"
#include "ui/TyzbDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <cstdio>

using basics::height;
using basics::width;

namespace {
// The apology of an opening that failed inside the program.
QString open_apology() {
    const QString address = support_address();
    if (address.isEmpty())
        return QStringLiteral("抱歉，打开词表时程序内部发生了错误。为您造成的不便请您谅解。错误详情见下方。");
    return QStringLiteral("抱歉，发生了错误。您可以将主程序界面报错详情截图发送至邮箱") + address +
           QStringLiteral("，并简述您刚才的大致操作，帮助我们改进。为您造成的不便请您谅解。"
                          "您可以退出程序重新导入词表 (.cb) 文件，然后导出为Excel文件。"
                          "如果上述操作无法正常完成，请将词表 (.cb) 文件通过邮件发送至上述邮箱，"
                          "我们会尽可能地帮助您提取您的记音。");
}
// The exports write what the name's ending asks for; the newer format first.
const QString kSaveFilter = QStringLiteral("Excel工作簿 (*.xlsx);;Excel 97-2003工作簿 (*.xls)");
}

MainWindow::MainWindow(Prompter *p, Editors *e, QWidget *parent)
    : QMainWindow(parent), ownEditors(this, nullptr), prompter(p ? p : &ownPrompter),
      editors(e ? e : &ownEditors) {
    ownPrompter.setMainWindow(this);
    ownEditors.setPrompter(prompter);
    // As tall as the screen allows (the pages were drawn for a window of
    // most of the design desktop's height), and on a laptop's screen as wide:
    // the pages scroll inside a window narrower than they are.
    resize(std::max(basics::width(800), std::min(1280, basics::room(this).width())), basics::height(720));
    basics::fit_window(this);
    centre_on_screen();
    setWindowTitle(QStringLiteral("记音"));
    setContentsMargins(0, 0, 0, 0);
    // Sees the keys before a text field takes them: see eventFilter().
    qApp->installEventFilter(this);

    QMenuBar *bar = menuBar();
    auto action = [this](QMenu *menu, const QString &text, const char *shortcut, void (MainWindow::*slot)()) {
        QAction *a = menu->addAction(text);
        if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    QMenu *file = bar->addMenu(QStringLiteral("文件 (&F)"));
    new_action = action(file, QStringLiteral("新建词表"), "CTRL+N", &MainWindow::new_wordlist);
    open_action = action(file, QStringLiteral("打开词表文件 (*.cb)"), "CTRL+O", &MainWindow::open_wordlist);
    cldf_import_action = action(file, QStringLiteral("从CLDF数据集新建…"), nullptr, &MainWindow::new_from_cldf);
    import_action = action(file, QStringLiteral("从Excel文件导入"), nullptr, &MainWindow::load_file);
    export_action = action(file, QStringLiteral("导出为Excel文件"), "CTRL+S", &MainWindow::save_excel);
    cldf_action = action(file, QStringLiteral("导出为CLDF"), nullptr, &MainWindow::save_cldf);
    audio_folder_action = action(file, QStringLiteral("导入录音文件夹…"), nullptr, &MainWindow::attach_audio_folder);
    restore_action = action(file, QStringLiteral("恢复备份…"), nullptr, &MainWindow::restore_backup);
    audio_folder_action->setEnabled(false);
    import_action->setEnabled(false);
    export_action->setEnabled(false);
    cldf_action->setEnabled(false);
    restore_action->setEnabled(false);
    print_setup = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    open_window = [](const QString &path) {
        return QProcess::startDetached(QCoreApplication::applicationFilePath(), {path});
    };

    edit_menu = bar->addMenu(QStringLiteral("编辑 (&E)"));
    undo_action = action(edit_menu, QStringLiteral("撤销"), "CTRL+Z", &MainWindow::undo);
    redo_action = action(edit_menu, QStringLiteral("重做"), "CTRL+Y", &MainWindow::redo);
    redo_action->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});

    view_menu = bar->addMenu(QStringLiteral("查看 (&V)"));
    action(view_menu, QStringLiteral("查看编号..."), nullptr, &MainWindow::see_num);
    action(view_menu, QStringLiteral("查看第一个"), nullptr, &MainWindow::see_first);
    action(view_menu, QStringLiteral("查看第一个未记录的"), "CTRL+R", &MainWindow::record_first);
    action(view_menu, QStringLiteral("查看第一个已记录的"), "CTRL+K", &MainWindow::see_first_recorded);
    action(view_menu, QStringLiteral("查看最后一个"), nullptr, &MainWindow::see_last);
    action(view_menu, QStringLiteral("查看最后一个未记录的"), nullptr, &MainWindow::record_last);
    action(view_menu, QStringLiteral("查看最后一个已记录的"), nullptr, &MainWindow::see_last_recorded);

    display_menu = bar->addMenu(QStringLiteral("显示 (&D)"));
    search_pane_action = action(display_menu, QStringLiteral("搜索栏"), "CTRL+F", &MainWindow::hide_show_right);
    search_pane_action->setCheckable(true);
    search_pane_action->setChecked(true);
    see_mp = action(display_menu, QStringLiteral("查看词时的最小对立"), "CTRL+M", &MainWindow::mp);

    settings_menu = bar->addMenu(QStringLiteral("设置 (&S)"));
    action(settings_menu, QStringLiteral("切分到韵母的辅音"), nullptr, &MainWindow::as_vowels);
    action(settings_menu, QStringLiteral("切分到韵尾的元音"), nullptr, &MainWindow::yw_vowels);
    cut_medials = action(settings_menu, QStringLiteral("切分介音"), nullptr, &MainWindow::toggle_cut_medials);
    action(settings_menu, QStringLiteral("切分到介音的元音"), nullptr, &MainWindow::medials);
    action(settings_menu, QStringLiteral("声韵母归并 (未完成)"), nullptr, &MainWindow::merge_sy);
    action(settings_menu, QStringLiteral("语言信息…"), nullptr, &MainWindow::language_info);

    syllabary_menu = bar->addMenu(QStringLiteral("同音字表 (&T)"));
    action(syllabary_menu, QStringLiteral("查看同音字表"), nullptr, &MainWindow::tyzb_f);
    action(syllabary_menu, QStringLiteral("导出同音字表"), nullptr, &MainWindow::save_tyzb);
    action(syllabary_menu, QStringLiteral("连读变调"), nullptr, &MainWindow::sandhi_f);
    action(syllabary_menu, QStringLiteral("导出连读变调表"), nullptr, &MainWindow::save_sandhi);
    action(syllabary_menu, QStringLiteral("音系"), nullptr, &MainWindow::sound_system_f);
    action(syllabary_menu, QStringLiteral("导出音系报告…"), nullptr, &MainWindow::save_report);
    action(syllabary_menu, QStringLiteral("打印…"), nullptr, &MainWindow::print_report);
    action(syllabary_menu, QStringLiteral("声调分析"), nullptr, &MainWindow::tones_f);

    log_menu = bar->addMenu(QStringLiteral("日志 (&L)"));
    action(log_menu, QStringLiteral("查看日志"), nullptr, &MainWindow::see_log);

    about_menu = bar->addMenu(QStringLiteral("关于 (&A)"));
    action(about_menu, QStringLiteral("关于"), nullptr, &MainWindow::see_about);
    action(about_menu, QStringLiteral("帮助"), nullptr, &MainWindow::see_help);

    // Qt still fires the shortcuts of enabled actions inside a disabled menu,
    // so the actions themselves follow their menu's state.
    for (QMenu *menu : {edit_menu, view_menu, display_menu, settings_menu, syllabary_menu, log_menu}) {
        menu->setEnabled(false);
        for (QAction *a : menu->actions()) a->setEnabled(false);
    }

}

std::optional<QString> MainWindow::edit_text(const QString &text) {
    const std::optional<Keyboard::Result> edited = editors->keyboard(wordlist.get(), text, false, true);
    if (!edited) return std::nullopt;
    return edited->text;
}

MainWindow::~MainWindow() {
    // The frame goes before the word list it refers to.
    delete takeCentralWidget();
    master = nullptr;
    if (wordlist) wordlist->history.changed = nullptr;
}

void MainWindow::new_wordlist() {
    const QString path = prompter->saveFileName(Prompter::Parent::MainWindow,
                                                QStringLiteral("选择新建词表保存位置"), QStringLiteral("."),
                                                QStringLiteral("词表文件 (*.cb)"));
    if (path.isEmpty()) return;
    auto lock = std::make_unique<ProjectLock>(path.endsWith(QLatin1String(".cb")) ? path : path + QStringLiteral(".cb"));
    if (lock->lock() == ProjectLock::Result::Held) {
        prompter->warn(QStringLiteral("词表文件%1%2，不能新建。").arg(path, lock->refusal()), Prompter::Parent::MainWindow);
        return;
    }
    std::unique_ptr<Wordlist> wl = Wordlist::create(path, prompter);
    wl->access.lock = std::move(lock);
    // An empty list needs no copy yet; the first comes an hour into the work.
    wl->backups.on = true;
    wl->backups.last = wl->backups.clock();
    set_wl(std::move(wl));
}

namespace {
// A progress bar over the window while a long step runs: shown once the step
// has taken half a second, without a cancel button.
class ProgressBar {
public:
    ProgressBar(QWidget *parent, const QString &label) : dialog(label, QString(), 0, 0, parent) {
        dialog.setWindowTitle(QStringLiteral("从CLDF数据集新建"));
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setCancelButton(nullptr);
        dialog.setMinimumDuration(500);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
    }
    ImportProgress callback() {
        return [this](int done, int total) {
            dialog.setMaximum(qMax(total, 1));
            dialog.setValue(qMin(done, qMax(total, 1)));
        };
    }

private:
    QProgressDialog dialog;
};
} // namespace

void MainWindow::new_from_cldf() {
    const QString metadata = prompter->openFileName(Prompter::Parent::MainWindow, QStringLiteral("打开CLDF数据集的元数据文件"),
                                                    QStringLiteral("."), QStringLiteral("CLDF元数据文件 (*.json)"));
    if (metadata.isEmpty()) return;
    std::optional<cldf::Dataset> dataset;
    try {
        ProgressBar bar(this, QStringLiteral("正在读取CLDF数据集……"));
        dataset = cldf::Dataset::open(metadata, bar.callback());
    } catch (const cldf::DatasetError &e) {
        prompter->warn(QStringLiteral("无法读取CLDF数据集：") + e.message, Prompter::Parent::MainWindow);
        return;
    }
    const QVector<cldf::DatasetLanguage> languages = dataset->languages();
    if (languages.isEmpty()) {
        prompter->warn(QStringLiteral("数据集中没有任何语言的形式。"), Prompter::Parent::MainWindow);
        return;
    }
    int chosen = 0;
    if (languages.size() > 1) {
        QStringList items;
        for (const cldf::DatasetLanguage &l : languages)
            items << QStringLiteral("%1（%2，%3个形式）").arg(l.name.isEmpty() ? l.id : l.name, l.id).arg(l.forms);
        const std::optional<int> choice =
            prompter->choose(Prompter::Parent::MainWindow, QStringLiteral("从CLDF数据集新建"),
                             QStringLiteral("数据集中有%1种语言，选择一种新建词表：").arg(languages.size()), items);
        if (!choice) return;
        chosen = *choice;
    }
    const QString path = prompter->saveFileName(Prompter::Parent::MainWindow, QStringLiteral("选择新建词表保存位置"),
                                                QStringLiteral("."), QStringLiteral("词表文件 (*.cb)"));
    if (path.isEmpty()) return;
    std::unique_ptr<Wordlist> wl = Wordlist::create(path, prompter);
    try {
        ProgressBar bar(this, QStringLiteral("正在导入%1……").arg(languages[chosen].id));
        cldf::import_language(*wl, *dataset, languages[chosen].id, bar.callback());
        wl->save();
    } catch (const SaveError &) {
        // The project is complete in memory; the failed save has its report.
        throw;
    } catch (const cldf::DatasetError &e) {
        QFile::remove(path);
        prompter->warn(QStringLiteral("无法导入CLDF数据集：") + e.message, Prompter::Parent::MainWindow);
        return;
    }
    wl->backups.on = true;
    wl->backups.last = wl->backups.clock();
    set_wl(std::move(wl));
}

void MainWindow::open_wordlist() {
    const QString path = prompter->openFileName(Prompter::Parent::MainWindow, QStringLiteral("打开文件"),
                                                QStringLiteral("."), QStringLiteral("词表文件 (*.cb)"));
    if (path.isEmpty()) return;
    open_path(path);
}

void MainWindow::open_path(const QString &path) {
    if (!QFileInfo(path).isFile()) {
        prompter->warn(QStringLiteral("找不到词表文件%1。").arg(path), Prompter::Parent::MainWindow);
        return;
    }
    // Another window or jiyin-cli writing the project would overwrite this
    // window's changes, or this window theirs: it may only be looked at.
    auto lock = std::make_unique<ProjectLock>(path);
    const bool readOnly = lock->lock() == ProjectLock::Result::Held;
    if (readOnly) {
        Prompter::Question q;
        q.icon = Prompter::Icon::Warning;
        q.parent = Prompter::Parent::MainWindow;
        q.title = QStringLiteral("提示");
        q.text = QStringLiteral("词表文件%1%2。只读打开时可以查看，不能修改。").arg(path, lock->refusal());
        q.buttons = {{QStringLiteral("只读打开"), Prompter::Role::Yes}, {QStringLiteral("不打开"), Prompter::Role::No}};
        if (prompter->ask(q) != 0) return;
        lock.reset();
    }
    std::unique_ptr<Wordlist> wl;
    bool changed = false;
    try {
        wl = Wordlist::open(path, prompter, &changed);
    } catch (const ProjectFileError &e) {
        // A file that is no project, or a damaged one, is the user's input,
        // not the program's failure: a plain box says what it is, and where
        // copies of it are kept.
        std::fprintf(stderr, "%s\n", e.what());
        QString detail = e.detail;
        if (!Backups::list(path).isEmpty()) {
            damaged = QFileInfo(path).absoluteFilePath();
            restore_action->setEnabled(true);
            detail += QStringLiteral("\n\n它较早的副本保存在%1文件夹中：可以用“文件”菜单中的“恢复备份…”"
                                     "把其中一份另存为新的词表文件再打开。")
                          .arg(QDir::toNativeSeparators(Backups::folder(path)) + QDir::separator());
        }
        prompter->tell(Prompter::Icon::Warning, Prompter::Parent::MainWindow, QStringLiteral("提示"),
                       QStringLiteral("无法打开词表文件%1。").arg(path), detail);
        return;
    } catch (...) {
        std::fprintf(stderr, "%s\n", describe_failure(std::current_exception()).toUtf8().constData());
        // The details the apology asks for are shown under it.
        prompter->tell(Prompter::Icon::Critical, Prompter::Parent::MainWindow, QStringLiteral("警告"),
                       open_apology(), failure_cause(std::current_exception()));
        return;
    }
    if (readOnly) {
        wl->access.read_only = true;
    } else {
        wl->access.lock = std::move(lock);
        wl->backups.on = true;
    }
    // The save of an opening that changed the file copies the file as it
    // stood first, as the first save of any change does; an opening that
    // changed nothing writes neither the file nor a copy.
    set_wl(std::move(wl), changed);
}

// The file was changed by another program and the user chose to read it
// again: once the command that tried to save has ended, the window shows the
// project as the file holds it, with a history of its own.
void MainWindow::reload() {
    if (!wordlist) return;
    std::unique_ptr<Wordlist> wl;
    bool changed = false;
    try {
        wl = Wordlist::open(wordlist->path, prompter, &changed);
    } catch (...) {
        prompter->tell(Prompter::Icon::Critical, Prompter::Parent::MainWindow, QStringLiteral("警告"),
                       QStringLiteral("无法重新载入词表文件%1，本窗口的修改尚未保存。").arg(wordlist->path),
                       failure_cause(std::current_exception()));
        return;
    }
    wl->add_log(QStringLiteral("文件被别的程序改动过，重新载入。"), QString(), false);
    wl->access.lock = std::move(wordlist->access.lock);
    wl->backups.on = wordlist->backups.on;
    wl->backups.last = wordlist->backups.last;
    // The frame goes before the word list it refers to.
    delete takeCentralWidget();
    master = nullptr;
    wordlist->history.changed = nullptr;
    wordlist.reset();
    set_wl(std::move(wl), changed);
}

void MainWindow::update_title() {
    setWindowTitle(QStringLiteral("词表") + wordlist->name +
                   (wordlist->access.read_only ? QStringLiteral("（只读）") : QString()));
}

void MainWindow::set_wl(std::unique_ptr<Wordlist> wl, bool save) {
    wordlist = std::move(wl);
    wordlist->prompter = prompter;
    const bool readOnly = wordlist->access.read_only;
    wordlist->access.ask_when_changed = true;
    wordlist->access.reload = [this] { QTimer::singleShot(0, this, &MainWindow::reload); };
    wordlist->access.moved = [this] { update_title(); };
    master = new Master(wordlist.get(), editors, page_builders());
    master->sound = sound;
    master->read_only = readOnly;
    ownPrompter.setFrame(master);
    import_action->setEnabled(true);
    export_action->setEnabled(true);
    cldf_action->setEnabled(true);
    restore_action->setEnabled(true);
    audio_folder_action->setEnabled(!readOnly);
    open_action->setEnabled(false);
    new_action->setEnabled(false);
    cldf_import_action->setEnabled(false);
    update_title();
    for (QMenu *menu : {syllabary_menu, view_menu, display_menu, settings_menu, log_menu}) {
        menu->setEnabled(true);
        for (QAction *a : menu->actions()) a->setEnabled(true);
    }
    if (readOnly) {
        // Every command that changes the project.
        import_action->setEnabled(false);
        see_mp->setEnabled(false);
        settings_menu->setEnabled(false);
        for (QAction *a : settings_menu->actions()) a->setEnabled(false);
    }
    see_mp->setCheckable(true);
    see_mp->setChecked(wordlist->settings.see_mp);
    cut_medials->setCheckable(true);
    cut_medials->setChecked(wordlist->settings.cut_medials);
    edit_menu->setEnabled(!readOnly);
    wordlist->history.changed = [this] { update_history(); };
    update_history();
    setCentralWidget(master);
    connect(master, &Master::rightToggled, search_pane_action, &QAction::setChecked);
    master->refresh();
    // Pages scroll inside the frame, so the window keeps its size; it only
    // comes back within the screen should it stand outside.
    basics::fit_window(this);
    if (save && !readOnly) wordlist->save();
}

void MainWindow::see_num() {
    Prompter::Line q{QStringLiteral("查看编号"), QString(), QString(),
                     [](const QString &t) { return Num::make(t).has_value(); }};
    q.number = true;
    const std::optional<QString> text = prompter->line(q);
    if (!text) return;
    if (Word *w = wordlist->get_word(*text)) master->set_left(Item(w));
    else master->set_left(Item(wordlist->make_num(*text)));
}

void MainWindow::show_extreme(bool filter, bool wantRecorded, bool last, const QString &none) {
    const QVector<WordMap::Item> sorted = wordlist->sort();
    auto ok = [&](const WordMap::Item &it) {
        return !filter || (!it.second->ipalist.isEmpty()) == wantRecorded;
    };
    Word *found = nullptr;
    if (last) {
        for (int k = sorted.size() - 1; k >= 0 && !found; --k)
            if (ok(sorted[k])) found = sorted[k].second;
    } else {
        for (const auto &it : sorted)
            if (ok(it)) { found = it.second; break; }
    }
    if (!found) {
        prompter->tell(Prompter::Icon::Warning, Prompter::Parent::MainWindow, QStringLiteral("提示"), none);
        return;
    }
    master->set_left(Item(found));
}

void MainWindow::see_first() { show_extreme(false, false, false, QStringLiteral("词表为空。")); }
void MainWindow::see_last() { show_extreme(false, false, true, QStringLiteral("词表为空。")); }
void MainWindow::see_first_recorded() { show_extreme(true, true, false, QStringLiteral("没有记录的。")); }
void MainWindow::see_last_recorded() { show_extreme(true, true, true, QStringLiteral("没有记录的。")); }
void MainWindow::record_first() { show_extreme(true, false, false, QStringLiteral("没有未记录的词。")); }
void MainWindow::record_last() { show_extreme(true, false, true, QStringLiteral("没有未记录的词。")); }

void MainWindow::hide_show_right() {
    master->hide_show_right();
    // Shown: the user is about to type a search; hidden: the page takes the
    // keys again.
    if (master->show_right) {
        if (auto *pane = qobject_cast<Search *>(master->right)) {
            pane->line->setFocus(Qt::ShortcutFocusReason);
            pane->line->selectAll();
        }
    } else {
        master->focus_page();
    }
}

namespace {
// `w` when it is a text field with typing of its own to take back (redo:
// to do again); such a field takes "撤销" and "重做" before the project does.
QWidget *textFieldToTakeBack(QObject *o, bool redo) {
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || !w->isEnabled()) return nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(w); line && !line->isReadOnly())
        return (redo ? line->isRedoAvailable() : line->isUndoAvailable()) ? line : nullptr;
    const QTextDocument *doc = nullptr;
    if (auto *text = qobject_cast<QTextEdit *>(w); text && !text->isReadOnly()) doc = text->document();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w); plain && !plain->isReadOnly()) doc = plain->document();
    if (!doc) return nullptr;
    return (redo ? doc->isRedoAvailable() : doc->isUndoAvailable()) ? w : nullptr;
}

bool isTextField(const QObject *o) {
    return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QTextEdit *>(o) ||
           qobject_cast<const QPlainTextEdit *>(o);
}
} // namespace

// Ctrl+Z and Ctrl+Y name the project's "撤销" and "重做". A text field takes
// them only while the user edits the number, the gloss, a memo or a
// morpheme's name in it (its edit open, the field enabled) and it has typing
// of its own to take back or redo; any other text field (the search line)
// never does.
bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this || !isTextField(w)) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool ctrlY = key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Y;
    if (!undo && !ctrlY && !key->matches(QKeySequence::Redo)) return false;
    if (Draft::isField(w) && textFieldToTakeBack(w, !undo)) {
        // The field does Ctrl+Z and Ctrl+Shift+Z itself; Ctrl+Y it does not
        // know.
        if (ctrlY) {
            QMetaObject::invokeMethod(w, "redo");
            event->accept();
            return true;
        }
        return false;
    }
    event->ignore();
    return true;
}

void MainWindow::undo() {
    if (master) master->undo();
}

void MainWindow::redo() {
    if (master) master->redo();
}

void MainWindow::update_history() {
    const History &h = wordlist->history;
    const bool writable = !wordlist->access.read_only;
    undo_action->setEnabled(writable && h.canUndo());
    undo_action->setText(h.canUndo() ? QStringLiteral("撤销 ") + h.undoStep().name : QStringLiteral("撤销"));
    redo_action->setEnabled(writable && h.canRedo());
    redo_action->setText(h.canRedo() ? QStringLiteral("重做 ") + h.redoStep().name : QStringLiteral("重做"));
    see_mp->setChecked(wordlist->settings.see_mp);
    cut_medials->setChecked(wordlist->settings.cut_medials);
}

void MainWindow::mp() {
    History::Command command(wordlist->history, QStringLiteral("查看词时的最小对立"));
    wordlist->settings.see_mp = !wordlist->settings.see_mp;
    see_mp->setChecked(wordlist->settings.see_mp);
    wordlist->save();
}

void MainWindow::as_vowels() {
    edit_letters(QStringLiteral("切分到韵母的辅音"), &Settings::as_vowels, &Wordlist::change_as_vowels);
}

void MainWindow::yw_vowels() {
    edit_letters(QStringLiteral("切分到韵尾的元音"), &Settings::yw_vowels, &Wordlist::change_yw_vowels);
}

void MainWindow::medials() {
    edit_letters(QStringLiteral("切分到介音的元音"), &Settings::medials, &Wordlist::change_medials);
}

void MainWindow::edit_letters(const QString &name, QString Settings::*letters,
                              void (Wordlist::*change)(const QString &)) {
    History::Command command(wordlist->history, name);
    const std::optional<QString> t = edit_text(wordlist->settings.*letters);
    if (!t || *t == wordlist->settings.*letters) return;
    (wordlist.get()->*change)(*t);
    wordlist->save();
}

void MainWindow::toggle_cut_medials() {
    History::Command command(wordlist->history, QStringLiteral("切分介音"));
    wordlist->change_cut_medials(!wordlist->settings.cut_medials);
    cut_medials->setChecked(wordlist->settings.cut_medials);
    wordlist->save();
}

void MainWindow::merge_sy() {
    History::Command command(wordlist->history, QStringLiteral("声韵母归并"));
    prompter->info(QStringLiteral("还没有写完UI，但可以仿照着直接改。注意使用半角逗号、引号。"));
    const VariantMap remembered = wordlist->settings.variants;
    QString text = Wordlist::variants_text(remembered);
    for (;;) {
        const std::optional<QString> edited = edit_text(text);
        if (!edited) {
            wordlist->settings.variants = remembered;
            return;
        }
        text = *edited;
        try {
            const std::optional<VariantMap> read = Wordlist::parse_variants(text);
            if (!read) {
                std::fprintf(stderr, "not a variant mapping: %s\n", text.toUtf8().constData());
                prompter->warn(QStringLiteral("错误！"));
                continue;
            }
            if (*read == wordlist->settings.variants) return; // unchanged: nothing to save
            if (!wordlist->change_variants(text).value_or(false)) {
                prompter->warn(QStringLiteral("有相同音值的片段并入了不同的声韵母（或有空片段）！"));
                continue;
            }
            wordlist->save();
            return;
        } catch (const SaveError &) {
            throw;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            prompter->warn(QStringLiteral("错误！"));
        }
    }
}

void MainWindow::language_info() {
    History::Command command(wordlist->history, QStringLiteral("语言信息"));
    const std::optional<Language> language = editors->language(wordlist->language);
    if (!language || *language == wordlist->language) return;
    wordlist->language = *language;
    wordlist->save();
}

void MainWindow::tyzb_f() {
    std::unique_ptr<Tongyinzibiao> t = editors->tyzb_options(wordlist.get(), false);
    if (!t) return;
    master->set_left(Item(std::shared_ptr<Tongyinzibiao>(std::move(t))));
}

// The "警告" report of the spreadsheet commands: the apology first, then the
// description in the change log (saved with the next change).
void MainWindow::report_failure(const QString &place) {
    const QString description = describe_failure(std::current_exception());
    prompter->tell(Prompter::Icon::Critical, Prompter::Parent::MainWindow, QStringLiteral("警告"),
                   send_log_msg(), failure_cause(std::current_exception()));
    wordlist->add_log(description, place, false);
}

void MainWindow::load_file() {
    const QString path = prompter->openFileName(
        Prompter::Parent::MainWindow, QStringLiteral("打开文件"), QStringLiteral("."),
        QStringLiteral("Excel文件 (*.xlsx *.xls);;Excel工作簿 (*.xlsx);;Excel 97-2003工作簿 (*.xls)"));
    if (path.isEmpty()) return;
    History::Command command(wordlist->history, QStringLiteral("从Excel文件导入"));
    try {
        const std::optional<Columns> columns = editors->columns(true, true);
        if (!columns) return;
        if (wordlist_import::load(*wordlist, path, *columns)) wordlist->save();
    } catch (const SaveError &) {
        // The import is complete in memory and its summary shown; a save that
        // did not reach the file has its own report.
        throw;
    } catch (const ImportError &e) {
        // A workbook that cannot be read is the user's input: a plain box
        // says what it is; the change log keeps it too.
        const QString cause = QString::fromStdString(e.what());
        prompter->tell(Prompter::Icon::Warning, Prompter::Parent::MainWindow, QStringLiteral("提示"),
                       QStringLiteral("无法导入这个文件。"), cause);
        wordlist->add_log(describe_failure(std::current_exception()), QStringLiteral("MainWindow.load_file"), false);
    } catch (...) {
        report_failure(QStringLiteral("MainWindow.load_file"));
    }
}

void MainWindow::save_excel() {
    if (wordlist->words.isEmpty()) {
        prompter->warn(QStringLiteral("没有可以导出的记音。"));
        return;
    }
    export_workbook(QStringLiteral("导出成功！"), QStringLiteral("MainWindow.save_excel"), [this](const QString &path) {
        const std::optional<Columns> columns = editors->columns(wordlist_export::numbers_may_be_rows(*wordlist), false);
        if (!columns) return false;
        wordlist_export::save_excel(*wordlist, path, *columns);
        return true;
    });
}

// The word list as a CLDF Wordlist, for the tools of comparative
// linguistics: a folder of tables rather than one file.
void MainWindow::save_cldf() {
    if (wordlist->words.isEmpty()) {
        prompter->warn(QStringLiteral("没有可以导出的记音。"));
        return;
    }
    const QString dir = prompter->directory(Prompter::Parent::MainWindow, QStringLiteral("导出CLDF到文件夹"),
                                            QStringLiteral("."));
    if (dir.isEmpty()) return;
    try {
        QStringList leftOut;
        cldf::save_cldf(*wordlist, dir, &leftOut);
        QString message = QStringLiteral("导出成功！");
        if (!leftOut.isEmpty()) {
            // The first few; the log has them all.
            message += QStringLiteral("\n%1个录音没有导出：\n").arg(leftOut.size()) +
                       leftOut.mid(0, 10).join(QLatin1Char('\n'));
            if (leftOut.size() > 10) message += QStringLiteral("\n……");
        }
        prompter->warn(message, Prompter::Parent::MainWindow);
    } catch (const ExportAccessDenied &e) {
        prompter->warn(QStringLiteral("无法写入%1，请检查文件夹的权限。").arg(e.path), Prompter::Parent::MainWindow);
    } catch (...) {
        report_failure(QStringLiteral("MainWindow.save_cldf"));
    }
}

void MainWindow::save_tyzb() {
    // Without a recorded syllable there is no table, and a workbook needs a
    // sheet.
    if (wordlist->ym.isEmpty()) {
        prompter->warn(QStringLiteral("没有可以导出的记音。"));
        return;
    }
    export_workbook(QStringLiteral("保存成功！"), QStringLiteral("MainWindow.save_tyzb"), [this](const QString &path) {
        const std::unique_ptr<Tongyinzibiao> t = editors->tyzb_options(wordlist.get(), true);
        if (!t) return false;
        syllabary_export::save_excel(*t, path);
        return true;
    });
}

void MainWindow::attach_audio_folder() { attach_folder::run(*wordlist, *prompter); }

void MainWindow::sandhi_f() { master->set_left(Item::sandhi()); }

void MainWindow::sound_system_f() { master->set_left(Item::sound_system()); }

void MainWindow::tones_f() { master->set_left(Item::tones()); }

void MainWindow::save_report() {
    if (wordlist->sd.isEmpty()) {
        prompter->warn(QStringLiteral("没有可以导出的记音。"));
        return;
    }
    QString path = prompter->saveFileName(Prompter::Parent::MainWindow, QStringLiteral("导出音系报告"),
                                          QStringLiteral("."), QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().toLower() != QLatin1String("pdf")) path += QStringLiteral(".pdf");
    try {
        sound_report::save_pdf(*wordlist, path);
        prompter->warn(QStringLiteral("导出成功！"), Prompter::Parent::MainWindow);
    } catch (const ExportAccessDenied &e) {
        prompter->warn(e.advice(), Prompter::Parent::MainWindow);
    } catch (...) {
        report_failure(QStringLiteral("MainWindow.save_report"));
    }
}

void MainWindow::print_report() {
    if (wordlist->sd.isEmpty()) {
        prompter->warn(QStringLiteral("没有可以打印的记音。"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
    printer.setDocName(wordlist->name + QStringLiteral("音系"));
    if (!print_setup || !print_setup(printer)) return;
    try {
        sound_report::paint(*wordlist, printer);
    } catch (...) {
        report_failure(QStringLiteral("MainWindow.print_report"));
    }
}

void MainWindow::save_sandhi() {
    if (SandhiTable(*wordlist).isEmpty()) {
        prompter->warn(QStringLiteral("没有带连读变调的音节。"));
        return;
    }
    export_workbook(QStringLiteral("保存成功！"), QStringLiteral("MainWindow.save_sandhi"), [this](const QString &path) {
        sandhi_export::save_excel(*wordlist, path);
        return true;
    });
}

void MainWindow::restore_backup() {
    // The open project's copies, or those of a project that could not be
    // opened.
    const QString project = wordlist ? wordlist->path : damaged;
    if (project.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QVector<Backups::Copy> found = Backups::list(project);
    QApplication::restoreOverrideCursor();
    if (found.isEmpty()) {
        prompter->info(QStringLiteral("还没有备份。"), Prompter::Parent::MainWindow);
        return;
    }
    QStringList items;
    for (const Backups::Copy &c : found)
        items << c.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                     (c.entries < 0 ? QStringLiteral("（已损坏）") : QStringLiteral("（%1条）").arg(c.entries));
    const std::optional<int> k =
        prompter->choose(Prompter::Parent::MainWindow, QStringLiteral("恢复备份"),
                         QStringLiteral("选择要恢复的备份。它将另存为新的词表文件，当前的词表不变："), items);
    if (!k) return;
    const Backups::Copy &chosen = found[*k];
    if (chosen.entries < 0) {
        prompter->warn(QStringLiteral("这个备份已损坏，无法恢复。"), Prompter::Parent::MainWindow);
        return;
    }
    auto sameFile = [](const QString &a, const QString &b) {
        const QFileInfo fa(a), fb(b);
        if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
        return fa.absoluteFilePath() == fb.absoluteFilePath();
    };
    // A target that is refused is asked for again, until one takes the copy
    // or the user cancels.
    QString target;
    for (;;) {
        target = prompter->saveFileName(Prompter::Parent::MainWindow, QStringLiteral("备份另存为"),
                                        QStringLiteral("."), QStringLiteral("词表文件 (*.cb)"));
        if (target.isEmpty()) return;
        if (QFileInfo(target).suffix().isEmpty()) target += QLatin1String(".cb");
        target = QFileInfo(target).absoluteFilePath();
        if (sameFile(target, project)) {
            prompter->warn(QStringLiteral("不能覆盖正在使用的词表文件，请另选位置。"), Prompter::Parent::MainWindow);
            continue;
        }
        try {
            Backups::copy_to(chosen.path, target);
            break;
        } catch (const SaveError &e) {
            prompter->warn(QStringLiteral("无法写入%1（%2），请另选位置。").arg(e.path, e.reason),
                           Prompter::Parent::MainWindow);
        } catch (const ProjectFileError &e) {
            prompter->warn(e.path + QStringLiteral("：") + e.detail, Prompter::Parent::MainWindow);
            return;
        }
    }
    if (open_window && open_window(target))
        prompter->info(QStringLiteral("备份已另存为%1，并在新窗口中打开。").arg(target), Prompter::Parent::MainWindow);
    else
        prompter->info(QStringLiteral("备份已另存为%1。").arg(target), Prompter::Parent::MainWindow);
}

void MainWindow::export_workbook(const QString &done, const QString &place,
                                 const std::function<bool(const QString &path)> &write) {
    QString path = prompter->saveFileName(Prompter::Parent::MainWindow, QStringLiteral("导出位置"),
                                          QStringLiteral("."), kSaveFilter);
    if (path.isEmpty()) return;
    // The format is the one the name asks for; a name without either
    // ending gets the newer one.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xls") && suffix != QLatin1String("xlsx")) path += QStringLiteral(".xlsx");
    try {
        if (!write(path)) return;
        prompter->warn(done, Prompter::Parent::MainWindow);
    } catch (const ExportAccessDenied &e) {
        prompter->warn(e.advice(), Prompter::Parent::MainWindow);
    } catch (const RowNumbersError &e) {
        // Only the word list places entries by their numbers.
        prompter->warn(QStringLiteral("以下编号无法作为行号：%1。未导出。").arg(e.nums.join(QStringLiteral("、"))),
                       Prompter::Parent::MainWindow);
    } catch (const TooManyRowsError &e) {
        prompter->warn(e.message, Prompter::Parent::MainWindow);
    } catch (...) {
        report_failure(place);
    }
}

// At the top-left corner some window managers put the title bar off the
// screen: the window goes to the middle of its screen, its title bar on it.
void MainWindow::centre_on_screen() {
    const QScreen *on = screen();
    if (!on) return;
    const QRect room = on->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(room.center());
    frame.moveTopLeft(QPoint(qMax(frame.left(), room.left()), qMax(frame.top(), room.top())));
    move(frame.topLeft());
}

void MainWindow::show_text(const QString &text, bool toEnd) {
    QDialog d;
    auto *lyt = new QHBoxLayout(&d);
    auto *edit = new QPlainTextEdit(text);
    edit->setReadOnly(true);
    edit->setFont(basics::tnr(8));
    edit->setMinimumSize(500, 400);
    lyt->addWidget(edit);
    if (toEnd) edit->moveCursor(QTextCursor::End);
    d.exec();
}

void MainWindow::see_log() { show_text(wordlist->log, true); }
void MainWindow::see_about() { show_text(about_text(), false); }
void MainWindow::see_help() { show_text(help_text(), false); }

QString MainWindow::about_text() {
    return QStringLiteral("本程序最初由某大学中文系的一名本科生编写。\n"
                          "程序仍在测试中，请您经常将记音另存为Excel文件。\n"
                          "我们尽力避免程序出现问题，但对记音数据的丢失不承担责任。\n") +
           (support_address().isEmpty()
                ? QString()
                : QStringLiteral("如有任何问题，请发送邮件至") + support_address() +
                      QStringLiteral("，邮件主题请标明“【记音程序相关】”。\n"));
}

QString MainWindow::help_text() {
    return QStringLiteral(
               "打开程序后，请先新建词表 (.cb) 文件（这时是空文件）。然后您可以根据提示导入Excel词表，开始记音。"
               "您在程序中的所有操作都保存词表 (.cb) 文件中，请您不要删除该文件。再次记音时，"
               "请您进入程序后打开原来的词表 (.cb) 文件，便可以继续记音。您也可以将 (.cb) 文件导出为Excel文件"
               "（为防止数据的丢失，您可以勤保存为Excel文件）。\n"
               "\n"
               "除菜单栏中标出的快捷键外，记音时的快捷键还有：\n"
               "    -Ctrl+J记音/修改记音\n"
               "    -Ctrl+B添加/修改/保存备注\n"
               "    -Ctrl+F打开/隐藏搜索栏\n"
               "以及，在搜索栏隐藏时：\n"
               "    -←/→上/下一条目\n"
               "    -Ctrl+←/→记录上/下个\n"
               "    -↑/↓查看上/下个\n") +
           (support_address().isEmpty()
                ? QString()
                : QStringLiteral("\n对本程序有疑问或可以联系") + support_address() +
                      QStringLiteral("，邮件主题请标明“【记音程序相关】”。谢谢！\n"));
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) basics::fit_window(this);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (!wordlist) {
        event->accept();
        return;
    }
    if (master && !master->may_leave()) {
        event->ignore();
        return;
    }
    const QString text = wordlist->save_failed ? QStringLiteral("有修改未能保存。是否退出？")
                                               : QStringLiteral("修改已保存。是否退出？");
    Prompter::Question q;
    q.parent = Prompter::Parent::MainWindow;
    q.title = QStringLiteral("提示");
    q.text = text;
    q.buttons = {{QStringLiteral("确定退出"), Prompter::Role::Yes}, {QStringLiteral("返回"), Prompter::Role::No}};
    if (prompter->ask(q) != 0) {
        event->ignore();
        return;
    }
    // A failure reported since the last save (an import that could not be
    // read, say) is only in the change log in memory, and the apology asks
    // the user to send that log: it goes to the file before the program
    // ends. After a failed save the user has just been told that the file
    // cannot be written, and quits knowingly.
    if (!wordlist->save_failed && wordlist->log_unsaved()) {
        // Should this save fail, its report is shown and the window stays,
        // asking next time whether to quit with changes unsaved.
        event->ignore();
        wordlist->save();
    }
    event->accept();
}

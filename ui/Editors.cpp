#include "ui/Editors.h"

#include "analysis/Tongyinzibiao.h"
#include "ui/NumsDialog.h"
#include "ui/TyzbDialog.h"

std::optional<Keyboard::Result> QtEditors::keyboard(Wordlist *wordlist, const QString &old, bool check,
                                                    std::optional<bool> standardize) {
    Keyboard keyboard(wordlist, old, check, parent_, standardize);
    return keyboard.new_;
}

std::optional<Columns> QtEditors::columns(bool offer, bool load) {
    NumsDialog dialog(parent_, prompter_, offer, load);
    return dialog.get;
}

std::unique_ptr<Tongyinzibiao> QtEditors::tyzb_options(Wordlist *wordlist, bool saving) {
    return ask_tyzb(wordlist, saving, parent_);
}

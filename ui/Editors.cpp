/*
 * Forwards each request to the static ask of the matching dialog, adding the stored parent and,
 * for the column and language dialogs, the prompter; the answers are returned as they come.
 */
#include "ui/Editors.h"

#include "analysis/Tongyinzibiao.h"
#include "ui/LanguageDialog.h"
#include "ui/NumsDialog.h"
#include "ui/TyzbDialog.h"

std::optional<Keyboard::Result> QtEditors::keyboard(Wordlist *wordlist, const QString &old, bool check,
                                                    std::optional<bool> standardize) {
    // An unset standardize is passed on unset, leaving the default to the keyboard.
    return Keyboard::ask(wordlist, old, check, parent_, standardize);
}

std::optional<Columns> QtEditors::columns(bool offer, bool load) {
    return NumsDialog::ask(parent_, prompter_, offer, load);
}

std::unique_ptr<Tongyinzibiao> QtEditors::tyzb_options(Wordlist *wordlist, bool saving) {
    return TyzbDialog::ask(wordlist, saving, parent_);
}

std::optional<Language> QtEditors::language(const Language &current) {
    return LanguageDialog::ask(parent_, prompter_, current);
}

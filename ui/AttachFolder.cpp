#include "ui/AttachFolder.h"

#include "model/Prompter.h"
#include "model/Wordlist.h"

namespace attach_folder {

void run(Wordlist &wordlist, Prompter &prompter) {
    (void)wordlist;
    (void)prompter;
}

} // namespace attach_folder

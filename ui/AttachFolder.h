#pragma once

class Prompter;
class Wordlist;

// "导入录音文件夹…": the sound files of a folder the user chooses attached to
// the entries their names start with, asking before any recording is
// replaced, as one command saved once; then the report of what was attached,
// what matched nothing and what was ambiguous.
namespace attach_folder {

void run(Wordlist &wordlist, Prompter &prompter);

} // namespace attach_folder

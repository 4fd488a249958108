// libFuzzer target: legacy Excel workbooks and their import. The body is
// fuzz::xls.
#include "fuzz/targets.h"

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>

namespace {

// The .xls reader hands the workbook to FreeXL in a child process, because FreeXL
// trusts what it reads: a crash there is a damaged workbook, and the parent
// says so. The child inherits the handlers of the sanitizers and of
// libFuzzer, which would record that crash as one of ours (and write a crash
// file from the child); give the child the plain dispositions back.
void plainChild() {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
    __sanitizer_set_death_callback(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ::pthread_atfork(nullptr, nullptr, plainChild);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::xls, data, size);
}

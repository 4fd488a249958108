// libFuzzer target: commands on a word list. The body is fuzz::commands.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::commands, data, size);
}

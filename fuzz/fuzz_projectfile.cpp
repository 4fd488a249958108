// libFuzzer target: project files (.cb). The body is fuzz::projectFile.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::projectFile, data, size);
}

// libFuzzer target: Office Open XML workbooks (.xlsx) and their import. The
// body is fuzz::xlsx.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::xlsx, data, size);
}

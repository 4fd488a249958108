// libFuzzer target: legacy Excel workbooks and their import. The body is
// fuzz::xls.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::xls, data, size);
}

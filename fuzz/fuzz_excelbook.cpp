// libFuzzer entry of the fuzz target "excelbook"; the body is stormFuzzExcelBook (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzExcelBook(data, size);
}

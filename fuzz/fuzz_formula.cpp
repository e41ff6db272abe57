// libFuzzer entry of the fuzz target "formula"; the body is stormFuzzFormula (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzFormula(data, size);
}

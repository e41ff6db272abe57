// libFuzzer entry of the fuzz target "userformulas"; the body is stormFuzzUserFormulas (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzUserFormulas(data, size);
}

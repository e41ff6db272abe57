// libFuzzer entry of the fuzz target "update_unpack"; the body is stormFuzzUpdateUnpack (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzUpdateUnpack(data, size);
}

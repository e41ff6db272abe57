// libFuzzer entry of the fuzz target "update_path"; the body is stormFuzzUpdatePath (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzUpdatePath(data, size);
}

// libFuzzer entry of the fuzz target "detaildata"; the body is stormFuzzDetailData (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzDetailData(data, size);
}

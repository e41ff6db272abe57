// libFuzzer entry of the fuzz target "update_answer"; the body is stormFuzzUpdateAnswer (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzUpdateAnswer(data, size);
}

// libFuzzer entry of the fuzz target "inifile"; the body is stormFuzzIniFile (fuzz/targets/).
#include "fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return stormFuzzIniFile(data, size);
}

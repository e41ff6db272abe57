/*
 * Runs VZEROUPPER only on x86 builds with GCC or Clang whose processor has AVX; elsewhere the call
 * does nothing.
 */
#include "common/CpuState.h"

namespace CpuState {

void clearUpperVectorState()
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // The processor is checked once, on the first call; later calls only read the stored result.
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        asm volatile("vzeroupper");
#endif
}

} // namespace CpuState

#pragma once
// Floating-point speed guard. Some system libraries that a Qt program loads leave the
// upper halves of the AVX registers "dirty"; from then on every SSE instruction of our
// calculations pays a transition penalty on many x86 processors (measured here: the
// formula's pow/log10 run 14 times slower after QApplication starts). VZEROUPPER clears
// that state. It is called at the entry of the hot calculations; the registers it clears
// are caller-saved by the ABI, so no caller can hold a value in them across the call.
namespace CpuState {

void clearUpperVectorState();

} // namespace CpuState

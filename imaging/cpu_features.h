// What the processor running the program offers beyond the instructions the
// build may assume, for the effects' run-time choice of their wide loops.
#pragma once

namespace quill {

#if defined(__x86_64__) && defined(__GNUC__)
// Safe to call from a global's initialiser, which may run before the
// run-time library has looked the processor's features up: the look is
// made first.
inline bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
inline bool CpuHasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") != 0;
}
inline bool CpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}
#endif

}  // namespace quill

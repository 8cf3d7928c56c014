// Hints to the processor to bring memory into the caches before it is read:
// the effects that work at random places of a large picture (or row after
// row of a square far apart in memory) would otherwise wait for each row.
// Nothing computed depends on them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

// Asks for the bytes [p, p + n), a cache line at a time. Always inlined:
// GCC takes a small function that only prefetches for one without effect
// and drops its calls.
__attribute__((always_inline)) inline void FetchBytes(const uint8_t* p, size_t n) {
  constexpr size_t kCacheLine = 64;
  if (n == 0) return;
  for (size_t i = 0; i < n; i += kCacheLine) __builtin_prefetch(p + i);
  __builtin_prefetch(p + n - 1);
}

}  // namespace quill

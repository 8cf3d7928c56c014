// What every reader's fuzz target shares: the entry libFuzzer calls, the
// checks that turn a wrong answer into a crash the fuzzer reports, and a
// pixel budget small enough that a claimed picture never exhausts memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace quill::fuzz {

inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Four megapixels: more than any seed, far less than the program's budget.
inline void PrepareFuzzing() {
  static const bool done = [] {
    SetPixelBudget(int64_t{4} << 20);
    return true;
  }();
  (void)done;
}

// A bitmap a failed decode must leave as it was.
inline Bitmap Sentinel() {
  Bitmap b(3, 2);
  b.Fill(RGB(1, 2, 3));
  return b;
}

inline bool IsSentinel(const Bitmap& b) {
  if (b.Width() != 3 || b.Height() != 2 || b.Format() != PixelFormat::pf24bit) return false;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; x += 3)
      if (b.ScanLine(y)[x] != 3 || b.ScanLine(y)[x + 1] != 2 || b.ScanLine(y)[x + 2] != 1) return false;
  return true;
}

// One decode checked: a success gives a picture within the budget in the
// format asked for; a failure says why and leaves the bitmap untouched; the
// picture memory comes back once the bitmap goes.
template <class Decode>
void CheckDecode(Decode decode, bool keepAlpha) {
  PrepareFuzzing();
  const int64_t before = PictureMemoryInUse();
  {
    Bitmap out = Sentinel();
    std::string error;
    if (decode(out, error)) {
      Check(out.Width() > 0 && out.Height() > 0, "a decoded picture has pixels");
      Check(FitsPixelBudget(out.Width(), out.Height()), "a decoded picture fits the pixel budget");
      Check(keepAlpha || out.Format() == PixelFormat::pf24bit, "without alpha a picture is 24-bit");
    } else {
      Check(!error.empty(), "a refusal says why");
      Check(IsSentinel(out), "a refusal leaves the bitmap as it was");
    }
  }
  Check(PictureMemoryInUse() == before, "the picture memory is given back");
}

}  // namespace quill::fuzz

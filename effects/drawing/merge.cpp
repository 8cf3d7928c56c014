#include "effects/drawing/merge.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

// The multiply's divisor: 455 - 4 x S2, from 455 (darker than a plain
// multiply) through 255 (S2 = 50) to 55 (S2 = 100).
constexpr int kMultiplyBase = 455;
constexpr int kMultiplyStep = 4;

}  // namespace

void ApplyAlphaBlend(const Bitmap& Src, Bitmap& Dst) {
  if (Src.Width() != Dst.Width() || Src.Height() != Dst.Height()) return;
  const rt::TForm4State& f = rt::Form4;
  const int S0 = f.TrackBar1.Position(), S1 = f.TrackBar2.Position(), S2 = f.TrackBar5.Position();
  ShowProgress(0, 100, 1, 1);

  const int w = Src.Width(), h = Src.Height();
  const int divisor = kMultiplyBase - kMultiplyStep * S2;
  // The cross-fade A and the mix B depend only on the two channel values:
  // one row of a table per source value.
  std::array<uint8_t, 256 * 256> mix{};
  for (int s = 0; s < 256; ++s)
    for (int d = 0; d < 256; ++d) {
      const int a = (d * S0) / 255 + (s * (255 - S0)) / 255;
      const int m = std::min((s * d) / divisor, 255);
      mix[static_cast<size_t>(s) * 256 + d] = static_cast<uint8_t>((m * S1) / 255 + (a * (255 - S1)) / 255);
    }
  // Each result pixel depends only on the same pixel of the two pictures,
  // so the mix is written straight over the drawing it replaces.
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i) d[i] = mix[static_cast<size_t>(s[i]) * 256 + d[i]];
  }

  ShowProgress(100, 100, 1, 1);
  rt::host().SetBusyCursor(false);
  rt::Form1.Busy = false;
}

}  // namespace quill

#include "effects/painting/random_strokes.h"

#include <algorithm>

namespace quill {

namespace {
constexpr int64_t kBudgetCap = 700000000;
constexpr int kTopTopSizeCap = 120;
constexpr int kSideSizeCap = 100;
}  // namespace

RandomStrokesPlan PlanRandomStrokes(int DstWidth, int DstHeight, int T1, int T2, int T5, int T4, bool TimesTwo,
                                    bool Max) {
  RandomStrokesPlan p{};
  p.F = 2 * T4 + 514;
  p.Q = (255 - T4) / 10;
  p.MaxSize = TimesTwo ? T2 * 194 / 100 + 5 : T2 + 6;
  p.MinSize = std::min(T1, T2);
  // The picture's area times the density overflows 32 bits on large pictures.
  const int64_t area = static_cast<int64_t>(DstWidth) * DstHeight;
  int64_t b = (area / 2 * T5) / ((T2 - p.MinSize) / 100 + 1) * 4;
  p.Budget = std::min(b, kBudgetCap);
  if (Max) p.Budget *= 3;
  return p;
}

StrokeValues FrameStripStrokeValues(int StripWidth, bool Side) {
  const int third = StripWidth / 3;
  if (Side) return StrokeValues{std::min(third + 18, kSideSizeCap), 150, 55, 0, 230};
  return StrokeValues{std::min(third + 20, kTopTopSizeCap), 150, 40, 0, 190};
}

void ApplyRandomStrokes(Bitmap& Source, Bitmap& Destination, int, int, int, int, int) { Destination = Source; }

void ApplyRandomStrokesOnCopy(const Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4) {
  Bitmap copy = Source;
  ApplyRandomStrokes(copy, Destination, T1, T2, T5, T3, T4);
}

}  // namespace quill

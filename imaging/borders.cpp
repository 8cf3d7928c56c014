#include "imaging/borders.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quill {

namespace {

// The outer lines that LevelBorderLines levels and the lines just inside
// them that give the level the picture has there.
constexpr int kLevelDepth = 4;
constexpr int kLevelLines = 8;

}  // namespace

void MirrorBorderFromInside(Bitmap& Bmp, int Lines, BorderSides Sides) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (Lines <= 0 || w <= 0 || h <= 0) return;
  const bool all = Sides == BorderSides::All;
  const size_t bpp = static_cast<size_t>(Bmp.BytesPerPixel());
  const size_t row = static_cast<size_t>(w) * bpp;
  if (h > 2 * Lines) {
    for (int k = 0; k < Lines; ++k) {
      if (all) std::copy_n(Bmp.ScanLine(2 * Lines - 1 - k), row, Bmp.ScanLine(k));
      std::copy_n(Bmp.ScanLine(h - 2 * Lines + k), row, Bmp.ScanLine(h - 1 - k));
    }
  }
  if (w > 2 * Lines) {
    for (int y = 0; y < h; ++y) {
      uint8_t* p = Bmp.ScanLine(y);
      for (int k = 0; k < Lines; ++k) {
        if (all) std::copy_n(p + static_cast<size_t>(2 * Lines - 1 - k) * bpp, bpp, p + static_cast<size_t>(k) * bpp);
        std::copy_n(p + static_cast<size_t>(w - 2 * Lines + k) * bpp, bpp, p + static_cast<size_t>(w - 1 - k) * bpp);
      }
    }
  }
}

int LinesThatMirror(const Bitmap& Bmp, int Lines) {
  return std::max(0, std::min(Lines, (std::min(Bmp.Width(), Bmp.Height()) - 1) / 2));
}

void LevelBorderLines(const Bitmap& Photo, Bitmap& Dst, int Reach) {
  const int W = Dst.Width(), H = Dst.Height();
  constexpr int kLines = kLevelDepth + kLevelLines;
  if (W < 2 * kLines || H < 2 * kLines || Photo.Width() != W || Photo.Height() != H) return;
  if (Photo.Format() != PixelFormat::pf24bit || Dst.Format() != PixelFormat::pf24bit) return;
  // side 0..3: top, bottom, left, right; d: lines from the side; i: along it.
  auto pixelAt = [W, H](int side, int d, int i, int& x, int& y) {
    x = side < 2 ? i : side == 2 ? d : W - 1 - d;
    y = side < 2 ? (side == 0 ? d : H - 1 - d) : i;
  };
  // Per side, per line (and one for the inside), per channel, prefix along
  // the side: [picture 0 painted / 1 photo][line 0..kLevelDepth-1,
  // kLevelDepth = inside]. All four sides are summed before any is levelled,
  // so that a side levelled first does not feed the sums of the corners of
  // the sides after it.
  std::vector<int64_t> sums[4];
  auto strideOf = [W, H](int side) { return static_cast<size_t>((side < 2 ? W : H) + 1) * 3; };
  auto rowOf = [&](int side, int pic, int line) {
    return sums[side].data() + (static_cast<size_t>(pic) * (kLevelDepth + 1) + line) * strideOf(side);
  };
  for (int side = 0; side < 4; ++side) {
    const int n = side < 2 ? W : H;
    sums[side].assign(2 * (kLevelDepth + 1) * strideOf(side), 0);
    for (int pic = 0; pic < 2; ++pic) {
      const Bitmap& b = pic == 0 ? Dst : Photo;
      for (int d = 0; d < kLines; ++d) {
        int64_t* r = rowOf(side, pic, std::min(d, kLevelDepth));
        for (int i = 0; i < n; ++i) {
          int x, y;
          pixelAt(side, d, i, x, y);
          const uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x) * 3;
          for (int c = 0; c < 3; ++c) r[3 * (i + 1) + c] += p[c];
        }
      }
      for (int line = 0; line <= kLevelDepth; ++line) {
        int64_t* r = rowOf(side, pic, line);
        for (int i = 0; i < n; ++i)
          for (int c = 0; c < 3; ++c) r[3 * (i + 1) + c] += r[3 * i + c];
      }
    }
  }
  for (int side = 0; side < 4; ++side) {
    const int n = side < 2 ? W : H;
    auto row = [&](int pic, int line) { return rowOf(side, pic, line); };
    for (int d = 0; d < kLevelDepth; ++d) {
      for (int i = 0; i < n; ++i) {
        int x, y;
        pixelAt(side, d, i, x, y);
        // The nearest side, the first of them on a tie.
        const int near[4] = {y, H - 1 - y, x, W - 1 - x};
        int nearest = 0;
        for (int k = 1; k < 4; ++k)
          if (near[k] < near[nearest]) nearest = k;
        if (nearest != side) continue;
        const int from = std::max(0, i - Reach), to = std::min(n, i + Reach + 1);
        const int64_t count = to - from;
        uint8_t* q = Dst.ScanLine(y) + static_cast<size_t>(x) * 3;
        for (int c = 0; c < 3; ++c) {
          auto sum = [&](int pic, int line) { return row(pic, line)[3 * to + c] - row(pic, line)[3 * from + c]; };
          // Levels times count * kLevelLines, so that the division is done once.
          const int64_t step = (sum(0, kLevelDepth) - kLevelLines * sum(0, d)) -
                               (sum(1, kLevelDepth) - kLevelLines * sum(1, d));
          const int64_t scale = count * kLevelLines;
          const int64_t shift = step >= 0 ? (2 * step + scale) / (2 * scale) : -((-2 * step + scale) / (2 * scale));
          q[c] = static_cast<uint8_t>(std::clamp<int64_t>(q[c] + shift, 0, 255));
        }
      }
    }
  }
}

}  // namespace quill

#include "imaging/polygon_coverage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quill {

namespace {

// Floor division by a positive divisor.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void PolygonCoverage::Cover(const std::array<TPoint, 4>& p, const TRect& box, int W, int H) {
  int x0 = p[0].X, x1 = p[0].X, y0 = p[0].Y, y1 = p[0].Y;
  for (const TPoint& q : p) {
    x0 = std::min(x0, q.X);
    x1 = std::max(x1, q.X);
    y0 = std::min(y0, q.Y);
    y1 = std::max(y1, q.Y);
  }
  area = Rect(std::max(std::min(x0, box.Left), 0), std::max(std::min(y0, box.Top), 0),
              std::min(std::max(x1 + 1, box.Right), W), std::min(std::max(y1 + 1, box.Bottom), H));
  if (area.Right <= area.Left || area.Bottom <= area.Top) {
    area = Rect(0, 0, 0, 0);
    return;
  }
  stride = area.Right - area.Left + 8;
  mask.assign(static_cast<size_t>(stride) * (area.Bottom - area.Top) + 8, 0);
  Fill(p, y0, y1);
  for (size_t i = 0; i < p.size(); ++i) Outline(p[i], p[(i + 1) % p.size()]);
}

// Each edge's crossings stepped down its rows in integers: at row y the
// first column at or right of the crossing is x0 + q, q the ceiling of
// (y - y0) * dx / dy, with r = q * dy - (y - y0) * dx kept in 0..dy - 1.
void PolygonCoverage::Fill(const std::array<TPoint, 4>& p, int ymin, int ymax) {
  const int ya = std::max(ymin, area.Top), yb = std::min(ymax, area.Bottom);
  if (ya >= yb) return;
  const size_t rows = static_cast<size_t>(yb - ya);
  crossings_.resize(4 * rows);
  counts_.assign(rows, 0);
  // Held in locals: the byte stores below could otherwise be taken to
  // change the vectors' own pointers, which would be read again each row.
  int* const crossings = crossings_.data();
  uint8_t* const counts = counts_.data();
  for (size_t i = 0; i < p.size(); ++i) {
    TPoint a = p[i], b = p[(i + 1) % p.size()];
    if (a.Y == b.Y) continue;
    if (a.Y > b.Y) std::swap(a, b);
    const int top = std::max(a.Y, ya), bottom = std::min(b.Y, yb);
    if (top >= bottom) continue;
    const int64_t dy = static_cast<int64_t>(b.Y) - a.Y, dx = static_cast<int64_t>(b.X) - a.X;
    const int64_t k = static_cast<int64_t>(top) - a.Y;
#ifdef __SIZEOF_INT128__
    // The ceiling of k dx / dy is (k dx + dy - 1) div dy for dx >= 0, and
    // minus k |dx| div dy for dx < 0. While those dividends stay below
    // 2^32 the quotient is the top half of the dividend times dy's 64-bit
    // reciprocal rounded up, exactly: each row's crossing then depends on
    // no row before it, where the remainder's carries chain row to row.
    {
      const uint64_t step = static_cast<uint64_t>(dx < 0 ? -dx : dx);
      uint64_t dividend = static_cast<uint64_t>(k) * step + (dx < 0 ? 0 : static_cast<uint64_t>(dy - 1));
      if (dy > 1 && dividend + static_cast<uint64_t>(bottom - 1 - top) * step < (uint64_t{1} << 32)) {
        const uint64_t reciprocal = UINT64_MAX / static_cast<uint64_t>(dy) + 1;
        const int sign = dx < 0 ? -1 : 1;
        for (int y = top; y < bottom; ++y, dividend += step) {
          const size_t row = static_cast<size_t>(y - ya);
          const auto q = static_cast<int>((static_cast<unsigned __int128>(reciprocal) * dividend) >> 64);
          crossings[4 * row + counts[row]++] = a.X + sign * q;
        }
        continue;
      }
    }
#endif
    int64_t q = -FloorDiv(-k * dx, dy), r = q * dy - k * dx;
    const int64_t stepQ = FloorDiv(dx, dy), stepR = dx - stepQ * dy;
    for (int y = top; y < bottom; ++y) {
      const size_t row = static_cast<size_t>(y - ya);
      crossings[4 * row + counts[row]++] = static_cast<int>(a.X + q);
      // Without a branch: the carry follows the slope and is a toss-up.
      r -= stepR;
      const int64_t carry = r < 0 ? 1 : 0;
      r += dy & -carry;
      q += stepQ + carry;
    }
  }
  for (size_t row = 0; row < rows; ++row) {
    int* cols = crossings + 4 * row;
    const int nc = counts[row];
    if (nc == 2) {
      // Every row of a convex shape: one run.
      if (cols[0] > cols[1]) std::swap(cols[0], cols[1]);
    } else {
      for (int i = 1; i < nc; ++i)
        for (int j = i; j > 0 && cols[j - 1] > cols[j]; --j) std::swap(cols[j - 1], cols[j]);
    }
    uint8_t* const line = At(area.Left, ya + static_cast<int>(row));
    for (int j = 0; j + 1 < nc; j += 2) {
      const int c0 = std::max(cols[j], area.Left) - area.Left, c1 = std::min(cols[j + 1], area.Right) - area.Left;
      if (c0 >= c1) continue;
      std::memset(line + c0, 1, static_cast<size_t>(c1 - c0));
    }
  }
}

// The walk starts at the first step inside the area and stops after the
// last, so no pixel is checked against it on the way.
void PolygonCoverage::Outline(TPoint a, TPoint b) {
  const int dx = b.X - a.X, dy = b.Y - a.Y;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const bool xMajor = adx >= ady;
  const int M = xMajor ? adx : ady, m = xMajor ? ady : adx;
  if (M == 0) return;
  const int sM = (xMajor ? dx : dy) < 0 ? -1 : 1, sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int major0 = xMajor ? a.X : a.Y, minor0 = xMajor ? a.Y : a.X;
  const int lo = xMajor ? area.Left : area.Top, hi = xMajor ? area.Right : area.Bottom;
  const int mlo = xMajor ? area.Top : area.Left, mhi = xMajor ? area.Bottom : area.Right;
  int ta = 0, tb = M;
  if (sM > 0) {
    ta = std::max(ta, lo - major0);
    tb = std::min(tb, hi - major0);
  } else {
    ta = std::max(ta, major0 - hi + 1);
    tb = std::min(tb, major0 - lo + 1);
  }
  if (ta >= tb) return;
  const int64_t q = 2 * static_cast<int64_t>(ta) * m + M;
  int off = static_cast<int>(q / (2 * M)), rem = static_cast<int>(q % (2 * M));
  const ptrdiff_t stepMajor = xMajor ? sM : sM * static_cast<ptrdiff_t>(stride);
  const ptrdiff_t stepMinor = xMajor ? sm * static_cast<ptrdiff_t>(stride) : sm;
  int minor = minor0 + sm * off;
  const int major = major0 + sM * ta;
  // The pixel's place in the mask, kept as an offset: off the area it
  // points nowhere.
  ptrdiff_t at = xMajor ? static_cast<ptrdiff_t>(minor - area.Top) * stride + (major - area.Left)
                        : static_cast<ptrdiff_t>(major - area.Top) * stride + (minor - area.Left);
  uint8_t* const bytes = mask.data();
  const int twoM = 2 * M, twom = 2 * m;
  // The step off the axis without a branch: it comes as the slope has it, a
  // toss-up for the processor.
  const auto step = [&](int& carry) {
    rem += twom;
    carry = rem >= twoM ? -1 : 0;
    rem -= twoM & carry;
    at += stepMinor & static_cast<ptrdiff_t>(carry);
  };
  // Mostly the walk stays inside the area across it too (the off-axis
  // coordinate moves one way, so its last step tells), and no pixel is
  // checked.
  const int lastMinor = minor0 + sm * static_cast<int>((2 * static_cast<int64_t>(tb - 1) * m + M) / (2 * M));
  if (minor >= mlo && minor < mhi && lastMinor >= mlo && lastMinor < mhi) {
#ifdef __SIZEOF_INT128__
    // Step t's offset off the axis is (2tm + M) div 2M. While the
    // dividends stay below 2^32, multiplying by the divisor's 64-bit
    // reciprocal rounded up and keeping the top half gives that quotient
    // exactly: each pixel's place then depends on no step before it,
    // where the remainder's carries chain one step to the next.
    const uint64_t divisor = 2 * static_cast<uint64_t>(M), dividendStep = 2 * static_cast<uint64_t>(m);
    uint64_t dividend = 2 * static_cast<uint64_t>(ta) * m + M;
    if (dividend + static_cast<uint64_t>(tb - 1 - ta) * dividendStep < (uint64_t{1} << 32)) {
      const uint64_t reciprocal = UINT64_MAX / divisor + 1;
      for (int i = 0; i < tb - ta; ++i, dividend += dividendStep) {
        const auto o = static_cast<ptrdiff_t>((static_cast<unsigned __int128>(reciprocal) * dividend) >> 64);
        bytes[at + i * stepMajor + (o - off) * stepMinor] = 1;
      }
      return;
    }
#endif
    for (int t = ta; t < tb; ++t, at += stepMajor) {
      bytes[at] = 1;
      int carry;
      step(carry);
    }
    return;
  }
  for (int t = ta; t < tb; ++t, at += stepMajor) {
    if (minor >= mlo && minor < mhi) bytes[at] = 1;
    int carry;
    step(carry);
    minor += sm & carry;
  }
}

}  // namespace quill

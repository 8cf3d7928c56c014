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

// a div b and a mod b of non-negative numbers, in 32 bits where they fit:
// a 64-bit division takes several times as long.
inline void DivMod(int64_t a, int64_t b, int64_t& q, int64_t& r) {
  if (((static_cast<uint64_t>(a) | static_cast<uint64_t>(b)) >> 32) == 0) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    q = ua / ub;
    r = ua % ub;
  } else {
    q = a / b;
    r = a % b;
  }
}

// An edge's one-pixel pen as the steps along its longer axis: step t of
// [0, M) lies t along it from the first corner (sM the direction) and
// (2tm + M) div 2M off it (sm the direction); [ta, tb) are the steps whose
// place along the axis lies inside the area, [mlo, mhi) the area across it.
struct EdgeSteps {
  bool xMajor;
  int M, m, sM, sm, major0, minor0, mlo, mhi, ta, tb;

  // False where no step lies inside the area along the axis.
  static bool Of(TPoint a, TPoint b, const TRect& area, EdgeSteps& e) {
    const int dx = b.X - a.X, dy = b.Y - a.Y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    e.xMajor = adx >= ady;
    e.M = e.xMajor ? adx : ady;
    e.m = e.xMajor ? ady : adx;
    if (e.M == 0) return false;
    e.sM = (e.xMajor ? dx : dy) < 0 ? -1 : 1;
    e.sm = (e.xMajor ? dy : dx) < 0 ? -1 : 1;
    e.major0 = e.xMajor ? a.X : a.Y;
    e.minor0 = e.xMajor ? a.Y : a.X;
    const int lo = e.xMajor ? area.Left : area.Top, hi = e.xMajor ? area.Right : area.Bottom;
    e.mlo = e.xMajor ? area.Top : area.Left;
    e.mhi = e.xMajor ? area.Bottom : area.Right;
    e.ta = 0;
    e.tb = e.M;
    if (e.sM > 0) {
      e.ta = std::max(e.ta, lo - e.major0);
      e.tb = std::min(e.tb, hi - e.major0);
    } else {
      e.ta = std::max(e.ta, e.major0 - hi + 1);
      e.tb = std::min(e.tb, e.major0 - lo + 1);
    }
    return e.ta < e.tb;
  }
};

}  // namespace

TRect PolygonCoverage::AreaOf(const std::array<TPoint, 4>& p, const TRect& box, int W, int H) {
  int x0 = p[0].X, x1 = p[0].X, y0 = p[0].Y, y1 = p[0].Y;
  for (const TPoint& q : p) {
    x0 = std::min(x0, q.X);
    x1 = std::max(x1, q.X);
    y0 = std::min(y0, q.Y);
    y1 = std::max(y1, q.Y);
  }
  const TRect a = Rect(std::max(std::min(x0, box.Left), 0), std::max(std::min(y0, box.Top), 0),
                       std::min(std::max(x1 + 1, box.Right), W), std::min(std::max(y1 + 1, box.Bottom), H));
  return a.Right <= a.Left || a.Bottom <= a.Top ? Rect(0, 0, 0, 0) : a;
}

bool PolygonCoverage::SetArea(const std::array<TPoint, 4>& p, const TRect& box, int W, int H, int& ymin,
                              int& ymax) {
  ymin = std::min({p[0].Y, p[1].Y, p[2].Y, p[3].Y});
  ymax = std::max({p[0].Y, p[1].Y, p[2].Y, p[3].Y});
  area = AreaOf(p, box, W, H);
  return area.Right > area.Left;
}

void PolygonCoverage::Cover(const std::array<TPoint, 4>& p, const TRect& box, int W, int H) {
  runsOnly = false;
  int y0 = 0, y1 = 0;
  if (!SetArea(p, box, W, H, y0, y1)) return;
  stride = area.Right - area.Left + 8;
  mask.assign(static_cast<size_t>(stride) * (area.Bottom - area.Top) + 8, 0);
  Fill(p, y0, y1);
  for (size_t i = 0; i < p.size(); ++i) Outline(p[i], p[(i + 1) % p.size()]);
}

bool PolygonCoverage::CoverRuns(const std::array<TPoint, 4>& p, const TRect& box, int W, int H) {
  int y0 = 0, y1 = 0;
  if (!SetArea(p, box, W, H, y0, y1)) {
    runs.clear();
    runsOnly = true;
    return true;
  }
  const size_t rows = static_cast<size_t>(area.Bottom - area.Top);
  runs.assign(2 * rows, 0);
  apart_.clear();
  // The fill's runs, one a row where the shape crosses the row twice.
  const int ya = std::max(y0, area.Top), yb = std::min(y1, area.Bottom);
  if (ya < yb) {
    Crossings(p, ya, yb);
    int* const r = runs.data() + 2 * static_cast<size_t>(ya - area.Top);
    for (size_t row = 0; row < static_cast<size_t>(yb - ya); ++row) {
      const int nc = counts_[row];
      if (nc == 0) continue;
      if (nc != 2) return false;
      const int* cols = crossings_.data() + 4 * row;
      const int c0 = std::max(std::min(cols[0], cols[1]), area.Left);
      const int c1 = std::min(std::max(cols[0], cols[1]), area.Right);
      if (c0 < c1) {
        r[2 * row] = c0;
        r[2 * row + 1] = c1;
      }
    }
  }
  // Then each edge's pen pixels.
  for (size_t i = 0; i < p.size(); ++i) OutlinePieces(p[i], p[(i + 1) % p.size()]);
  // The pieces that came apart from their row's run may join it once the
  // others have: each row's pixels must end as one run.
  for (bool joined = true; joined && !apart_.empty();) {
    joined = false;
    for (size_t i = 0; i < apart_.size();) {
      int* run = runs.data() + 2 * static_cast<size_t>(apart_[i].Y - area.Top);
      if (apart_[i].X <= run[1] && apart_[i].Right >= run[0]) {
        run[0] = std::min(run[0], apart_[i].X);
        run[1] = std::max(run[1], apart_[i].Right);
        apart_[i] = apart_.back();
        apart_.pop_back();
        joined = true;
      } else {
        ++i;
      }
    }
  }
  if (!apart_.empty()) return false;
  runsOnly = true;
  return true;
}

void PolygonCoverage::MaskFromRuns() {
  runsOnly = false;
  if (area.Right <= area.Left || area.Bottom <= area.Top) return;
  stride = area.Right - area.Left + 8;
  mask.assign(static_cast<size_t>(stride) * (area.Bottom - area.Top) + 8, 0);
  for (int y = area.Top; y < area.Bottom; ++y) {
    const size_t r = 2 * static_cast<size_t>(y - area.Top);
    if (runs[r] < runs[r + 1]) std::memset(At(runs[r], y), 1, static_cast<size_t>(runs[r + 1] - runs[r]));
  }
}

// Each edge's crossings stepped down its rows in integers: at row y the
// first column at or right of the crossing is x0 + q, q the ceiling of
// (y - y0) * dx / dy, with r = q * dy - (y - y0) * dx kept in 0..dy - 1.
void PolygonCoverage::Crossings(const std::array<TPoint, 4>& p, int ya, int yb) {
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
}

void PolygonCoverage::Fill(const std::array<TPoint, 4>& p, int ymin, int ymax) {
  const int ya = std::max(ymin, area.Top), yb = std::min(ymax, area.Bottom);
  if (ya >= yb) return;
  Crossings(p, ya, yb);
  const size_t rows = static_cast<size_t>(yb - ya);
  int* const crossings = crossings_.data();
  const uint8_t* const counts = counts_.data();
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
  EdgeSteps e;
  if (!EdgeSteps::Of(a, b, area, e)) return;
  const auto& [xMajor, M, m, sM, sm, major0, minor0, mlo, mhi, ta, tb] = e;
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

// The pixels Outline sets, as pieces of their rows (AddPiece): on each row
// an edge's pixels are one piece, as the off-axis coordinate moves one way.
void PolygonCoverage::OutlinePieces(TPoint a, TPoint b) {
  EdgeSteps e;
  if (!EdgeSteps::Of(a, b, area, e)) return;
  const auto& [xMajor, M, m, sM, sm, major0, minor0, mlo, mhi, ta, tb] = e;
  int64_t off = 0, offRem = 0;
  DivMod(2 * static_cast<int64_t>(ta) * m + M, 2 * static_cast<int64_t>(M), off, offRem);
  if (!xMajor) {
    // A pixel a row, stepped as Outline steps it.
    int rem = static_cast<int>(offRem);
    int minor = minor0 + sm * static_cast<int>(off);
    int major = major0 + sM * ta;
    const int twoM = 2 * M, twom = 2 * m;
    for (int t = ta; t < tb; ++t, major += sM) {
      if (minor >= mlo && minor < mhi) AddPiece(major, minor, minor + 1);
      rem += twom;
      const int carry = rem >= twoM ? -1 : 0;
      rem -= twoM & carry;
      minor += sm & carry;
    }
    return;
  }
  // Along the rows: step t lies off the axis by (2tm + M) div 2M, so the
  // steps off it by o start at s(o) = ceil((2Mo - M) / 2m); each row's
  // piece runs to the next row's first step, stepped on in integers
  // without a look at each pixel.
  int o = static_cast<int>(off);
  if (m == 0) {
    if (minor0 >= mlo && minor0 < mhi) {
      const int x0 = major0 + sM * ta, x1 = major0 + sM * (tb - 1);
      AddPiece(minor0, std::min(x0, x1), std::max(x0, x1) + 1);
    }
    return;
  }
  const int64_t D = 2 * static_cast<int64_t>(m), S = 2 * static_cast<int64_t>(M);
  int64_t qS = 0, rS = 0;
  DivMod(S, D, qS, rS);
  // next = s(o + 1), with r = next D - (S (o + 1) - M) in 0 .. D - 1.
  const int64_t num = S * (o + 1) - M;
  int64_t next = 0, r = 0;
  DivMod(num + D - 1, D, next, r);
  r = next * D - num;
  for (int t = ta;;) {
    const int tEnd = static_cast<int>(std::min<int64_t>(next, tb));
    const int row = minor0 + sm * o;
    if (t < tEnd && row >= mlo && row < mhi) {
      const int x0 = major0 + sM * t, x1 = major0 + sM * (tEnd - 1);
      AddPiece(row, std::min(x0, x1), std::max(x0, x1) + 1);
    }
    if (tEnd >= tb) return;
    t = std::max(t, tEnd);
    ++o;
    const int64_t d = r - rS;
    const int64_t carry = d < 0 ? 1 : 0;
    r = d + (D & -carry);
    next += qS + carry;
  }
}

}  // namespace quill

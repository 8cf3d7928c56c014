#include "imaging/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr double kPi = 3.141592653589793;
// The nearest-neighbour rotations pump and report every this many rows.
constexpr int kRowsPerReport = 50;
// The only angle for which RotateBitmapChecked grows its destination.
constexpr int kCheckedGrowAngle = 30;

// The self-test card and its tolerances.
constexpr int kCheckSide = 200;
constexpr double kCheckAngle = 45.0;
constexpr int kCheckProbes = 100;
constexpr int kCheckTolerance = 6;

// Gives b the size w x h in pixel format f; the size check comes first, so on
// failure b is left exactly as it was.
void Reshape(Bitmap& b, int w, int h, PixelFormat f) {
  if (!FitsPixelBudget(w, h)) throw OutOfMemoryError();
  if (b.Format() == f) {
    b.SetSize(w, h);
    return;
  }
  Bitmap fresh;
  fresh.CanvasSettings() = b.CanvasSettings();
  fresh.SetPixelFormat(f);
  fresh.SetSize(w, h);
  b = std::move(fresh);
}

// Round half to even without a library call, for |v| < 2^51 (every value
// rounded here is a few million at most): adding and taking away 1.5 x 2^52
// leaves the nearest integer, ties to even, in the default rounding mode.
inline int RoundToInt(double v) {
  constexpr double kShift = 6755399441055744.0;
  return static_cast<int>((v + kShift) - kShift);
}

// ---- The nearest-neighbour family ----

struct NearestTurn {
  double S = 0, C = 0;
  int W = 0, H = 0;    // source size
  int NW = 0, NH = 0;  // destination size
  int CX = 0, CY = 0;  // source centre
  int OffX = 0, OffY = 0;  // (NW - W) div 2, (NH - H) div 2
};

NearestTurn PlanNearestTurn(int W, int H, int Degrees, bool boxed) {
  NearestTurn g;
  const double t = -static_cast<double>(Degrees) * kPi / 180.0;
  g.S = std::sin(t);
  g.C = std::cos(t);
  g.W = W;
  g.H = H;
  if (boxed) {
    g.NW = std::abs(RoundToInt(H * g.S)) + std::abs(RoundToInt(W * g.C));
    g.NH = std::abs(RoundToInt(W * g.S)) + std::abs(RoundToInt(H * g.C));
  } else {
    g.NW = W;
    g.NH = H;
  }
  g.CX = W / 2;
  g.CY = H / 2;
  g.OffX = (g.NW - W) / 2;
  g.OffY = (g.NH - H) / 2;
  return g;
}

// Per-column products m * C and m * S, where m is twice the column's offset
// from the centre plus one: the same products the sampling rule forms for
// every pixel, computed once per call.
struct ColumnTerms {
  std::vector<double> mC, mS;
  explicit ColumnTerms(const NearestTurn& g) : mC(static_cast<size_t>(g.NW)), mS(static_cast<size_t>(g.NW)) {
    for (int x = 0; x < g.NW; ++x) {
      const double m = static_cast<double>((x - g.OffX - g.CX) * 2 + 1);
      mC[static_cast<size_t>(x)] = m * g.C;
      mS[static_cast<size_t>(x)] = m * g.S;
    }
  }
};

// One destination row of the nearest-neighbour rule. SB, DB: bytes per source
// and destination pixel. Outside the picture: white (opaque on 32 bits), or
// all four bytes 0 when kTransparent.
template <int SB, int DB, bool kTransparent>
void TurnRow(const NearestTurn& g, const ColumnTerms& cols, const RowTable<const uint8_t>& src, uint8_t* dst,
             int y) {
  const double h = static_cast<double>((y - g.OffY - g.CY) * 2 + 1);
  const double hS = h * g.S, hC = h * g.C;
  const unsigned W = static_cast<unsigned>(g.W), H = static_cast<unsigned>(g.H);
  const double* mC = cols.mC.data();
  const double* mS = cols.mS.data();
  for (int x = 0; x < g.NW; ++x, dst += DB) {
    const int a = RoundToInt(mC[x] - hS);
    const int b = RoundToInt(mS[x] + hC);
    const int sx = g.CX + (a - 1) / 2;
    const int sy = g.CY + (b - 1) / 2;
    if (static_cast<unsigned>(sx) < W && static_cast<unsigned>(sy) < H) {
      const uint8_t* s = src[sy] + static_cast<size_t>(sx) * SB;
      dst[0] = s[0];
      dst[1] = s[1];
      dst[2] = s[2];
      if (DB == 4) dst[3] = SB == 4 ? s[3] : 255;
    } else if (kTransparent) {
      dst[0] = dst[1] = dst[2] = 0;
      if (DB == 4) dst[3] = 0;
    } else {
      dst[0] = dst[1] = dst[2] = 255;
      if (DB == 4) dst[3] = 255;
    }
  }
}

using RowFn = void (*)(const NearestTurn&, const ColumnTerms&, const RowTable<const uint8_t>&, uint8_t*, int);

template <bool kTransparent>
RowFn PickRow(PixelFormat s, PixelFormat d) {
  const bool s4 = s == PixelFormat::pf32bit, d4 = d == PixelFormat::pf32bit;
  if (s4) return d4 ? TurnRow<4, 4, kTransparent> : TurnRow<4, 3, kTransparent>;
  return d4 ? TurnRow<3, 4, kTransparent> : TurnRow<3, 3, kTransparent>;
}

RowTable<const uint8_t> ConstRows(const Bitmap& b) {
  RowTable<const uint8_t> rows;
  rows.Take(const_cast<Bitmap&>(b));
  return rows;
}

// Rows turned in one batch between two rounds of before_row calls, and the
// least pixels one thread turns at a time.
constexpr int kRowsPerBatch = 256;
constexpr int kPixelsPerRange = 64 * 1024;

// Runs the rule over Dst from the bottom row up. before_row(y) is called
// before row y is done (it pumps and reports on the rows that do so) and
// returns false to stop there: rows y and above stay as they are. Every row
// is turned on its own, so a batch of rows is asked for first, bottom up,
// and then turned on the pool.
template <bool kTransparent, typename BeforeRow>
void RunNearestTurn(const NearestTurn& g, const Bitmap& Src, Bitmap& Dst, BeforeRow before_row) {
  const ColumnTerms cols(g);
  const RowTable<const uint8_t> src = ConstRows(Src);
  const RowFn row = PickRow<kTransparent>(Src.Format(), Dst.Format());
  const int grain = std::max(1, kPixelsPerRange / std::max(g.NW, 1));
  for (int y = g.NH - 1; y >= 0;) {
    // Rows (next, y] go ahead; a stop leaves row next and those above.
    const int lowest = std::max(-1, y - kRowsPerBatch);
    int next = y;
    bool stopped = false;
    for (; next > lowest; --next)
      if (!before_row(next)) {
        stopped = true;
        break;
      }
    ParallelFor(next + 1, y + 1, grain, [&](int first, int last) {
      for (int r = first; r < last; ++r) row(g, cols, src, Dst.ScanLine(r), r);
    });
    if (stopped) return;
    y = next;
  }
}

// When a routine is asked to turn a bitmap into itself, it turns a copy.
const Bitmap& Unaliased(const Bitmap& Src, const Bitmap& Dst, Bitmap& copy) {
  if (&Src != &Dst) return Src;
  copy = Src;
  return copy;
}

void CheckedBody(const Bitmap& SrcIn, Bitmap& Dst, int Degrees) {
  Bitmap copy;
  const Bitmap& Src = Unaliased(SrcIn, Dst, copy);
  const NearestTurn g = PlanNearestTurn(Src.Width(), Src.Height(), Degrees, Degrees == kCheckedGrowAngle);
  Reshape(Dst, g.NW, g.NH, Dst.Format());
  const int DH = Dst.Height();
  RunNearestTurn<false>(g, Src, Dst, [&](int y) {
    if (!Form4.Visible && y % kRowsPerReport == 0) {
      if (Degrees == kCheckedGrowAngle) ShowProgress(DH - (6 * y) / 10, DH, 1, 3);
      else if (Degrees == -kCheckedGrowAngle) ShowProgress(DH - (6 * y) / 10, DH, 3, 3);
      host().ProcessMessages();
    }
    return !Form2.StopRequested;
  });
}

// ---- Parallelogram blit ----

// The run [first, last) of the n columns whose source coordinate col[i] + r
// lies in [0, limit). col holds one finite constant times the columns'
// increasing offsets, so it rises or falls with i, and so does its sum with
// r (rounding keeps the order): the columns inside form one run, and each
// column in it passes the same test as every column did. first and last
// come in as the run of the row before (the ends move little from row to
// row) and are walked to this row's ends; a negative first finds them by
// halving.
void RunInside(const double* col, int n, double r, double limit, int& first, int& last) {
  if (n <= 0) {
    first = last = 0;
    return;
  }
  // The first column from which on pred holds, pred going from false to
  // true along the row (and holding past its end).
  const bool guessed = first >= 0;
  auto firstFrom = [&](int guess, auto pred) {
    if (!guessed) {
      int lo = 0, hi = n;
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pred(col[mid] + r)) hi = mid;
        else lo = mid + 1;
      }
      return lo;
    }
    int i = std::min(std::max(guess, 0), n);
    if (i == n || pred(col[i] + r)) {
      while (i > 0 && pred(col[i - 1] + r)) --i;
    } else {
      while (i < n && !pred(col[i] + r)) ++i;
    }
    return i;
  };
  if (col[0] <= col[n - 1]) {
    first = firstFrom(first, [](double c) { return c >= 0.0; });
    last = firstFrom(last, [limit](double c) { return c >= limit; });
  } else {
    first = firstFrom(first, [limit](double c) { return c < limit; });
    last = firstFrom(last, [](double c) { return c < 0.0; });
  }
}

template <int SB, int DB>
void PlgBltRows(Bitmap& Dst, const Bitmap& Src, const TPoint (&P)[3], int XSrc, int YSrc, int Width, int Height) {
  // Destination offset per source column (a) and per source row (b).
  const double ax = (P[1].X - P[0].X) / static_cast<double>(Width);
  const double ay = (P[1].Y - P[0].Y) / static_cast<double>(Width);
  const double bx = (P[2].X - P[0].X) / static_cast<double>(Height);
  const double by = (P[2].Y - P[0].Y) / static_cast<double>(Height);
  const double det = ax * by - bx * ay;
  if (det == 0.0 || !std::isfinite(det)) return;
  // Inverse mapping: source (u, v) of a destination offset (dx, dy).
  const double ux = by / det, uy = -bx / det;
  const double vx = -ay / det, vy = ax / det;

  // Bounding box of the parallelogram, clipped to Dst.
  const int cx[4] = {P[0].X, P[1].X, P[2].X, P[1].X + P[2].X - P[0].X};
  const int cy[4] = {P[0].Y, P[1].Y, P[2].Y, P[1].Y + P[2].Y - P[0].Y};
  const int x0 = std::max(0, *std::min_element(cx, cx + 4));
  const int x1 = std::min(Dst.Width(), *std::max_element(cx, cx + 4));
  const int y0 = std::max(0, *std::min_element(cy, cy + 4));
  const int y1 = std::min(Dst.Height(), *std::max_element(cy, cy + 4));
  if (x0 >= x1 || y0 >= y1) return;

  const RowTable<const uint8_t> src = ConstRows(Src);
  const int sw = Src.Width(), sh = Src.Height();
  std::vector<double> colU(static_cast<size_t>(x1 - x0)), colV(static_cast<size_t>(x1 - x0));
  for (int X = x0; X < x1; ++X) {
    const double dx = X + 0.5 - P[0].X;
    colU[static_cast<size_t>(X - x0)] = ux * dx;
    colV[static_cast<size_t>(X - x0)] = vx * dx;
  }
  const double fw = Width, fh = Height;
  const int n = x1 - x0;
  const bool finiteColumns = std::all_of(colU.begin(), colU.end(), [](double c) { return std::isfinite(c); }) &&
                             std::all_of(colV.begin(), colV.end(), [](double c) { return std::isfinite(c); });
  int uFirst = -1, uLast = -1, vFirst = -1, vLast = -1;  // no row's runs yet
  const bool inSource = XSrc >= 0 && YSrc >= 0 && XSrc + static_cast<int64_t>(Width) <= sw &&
                        YSrc + static_cast<int64_t>(Height) <= sh;
  for (int Y = y0; Y < y1; ++Y) {
    const double dy = Y + 0.5 - P[0].Y;
    const double ru = uy * dy, rv = vy * dy;
    uint8_t* d = Dst.ScanLine(Y) + static_cast<size_t>(x0) * DB;
    int first = 0, last = n;
    bool exactRuns = false;
    if (finiteColumns && std::isfinite(ru) && std::isfinite(rv)) {
      exactRuns = inSource;
      // Only the columns inside the parallelogram are looked at: the same
      // test of each as below, made for the ends of the row's run.
      RunInside(colU.data(), n, ru, fw, uFirst, uLast);
      RunInside(colV.data(), n, rv, fh, vFirst, vLast);
      first = std::max(uFirst, vFirst);
      last = std::max(first, std::min(uLast, vLast));
    }
    d += static_cast<size_t>(first) * DB;
    if (exactRuns && first < last) {
      // Every column of the run lies inside, and the whole source rectangle
      // inside Src: nothing left to test.
      const double* cu = colU.data();
      const double* cv = colV.data();
      for (int i = first; i < last; ++i, d += DB) {
        const uint8_t* s =
            src[YSrc + static_cast<int>(cv[i] + rv)] + static_cast<size_t>(XSrc + static_cast<int>(cu[i] + ru)) * SB;
        if (SB == 4 && DB == 4) {
          std::memcpy(d, s, 4);
        } else {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
          if (DB == 4) d[3] = 255;
        }
      }
      continue;
    }
    for (int i = first; i < last; ++i, d += DB) {
      const double u = colU[static_cast<size_t>(i)] + ru;
      const double v = colV[static_cast<size_t>(i)] + rv;
      if (!(u >= 0.0 && u < fw && v >= 0.0 && v < fh)) continue;
      const int sx = XSrc + static_cast<int>(u);
      const int sy = YSrc + static_cast<int>(v);
      if (static_cast<unsigned>(sx) >= static_cast<unsigned>(sw) ||
          static_cast<unsigned>(sy) >= static_cast<unsigned>(sh))
        continue;
      const uint8_t* s = src[sy] + static_cast<size_t>(sx) * SB;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (DB == 4) d[3] = SB == 4 ? s[3] : 255;
    }
  }
}

// ---- Quarter turns ----

// Dst (already W' x H' with the swapped size, DB bytes per pixel) receives
// Src turned a quarter: right puts source (c, r) at (H - 1 - r, c), left at
// (r, W - 1 - c). Done in tiles so that both pictures are walked in cache-sized
// pieces.
template <int SB, int DB>
void QuarterTurn(const Bitmap& Src, Bitmap& Dst, bool right) {
  constexpr int kTile = 64;
  const int W = Src.Width(), H = Src.Height();
  const RowTable<const uint8_t> src = ConstRows(Src);
  RowTable<uint8_t> dst(Dst);
  for (int r0 = 0; r0 < H; r0 += kTile) {
    const int r1 = std::min(H, r0 + kTile);
    for (int c0 = 0; c0 < W; c0 += kTile) {
      const int c1 = std::min(W, c0 + kTile);
      for (int r = r0; r < r1; ++r) {
        const uint8_t* s = src[r] + static_cast<size_t>(c0) * SB;
        for (int c = c0; c < c1; ++c, s += SB) {
          uint8_t* d = right ? dst[c] + static_cast<size_t>(H - 1 - r) * DB
                             : dst[W - 1 - c] + static_cast<size_t>(r) * DB;
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
          if (DB == 4) d[3] = SB == 4 ? s[3] : 255;
        }
      }
    }
  }
}

}  // namespace

// ---- Nearest-neighbour rotations ----

void RotateWithProgress(const Bitmap& SrcIn, Bitmap& Dst, int Degrees) {
  Bitmap copy;
  const Bitmap& Src = Unaliased(SrcIn, Dst, copy);
  const NearestTurn g = PlanNearestTurn(Src.Width(), Src.Height(), Degrees, true);
  Reshape(Dst, g.NW, g.NH, PixelFormat::pf24bit);
  const int NH = g.NH;
  RunNearestTurn<false>(g, Src, Dst, [&](int y) {
    if (y % kRowsPerReport == 0) {
      host().ProcessMessages();
      if (!Form4.Visible) {
        if (Degrees >= 1) ShowProgress(NH - y - 1, NH - 1, 1, 3);
        else ShowProgress(((NH - y - 1) * 95) / 100, NH - 1, 3, 3);
      }
    }
    return !Form2.StopRequested;
  });
}

void RotateQuietly(const Bitmap& SrcIn, Bitmap& Dst, int Degrees) {
  Bitmap copy;
  const Bitmap& Src = Unaliased(SrcIn, Dst, copy);
  const NearestTurn g = PlanNearestTurn(Src.Width(), Src.Height(), Degrees, true);
  Reshape(Dst, g.NW, g.NH, PixelFormat::pf24bit);
  RunNearestTurn<false>(g, Src, Dst, [](int) { return !Form2.StopRequested; });
}

void RotateBitmapAlpha(const Bitmap& SrcIn, Bitmap& Dst, int Degrees) {
  Bitmap copy;
  const Bitmap& Src = Unaliased(SrcIn, Dst, copy);
  const NearestTurn g = PlanNearestTurn(Src.Width(), Src.Height(), Degrees, true);
  Reshape(Dst, g.NW, g.NH, PixelFormat::pf32bit);
  RunNearestTurn<true>(g, Src, Dst, [](int) { return true; });
}

void RotateBitmapChecked(const Bitmap& Src, Bitmap& Dst, int Degrees) {
  try {
    CheckedBody(Src, Dst, Degrees);
  } catch (...) {
    // Above all a destination too large for memory: stop the running effect
    // and any batch run, and put the status bar back.
    ReportNotEnoughMemory();
    Form2.StopRequested = true;
    Form2.BatchCancelled = true;
    ShowProgress(101, 100, 1, 1);
    Form1.Image2Visible = true;
  }
}

// ---- Any angle ----

void RotateBitmapFixed(Bitmap& Src, Bitmap& Dst, double Degrees, TColor BackColour) {
  if (&Src == &Dst) {
    Bitmap copy = Src;
    RotateBitmapFixed(copy, Dst, Degrees, BackColour);
    return;
  }
  // A non-finite angle has no turn to make; it would never come into range.
  if (!std::isfinite(Degrees)) Degrees = 0.0;
  while (Degrees > 180.0) Degrees -= 360.0;
  while (Degrees < -180.0) Degrees += 360.0;
  const double t = -Degrees * kPi / 180.0;
  const int64_t SF = static_cast<int64_t>(std::trunc(std::sin(t) * 65536.0));
  const int64_t CF = static_cast<int64_t>(std::trunc(std::cos(t) * 65536.0));

  Src.SetPixelFormat(PixelFormat::pf32bit);
  const int W = Src.Width(), H = Src.Height();
  const int CX = W / 2, CY = H / 2;
  // Sizes and offsets in 64 bits: no wrap-around for pictures beyond 32767
  // pixels, the same numbers below that.
  const int NW = static_cast<int>((W * std::llabs(CF) + H * std::llabs(SF)) >> 16);
  const int NH = static_cast<int>((W * std::llabs(SF) + H * std::llabs(CF)) >> 16);
  // Straight and quarter turns of even sizes would otherwise land one pixel
  // off the source grid.
  int DX0 = NW / 2;
  if ((Degrees == 0.0 || Degrees == -90.0) && NW % 2 == 0) --DX0;
  int DY0 = NH / 2;
  if ((Degrees == 0.0 || Degrees == 90.0) && NH % 2 == 0) --DY0;

  Dst.CanvasSettings().Brush.Color = BackColour;
  Reshape(Dst, NW, NH, PixelFormat::pf32bit);

  const RowTable<const uint8_t> src = ConstRows(Src);
  const int64_t xp0 = -static_cast<int64_t>(NW - 1 - DX0);  // x' of column 0
  for (int Y = 0; Y < NH; ++Y) {
    // The rotation is done in a y-up frame: y' and the source row sr count upwards.
    const int64_t yp = DY0 - Y;
    int64_t u = xp0 * CF - yp * SF;  // advances by CF per column
    int64_t v = xp0 * SF + yp * CF;  // advances by SF per column
    uint8_t* d = Dst.ScanLine(Y);
    for (int X = 0; X < NW; ++X, u += CF, v += SF) {
      const int64_t sx = CX + (u >> 16);
      const int64_t sr = CY + (v >> 16);
      if (sx >= 0 && sx < W && sr >= 0 && sr < H)
        std::memcpy(d + static_cast<size_t>(X) * 4, src[static_cast<int>(H - 1 - sr)] + sx * 4, 4);
    }
  }
}

void PlgBlt(Bitmap& Dst, const TPoint (&Points)[3], const Bitmap& Src, int XSrc, int YSrc, int Width,
            int Height) {
  if (Width <= 0 || Height <= 0 || Dst.Empty() || Src.Empty()) return;
  Bitmap copy;
  const Bitmap& S = Unaliased(Src, Dst, copy);
  const bool s4 = S.Format() == PixelFormat::pf32bit, d4 = Dst.Format() == PixelFormat::pf32bit;
  if (s4 && d4) PlgBltRows<4, 4>(Dst, S, Points, XSrc, YSrc, Width, Height);
  else if (s4) PlgBltRows<4, 3>(Dst, S, Points, XSrc, YSrc, Width, Height);
  else if (d4) PlgBltRows<3, 4>(Dst, S, Points, XSrc, YSrc, Width, Height);
  else PlgBltRows<3, 3>(Dst, S, Points, XSrc, YSrc, Width, Height);
}

PlgBltTurn PlanPlgBltTurn(int W, int H, float Degrees, bool AdjustSize) {
  if (!std::isfinite(Degrees)) Degrees = 0.0f;
  // The angle and its cosine and sine are held in single precision, and the
  // placement below is worked out in single precision from them.
  const float rad = static_cast<float>(static_cast<double>(Degrees) * kPi / 180.0);
  const float CA = static_cast<float>(std::cos(static_cast<double>(rad)));
  const float SA = static_cast<float>(std::sin(static_cast<double>(rad)));
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  auto round = [](float v) { return static_cast<int>(std::nearbyint(v)); };

  PlgBltTurn t;
  t.Width = W;
  t.Height = H;
  if (AdjustSize) {
    t.Width = round(fw * std::fabs(CA) + fh * std::fabs(SA));
    t.Height = round(fw * std::fabs(SA) + fh * std::fabs(CA));
  }
  const float OX = (static_cast<float>(t.Width) - fw * CA + fh * SA) / 2.0f;
  const float OY = (static_cast<float>(t.Height) - fw * SA - fh * CA) / 2.0f;
  t.Corners[0] = Point(round(OX), round(OY));
  t.Corners[1] = Point(round(OX + fw * CA), round(OY + fw * SA));
  t.Corners[2] = Point(round(OX - fh * SA), round(OY + fh * CA));
  return t;
}

void RotateBitmapPlgBlt(Bitmap& Bmp, float Degrees, bool AdjustSize, TColor BackColour) {
  const PlgBltTurn t = PlanPlgBltTurn(Bmp.Width(), Bmp.Height(), Degrees, AdjustSize);
  Bitmap T;
  // clNone has no colour of its own: the uncovered area becomes all zeros.
  T.CanvasSettings().Brush.Color = BackColour > clWhite ? clBlack : BackColour;
  Reshape(T, t.Width, t.Height, Bmp.Format());
  PlgBlt(T, t.Corners, Bmp, 0, 0, Bmp.Width(), Bmp.Height());
  const CanvasState keep = Bmp.CanvasSettings();
  Bmp = std::move(T);
  Bmp.CanvasSettings() = keep;
}

namespace {

// The self-test proper: both turns of the test card, then the probes.
bool CompareTestCardTurns() {
  Bitmap A(kCheckSide, kCheckSide, PixelFormat::pf32bit);
  A.Fill(clWhite);
  {
    Canvas c = A.GetCanvas();
    c.Brush().Color = clRed;
    c.FillRect(Rect(10, 50, 190, 150));
  }
  Bitmap B(kCheckSide, kCheckSide, PixelFormat::pf32bit);

  RotateBitmapFixed(A, B, kCheckAngle, clWhite);
  RotateBitmapPlgBlt(A, static_cast<float>(-kCheckAngle), true, clWhite);
  host().ProcessMessages();

  if (std::abs(A.Width() - B.Width()) >= kCheckTolerance) return false;
  int failures = 0;
  for (int i = 0; i < kCheckProbes; ++i) {
    const int x = Random(A.Width() - 1);
    const int y = Random(A.Height() - 1);
    // A probe that lands outside the narrower picture cannot agree.
    if (x >= B.Width() || y >= B.Height() || x >= A.Width() || y >= A.Height()) {
      ++failures;
      continue;
    }
    if (A.ScanLine(y)[static_cast<size_t>(x) * 4] != B.ScanLine(y)[static_cast<size_t>(x) * 4]) ++failures;
  }
  return failures < kCheckTolerance;
}

}  // namespace

bool CheckPlgBltRotation() {
  try {
    return CompareTestCardTurns();
  } catch (const std::exception&) {
    // Without memory for the test card the blit cannot be trusted.
    return false;
  }
}

// ---- Quarter turns ----

void Rotate90Copy(int Direction, const Bitmap& SrcIn, Bitmap& Dst) {
  Bitmap copy;
  const Bitmap& Src = Unaliased(SrcIn, Dst, copy);
  Reshape(Dst, Src.Height(), Src.Width(), PixelFormat::pf24bit);
  const bool right = Direction >= 1;
  if (Src.Format() == PixelFormat::pf32bit) QuarterTurn<4, 3>(Src, Dst, right);
  else QuarterTurn<3, 3>(Src, Dst, right);
}

void Rotate90InPlace(Bitmap& Bmp, int Angle) {
  Bitmap old = std::move(Bmp);
  Bmp = Bitmap();
  Bmp.CanvasSettings() = old.CanvasSettings();
  try {
    Reshape(Bmp, old.Height(), old.Width(), old.Format());
  } catch (...) {
    Bmp = std::move(old);
    throw;
  }
  const bool right = Angle == 90;
  if (old.Format() == PixelFormat::pf32bit) QuarterTurn<4, 4>(old, Bmp, right);
  else QuarterTurn<3, 3>(old, Bmp, right);
}

}  // namespace quill

#include "imaging/filters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/colour.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

inline uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The 3 x 3 filters read the picture as it was before the filter and write
// each row in place, so they keep unfiltered copies of the rows they still
// need.

// Rows a 3 x 3 filter works in one range, and the least pixels a picture
// has for its rows to be worked on the pool.
constexpr int kFilterRowsPerRange = 64;
constexpr int64_t kFilterPoolFromPixels = 64 * 1024;

// Calls body(y, above, own, below, sums) for the rows [first, last) of a
// filter that writes row y in place, where above, own and below are rows
// y - 1, y and y + 1 as they were before the filter (null outside the
// picture) and sums a scratch row of uint16 of the row's bytes. Every row
// depends only on the unfiltered picture, so ranges of rows run on the pool:
// the rows on either side of each border between two ranges are copied
// before any range starts, and each range reads its neighbours' rows from
// those copies.
template <typename Body>
void FilterRowsInPlace(Bitmap& Bmp, int first, int last, Body body) {
  const int h = Bmp.Height();
  const size_t bytes = static_cast<size_t>(Bmp.Width()) * 3;
  if (first >= last) return;
  const bool pooled = static_cast<int64_t>(Bmp.Width()) * h >= kFilterPoolFromPixels && ThreadCount() > 1;
  const int perRange = pooled ? kFilterRowsPerRange : last - first;
  const int ranges = (last - first + perRange - 1) / perRange;
  // edges[2 k] and edges[2 k + 1]: rows b - 1 and b of the border b between
  // ranges k and k + 1.
  std::vector<std::vector<uint8_t>> edges(static_cast<size_t>(2 * (ranges - 1)));
  for (int k = 0; k + 1 < ranges; ++k) {
    const int border = first + (k + 1) * perRange;
    for (int i = 0; i < 2; ++i) {
      const uint8_t* row = Bmp.ScanLine(border - 1 + i);
      edges[static_cast<size_t>(2 * k + i)].assign(row, row + bytes);
    }
  }
  const auto run = [&](int kFirst, int kLast) {
    std::vector<uint8_t> prev(bytes), cur(bytes);
    std::vector<uint16_t> sums(bytes);
    for (int k = kFirst; k < kLast; ++k) {
      const int y0 = first + k * perRange, y1 = std::min(last, y0 + perRange);
      bool havePrev = y0 > 0;
      if (havePrev) {
        // The row above the range: a copy when another range writes it.
        const uint8_t* above = k > 0 ? edges[static_cast<size_t>(2 * (k - 1))].data() : Bmp.ScanLine(y0 - 1);
        std::memcpy(prev.data(), above, bytes);
      }
      for (int y = y0; y < y1; ++y) {
        std::memcpy(cur.data(), Bmp.ScanLine(y), bytes);
        const uint8_t* below = nullptr;
        if (y + 1 < h) below = y + 1 == y1 && k + 1 < ranges ? edges[static_cast<size_t>(2 * k + 1)].data() : Bmp.ScanLine(y + 1);
        body(y, havePrev ? prev.data() : nullptr, cur.data(), below, sums.data());
        prev.swap(cur);
        havePrev = true;
      }
    }
  };
  if (ranges == 1)
    run(0, 1);
  else
    ParallelFor(0, ranges, 1, run);
}

// The column sums of three rows, byte by byte.
inline const uint16_t* ColumnSums(const uint8_t* __restrict a, const uint8_t* __restrict b,
                                  const uint8_t* __restrict c, uint16_t* __restrict sums, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) sums[i] = static_cast<uint16_t>(a[i] + b[i] + c[i]);
  return sums;
}

// out[i] = value(3 x 3 sum, own[i]) for the inner bytes [3, last) of a row;
// out is the bitmap's row, own and cs the copies and sums beside it (kept
// apart, so that the loops run many bytes at a time).
template <typename Value>
inline void InnerBytes(uint8_t* __restrict out, const uint8_t* __restrict own, const uint16_t* __restrict cs,
                       size_t last, Value value) {
  for (size_t i = 3; i < last; ++i) out[i] = value(cs[i - 3] + cs[i] + cs[i + 3], own[i]);
}

// The shape of the 3 x 3 filters that leave the outermost rows and columns
// alone: for every inner byte i of every inner row, out[i] = value(sum, c),
// with sum the 3 x 3 sum of that channel around it and c the byte itself,
// both as they were before the filter (nothing for pictures under 3 x 3).
template <typename Value>
void Filter3x3Inside(Bitmap& Bmp, Value value) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w < 3 || h < 3) return;
  const size_t bytes = static_cast<size_t>(w) * 3, last = static_cast<size_t>(w - 1) * 3;
  FilterRowsInPlace(Bmp, 1, h - 1,
                    [&](int y, const uint8_t* above, const uint8_t* own, const uint8_t* below, uint16_t* sums) {
                      InnerBytes(Bmp.ScanLine(y), own, ColumnSums(above, own, below, sums, bytes), last, value);
                    });
}

}  // namespace

// ---- 3 x 3 filters ----

void Sharpen3x3(Bitmap& Bmp) {
  Filter3x3Inside(Bmp, [](int sum, int c) {
    const int n = (sum - c) / 8;
    int v = 5 * c - n;
    if (v < 0) v = 0;
    v /= 4;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  });
}

void SoftenBlur(Bitmap& Bmp) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) return;
  const size_t bytes = static_cast<size_t>(w) * 3, last = static_cast<size_t>(w - 1) * 3;
  FilterRowsInPlace(Bmp, 0, h, [&](int y, const uint8_t* above, const uint8_t* own, const uint8_t* below, uint16_t* sums) {
    uint8_t* out = Bmp.ScanLine(y);
    if (y == 0 || y == h - 1) {
      // Top and bottom rows are softened along the row; the corners stay.
      for (size_t i = 3; i < last; ++i) out[i] = static_cast<uint8_t>((own[i - 3] + own[i] + own[i + 3]) / 3);
      return;
    }
    InnerBytes(out, own, ColumnSums(above, own, below, sums, bytes), last,
               [](int sum, int c) { return static_cast<uint8_t>((sum / 9 + c) / 2); });
    // Left and right columns are softened along the column (the same pixel
    // when the picture is one pixel wide).
    for (size_t i : {size_t{0}, last}) {
      for (size_t c = i; c < i + 3; ++c) out[c] = static_cast<uint8_t>((above[c] + own[c] + below[c]) / 3);
    }
  });
}

void BoxBlur3x3(Bitmap& Bmp) {
  Filter3x3Inside(Bmp, [](int sum, int) { return static_cast<uint8_t>(sum / 9); });
}

// ---- Local contrast ----

namespace {

constexpr int kTile = 10;
constexpr int kTileShift = 5;
constexpr int kStartPivot = 127;
constexpr int kProgressStrength = 20;

// One tile at (left, top): its mean moves the pivot halfway, then the tile
// gets the contrast around the new pivot. A tile reaching past the picture
// (only on pictures smaller than a tile, or the border pieces) covers the
// pixels inside it. A follower gets the same contrast over the same pixels.
void ContrastTile(Bitmap& bmp, Bitmap* follower, int left, int top, int& pivot, int percent) {
  const int x0 = std::max(left, 0), x1 = std::min(left + kTile, bmp.Width());
  const int y0 = std::max(top, 0), y1 = std::min(top + kTile, bmp.Height());
  if (x1 <= x0 || y1 <= y0) return;
  const size_t b0 = static_cast<size_t>(x0) * 3, b1 = static_cast<size_t>(x1) * 3;
  int sum = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    for (size_t i = b0; i < b1; ++i) sum += p[i];
  }
  const int count = static_cast<int>(b1 - b0) * (y1 - y0);
  const int mean = sum / count;
  pivot = pivot + (mean - pivot) / 2;
  for (int y = y0; y < y1; ++y) AdjustContrastBytes(bmp.ScanLine(y) + b0, b1 - b0, pivot, percent);
  if (follower)
    for (int y = y0; y < y1; ++y) AdjustContrastBytes(follower->ScanLine(y) + b0, b1 - b0, pivot, percent);
}

// The pieces of a pass's grid (tiles at shift + 10 j on the tile row at
// `top`) that its whole tiles leave out at the border, each given the
// contrast like a tile: the piece at the row's end carries on the row's
// pivot; the piece before the first tile (the shifted pass's left) starts
// its own pivot at 127, as a row's first tile does, so the whole tiles'
// pivots, and with them the inside, stay as they were.
void ContrastBorderPieces(Bitmap& bmp, Bitmap* follower, int shift, int top, int cols, int& pivot, int percent) {
  if (shift + kTile * (cols + 1) < bmp.Width())
    ContrastTile(bmp, follower, shift + kTile * (cols + 1), top, pivot, percent);
  if (shift > 0) {
    int own = kStartPivot;
    ContrastTile(bmp, follower, shift - kTile, top, own, percent);
  }
}

// One extra tile row of a pass at `top` (above the first or below the last
// whole row), its pivot starting at 127.
void ContrastBorderRow(Bitmap& bmp, Bitmap* follower, int shift, int top, int cols, int percent) {
  int pivot = kStartPivot;
  for (int j = 0; j <= cols; ++j) ContrastTile(bmp, follower, kTile * j + shift, top, pivot, percent);
  ContrastBorderPieces(bmp, follower, shift, top, cols, pivot, percent);
}

// After a tile row, while the parameters window is hidden: progress (only for
// the strength 20 callers), a message pump and the stop check. True to stop.
bool AfterTileRow(int Strength, int i, int steps, int pass) {
  if (rt::Form4.Visible) return false;
  if (Strength == kProgressStrength) ShowProgress(i, steps, pass, 2);
  rt::host().ProcessMessages();
  return rt::Form2.StopRequested;
}

// How many tile rows have their pumps done before they are worked together.
constexpr int kTileRowsPerBand = 32;

// Calls Row(i) for the tile rows i = 0 .. Last, each followed by After(i),
// which may end the pass (true): a tile row reads and writes only its own
// pixels, so a band of rows is worked on the pool once the band's After
// calls are made in order on the calling thread, up to the one that ends
// the pass. The rows up to that one are worked and none after it. False
// when the pass was ended.
template <class Row, class After>
bool OverTileRows(int Last, const Row& row, const After& after) {
  for (int b = 0; b <= Last; b += kTileRowsPerBand) {
    const int e = std::min(Last, b + kTileRowsPerBand - 1);
    int upTo = e;
    bool ended = false;
    for (int i = b; i <= e && !ended; ++i) {
      ended = after(i);
      if (ended) upTo = i;
    }
    ParallelFor(b, upTo + 1, 1, [&](int first, int last) {
      for (int i = first; i < last; ++i) row(i);
    });
    if (ended) return false;
  }
  return true;
}

}  // namespace

void LocalContrast(Bitmap& Bmp, int Strength, bool ReachBorder, Bitmap* Follower) {
  // The strength is halved as an unsigned number.
  const int percent = static_cast<int>(static_cast<uint32_t>(Strength) >> 1);
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) return;

  // Every tile reads and writes only its own pixels, and a pass's tile rows
  // do not overlap, so each pass's rows are worked on the pool, the pumps
  // and stop checks after them made on the calling thread.
  // First pass: tiles on the grid of 10.
  const int rows1 = (h - kTile) / kTile, cols1 = (w - kTile) / kTile;
  // Each tile row's pivot at its end, for its piece at the right border.
  std::vector<int> endPivot(static_cast<size_t>(rows1) + 1, kStartPivot);
  const bool first = OverTileRows(
      rows1,
      [&](int i) {
        int pivot = kStartPivot;
        for (int j = 0; j <= cols1; ++j) ContrastTile(Bmp, Follower, kTile * j, kTile * i, pivot, percent);
        endPivot[static_cast<size_t>(i)] = pivot;
      },
      [&](int i) { return AfterTileRow(Strength, i, rows1, 1); });
  if (!first) return;

  // Second pass: the grid shifted by 5, over the first pass's result.
  const int rows2 = (h - kTile - kTileShift) / kTile, cols2 = (w - kTile - kTileShift) / kTile;
  const bool pieces = ReachBorder && rows2 >= 0 && cols2 >= 0 && h > kTileShift && w > kTileShift;
  if (pieces) ContrastBorderRow(Bmp, Follower, kTileShift, kTileShift - kTile, cols2, percent);
  auto secondRow = [&](int i) {
    int pivot = kStartPivot;
    for (int j = 0; j <= cols2; ++j) ContrastTile(Bmp, Follower, kTile * j + kTileShift, kTile * i + kTileShift, pivot, percent);
    if (pieces) ContrastBorderPieces(Bmp, Follower, kTileShift, kTile * i + kTileShift, cols2, pivot, percent);
  };
  // The stop is checked after every tile too; it is set only by the pumps
  // after the rows, but one asked for before this pass ends it after its
  // first tile.
  if (rt::Form2.StopRequested && rows2 >= 0 && cols2 >= 0) {
    int pivot = kStartPivot;
    ContrastTile(Bmp, Follower, kTileShift, kTileShift, pivot, percent);
    return;
  }
  if (!OverTileRows(rows2, secondRow, [&](int i) { return AfterTileRow(Strength, i, rows2, 2); })) return;
  if (pieces && kTileShift + kTile * (rows2 + 1) < h)
    ContrastBorderRow(Bmp, Follower, kTileShift, kTileShift + kTile * (rows2 + 1), cols2, percent);
  if (!ReachBorder) return;
  // The first pass's pieces come last: the shifted tiles read those pixels
  // for their means, and must read them as they were.
  ParallelFor(0, rows1 + 1, 1, [&](int firstRow, int lastRow) {
    for (int i = firstRow; i < lastRow; ++i)
      ContrastBorderPieces(Bmp, Follower, 0, kTile * i, cols1, endPivot[static_cast<size_t>(i)], percent);
  });
  if (kTile * (rows1 + 1) < h) ContrastBorderRow(Bmp, Follower, 0, kTile * (rows1 + 1), cols1, percent);
}

// ---- Detail enhancement ----

namespace {

constexpr int kDetailPad = 9;       // the picture is drawn at offsets 0 and 9
constexpr int kDetailWindow = 9;    // 9 x 9 window, centre at padded (x + 9, y + 9)
constexpr int kDetailNeighbours = 80;
constexpr int kDetailPumpRows = 25;

class BusyCursor {
 public:
  BusyCursor() { rt::host().SetBusyCursor(true); }
  ~BusyCursor() { rt::host().SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Line i of a side n long, reflected into it across its ends (the end line
// repeated) as often as it takes on a side shorter than the window's reach.
int MirroredInside(int i, int n) {
  while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
  return i;
}

// The picture as the window sees it, padded by 9 on every side: padded
// column u shows the picture's column u - 9 (u >= 9) or u (u < 9), the same
// for rows, white where that lies outside the picture, or with Mirror the
// picture's mirror image past the right and bottom. Without Mirror this is
// what drawing the picture at (0, 0), (9, 0), (0, 9) and (9, 9) onto a white
// bitmap 18 pixels larger gives; here it is never built, only summed.
int PaddedSource(int u, int size, bool Mirror) {
  if (u < kDetailPad) return u < size ? u : -1;
  if (u - kDetailPad < size) return u - kDetailPad;
  return Mirror ? MirroredInside(u - kDetailPad, size) : -1;
}

// Adds (Sign 1) or subtracts (Sign -1) one padded row, byte by byte, into the
// column sums; `row` is its picture row, nullptr for a white row.
template <int Sign>
void AccumulatePaddedRow(std::vector<int>& vs, const uint8_t* row, int w, bool Mirror) {
  const size_t total = vs.size();
  int* v = vs.data();
  if (row == nullptr) {
    for (size_t i = 0; i < total; ++i) v[i] += Sign * 255;
    return;
  }
  const size_t head = static_cast<size_t>(std::min(w, kDetailPad)) * 3;
  const size_t pad = static_cast<size_t>(kDetailPad) * 3;
  const size_t body = static_cast<size_t>(w) * 3;
  for (size_t i = 0; i < head; ++i) v[i] += Sign * row[i];
  for (size_t i = head; i < pad; ++i) v[i] += Sign * 255;
  for (size_t i = 0; i < body; ++i) v[pad + i] += Sign * row[i];
  if (!Mirror) {
    for (size_t i = pad + body; i < total; ++i) v[i] += Sign * 255;
    return;
  }
  for (int u = 0; u < kDetailPad; ++u) {
    const uint8_t* p = row + static_cast<size_t>(MirroredInside(w + u, w)) * 3;
    int* out = v + pad + body + static_cast<size_t>(u) * 3;
    for (size_t ch = 0; ch < 3; ++ch) out[ch] += Sign * p[ch];
  }
}

// One output row of `columns` pixels from the column sums: T is int when the
// means and the percent are small enough for 32 bits, int64_t otherwise.
template <typename T>
void EnhanceRow(const std::vector<int>& vs, const uint8_t* centre, uint8_t* out, int columns, const T (&ref)[3][256],
                T percent) {
  int hs[3] = {0, 0, 0};
  for (int u = kDetailPad - 4; u < kDetailPad - 4 + kDetailWindow; ++u)
    for (int ch = 0; ch < 3; ++ch) hs[ch] += vs[static_cast<size_t>(u) * 3 + static_cast<size_t>(ch)];
  for (int x = 0; x < columns; ++x) {
    if (x > 0) {
      const size_t in = static_cast<size_t>(x + kDetailPad + 4) * 3, gone = static_cast<size_t>(x + kDetailPad - 5) * 3;
      for (size_t ch = 0; ch < 3; ++ch) hs[ch] += vs[in + ch] - vs[gone + ch];
    }
    for (size_t ch = 0; ch < 3; ++ch) {
      const size_t i = static_cast<size_t>(x) * 3 + ch;
      const int c = centre[i];
      const int n = (hs[ch] - c) / kDetailNeighbours;
      const T v = c + ((c - ref[ch][n]) * percent) / 100;
      out[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// What every output row of one enhancement needs: Ref for each neighbour
// mean and channel (in 32 bits when the means and the percent are small
// enough), what the window sees past the right and bottom, and how many rows
// and columns are enhanced.
struct DetailPass {
  int percent = 0;
  bool small = true;
  int ref32[3][256] = {};
  int64_t ref64[3][256] = {};
  bool mirror = false;
  int rows = 0, columns = 0;

  void Row(const std::vector<int>& vs, const uint8_t* centre, uint8_t* out) const {
    if (small)
      EnhanceRow<int>(vs, centre, out, columns, ref32, percent);
    else
      EnhanceRow<int64_t>(vs, centre, out, columns, ref64, static_cast<int64_t>(percent));
  }
};

// Messages are pumped after every 25th output row while Form1.Busy is set,
// and never after the last row of the picture (which only the mirror
// enhances): the caller carries on there at once.
bool PumpsAfterRow(int y, int h) { return (y + 5) % kDetailPumpRows == 0 && y <= h - 2 && rt::Form1.Busy; }

// EnhanceDetail on the pool: the rows between two of its pumps form a
// batch, worked in ranges of rows side by side. Every row is worked out from
// the rows as they were before the pass: the batch's rows and the four above
// it (which the batch before overwrote, and the mirror reads back below the
// last row) are copied first, and rows below the batch are not written yet.
// The same pumps come after the same rows.
void EnhanceDetailPooled(Bitmap& Bmp, const DetailPass& pass) {
  const int w = Bmp.Width(), h = Bmp.Height();
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  constexpr int kAbove = 4;
  // Originals of rows lo .. lo + count - 1 (the batch's and the four above).
  std::vector<uint8_t> originals, carried;
  int lo = 0;
  for (int a = 0; a < pass.rows;) {
    // The batch ends with the next row after which the plain pass pumps.
    int b = a;
    while (b < pass.rows - 1 && (b + 5) % kDetailPumpRows != 0) ++b;
    b = std::min(b + 1, pass.rows);
    // The first rows also read rows down to 8 (the picture drawn at offset 0).
    const int last = std::max(b, std::min(h, kDetailPad));
    const int newLo = std::max(0, a - kAbove);
    std::vector<uint8_t> snap(static_cast<size_t>(last - newLo) * rowBytes);
    for (int r = newLo; r < last; ++r) {
      const uint8_t* from = r < a ? carried.data() + static_cast<size_t>(r - lo) * rowBytes : Bmp.ScanLine(r);
      std::memcpy(snap.data() + static_cast<size_t>(r - newLo) * rowBytes, from, rowBytes);
    }
    originals.swap(snap);
    lo = newLo;
    const auto original = [&](int r) -> const uint8_t* {
      return r >= lo && r < last ? originals.data() + static_cast<size_t>(r - lo) * rowBytes : Bmp.ScanLine(r);
    };
    const auto padded = [&](int v) -> const uint8_t* {
      const int sy = PaddedSource(v, h, pass.mirror);
      return sy < 0 ? nullptr : original(sy);
    };
    const int grain = std::max(1, (b - a + ThreadCount() - 1) / ThreadCount());
    ParallelFor(a, b, grain, [&](int first, int end) {
      std::vector<int> vs(static_cast<size_t>(w + 2 * kDetailPad) * 3, 0);
      for (int v = first + kDetailPad - 4; v < first + kDetailPad - 4 + kDetailWindow; ++v)
        AccumulatePaddedRow<1>(vs, padded(v), w, pass.mirror);
      for (int y = first; y < end; ++y) {
        if (y > first) {
          AccumulatePaddedRow<1>(vs, padded(y + kDetailPad + 4), w, pass.mirror);
          AccumulatePaddedRow<-1>(vs, padded(y + kDetailPad - 5), w, pass.mirror);
        }
        pass.Row(vs, original(y), Bmp.ScanLine(y));
      }
    });
    if (PumpsAfterRow(b - 1, h)) rt::host().ProcessMessages();
    // The four rows above the next batch, as they were.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(rowBytes);
    carried.assign(originals.begin() + (std::max(lo, b - kAbove) - lo) * stride, originals.begin() + (b - lo) * stride);
    lo = std::max(lo, b - kAbove);
    a = b;
  }
}

}  // namespace

void EnhanceDetail(Bitmap& Bmp, int Percent, DetailFarSides FarSides) {
  BusyCursor cursor;
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) return;
  const size_t rowBytes = static_cast<size_t>(w) * 3;

  DetailPass pass;
  pass.percent = Percent;
  pass.mirror = FarSides == DetailFarSides::Mirror;
  // Without the mirror the last row and column keep their values.
  pass.rows = pass.mirror ? h : h - 1;
  pass.columns = pass.mirror ? w : w - 1;
  // Ref = (A + 2N) div 3 for every neighbour mean N, per channel (b, g, r).
  const int64_t avg[3] = {rt::Form1.AverageBlue, rt::Form1.AverageGreen, rt::Form1.AverageRed};
  constexpr int64_t kSmall = int64_t{1} << 20;
  pass.small = Percent >= -1024 && Percent <= 1024;
  for (int64_t a : avg) pass.small = pass.small && a > -kSmall && a < kSmall;
  for (int ch = 0; ch < 3; ++ch)
    for (int n = 0; n < 256; ++n) {
      pass.ref64[ch][n] = (avg[ch] + 2 * n) / 3;
      pass.ref32[ch][n] = static_cast<int>(pass.small ? pass.ref64[ch][n] : 0);
    }

  if (ThreadCount() > 1 && static_cast<int64_t>(w) * h >= kFilterPoolFromPixels) {
    EnhanceDetailPooled(Bmp, pass);
    return;
  }

  // The window's nine padded rows summed column by column; the sums slide
  // down one row per output row. Rows are written as they are done, so the
  // last five original rows are kept for the rows leaving the window (and
  // for those the mirror reads back below the last row).
  std::vector<int> vs(static_cast<size_t>(w + 2 * kDetailPad) * 3, 0);
  std::vector<std::vector<uint8_t>> kept(5, std::vector<uint8_t>(rowBytes));
  int y = 0;
  auto paddedRow = [&](int v) -> const uint8_t* {
    const int sy = PaddedSource(v, h, pass.mirror);
    if (sy < 0) return nullptr;
    return sy < y ? kept[static_cast<size_t>(sy % 5)].data() : Bmp.ScanLine(sy);
  };
  for (int v = kDetailPad - 4; v < kDetailPad - 4 + kDetailWindow; ++v)
    AccumulatePaddedRow<1>(vs, paddedRow(v), w, pass.mirror);

  for (; y < pass.rows; ++y) {
    if (y > 0) {
      AccumulatePaddedRow<1>(vs, paddedRow(y + kDetailPad + 4), w, pass.mirror);
      AccumulatePaddedRow<-1>(vs, paddedRow(y + kDetailPad - 5), w, pass.mirror);
    }
    std::vector<uint8_t>& original = kept[static_cast<size_t>(y % 5)];
    std::memcpy(original.data(), Bmp.ScanLine(y), rowBytes);
    pass.Row(vs, original.data(), Bmp.ScanLine(y));
    if (PumpsAfterRow(y, h)) rt::host().ProcessMessages();
  }
}

// ---- Adaptive sharpen ----

namespace {

// n div d truncating toward zero, for |n| <= 255 * 255, by one multiply where
// the divisor allows: with m = floor(2^32 / |d|) + 1 the quotient of |n| is
// exact while |n| * |d| < 2^32 and |d| < 2^16.
class TruncatingDivisor {
 public:
  explicit TruncatingDivisor(int d) : d_(d), sign_(d < 0 ? -1 : 0) {
    const int64_t a = d < 0 ? -int64_t{d} : int64_t{d};
    fast_ = a >= 1 && a < 65536;
    m_ = fast_ ? (uint64_t{1} << 32) / static_cast<uint64_t>(a) + 1 : 0;
  }
  // Branch-free on the sign of n, which changes from pixel to pixel.
  int Quotient(int n) const {
    if (!fast_) return n / d_;
    const int sn = n >> 31;  // all ones when n < 0
    const int q = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>((n ^ sn) - sn)) * m_) >> 32);
    const int s = sn ^ sign_;
    return (q ^ s) - s;
  }

 private:
  int d_;
  int sign_;
  bool fast_;
  uint64_t m_;
};

}  // namespace

void AdaptiveSharpen(const Bitmap& Src, Bitmap& Dst, int Strength) {
  const int divisor = 256 - Strength;
  // There is no sharpening at Strength 256 (the step would divide by zero).
  if (divisor == 0) return;
  const int w = std::min(Src.Width(), Dst.Width()), h = std::min(Src.Height(), Dst.Height());
  if (w < 5 || h < 5) return;
  const TruncatingDivisor div(divisor);
  // Given the same bitmap twice, the two pixels to the left of x hold their
  // sharpened values when x is reached; they are carried along in registers.
  const bool inPlace = &Src == &Dst;
  const size_t bytes = static_cast<size_t>(w) * 3;
  std::vector<int> cs(bytes), rest(bytes);
  for (int y = 2; y <= h - 3; ++y) {
    // Rows y - 2, y - 1, y + 1, y + 2 do not change while row y is written.
    const uint8_t* r0 = Src.ScanLine(y - 2);
    const uint8_t* r1 = Src.ScanLine(y - 1);
    const uint8_t* r3 = Src.ScanLine(y + 1);
    const uint8_t* r4 = Src.ScanLine(y + 2);
    for (size_t i = 0; i < bytes; ++i) cs[i] = r0[i] + r1[i] + r3[i] + r4[i];
    const uint8_t* mid = Src.ScanLine(y);
    // The window less its centre and its two left neighbours, which are not
    // written yet at any point of the row.
    for (size_t k = 6; k + 6 < bytes; ++k) rest[k] = cs[k - 6] + cs[k - 3] + cs[k] + cs[k + 3] + cs[k + 6] + mid[k + 3] + mid[k + 6];
    uint8_t* out = Dst.ScanLine(y);
    int left2[3] = {mid[0], mid[1], mid[2]};
    int left1[3] = {mid[3], mid[4], mid[5]};
    for (int x = 2; x <= w - 3; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      int c[3], mean[3];
      for (size_t ch = 0; ch < 3; ++ch) {
        c[ch] = mid[i + ch];
        mean[ch] = (rest[i + ch] + left2[ch] + left1[ch]) / 24;
      }
      const int d = std::abs((c[2] - mean[2]) + (c[1] - mean[1]) + (c[0] - mean[0])) / 3;
      for (size_t ch = 0; ch < 3; ++ch) {
        const int v = c[ch] + div.Quotient((c[ch] - mean[ch]) * d);
        const uint8_t o = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        out[i + ch] = o;
        left2[ch] = left1[ch];
        left1[ch] = inPlace ? o : c[ch];
      }
    }
  }
}

}  // namespace quill

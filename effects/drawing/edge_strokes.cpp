#include "effects/drawing/edge_strokes.h"

#include <algorithm>

#include "imaging/finishing.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

namespace edges {

void GreyRow(const uint8_t* row, int width, int* grey) {
  for (int x = 0; x < width; ++x, row += 3) grey[x] = GreyOf(row);
}

GreyWindow::GreyWindow(const Bitmap& src, int y) : y_(y) {
  const int w = src.Width();
  store_.assign(static_cast<size_t>(w) * 3, 0);
  for (int i = 0; i < 3; ++i) {
    rows_[i] = store_.data() + static_cast<size_t>(w) * i;
    GreyRow(src.ScanLine(y - 1 + i), w, rows_[i]);
  }
}

void GreyWindow::Advance(const Bitmap& src) {
  ++y_;
  int* recycled = rows_[0];
  rows_[0] = rows_[1];
  rows_[1] = rows_[2];
  rows_[2] = recycled;
  if (y_ + 1 < src.Height()) GreyRow(src.ScanLine(y_ + 1), src.Width(), rows_[2]);
}

void MakeWhitePage(const Bitmap& Src, Bitmap& Dst) {
  if (Dst.Format() != PixelFormat::pf24bit) {
    Dst.Clear();
    Dst.SetPixelFormat(PixelFormat::pf24bit);
  }
  // A new size is filled with the brush colour: the white page.
  Dst.CanvasSettings().Brush.Color = clWhite;
  Dst.SetSize(Src.Width(), Src.Height());
}

}  // namespace edges

namespace {

// Stop polling, pumping and the drawing refresh come every so many rows.
constexpr int kPumpRows = 20;

// With more than one thread, pictures of at least this many pixels have
// their strokes found and drawn on the pool.
constexpr int64_t kPooledFromPixels = int64_t{1} << 16;

// One row's edge stroke: its column, direction, darkness and steps.
struct RowStroke {
  int x;
  double cos_a, sin_a;
  int d0, n;
};

// Draws the part of a stroke through (x, y) that falls on rows r0 .. r1 - 1,
// as StrokePage::Stroke draws it there. A pixel's darkenings lower it by
// their sum, down to 0, in any order, so strokes that cross the same rows
// can be drawn band by band side by side.
void StrokeOnRows(const edges::StrokePage& page, const RowStroke& s, int y, int r0, int r1) {
  for (int k = 0; k <= s.n; ++k) {
    const int d = s.d0 - k;
    if (d <= 0) return;
    const int dx = static_cast<int>(std::floor(k * s.cos_a));
    const int dy = static_cast<int>(std::floor(k * s.sin_a));
    if (y - dy >= r0 && y - dy < r1) page.Darken(s.x - dx, y - dy, d);
    if (y + dy >= r0 && y + dy < r1) page.Darken(s.x + dx, y + dy, d);
  }
}

// The strokes of the rows between two pumps, found and then drawn on the
// pool: the rows' gradients in ranges of rows, then the strokes in bands of
// the rows they reach, each band drawing what falls on it. The page after
// the last of the rows is the page one row after another leaves.
class PooledStrokes {
 public:
  PooledStrokes(const Bitmap& Src, Bitmap& Dst, int Threshold, int Length, int Strength)
      : src_(Src), page_(Dst), threshold_(Threshold), strength_(Strength), offset_((150 - Length) / 4) {}

  // Rows first .. last - 1 (inside 1 .. height - 2).
  void Rows(int first, int last) {
    if (static_cast<int>(rows_.size()) < last - first) rows_.resize(static_cast<size_t>(last - first));
    const int ranges = std::min(last - first, 2 * ThreadCount());
    const int grain = (last - first + ranges - 1) / ranges;
    ParallelFor(first, last, grain, [&](int a, int b) {
      edges::GreyWindow grey(src_, a);
      for (int y = a; y < b; ++y) {
        if (y > a) grey.Advance(src_);
        Find(grey, rows_[static_cast<size_t>(y - first)]);
      }
    });
    // How far the strokes reach up or down: a stroke's step k moves at most
    // k rows, and it ends before its darkness reaches 0.
    int reach = 0;
    for (int y = first; y < last; ++y)
      for (const RowStroke& s : rows_[static_cast<size_t>(y - first)]) reach = std::max(reach, std::min(s.n, s.d0 - 1));
    const int top = std::max(first - reach, 0), bottom = std::min(last + reach, page_.height - 1);
    if (top >= bottom) return;
    const int bands = std::min(bottom - top, 2 * ThreadCount());
    const int bandRows = (bottom - top + bands - 1) / bands;
    ParallelFor(top, bottom, bandRows, [&](int r0, int r1) {
      for (int y = std::max(first, r0 - reach); y < std::min(last, r1 + reach); ++y)
        for (const RowStroke& s : rows_[static_cast<size_t>(y - first)]) StrokeOnRows(page_, s, y, r0, r1);
    });
  }

 private:
  void Find(const edges::GreyWindow& grey, std::vector<RowStroke>& out) const {
    out.clear();
    for (int x = 1; x <= src_.Width() - 2; ++x) {
      const edges::Gradient g = edges::SobelAt(grey, x);
      if (!edges::IsEdge(g, threshold_)) continue;
      const double theta = rt::SobelAngle(g.Gx, g.Gy);
      const int n = (g.F / 4) * strength_ / 50;
      const int d0 = (g.F / 2) * strength_ / 50 - offset_;
      out.push_back(RowStroke{x, std::cos(theta), std::sin(theta), d0, n});
    }
  }

  const Bitmap& src_;
  const edges::StrokePage page_;
  int threshold_, strength_, offset_;
  std::vector<std::vector<RowStroke>> rows_;
};

}  // namespace

void DrawEdgeStrokes(const Bitmap& Src, Bitmap& Dst, int Threshold, int Length, int Strength) {
  using namespace edges;
  MakeWhitePage(Src, Dst);
  const int w = Src.Width(), h = Src.Height();
  // After row y: its progress and, every kPumpRows rows, a pump; false
  // once a stop is asked for, with the status bar put back (the caller
  // stops as well). A preview shows neither.
  const auto afterRow = [h](int y) {
    if (rt::IsPreviewRun()) return true;
    ShowProgress(y * 100 / h, 99, 1, 2);
    if (y % kPumpRows != 0) return true;
    rt::host().ProcessMessages();
    rt::host().RefreshDrawing();
    if (!rt::Form2.StopRequested) return true;
    ShowProgress(101, 100, 1, 1);
    return false;
  };
  if (w >= 3 && h >= 3) {
    if (ThreadCount() > 1 && static_cast<int64_t>(w) * h >= kPooledFromPixels) {
      // The rows up to each pump side by side, then that pump.
      PooledStrokes strokes(Src, Dst, Threshold, Length, Strength);
      for (int first = 1; first <= h - 2;) {
        const int last = std::min((first / kPumpRows + 1) * kPumpRows, h - 2) + 1;
        strokes.Rows(first, last);
        for (int y = first; y < last; ++y)
          if (!afterRow(y)) return;
        first = last;
      }
      ApplyFinishing(Dst, Dst);
      return;
    }
    const StrokePage page(Dst);
    const int offset = (150 - Length) / 4;
    GreyWindow grey(Src, 1);
    for (int y = 1; y <= h - 2; ++y) {
      if (y > 1) grey.Advance(Src);
      for (int x = 1; x <= w - 2; ++x) {
        const Gradient g = SobelAt(grey, x);
        if (!IsEdge(g, Threshold)) continue;
        const double theta = rt::SobelAngle(g.Gx, g.Gy);
        const int n = (g.F / 4) * Strength / 50;
        const int d0 = (g.F / 2) * Strength / 50 - offset;
        page.Stroke(x, y, std::cos(theta), std::sin(theta), d0, n);
      }
      if (!afterRow(y)) return;
    }
  }
  ApplyFinishing(Dst, Dst);
}

}  // namespace quill

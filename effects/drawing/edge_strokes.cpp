#include "effects/drawing/edge_strokes.h"

#include "imaging/finishing.h"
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

}  // namespace

void DrawEdgeStrokes(const Bitmap& Src, Bitmap& Dst, int Threshold, int Length, int Strength) {
  using namespace edges;
  MakeWhitePage(Src, Dst);
  const int w = Src.Width(), h = Src.Height();
  if (w >= 3 && h >= 3) {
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
      if (!rt::IsPreviewRun()) {
        ShowProgress(y * 100 / h, 99, 1, 2);
        if (y % kPumpRows == 0) {
          rt::host().ProcessMessages();
          rt::host().RefreshDrawing();
          if (rt::Form2.StopRequested) {
            // Put the status bar back; the caller stops as well.
            ShowProgress(101, 100, 1, 1);
            return;
          }
        }
      }
    }
  }
  ApplyFinishing(Dst, Dst);
}

}  // namespace quill

/*
 * Keeps the state of a crop drag and works out the rectangles for cropping, edge scrolling and the
 * full-screen view. A drag runs through BeginCropSelection, then DrawCropSelection for each move,
 * then EndCropSelection; the copy taken at the start serves both to erase the previous outline and
 * to restore the picture. A non-empty CropOriginal is what marks a drag as active.
 * CropRectangleOnRelease takes plain numbers, so it does not depend on the copies still being
 * there.
 */
#include "app/main/crop_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "imaging/colour.h"

namespace quill::app {

namespace {

constexpr double kSameProportions = 0.2;

// Copies Src's pixels inside [x1, x2) x [y1, y2), clipped to both pictures
// (which have the same size), into Dst at the same place.
void CopyPixels(Bitmap& Dst, const Bitmap& Src, int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min({x2, Dst.Width(), Src.Width()});
  y2 = std::min({y2, Dst.Height(), Src.Height()});
  if (x1 >= x2 || y1 >= y2) return;
  // One pixel size serves both pictures, so they must share a format; DrawCropSelection converts
  // its picture to 24 bits for this reason.
  const int bpp = Dst.BytesPerPixel();
  for (int y = y1; y < y2; ++y)
    std::memcpy(Dst.ScanLine(y) + x1 * bpp, Src.ScanLine(y) + x1 * bpp, static_cast<size_t>((x2 - x1) * bpp));
}

// The dotted outline: the path from (l, t) to (r, t), (r, b), (l, b) and
// back, each point black or white by its place along the path.
class DottedPath {
 public:
  explicit DottedPath(Bitmap& b) : b_(b) {}

  void Line(int x1, int y1, int x2, int y2) {
    // Each step moves by the sign of the difference, so the line must be horizontal or vertical;
    // another slope could miss the end point and never stop. Equal points plot nothing.
    const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    // The end point is left out, as the next line starts there.
    for (int x = x1, y = y1; x != x2 || y != y2; x += dx, y += dy) Plot(x, y);
  }

 private:
  void Plot(int x, int y) {
    // Counted before the bounds check and carried on from line to line, so clipping and corners do
    // not shift the pattern: steps 0 to 2 are black, 3 to 5 white.
    const bool dot = (step_++ / kCropDotLength) % 2 == 0;
    if (x < 0 || y < 0 || x >= b_.Width() || y >= b_.Height()) return;
    uint8_t* p = b_.ScanLine(y) + x * b_.BytesPerPixel();
    const uint8_t v = dot ? 0 : 255;
    p[0] = p[1] = p[2] = v;
  }

  Bitmap& b_;
  int step_ = 0;
};

}  // namespace

// At zoom 200, position 7 gives 3 and -7 gives -3. A zoom of zero or less returns the position
// unchanged instead of dividing by it.
int PicturePixel(int Position, int Zoom) { return Zoom > 0 ? Position * 100 / Zoom : Position; }

void BeginCropSelection(CropSelection& s, const Bitmap& Picture, int X, int Y, int Zoom) {
  s.CropStartX = PicturePixel(X, Zoom);
  s.CropStartY = PicturePixel(Y, Zoom);
  s.CropOriginal = Picture;
  s.CropOriginal.SetPixelFormat(PixelFormat::pf24bit);
  s.CropFaded = s.CropOriginal;
  AdjustBrightness(s.CropFaded, kCropFadePercent);
  s.DragStartX = X;
  s.DragStartY = Y;
}

void DrawCropSelection(CropSelection& s, Bitmap& Picture, int X, int Y, int Zoom) {
  if (!s.Active()) return;
  Picture.SetPixelFormat(PixelFormat::pf24bit);
  // DragStartX and DragStartY still hold the previous pointer position here, and must until the
  // old outline is erased.
  const int px = PicturePixel(s.DragStartX, Zoom), py = PicturePixel(s.DragStartY, Zoom);
  // The upper bounds are exclusive while the outline includes its last column and row: a drag from
  // column 10 to 30 has to restore up to 30, hence the + 1.
  CopyPixels(Picture, s.CropOriginal, std::min(px, s.CropStartX) - 1, std::min(py, s.CropStartY) - 1,
             std::max(px, s.CropStartX) + 1, std::max(py, s.CropStartY) + 1);
  s.DragStartX = X;
  s.DragStartY = Y;

  const int x = PicturePixel(X, Zoom), y = PicturePixel(Y, Zoom);
  const int left = std::max(std::min(x, s.CropStartX), 0);
  const int top = std::max(std::min(y, s.CropStartY), 0);
  const int right = std::min(std::max(x, s.CropStartX), Picture.Width() - 1);
  const int bottom = std::min(std::max(y, s.CropStartY), Picture.Height() - 1);
  CopyPixels(Picture, s.CropFaded, left, top, right, bottom);
  DottedPath path(Picture);
  path.Line(left, top, right, top);
  path.Line(right, top, right, bottom);
  path.Line(right, bottom, left, bottom);
  path.Line(left, bottom, left, top);
}

CropRectangle CropRectangleOnRelease(int StartX, int StartY, int X, int Y, int Zoom, int PictureWidth,
                                     int PictureHeight) {
  const int x = PicturePixel(X, Zoom), y = PicturePixel(Y, Zoom);
  CropRectangle r{StartX, StartY, x + 1, y + 1};
  if (r.Left > r.Right) {
    r.Right = r.Left;
    r.Left = x - 1;
  }
  if (r.Top > r.Bottom) {
    r.Bottom = r.Top;
    r.Top = y - 1;
  }
  // Releasing at column -20 after a start at 5 gives -21 and 5 before this, and 0 to 4 is kept.
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, PictureWidth);
  r.Bottom = std::min(r.Bottom, PictureHeight);
  return r;
}

void EndCropSelection(CropSelection& s, Bitmap& Picture) {
  if (!s.Active()) return;
  Picture = std::move(s.CropOriginal);
  // Active() tests this bitmap, so clearing it is what ends the drag.
  s.CropOriginal.Clear();
  s.CropFaded.Clear();
}

int EdgeScrollStep(int Pointer, int PaneExtent, int PicturePosition, int PictureExtent) {
  if (Pointer < kEdgeScrollMargin && PicturePosition < 0) return kEdgeScrollStep;
  // With a pane of 500 and a picture of 800, the end border is reached at position -300; scrolling
  // stops there.
  if (Pointer > PaneExtent - kEdgeScrollMargin && PicturePosition > PaneExtent - PictureExtent)
    return -kEdgeScrollStep;
  return 0;
}

PaneRect FullScreenPictureRect(int ScreenWidth, int ScreenHeight, int PictureWidth, int PictureHeight) {
  const PaneRect screen{0, 0, ScreenWidth, ScreenHeight};
  if (PictureWidth <= 0 || PictureHeight <= 0 || ScreenWidth <= 0 || ScreenHeight <= 0) return screen;
  const double rs = static_cast<double>(ScreenWidth) / ScreenHeight;
  const double ri = static_cast<double>(PictureWidth) / PictureHeight;
  // A 1600 x 1000 picture on a 1920 x 1080 screen differs by about 0.18 and is stretched to the
  // whole screen.
  if (std::fabs(rs - ri) < kSameProportions) return screen;
  // Height for a width and width for a height, by the picture's proportions.
  const auto heightFor = [ri](int width) {
    // The ratio is cut to whole percents first: at proportions 1.5, a width of 1200 gives 66 x
    // 1200 / 100 = 792, not 800.
    return static_cast<int64_t>(std::floor(100 / ri)) * width / 100;
  };
  const auto widthFor = [ri](int height) {
    return static_cast<int64_t>(std::floor(ri * 100)) * height / 100;
  };
  int64_t left = 0, top = 0, width = 0, height = 0;
  if (PictureWidth > PictureHeight) {
    width = ScreenWidth;
    height = heightFor(ScreenWidth);
    top = (ScreenHeight - height) / 2;
    // An 800 x 600 picture on 1920 x 1080 would be 1440 high, so it becomes 1436 x 1080 with left
    // at 242.
    if (height > ScreenHeight) {
      height = ScreenHeight;
      width = widthFor(ScreenHeight);
      top = 0;
      left = (ScreenWidth - width) / 2;
    }
  } else {
    height = ScreenHeight;
    width = widthFor(ScreenHeight);
    left = (ScreenWidth - width) / 2;
    if (width > ScreenWidth) {
      width = ScreenWidth;
      height = heightFor(ScreenWidth);
      left = 0;
      top = (ScreenHeight - height) / 2;
    }
  }
  // A picture over 100 times as wide as high gets a ratio of 0 percent, and so a height of 0,
  // which is raised to 1 here.
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max<int64_t>(width, 1)),
          static_cast<int>(std::max<int64_t>(height, 1))};
}

}  // namespace quill::app

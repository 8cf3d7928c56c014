#include "effects/painting/cartoon1.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/painting/painting3.h"
#include "effects/painting/region_growing.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kGrowthSteps = 85;
constexpr int kPasses = 3;
constexpr int kSweeps = 36;
// The block merge of the cartoon: a neighbour joins below (R + G + B) div 30 + 15.
constexpr int kMergeAllowance = 15;
constexpr int kDrawOutlineEvery = 25;
constexpr int kOutlineRowsPerRange = 128;
constexpr int kRowsPerRange = 64;
constexpr int kLocalContrast = 50;
constexpr int kPaintedMax = 254;
// How far in the border is drawn again (see the third pass).
constexpr int kBorderLines = 4;

struct CartoonSliders {
  int T1, T2, T5, T3, T4;
};

// Calls Visit(x, y) for each pixel of the outer `Lines` rows and columns,
// rows first, then the columns between them.
template <typename Visit>
void ForEachBorderPixel(int W, int H, int Lines, Visit&& visit) {
  for (int y = 0; y < H; ++y) {
    if (y < Lines || y >= H - Lines) {
      for (int x = 0; x < W; ++x) visit(x, y);
      continue;
    }
    for (int x = 0; x < std::min(Lines, W); ++x) visit(x, y);
    for (int x = std::max(W - Lines, Lines); x < W; ++x) visit(x, y);
  }
}

inline bool Hidden() { return !Form4.Visible; }
// Partial pictures go onto the drawing only in a full-size run.
inline bool DrawsOnDrawing() { return Form1.Busy && Hidden() && !Form1.ManualBrushMode; }

void ShowOnDrawing(const Bitmap& Dst) {
  Canvas(Form1.Image2).Draw(0, 0, Dst);
  host().RefreshDrawing();
}

// A stop after pass 1: the progress display is closed.
bool StoppedLate() {
  if (!Form2.StopRequested) return false;
  ShowProgress(101, 100, kPasses, kPasses);
  return true;
}

// Each pixel on its own, so the rows are shared out on the pool.
void Posterize(Bitmap& Dst) {
  ParallelFor(0, Dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* d = Dst.ScanLine(y);
      for (size_t i = 0; i < static_cast<size_t>(Dst.Width()) * 3; ++i)
        d[i] = static_cast<uint8_t>(PosterizeChannel(d[i]));
    }
  });
}

// A 3 x 3 mean in place, so the pixels above and to the left are
// read already blurred; the one-pixel frame keeps the source.
void BlurInPlace(Bitmap& B) {
  const int W = B.Width(), H = B.Height();
  for (int y = 1; y + 1 < H; ++y) {
    const uint8_t* up = B.ScanLine(y - 1);
    uint8_t* mid = B.ScanLine(y);
    const uint8_t* down = B.ScanLine(y + 1);
    for (int x = 1; x + 1 < W; ++x) {
      const size_t o = static_cast<size_t>(x) * 3;
      for (int c = 0; c < 3; ++c) {
        const size_t l = o - 3 + c, m = o + c, r = o + 3 + c;
        const int sum = up[l] + up[m] + up[r] + mid[l] + mid[m] + mid[r] + down[l] + down[m] + down[r];
        mid[m] = static_cast<uint8_t>(sum / 9);
      }
    }
  }
}

// The frame BlurInPlace keeps, blurred after it: each pixel the mean of its
// window, the pixels past the border repeating the border's.
void BlurFrame(Bitmap& B) {
  const int W = B.Width(), H = B.Height();
  ForEachBorderPixel(W, H, 1, [&](int x, int y) {
    int sum[3] = {0, 0, 0};
    for (int v = y - 1; v <= y + 1; ++v) {
      const uint8_t* row = B.ScanLine(std::clamp(v, 0, H - 1));
      for (int u = x - 1; u <= x + 1; ++u)
        for (int c = 0; c < 3; ++c) sum[c] += row[static_cast<size_t>(std::clamp(u, 0, W - 1)) * 3 + c];
    }
    for (int c = 0; c < 3; ++c) B.ScanLine(y)[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(sum[c] / 9);
  });
}

// The blurred gradient at (x, y), 1 <= x <= W - 2, 1 <= y <= H - 2.
int OutlineGradient(const RowTable<>& blur, int x, int y) {
  const size_t o = static_cast<size_t>(x) * 3;
  const uint8_t* up = blur[y - 1] + o;
  const uint8_t* down = blur[y + 1] + o;
  const uint8_t* left = blur[y] + o - 3;
  const uint8_t* right = blur[y] + o + 3;
  int g = 0;
  for (int c = 0; c < 3; ++c) g += std::abs(up[c] - down[c]) + std::abs(left[c] - right[c]);
  g /= 3;
  return g > 255 ? 255 : g;
}

// The stronger the gradient past the limit, the darker.
void DarkenOutline(uint8_t* d, int g, int limit) {
  if (g <= limit) return;
  for (int c = 0; c < 3; ++c) {
    const int v = d[c] - 2 * g + 1;
    d[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

// The outline columns x0 .. x1 - 1 of Dst from the blurred picture. Each
// pixel reads only the blurred picture and darkens only itself, so the rows
// are shared out on the pool.
void OutlineColumns(const RowTable<>& blur, const RowTable<>& dst, int x0, int x1, int H, int limit) {
  ParallelFor(1, H - 1, kOutlineRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y)
      for (int x = x0; x < x1; ++x) DarkenOutline(dst[y] + static_cast<size_t>(x) * 3, OutlineGradient(blur, x, y), limit);
  });
}

// The outer kBorderLines rows and columns of a picture, their pixels in the
// order ForEachBorderPixel visits them: the lines the mend draws again are
// kept and worked on here instead of on copies of the whole picture.
struct Frame {
  int W, H;
  std::vector<uint8_t> px;  // B, G, R per pixel

  Frame(int w, int h) : W(w), H(h) {}
  // Calls Visit(x, y, pixel) for each frame pixel and its bytes here.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    size_t i = 0;
    ForEachBorderPixel(W, H, kBorderLines, [&](int x, int y) {
      visit(x, y, px.data() + i);
      i += 3;
    });
  }
  // Each frame pixel (x, y) takes the pixel of Bmp that From moves (x, y) to.
  template <typename From>
  void Take(const Bitmap& Bmp, From&& from) {
    px.clear();
    ForEachBorderPixel(W, H, kBorderLines, [&](int x, int y) {
      int fx = x, fy = y;
      from(fx, fy);
      const uint8_t* p = Bmp.ScanLine(fy) + static_cast<size_t>(fx) * 3;
      px.insert(px.end(), p, p + 3);
    });
  }
  void Take(const Bitmap& Bmp) {
    Take(Bmp, [](int&, int&) {});
  }
  void PutInto(Bitmap& Bmp) {
    ForEach([&](int x, int y, const uint8_t* p) { std::copy_n(p, 3, Bmp.ScanLine(y) + static_cast<size_t>(x) * 3); });
  }
};

// The pixel a frame pixel takes when the outer `Lines` lines take the
// colours they mirror across their inner edge (what MirrorBorderFromInside
// gives a picture more than twice `Lines` wide and high).
inline int Mirrored(int v, int n, int Lines) {
  if (v < Lines) return 2 * Lines - 1 - v;
  if (v >= n - Lines) return 2 * n - 2 * Lines - 1 - v;
  return v;
}

// The outlines of the frame's pixels from the blurred picture with its
// frame blurred too: the outer line takes the outline of the line just
// inside it, having no neighbour past the border. Along the top and left
// the outer two take the outline of the third: the blur runs in place from
// the top left, so there the line next to the frame was blurred from the
// unblurred frame and outlined darker than the lines inside it. Along the
// right too: the column next to the frame measures its step across to the
// frame, which is blurred after the inside and steps from the columns
// blurred in place, so it was outlined unlike the lines inside it (the outer
// two 15 levels darker on the busy test picture at 320 x 200 at factory
// values and at most of the sliders' ends, 14 lighter at others).
void OutlineFrame(const RowTable<>& blur, Frame& frame, int limit) {
  const int W = frame.W, H = frame.H;
  frame.ForEach([&](int x, int y, uint8_t* d) {
    const int ix = std::clamp(x, 2, W - 3), iy = std::clamp(y, 2, H - 2);
    DarkenOutline(d, OutlineGradient(blur, ix, iy), limit);
  });
}

// A pixel still white takes the source colour, capped at 254.
inline void FillWhitePixel(const uint8_t* s, uint8_t* d) {
  if (d[0] != 255 || d[1] != 255 || d[2] != 255) return;
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] > kPaintedMax ? kPaintedMax : s[c]);
}

void FillWhiteFromSource(const Bitmap& Src, Bitmap& Dst) {
  ParallelFor(0, Dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* s = Src.ScanLine(y);
      uint8_t* d = Dst.ScanLine(y);
      for (int x = 0; x < Dst.Width(); ++x, s += 3, d += 3) FillWhitePixel(s, d);
    }
  });
}

void FillWhiteFromSource(const Bitmap& Src, Frame& frame) {
  frame.ForEach([&](int x, int y, uint8_t* d) { FillWhitePixel(Src.ScanLine(y) + static_cast<size_t>(x) * 3, d); });
}

void CopyPicture(const Bitmap& Src, Bitmap& Dst) {
  const CanvasState settings = Dst.CanvasSettings();
  Dst = Src;
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.CanvasSettings() = settings;
}

void EndRun(const Bitmap& Dst) {
  if (DrawsOnDrawing()) ShowOnDrawing(Dst);
  host().SetBusyCursor(false);
  Form1.Busy = false;
}

}  // namespace

void ApplyCartoonify(const Bitmap& Src, Bitmap& Dst) {
  const CartoonSliders t{Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                         Form4.TrackBar3.Position(), Form4.TrackBar4.Position()};
  const int W = Src.Width(), H = Src.Height();
  if (static_cast<int64_t>(W) * H < kRegionMinPixels) {
    CopyPicture(Src, Dst);
    EndRun(Dst);
    return;
  }
  // A white page, and a marker picture of the regions grown.
  Bitmap marker(W, H);
  if (DrawsOnDrawing()) {
    Form1.Image2.Fill(clWhite);
    host().RefreshDrawing();
  }
  Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(W, H);
  Dst.Fill(clWhite);
  if (Hidden()) ShowProgress(0, kGrowthSteps, 1, kPasses);

  // First pass: regions grown from the source in plain colours.
  region::GrowthRules rules;
  rules.colouring = region::GrowthRules::Colouring::Plain;
  rules.T1 = t.T1;
  rules.T2 = t.T2;
  rules.progressPasses = kPasses;
  rules.progressOnlyHidden = true;
  rules.drawOnlyHidden = true;
  rules.stopAfterColourPass = true;
  if (!region::GrowRegions(Src, Dst, marker, rules)) return;
  // Fewer colours.
  if (Hidden()) ShowProgress(100, 100, 1, kPasses);
  Posterize(Dst);
  if (Hidden()) ShowProgress(0, kSweeps - 1, 2, kPasses);
  if (Form2.StopRequested) return;

  // Second pass: neighbouring blocks merged, sweep after sweep, then the
  // brightness.
  for (int j = 0; j < kSweeps; ++j) {
    if (Hidden()) ShowProgress(j, kSweeps - 1, 2, kPasses);
    MergeBlockPass(Dst, j % 2, kMergeAllowance, true);
    if (StoppedLate()) return;
  }
  if (Hidden()) ShowProgress(100, 100, 2, kPasses);
  // The outer lines are drawn again on a copy: fewer patches reach them,
  // and the outlines had no neighbour past the border (the outer line) or
  // read the photograph's own grain there (the line inside it). The drawing
  // with those lines as they were is kept to measure the contrast's tiles
  // on, so that the mend moves nothing further in.
  const int h = (t.T5 - 50) * 2;
  const bool mend = W >= 4 * kBorderLines && H >= 4 * kBorderLines;
  AdjustBrightness(Dst, h);
  // The mended lines, and those lines as the drawing has them without the
  // mend.
  Frame mended(W, H), unmended(W, H);
  if (mend) {
    // Near the border the patches cover less: a ring's sides past it find no
    // matches, so the growth stops sooner, and the gap filling never reaches
    // the outer 2 rows and columns (its window must lie inside the patch's
    // box). Twice as many pixels of the outer lines stay unpainted as inside,
    // and took the photograph itself: a frame of its texture; and the patches
    // the border cuts came out darker than those inside them (5 to 10 levels
    // along the outer 2 lines of a busy photograph). Every pixel of the outer
    // kBorderLines lines takes the colour of the pixel it mirrors across their
    // inner edge (white too where that one is); the last of them, once left with
    // its own colour where the growth had painted it, kept the darker patches
    // there (18 levels darker on the right of a busy picture with the fourth
    // slider at its most, 16 on the left with the second at its least).
    mended.Take(Dst, [&](int& x, int& y) {
      x = Mirrored(x, W, kBorderLines);
      y = Mirrored(y, H, kBorderLines);
    });
  }

  // Third pass: the outlines, from the source blurred in place.
  marker.GetCanvas().Draw(0, 0, Src);
  BlurInPlace(marker);
  if (Hidden()) ShowProgress(0, W, 3, kPasses);
  if (StoppedLate()) return;
  {
    const RowTable<> blur(marker);
    const RowTable<> dst(Dst);
    const int limit = 255 - t.T3;
    // Column by column, each reports its progress and pumps, is outlined,
    // is shown when it is every 25th, and a stop ends the run after it. The
    // columns up to a showing are outlined together once their pumps are
    // done, or up to the one whose pump brought a stop. The first showing
    // brings the whole drawing up to date, each later one the columns
    // outlined since the one before: nothing else changes.
    int shownTo = -1;
    for (int x = 1; x + 1 < W;) {
      const int band = x;
      const int upTo = std::min(W - 2, (band + kDrawOutlineEvery - 1) / kDrawOutlineEvery * kDrawOutlineEvery);
      bool stop = false;
      for (; x <= upTo && !stop; ++x) {
        if (Hidden()) {
          ShowProgress(x, W, 3, kPasses);
          host().ProcessMessages();
        }
        stop = Form2.StopRequested;
      }
      OutlineColumns(blur, dst, band, x, H, limit);
      const int last = x - 1;
      if (last % kDrawOutlineEvery == 0 && DrawsOnDrawing()) {
        if (shownTo < 0) {
          ShowOnDrawing(Dst);
        } else {
          const TRect changed = Rect(shownTo + 1, 0, last + 1, H);
          Canvas(Form1.Image2).CopyRect(changed, Dst, changed);
          host().RefreshDrawing();
        }
        shownTo = last;
      }
      if (StoppedLate()) return;
    }
    if (mend) {
      BlurFrame(marker);
      OutlineFrame(blur, mended, limit);
      unmended.Take(Dst);
      mended.PutInto(Dst);
    }
  }
  if (DrawsOnDrawing()) ShowOnDrawing(Dst);

  // Finish: the gaps take the source's colour, then contrast and saturation.
  FillWhiteFromSource(Src, Dst);
  if (mend) FillWhiteFromSource(Src, unmended);
  if (StoppedLate()) return;
  // The contrast reaches the border too: its tiles on the grid shifted by 5
  // left the outer 5 rows and columns (and the rest past the last whole
  // tile) with half the contrast of the inside, a frame of lighter texture.
  // The mended lines take the contrast of a copy measured on themselves:
  // the tiles measured without the mend set their pivots from the lighter
  // lines that were there, and darkened them. Both copies are made in the
  // marker's pixels, which the outlines no longer need.
  if (mend) {
    Bitmap work = std::move(marker);
    work.GetCanvas().Draw(0, 0, Dst);
    LocalContrast(work, kLocalContrast, true);
    Frame own(W, H);
    own.Take(work);
    work.GetCanvas().Draw(0, 0, Dst);
    unmended.PutInto(work);
    LocalContrast(work, kLocalContrast, true, &Dst);
    own.PutInto(Dst);
  } else {
    LocalContrast(Dst, kLocalContrast, true);
  }
  if (!Form2.StopRequested) AdjustSaturation(Dst, (t.T4 - 127) * 100 / 127);
  if (StoppedLate()) return;
  if (Hidden()) ShowProgress(101, 100, kPasses, kPasses);
  EndRun(Dst);
}

void PreviewCartoonify(const Bitmap& Crop, Bitmap& Dst) {
  Form1.Busy = true;
  ApplyCartoonify(Crop, Dst);
  ApplyFinishing(Dst, Dst);
  Form1.Busy = false;
}

}  // namespace quill

#include "effects/drawing/pencil_sketch.h"

#include <cstdlib>

#include "effects/drawing/edge_strokes.h"
#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr uint32_t kPencilSeed = 1969;
constexpr int kTurnDegrees = 30;
// The corners the turn adds meet the picture along its turned edges, which
// the sketch draws as edges; turned back, they lie on the outer two rows and
// columns of the result.
constexpr int kTurnedEdgeLines = 2;
// After the nearest-neighbour turns, at the bottom and right every other
// pixel of the third line is an edge of the turned border too: on the dark
// parts of a picture a dotted line, lighter than the hatching inside with
// the least edge darkening, darker with the brightest paper.
constexpr int kCheckedTurnEdgeLines = 3;
// The strip holds the shade for brightness L at column 2 L.
constexpr int kStripColumns = 2 * 255 + 1;
constexpr int kStripMinRows = 4;

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct PencilParams {
  int T1;  // edge threshold
  int T2;  // edge darkening
  int T5;  // colour amount in percent
  int T3;  // paper brightness
  int T4;  // tone spread
};

PencilParams ReadSliders() {
  const rt::TForm4State& f = rt::Form4;
  return PencilParams{f.TrackBar1.Position(), f.TrackBar2.Position(), f.TrackBar5.Position(),
                      f.TrackBar3.Position(), f.TrackBar4.Position()};
}

bool StripUsable(const Bitmap& strip) {
  return strip.Format() == PixelFormat::pf24bit && strip.Height() >= kStripMinRows &&
         strip.Width() >= kStripColumns;
}

// The state carried from pixel to pixel: the strip row in use and the
// lighten flag.
struct HatchState {
  const uint8_t* strip_row;
  bool lighten;
};

const uint8_t* StripRow(const Bitmap& strip, int row) { return strip.ScanLine(row); }

// One row of the drawing stage: analyses Src's row y and writes Dst's row
// y - 1, one pixel up and one left of the analysed pixel.
void SketchRow(const Bitmap& Src, uint8_t* out, const Bitmap& strip, int y, const PencilParams& p, bool soften,
               HatchState& st) {
  const int w = Src.Width();
  const int h3 = strip.Height();
  const uint8_t* up = Src.ScanLine(y - 1);
  const uint8_t* mid = Src.ScanLine(y);
  const uint8_t* down = Src.ScanLine(y + 1);
  const int paper = 2 * (p.T3 - 127);
  for (int x = 1; x <= w - 2; ++x) {
    const uint8_t* c = mid + static_cast<size_t>(x) * 3;
    const uint8_t* l = c - 3;                                   // (x - 1, y)
    const uint8_t* ul = up + static_cast<size_t>(x - 1) * 3;    // (x - 1, y - 1)
    const uint8_t* u = up + static_cast<size_t>(x) * 3;         // (x, y - 1)
    const uint8_t* dl = down + static_cast<size_t>(x - 1) * 3;  // (x - 1, y + 1)
    uint8_t* o = out + static_cast<size_t>(x - 1) * 3;

    const int lum = (3 * c[2] + 6 * c[1] + c[0]) / 10;
    if (rt::Random(100) > 91) {
      st.strip_row = StripRow(strip, rt::Random(h3 - 3) + 1);
      st.lighten = rt::Random(100) > 50;
    }
    int e1 = 0, e2 = 0;
    for (int k = 0; k < 3; ++k) {
      e1 += std::abs(c[k] - l[k]) + std::abs(c[k] - ul[k]);
      e2 += std::abs(c[k] - u[k]) + std::abs(c[k] - dl[k]);
    }
    e1 /= 4;
    e2 /= 4;

    if (e1 >= p.T1 || e2 >= p.T1) {
      st.lighten = rt::Random(100) > 50;
      st.strip_row = StripRow(strip, rt::Random(h3 - 3) + 1);
      int v[3];
      for (int k = 0; k < 3; ++k) v[k] = Clamp255(l[k] - 2 * p.T2 - e1 - e2 + 255);
      const int grey_part = ((100 - p.T5) * (v[0] + v[1] + v[2])) / 3;
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((p.T5 * v[k] + grey_part) / 100);
    } else {
      // Random(1) is always 0 but each draw advances the sequence.
      const int rb = rt::Random(1), rr = rt::Random(1), rg = rt::Random(1);
      const uint8_t* k = st.strip_row;
      const int col = 2 * lum;
      const int shade = (k[(col + rb) * 3 + 0] + k[(col + rr) * 3 + 2] + k[(col + rg) * 3 + 1]) / 3;
      int q[3];
      for (int j = 0; j < 3; ++j) q[j] = (l[j] / 10) * 10;
      int s = lum - shade + paper;
      if (st.lighten && !soften) s += lum / 2;
      s += (lum * p.T4) / 64 - p.T4;
      const int m = Clamp255((q[0] + q[1] + q[2]) / 3 + s);
      for (int j = 0; j < 3; ++j) o[j] = static_cast<uint8_t>((Clamp255(q[j] + s) * p.T5 + m * (100 - p.T5)) / 100);
    }
  }
}

// This effect's own soften: only pixels whose mean is exactly 1 or at least
// 254 are blurred, in place and in scan order, so a pixel sees the already
// softened neighbours above and to its left.
void SoftenNearWhiteAndBlack(Bitmap& Dst) {
  const int w = Dst.Width(), h = Dst.Height();
  for (int y = 1; y <= h - 2; ++y) {
    uint8_t* up = Dst.ScanLine(y - 1);
    uint8_t* mid = Dst.ScanLine(y);
    uint8_t* down = Dst.ScanLine(y + 1);
    for (int x = 1; x <= w - 2; ++x) {
      uint8_t* c = mid + static_cast<size_t>(x) * 3;
      const int mean = (c[0] + c[1] + c[2]) / 3;
      if (mean != 1 && mean < 254) continue;
      for (int k = 0; k < 3; ++k) {
        const size_t l = static_cast<size_t>(x - 1) * 3 + k, r = static_cast<size_t>(x + 1) * 3 + k,
                     m = static_cast<size_t>(x) * 3 + k;
        const int sum = up[l] + up[m] + up[r] + mid[l] + mid[r] + down[l] + down[m] + down[r];
        c[k] = static_cast<uint8_t>((2 * c[k] + sum) / 10);
      }
    }
  }
}

}  // namespace

void ApplyPencilSketch(const Bitmap& Src, Bitmap& Dst) {
  rt::RandomSeed = kPencilSeed;
  HatchState st{nullptr, false};
  const PencilParams p = ReadSliders();
  const bool soften = rt::Form4.CheckBox2.Checked;

  edges::MakeWhitePage(Src, Dst);
  Dst.CanvasSettings().Pen.Color = clWhite;
  const int h = Dst.Height();
  const Bitmap& strip = Builtin(rt::Form1.Image3);
  // Without the strip there is no hatching to read: leave the white page.
  if (!StripUsable(strip)) return;
  const int h3 = strip.Height();

  for (int y = 1; y <= h - 2; ++y) {
    if (rt::Form1.Busy) {
      ShowProgress(y - 1, h - 3, 2, 3);
      rt::host().ProcessMessages();
    }
    if (rt::Form2.StopRequested) {
      ShowProgress(101, 100, 1, 1);
      return;
    }
    st.strip_row = StripRow(strip, y % (h3 - 2) + 1);
    SketchRow(Src, Dst.ScanLine(y - 1), strip, y, p, soften, st);
  }

  if (soften) SoftenNearWhiteAndBlack(Dst);
  // The texture repeats with the whole tile here, unlike the common finishing.
  if (rt::Form4.CheckBox3.Checked)
    ApplyPaperTexture(Dst, Builtin(rt::Form1.Image4), TextureStrengthOf(rt::Form4.TextureList.ItemIndex),
                      TilePeriod::FullTile);
}

namespace {

// Copies the centred region of width x height out of the turned-back drawing
// into Dst, which takes that size (white wherever the drawing is smaller).
void KeepCentre(const Bitmap& turned, int width, int height, Bitmap& Dst) {
  if (Dst.Format() != PixelFormat::pf24bit) {
    Dst.Clear();
    Dst.SetPixelFormat(PixelFormat::pf24bit);
  }
  Dst.CanvasSettings().Brush.Color = clWhite;
  Dst.SetSize(width, height);
  const int left = (turned.Width() - width) / 2, top = (turned.Height() - height) / 2;
  Dst.GetCanvas().CopyRect(Rect(0, 0, width, height), turned, Rect(left, top, left + width, top + height));
}

bool Stopped() {
  if (!rt::Form2.StopRequested) return false;
  ShowProgress(101, 100, 1, 1);
  return true;
}

}  // namespace

void RunPencilSketchChain(const Bitmap& Src, Bitmap& Dst, PencilSketchTurn Turn) {
  // Src may be Dst itself: only its size is needed after the first turn.
  const int width = Src.Width(), height = Src.Height();
  Bitmap turned;
  Bitmap sketch;
  if (Turn == PencilSketchTurn::PlgBlt) {
    turned = Src;
    RotateBitmapPlgBlt(turned, static_cast<float>(kTurnDegrees), true, clBlack);
  } else {
    RotateBitmapChecked(Src, turned, kTurnDegrees);
  }
  rt::host().ProcessMessages();
  if (Stopped()) return;

  SoftenBlur(turned);
  ApplyPencilSketch(turned, sketch);
  rt::host().ProcessMessages();
  if (Stopped()) return;

  if (Turn == PencilSketchTurn::PlgBlt) {
    RotateBitmapPlgBlt(sketch, static_cast<float>(-kTurnDegrees), true, clBlack);
    turned = std::move(sketch);
  } else {
    RotateBitmapChecked(sketch, turned, -kTurnDegrees);
  }
  if (Stopped()) return;
  KeepCentre(turned, width, height, Dst);
  MendTurnedBorder(Dst, Turn);
}

void MendTurnedBorder(Bitmap& Dst, PencilSketchTurn Turn) {
  // Those lines would frame the sketch in dark strokes the inside does not
  // have: they take the hatching just inside them instead.
  MirrorBorderFromInside(Dst, kTurnedEdgeLines);
  if (Turn == PencilSketchTurn::Checked)
    MirrorBorderFromInside(Dst, kCheckedTurnEdgeLines, BorderSides::RightAndBottom);
}

}  // namespace quill

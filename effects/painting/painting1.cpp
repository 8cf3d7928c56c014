#include "effects/painting/painting1.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "effects/drawing/edge_strokes.h"
#include "effects/painting/brush_engine.h"
#include "effects/painting/paper_textures.h"
#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr TColor kPreviewPen = 0xFFBE80;
constexpr int kPreviewPenY = 200;
// The edge-ink layer: made above this edge-intensity value.
constexpr int kInkFrom = 10;
constexpr int kEdgeThreshold = 15;
constexpr int kInkDetail = 35;
// The engine's call for the ink layer: brush 10, 101 strokes a cell, test
// range 100, pass 2 (the sheet cell in row 7).
constexpr int kInkBrush = 10;
constexpr int kInkStrokes = 100;
constexpr int kInkRange = 100;
constexpr int kInkPass = 2;
constexpr int kFirstBest = 10000;
constexpr int kNoWalk = -100;
constexpr int kNoNeighbour = 500;
constexpr int kPumpIterations = 100;
constexpr int kNudgeBase = 210;
constexpr int kSaturationNudge = 102;
constexpr int kSaturationLift = 12;
constexpr int kFinalDetail = 25;
constexpr int kInkDrawnBelow = 254;
// A drawing of this width or height is not drawn on the main picture between
// passes, only refreshed.
constexpr int kNotDrawnSide = 200;

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct Sliders {
  int T1, T2, T5, T3, T4;
};

// The ink layer: the edge strokes of the source painted with the engine.
void MakeInkLayer(const Bitmap& Source, Bitmap& ink, const Sliders& t) {
  Bitmap edges;
  DrawEdgeStrokes(Source, edges, kEdgeThreshold, t.T2 / 20 + 180, t.T2 / 20 + 15);
  host().ProcessMessages();
  EnhanceDetail(edges, kInkDetail);
  ShowProgress(100, 100, 2, 4);
  host().ProcessMessages();
  StrokeEngine(edges, ink, kInkBrush, kInkStrokes, kInkRange, kInkPass);
  host().ProcessMessages();
  EnhanceDetail(ink, kInkDetail);
  host().ProcessMessages();
}

// A dab's colour now and then: saturation raised by 2 percent through the
// 0..240 model.
void NudgeSaturation(int& r, int& g, int& b) {
  uint16_t hue, lum, sat;
  ColorRGBToHLS(RGB(r, g, b), hue, lum, sat);
  const int s = std::min(kHLSMax, sat * kSaturationNudge / 100);
  const TColor c = ColorHLSToRGB(hue, lum, s);
  r = GetRValue(c);
  g = GetGValue(c);
  b = GetBValue(c);
}

// A draw below n from the generator's state s.
inline int DrawFrom(uint32_t s, int n) {
  return static_cast<int>(static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * s) >> 32));
}

// The run-time generator's own step, held in a register between the points
// where other code can run (message pumps, progress, the stop return), where
// it is written back and read again: the same numbers in the same order as
// Random, without a call and a memory round trip per draw.
struct HeldRandom {
  uint32_t seed = RandomSeed;
  int operator()(int n) {
    seed = seed * kRandomMultiplier + 1u;
    return DrawFrom(seed, n);
  }
  void Store() const { RandomSeed = seed; }
  void Load() { seed = RandomSeed; }
};

// The states 1 .. 8 draws on from one state: the eight neighbour draws of a
// dab come from one state without a chain of steps between them.
constexpr RandomJumpTable<8> kJumps;
constexpr int kNeighbours = 8;

// a where mask is all ones, b where it is zero.
inline int Select(int mask, int a, int b) { return (a & mask) | (b & ~mask); }
// The neighbours in the order they are drawn for: columns -1 .. 1, in each
// the rows -1 .. 1, the pixel itself left out.
constexpr int kNeighbourL[kNeighbours] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kNeighbourM[kNeighbours] = {-1, 0, 1, -1, 1, -1, 0, 1};

// The dab passes: a walk over the picture that smears each pixel into its
// nearest neighbour in colour; false when stopped. best and dy run on from pass
// to pass.
bool DabPasses(Bitmap& dst, const Sliders& t) {
  const int W = dst.Width(), H = dst.Height();
  RowTable<> rows(dst);
  const int64_t iterations = static_cast<int64_t>(W) * H;
  const int nudge_period = t.T5 / 2 - t.T1 / 2 + kNudgeBase;
  int best = kFirstBest;
  int x = 0, y = 0, dx = kNoWalk, dy = 0;
  for (int i = 0; i <= t.T5; ++i) {
    if (Form4.Visible && t.T5 >= 1) ShowPreviewProgress(dst, -1);
    else ShowProgress((t.T5 + i) / 2, t.T5, 4, 4);
    host().ProcessMessages();
    dx = kNoWalk;
    HeldRandom random;
    // j mod the nudge period, and j + 1 mod the pump period, kept as
    // counters.
    int nudge_phase = 0, pump_phase = 1;
    for (int64_t j = 0; j <= iterations; ++j) {
      // Walk on along the last direction, or jump.
      if (3 < best && best < t.T1) {
        x += dx;
        y += dy;
      } else {
        x = random(W - 2) + 1;
        y = random(H - 2) + 1;
      }
      if (x < 1 || x > W - 2 || y < 1 || y > H - 2) {
        x = random(W - 2) + 1;
        y = random(H - 2) + 1;
      }
      // The pixel's colour, its saturation nudged every so many dabs.
      const uint8_t* p = rows[y] + static_cast<size_t>(x) * 3;
      int cb = p[0], cg = p[1], cr = p[2];
      if (nudge_phase == 0) NudgeSaturation(cr, cg, cb);
      if (++nudge_phase == nudge_period) nudge_phase = 0;
      // The nearest neighbour in colour, a little at random. The eight
      // draws come from the state as it stands; the next jump's rows are
      // fetched meanwhile (only a hint to the processor).
      const uint32_t s0 = random.seed;
      random.seed = kJumps.Step[kNeighbours - 1].Apply(s0);
      // The walk goes on by a pixel at most: the rows it may reach next are
      // fetched meanwhile (a hint to the processor; row 0 and row H - 1 are
      // the outermost it is asked for).
      __builtin_prefetch(rows[std::max(y - 2, 0)] + static_cast<size_t>(x) * 3);
      __builtin_prefetch(rows[std::min(y + 2, H - 1)] + static_cast<size_t>(x) * 3);
      best = kNoNeighbour;
      dx = kNoWalk;
      const uint8_t* up = rows[y - 1] + static_cast<size_t>(x) * 3;
      const uint8_t* mid = rows[y] + static_cast<size_t>(x) * 3;
      const uint8_t* down = rows[y + 1] + static_cast<size_t>(x) * 3;
      for (int k = 0; k < kNeighbours; ++k) {
        const int l = kNeighbourL[k], m = kNeighbourM[k];
        const uint8_t* q = (m < 0 ? up : (m > 0 ? down : mid)) + l * 3;
        const int d = std::abs(q[0] - p[0]) + std::abs(q[1] - p[1]) + std::abs(q[2] - p[2]);
        const int r = DrawFrom(kJumps.Step[k].Apply(s0), 3);
        // All ones where this neighbour is taken: a select without a branch,
        // as the comparison goes either way at random.
        const int take = -static_cast<int>((d <= best - r) & (d > 3));
        best = Select(take, d, best);
        dx = Select(take, l, dx);
        dy = Select(take, m, dy);
      }
      // The dab: smear the two pixels together, or carry the colour over.
      if (best <= t.T1 + 15) {
        uint8_t* n = rows[y + dy] + static_cast<size_t>(x + dx) * 3;
        if (best > t.T1 / 5 + 5) {
          const int lift = static_cast<int>(j & 7) / 5;
          cb = std::min(255, (cb + n[0]) / 2 + lift);
          cg = std::min(255, (cg + n[1]) / 2 + lift);
          cr = std::min(255, (cr + n[2]) / 2 + lift);
          uint8_t* o = rows[y] + static_cast<size_t>(x) * 3;
          o[0] = static_cast<uint8_t>(cb);
          o[1] = static_cast<uint8_t>(cg);
          o[2] = static_cast<uint8_t>(cr);
        }
        n[0] = static_cast<uint8_t>(cb);
        n[1] = static_cast<uint8_t>(cg);
        n[2] = static_cast<uint8_t>(cr);
      }
      if (Form2.StopRequested) {
        random.Store();
        return false;
      }
      if (++pump_phase > kPumpIterations) {
        pump_phase = 1;
        random.Store();
        host().ProcessMessages();
        random.Load();
      }
    }
    random.Store();
    // The picture so far, on the drawing or in the preview.
    if (i > 2 && !Form1.ManualBrushMode) {
      if (!Form4.Visible || Form1.Busy) {
        if (Form1.Busy && W != kNotDrawnSide && H != kNotDrawnSide) Form1.Image2.GetCanvas().Draw(0, 0, dst);
        host().RefreshDrawing();
      } else {
        ShowPreviewProgress(dst, -1);
      }
      host().ProcessMessages();
    }
  }
  return true;
}

// The finishing passes work each pixel on its own: ranges of this many
// rows run side by side.
constexpr int kRowsPerRange = 32;

// Every channel pushed 12 percent away from the pixel's grey.
void LiftSaturation(Bitmap& dst) {
  ParallelFor(0, dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < dst.Width(); ++x, p += 3) {
        const int m = (p[0] + p[1] + p[2]) / 3;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(Clamp255(p[c] + (p[c] - m) * kSaturationLift / 100));
      }
    }
  });
}

// The ink multiplied in with weight T2 / 255.
void MultiplyInk(Bitmap& dst, const Bitmap& ink, int T2) {
  ParallelFor(0, dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = dst.ScanLine(y);
      const uint8_t* k = ink.ScanLine(y);
      for (int x = 0; x < dst.Width(); ++x, p += 3, k += 3) {
        if (k[2] >= kInkDrawnBelow) continue;
        for (int c = 0; c < 3; ++c) {
          const int m = p[c] * k[c] / 255;
          p[c] = static_cast<uint8_t>((p[c] * (255 - T2) + m * T2) / 255);
        }
      }
    }
  });
}

// The watercolour paper's grain. Each channel of each pixel draws
// Random(1) twice, which is always 0: the offsets are 0 and the draws only
// advance the generator, which is done in one step at the end.
void AddPaperGrain(Bitmap& dst, int T4) {
  EnsurePaperTextures();
  const TextureTable& tex = WatercolorTexture;
  const int Mt = TextureMean(tex);
  ParallelFor(0, dst.Height(), kRowsPerRange, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      uint8_t* p = dst.ScanLine(y);
      const size_t ty = static_cast<size_t>(y % kTexturePeriodY);
      for (int x = 0; x < dst.Width(); ++x, p += 3) {
        const int d = ((Mt - tex[static_cast<size_t>(x % kTexturePeriodX)][ty]) * T4) / 255;
        p[0] = static_cast<uint8_t>(Clamp255(p[0] + d));
        p[1] = static_cast<uint8_t>(Clamp255(p[1] + d));
        p[2] = static_cast<uint8_t>(Clamp255(p[2] + d));
      }
    }
  });
  SkipRandom(static_cast<uint64_t>(dst.Width()) * static_cast<uint64_t>(dst.Height()) * 6);
}

void Paint(const Bitmap& Source, Bitmap& Destination) {
  const Sliders t{Form4.TrackBar1.Position(), Form4.TrackBar2.Position(), Form4.TrackBar5.Position(),
                  Form4.TrackBar3.Position(), Form4.TrackBar4.Position()};
  const int W = Source.Width(), H = Source.Height();
  // A white ink layer, inked only above the threshold of the ink slider.
  ShowProgress(0, 100, 1, 4);
  Bitmap ink;
  ink.CanvasSettings().Pen.Color = clWhite;
  ink.CanvasSettings().Brush.Color = clWhite;
  ink.SetSize(W, H);
  if (t.T2 > kInkFrom) MakeInkLayer(Source, ink, t);
  // The destination becomes a copy of the source.
  Destination.SetPixelFormat(PixelFormat::pf24bit);
  if (Destination.Width() != W || Destination.Height() != H) Destination.SetSize(W, H);
  Destination.GetCanvas().Draw(0, 0, Source);
  // The dab passes need a neighbour on every side of a pixel.
  if (W >= 3 && H >= 3 && !DabPasses(Destination, t)) {
    ShowProgress(101, 100, 4, 4);
    return;
  }
  // Brightness, saturation and detail, then the ink and the paper's grain.
  AdjustBrightness(Destination, (t.T3 - 127) / 3);
  LiftSaturation(Destination);
  EnhanceDetail(Destination, kFinalDetail);
  if (t.T2 > kInkFrom) MultiplyInk(Destination, ink, t.T2);
  AddPaperGrain(Destination, t.T4);
  // The detail enhancement sees white past the bottom and right and leaves
  // the last row and column alone (where the ink never reaches either): a
  // dark line inside a light one. Those lines take the painting inside them.
  MirrorBorderFromInside(Destination, kEnhanceDetailReach, BorderSides::RightAndBottom);
  ShowProgress(101, 100, 4, 4);
  Form1.Busy = false;
}

}  // namespace

void ApplyPainting(const Bitmap& Source, Bitmap& Destination) {
  CanvasState& pen = Form4.Image2.CanvasSettings();
  pen.PenPos = Point(0, kPreviewPenY);
  pen.Pen.Color = kPreviewPen;
  try {
    Paint(Source, Destination);
  } catch (const std::exception&) {
    // In practice the engine's match table or a work bitmap of a large picture.
    ShowProgress(101, 100, 4, 4);
    host().ProcessMessages();
    host().ShowMessage(kNotEnoughMemoryMsg);
    Form1.Image2Visible = true;
  }
}

}  // namespace quill

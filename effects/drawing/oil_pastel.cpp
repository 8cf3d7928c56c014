#include "effects/drawing/oil_pastel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/drawing/edge_strokes.h"
#include "effects/drawing/pencil_sketch4.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kDetail = 10;
constexpr int kEdgeThreshold = 4, kEdgeLength = 180, kEdgeStrength = 20;
constexpr int kSizeBase = 6;
constexpr int kStopBelowMinimum = 5;
constexpr int64_t kBudgetCap = 5000000000LL;
constexpr int kAcceptBase = 640;
constexpr int kMarkBelow = 250;
constexpr int kTurnEvery = 500;
constexpr int kRefreshEvery = 10000;
constexpr int kPreviewEvery = 25000;
constexpr int kSaturation = 10;
constexpr TColor kPreviewPen = RGB(128, 190, 255);
// The search for a place where the drawing still differs from the source
// gives up after this many draws in a row: the level then ends, so a drawing
// that matches the source everywhere (a plain source on a page of its own
// colour) cannot keep the run going for ever.
constexpr int kSearchLimit = 100000;

// The generator's state k = 1 .. 8 steps on is kJumps.Step[k - 1].Apply(seed).
constexpr RandomJumpTable<8> kJumps;

struct Sliders {
  int S1, S2, S3, S4;
};

// A mark pixel of the stamp: its place and its red value.
struct MarkPixel {
  int i, m, v;
};

// The stamp S, the work patch T and the mark pixels of S.
struct Stamp {
  Bitmap S, T;
  std::vector<MarkPixel> marks;
  int size = 0, hx = 0, hy = 0;

  void Resize(int s) {
    size = s;
    S.CanvasSettings().Brush.Color = clWhite;
    T.CanvasSettings().Brush.Color = clWhite;
    S.SetSize(s, s);
    T.SetSize(s, s);
    hx = S.Width() / 2;
    hy = S.Height() / 2;
    ++version;
  }
  int version = 0;  // changes whenever the stamp does

  void FindMarks() {
    ++version;
    marks.clear();
    for (int m = 0; m < size; ++m) {
      const uint8_t* p = S.ScanLine(m);
      for (int i = 0; i < size; ++i)
        if (p[static_cast<size_t>(i) * 3 + 2] < kMarkBelow) marks.push_back(MarkPixel{i, m, p[static_cast<size_t>(i) * 3 + 2]});
    }
  }
};

// A memory failure while turning the stamp: the message, a stop of the run
// and of any batch, the status bar restored, the drawing shown.
void TurnFailed() {
  host().ShowMessage(kNotEnoughMemoryMsg);
  Form2.StopRequested = true;
  Form2.BatchCancelled = true;
  ShowProgress(101, 100, 1, 1);
  Form1.Image2Visible = true;
}

// The pencil mark resampled to the stamp's size, turned by a random angle and
// its centre kept. The turn is the checked one without its progress (its
// pass would jump back to 1 of 3 at 30 degrees), pumps and stop polls.
void TurnStamp(Stamp& st) {
  Form1.PencilImage.SetPixelFormat(PixelFormat::pf24bit);
  ResizeBilinear(Form1.PencilImage, st.S);
  const int a = Random(360);
  try {
    TurnStrokeSilently(st.S, st.T, a);
  } catch (const OutOfMemoryError&) {
    TurnFailed();
  }
  const int tw = st.T.Width(), th = st.T.Height(), sw = st.S.Width(), sh = st.S.Height();
  st.S.GetCanvas().CopyRect(Rect(0, 0, st.size - 1, st.size - 1), st.T,
                            Rect((tw - sw) / 2, (th - sh) / 2, (tw + sw) / 2, (th + sh) / 2));
  st.T.SetSize(sw, sh);
  st.FindMarks();
}

// Columns (or rows) of T read from the destination's rectangle of 2h pixels,
// stretched to the stamp's size by nearest neighbour as a canvas copy does.
std::vector<int> StretchMap(int size, int h) {
  std::vector<int> map(static_cast<size_t>(size));
  const int64_t span = 2 * h;
  for (int r = 0; r < size; ++r) map[static_cast<size_t>(r)] = static_cast<int>(span == size ? r : r * span / size);
  return map;
}

inline bool StrictlyInside(int px, int py, int W, int H) { return px >= 1 && px <= W - 2 && py >= 1 && py <= H - 2; }

class StrokeLoop {
 public:
  StrokeLoop(Bitmap& src, Bitmap& dst, Stamp& st, const Sliders& s)
      : src_(src), dst_(dst), W_(src.Width()), H_(src.Height()), st_(st), sl_(s) {
    A_ = s.S4 * 150 / 100 + kAcceptBase;
    tol_ = (255 - s.S4) / 10;
    Remap();
    wordsPerRow_ = (static_cast<size_t>(W_) + 63) / 64;
    differs_.assign(wordsPerRow_ * static_cast<size_t>(H_), 0);
    for (int y = 0; y < H_; ++y) MarkDifferences(0, W_, y);
  }
  void Remap() {
    colMap_ = StretchMap(st_.size, st_.hx);
    rowMap_ = StretchMap(st_.size, st_.hy);
  }
  // Draws place after place until one differs from the source by at least
  // the tolerance in red; false when the search gives up.
  bool FindPlace(int& x, int& y) { return Search(RandomSeed, x, y, kSearchLimit); }

  // The search from the generator's state seed, at most limit probes,
  // leaving seed after the last probe's two draws (x, then y). Four probes
  // at a time, their eight states each one jump from seed rather than a
  // chain of steps.
  bool Search(uint32_t& seed, int& x, int& y, int limit) const {
    const uint64_t w = static_cast<uint32_t>(W_), h = static_cast<uint32_t>(H_);
    for (int n = 0;;) {
      uint32_t sx[4], sy[4];
      for (int i = 0; i < 4; ++i) {
        sx[i] = kJumps.Step[2 * i].Apply(seed);
        sy[i] = kJumps.Step[2 * i + 1].Apply(seed);
      }
      for (int i = 0; i < 4; ++i) {
        x = static_cast<int>((w * sx[i]) >> 32);
        y = static_cast<int>((h * sy[i]) >> 32);
        if (Differs(x, y)) {
          seed = sy[i];
          return true;
        }
        if (++n == limit) {
          seed = sy[i];
          return false;
        }
      }
      seed = sy[3];
    }
  }
  // The attempts land at random places, so each one waits for the rows it
  // reads. Before an attempt is worked through, the place the next search
  // will most likely find (the first probe, from the generator's state as it
  // stands, whose pixel still differs) is worked out on a copy of the state,
  // and its rows are fetched meanwhile. Only a hint to the processor: the
  // generator and every value read are untouched.
  void FetchNext() const {
    uint32_t seed = RandomSeed;
    int x = 0, y = 0;
    if (!Search(seed, x, y, kLookaheadProbes)) return;
    const int size = st_.size;
    const int y0 = std::max(y - st_.hy, 0), y1 = std::min(y - st_.hy + size, H_);
    const size_t left = static_cast<size_t>(std::max(x - st_.hx, 0)) * 3;
    const size_t right = static_cast<size_t>(std::min(x - st_.hx + size, W_)) * 3;
    for (int r = y0; r < y1; ++r)
      for (size_t o = left; o < right; o += 64) {
        __builtin_prefetch(src_[r] + o);
        __builtin_prefetch(dst_[r] + o);
      }
  }


  // One attempt at a stroke at (x, y). The patch T is the
  // destination's rectangle (x - hx, y - hy, x + hx, y + hy) stretched to the
  // stamp's size; every mark pixel that counts in the errors lies strictly
  // inside the picture, and so does the destination pixel it was copied
  // from. The trial is therefore judged from the destination directly, and
  // the whole patch is made only for a stroke that is kept.
  void Attempt(int x, int y) {
    const int hx = st_.hx, hy = st_.hy, size = st_.size;
    const int x0 = x - hx, y0 = y - hy;
    if (x0 >= 1 && y0 >= 1 && x0 + size <= W_ - 1 && y0 + size <= H_ - 1) {
      AttemptInside(x0, y0);
      return;
    }
    // Mean colour under the mark, and the error before.
    int64_t sum[3] = {0, 0, 0};
    int count = 0;
    uint32_t Eb = 0;
    for (const MarkPixel& p : st_.marks) {
      const int px = x0 + p.i, py = y0 + p.m;
      if (!StrictlyInside(px, py, W_, H_)) continue;
      const uint8_t* s = src_[py] + static_cast<size_t>(px) * 3;
      for (int c = 0; c < 3; ++c) sum[c] += s[c];
      ++count;
      if (p.i < 2 * hx && p.m < 2 * hy) {
        const uint8_t* d = dst_[py] + static_cast<size_t>(px) * 3;
        Eb += static_cast<uint32_t>(std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]));
      }
    }
    int mean[3] = {0, 0, 0};
    if (count > 0)
      for (int c = 0; c < 3; ++c) mean[c] = static_cast<int>(sum[c] / count);

    // The error after: the trial stroke mixed into the patch (inside T's
    // border only).
    uint32_t Ea = 0;
    for (const MarkPixel& p : st_.marks) {
      const int px = x0 + p.i, py = y0 + p.m;
      if (!StrictlyInside(px, py, W_, H_)) continue;
      const uint8_t* s = src_[py] + static_cast<size_t>(px) * 3;
      const uint8_t* d = dst_[y0 + rowMap_[static_cast<size_t>(p.m)]] +
                         static_cast<size_t>(x0 + colMap_[static_cast<size_t>(p.i)]) * 3;
      int t[3] = {d[0], d[1], d[2]};
      if (p.i > 0 && p.i < size - 1 && p.m > 0 && p.m < size - 1)
        for (int c = 0; c < 3; ++c) t[c] = (t[c] * p.v + mean[c] * (255 - p.v)) / 256;
      Ea += static_cast<uint32_t>(std::abs(s[0] - t[0]) + std::abs(s[1] - t[1]) + std::abs(s[2] - t[2]));
    }

    if (Ea < (Eb >> 10) * static_cast<uint32_t>(A_)) KeepStroke(x0, y0, mean);
  }

  // The same attempt for a stamp lying wholly strictly inside the picture:
  // no pixel needs its place checked, so each mark is read at a byte offset
  // from the patch's corner, fixed while the stamp stays the same.
  void AttemptInside(int x0, int y0) {
    if (fastVersion_ != st_.version) MakeFastMarks();
    const uint8_t* s0 = src_[y0] + static_cast<size_t>(x0) * 3;
    const uint8_t* d0 = dst_[y0] + static_cast<size_t>(x0) * 3;
    int sum0 = 0, sum1 = 0, sum2 = 0;
    uint32_t Eb = 0;
    for (const FastMark& f : fast_) {
      const uint8_t* s = s0 + f.off;
      sum0 += s[0];
      sum1 += s[1];
      sum2 += s[2];
      if (f.inEb) {
        const uint8_t* d = d0 + f.off;
        Eb += static_cast<uint32_t>(std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]));
      }
    }
    const int count = static_cast<int>(fast_.size());
    int mean[3] = {0, 0, 0};
    if (count > 0) {
      mean[0] = sum0 / count;
      mean[1] = sum1 / count;
      mean[2] = sum2 / count;
    }
    uint32_t Ea = 0;
    for (const FastMark& f : fast_) {
      const uint8_t* s = s0 + f.off;
      const uint8_t* d = d0 + f.toff;
      int t0 = d[0], t1 = d[1], t2 = d[2];
      if (f.interior) {
        t0 = (t0 * f.v + mean[0] * (255 - f.v)) / 256;
        t1 = (t1 * f.v + mean[1] * (255 - f.v)) / 256;
        t2 = (t2 * f.v + mean[2] * (255 - f.v)) / 256;
      }
      Ea += static_cast<uint32_t>(std::abs(s[0] - t0) + std::abs(s[1] - t1) + std::abs(s[2] - t2));
    }
    if (Ea < (Eb >> 10) * static_cast<uint32_t>(A_)) KeepStroke(x0, y0, mean);
  }

 private:
  struct FastMark {
    ptrdiff_t off;   // the mark's pixel from the patch's corner
    ptrdiff_t toff;  // the destination pixel the patch takes it from
    int v;
    bool inEb;       // inside the 2hx x 2hy rectangle of the error before
    bool interior;   // inside the patch's border: the trial is mixed in
  };
  void MakeFastMarks() {
    fastVersion_ = st_.version;
    colMap_ = StretchMap(st_.size, st_.hx);
    rowMap_ = StretchMap(st_.size, st_.hy);
    const ptrdiff_t stride = W_ > 0 && H_ > 1 ? src_[1] - src_[0] : 0;
    fast_.clear();
    for (const MarkPixel& p : st_.marks)
      fast_.push_back(FastMark{p.m * stride + p.i * 3,
                               rowMap_[static_cast<size_t>(p.m)] * stride + colMap_[static_cast<size_t>(p.i)] * 3, p.v,
                               p.i < 2 * st_.hx && p.m < 2 * st_.hy,
                               p.i > 0 && p.i < st_.size - 1 && p.m > 0 && p.m < st_.size - 1});
  }

  // Makes the patch with the trial stroke and draws it onto the destination
  // at (x0, y0). Patch pixels copied from outside the picture carry nothing
  // and leave the destination as it was.
  void KeepStroke(int x0, int y0, const int (&mean)[3]) {
    const int size = st_.size;
    Bitmap& T = st_.T;
    inside_.assign(static_cast<size_t>(size) * size, 0);
    for (int m = 0; m < size; ++m) {
      const int sy = y0 + rowMap_[static_cast<size_t>(m)];
      if (sy < 0 || sy >= H_) continue;
      const uint8_t* drow = dst_[sy];
      uint8_t* t = T.ScanLine(m);
      for (int i = 0; i < size; ++i) {
        const int sx = x0 + colMap_[static_cast<size_t>(i)];
        if (sx < 0 || sx >= W_) continue;
        const uint8_t* from = drow + static_cast<size_t>(sx) * 3;
        uint8_t* to = t + static_cast<size_t>(i) * 3;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        inside_[static_cast<size_t>(m) * size + i] = 1;
      }
    }
    for (const MarkPixel& p : st_.marks) {
      if (p.i <= 0 || p.i >= size - 1 || p.m <= 0 || p.m >= size - 1) continue;
      uint8_t* o = T.ScanLine(p.m) + static_cast<size_t>(p.i) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((o[c] * p.v + mean[c] * (255 - p.v)) / 256);
    }
    for (int m = 0; m < size; ++m) {
      const int py = y0 + m;
      if (py < 0 || py >= H_) continue;
      const uint8_t* t = T.ScanLine(m);
      uint8_t* d = dst_[py];
      for (int i = 0; i < size; ++i) {
        const int px = x0 + i;
        if (px < 0 || px >= W_ || !inside_[static_cast<size_t>(m) * size + i]) continue;
        const uint8_t* from = t + static_cast<size_t>(i) * 3;
        uint8_t* to = d + static_cast<size_t>(px) * 3;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
      MarkDifferences(std::max(x0, 0), std::min(x0 + size, W_), py);
    }
  }

  // The search reads only whether the drawing's red differs from the
  // source's by the tolerance or more; that answer is kept as one bit per
  // pixel, brought up to date wherever a stroke is drawn, so that the many
  // random probes of a search touch a small table instead of two pictures.
  bool Differs(int x, int y) const {
    return (differs_[static_cast<size_t>(y) * wordsPerRow_ + static_cast<size_t>(x) / 64] >> (x % 64)) & 1u;
  }
  void MarkDifferences(int x0, int x1, int y) {
    const uint8_t* s = src_[y];
    const uint8_t* d = dst_[y];
    uint64_t* bits = differs_.data() + static_cast<size_t>(y) * wordsPerRow_;
    for (int x = x0; x < x1; ++x) {
      const int diff = s[static_cast<size_t>(x) * 3 + 2] - d[static_cast<size_t>(x) * 3 + 2];
      const uint64_t bit = uint64_t{1} << (x % 64);
      if (std::abs(diff) >= tol_) bits[x / 64] |= bit;
      else bits[x / 64] &= ~bit;
    }
  }

  RowTable<> src_;
  RowTable<> dst_;
  int W_, H_;
  Stamp& st_;
  Sliders sl_;
  int A_ = 0, tol_ = 0;
  std::vector<int> colMap_, rowMap_;
  std::vector<FastMark> fast_;
  int fastVersion_ = -1;
  // The look-ahead gives up sooner than the search: it is only a hint.
  static constexpr int kLookaheadProbes = 256;
  std::vector<uint8_t> inside_;
  size_t wordsPerRow_ = 0;
  std::vector<uint64_t> differs_;
};

// Edges and remaining differences darken the drawing by the edge intensity;
// the last row and column are left as they are.
void DarkenEdges(const Bitmap& Src, Bitmap& Dst, const Bitmap& edge, int S3) {
  for (int y = 0; y <= Dst.Height() - 2; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    const uint8_t* e = edge.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x <= Dst.Width() - 2; ++x, s += 3, e += 3, d += 3) {
      int q = 0;
      for (int c = 0; c < 3; ++c) q += (std::abs(d[c] - s[c]) + 2 * (255 - e[c])) / 3;
      q /= 3;
      const int k = (q * S3) / 300;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::max(d[c] - k, 0));
    }
  }
}

void EndRun() {
  Form1.Busy = false;
}

}  // namespace

void ApplyPencilStrokes(Bitmap& Src, Bitmap& Dst) {
  const int W = Src.Width(), H = Src.Height();
  if (W < 3 || H < 3) {
    // Too small for a stroke strictly inside the picture.
    if (&Src != &Dst) Dst = Src;
    EndRun();
    return;
  }
  // The source's detail raised; the stroke budget B and the strokes P of
  // the first level from the sliders (the smallest stroke kept below the
  // largest).
  EnhanceDetail(Src, kDetail);
  Sliders sl{Form4.TrackBar2.Position(), Form4.TrackBar5.Position(), Form4.TrackBar3.Position(),
             Form4.TrackBar4.Position()};
  const int size0 = sl.S1 + kSizeBase;
  if (Form4.TrackBar1.Position() >= sl.S1) Form4.CorrectSliderSilently(Form4.TrackBar1, sl.S1);
  auto S0 = [] { return Form4.TrackBar1.Position(); };
  int64_t B = (static_cast<int64_t>(W) * H / 2) * sl.S2;
  B /= (sl.S1 - S0()) / 100 + 1;
  B = std::min<int64_t>(B * 2, kBudgetCap);
  int64_t P = B / (static_cast<int64_t>(size0) * size0);

  // A page in the colour chosen in the parameters window.
  Src.SetPixelFormat(PixelFormat::pf24bit);
  if (Dst.Format() != PixelFormat::pf24bit) Dst.SetPixelFormat(PixelFormat::pf24bit);
  Dst.SetSize(W, H);
  Dst.CanvasSettings().Pen.Color = clWhite;
  Dst.Fill(Form4.ColorDialog1Color);

  // The source's edge strokes, laid over the pastel at the end.
  Bitmap edge;
  DrawEdgeStrokes(Src, edge, kEdgeThreshold, kEdgeLength, kEdgeStrength);

  // The stamp: the pencil picture at the first level's size.
  Stamp st;
  st.Resize(size0);
  Form1.PencilImage.SetPixelFormat(PixelFormat::pf24bit);
  st.S.GetCanvas().StretchDraw(Rect(0, 0, size0, size0), Form1.PencilImage);
  st.FindMarks();

  // The live preview's progress line, and the strokes level by level until
  // the stamp has shrunk below the smallest size.
  Canvas pc = Form4.Image2.GetCanvas();
  pc.MoveTo(0, 200);
  pc.Pen().Color = kPreviewPen;
  int64_t j = 0;
  StrokeLoop loop(Src, Dst, st, sl);

  while (st.size >= S0() + kStopBelowMinimum) {
    ++j;
    if (Form2.StopRequested) {
      ShowProgress(101, 100, 1, 1);
      EndRun();
      return;
    }
    // A place where the pastel still differs from the source.
    int x = 0, y = 0;
    const bool found = loop.FindPlace(x, y);
    // A level ends when its strokes are spent, its stamp 10 % smaller for
    // the next; a search that gave up ends the level as its budget would.
    if (j >= P || !found) {
      const int size = st.size * 90 / 100;
      P = B / (static_cast<int64_t>(size) * size);
      st.Resize(size);
      loop.Remap();
      j = 0;
    }
    // Every so many strokes the stamp turns.
    if (j % kTurnEvery == 0) {
      TurnStamp(st);
      host().ProcessMessages();
      if (!Form4.Visible) ShowProgress(size0 - st.size, size0 - S0(), 2, 2);
    }
    if (found) {
      loop.FetchNext();
      loop.Attempt(x, y);
    }
    // The drawing and the live preview show the strokes so far.
    if (j % kRefreshEvery == 0) {
      host().RefreshDrawing();
      if (Form4.Visible && j % kPreviewEvery == 0) ShowPreviewProgress(Dst, -1);
      host().ProcessMessages();
    }
  }

  // Finishing.
  ShowProgress(size0, size0, 2, 2);
  DarkenEdges(Src, Dst, edge, sl.S3);
  AdjustSaturation(Dst, kSaturation);
  EnhanceDetail(Dst, kDetail);
  EndRun();
}

}  // namespace quill

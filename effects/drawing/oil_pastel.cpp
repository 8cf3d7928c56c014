#include "effects/drawing/oil_pastel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/drawing/edge_strokes.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/painting/square_sums.h"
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

// The stamp S, the work patch T and the mark pixels of S (its ink: a mark
// pixel's red value is the share of the drawing a stroke keeps there).
struct Stamp {
  Bitmap S, T;
  std::vector<StampInk> marks;
  int size = 0, hx = 0, hy = 0;
  int version = 0;  // changes whenever the stamp does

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

  void FindMarks() {
    ++version;
    marks.clear();
    for (int m = 0; m < size; ++m) {
      const uint8_t* p = S.ScanLine(m);
      for (int i = 0; i < size; ++i)
        if (p[static_cast<size_t>(i) * 3 + 2] < kMarkBelow) marks.push_back(StampInk{i, m, p[static_cast<size_t>(i) * 3 + 2]});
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

class StrokeLoop {
 public:
  StrokeLoop(Bitmap& src, Bitmap& dst, Stamp& st, const Sliders& s)
      : src_(src), dst_(dst), W_(src.Width()), H_(src.Height()), st_(st) {
    A_ = s.S4 * 150 / 100 + kAcceptBase;
    tol_ = (255 - s.S4) / 10;
    sums_.Bind(src, dst);
    wordsPerRow_ = (static_cast<size_t>(W_) + 63) / 64;
    differs_.assign(wordsPerRow_ * static_cast<size_t>(H_), 0);
    for (int y = 0; y < H_; ++y) MarkDifferences(0, W_, y);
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

  // One attempt at a stroke at (x, y): the patch T is the destination's
  // rectangle (x - hx, y - hy, x + hx, y + hy) stretched to the stamp's
  // size with the stroke mixed in; it is judged from the destination
  // directly and drawn only for a stroke that is kept. The error after
  // only has to be known below the limit.
  void Attempt(int x, int y) {
    if (takenVersion_ != st_.version) {
      sums_.Take(st_.marks, st_.size, st_.size);
      takenVersion_ = st_.version;
    }
    const int x0 = x - st_.hx, y0 = y - st_.hy;
    int mean[3];
    uint32_t Eb = 0;
    sums_.ColourAndBefore(x0, y0, mean, Eb);
    const uint32_t limit = (Eb >> 10) * static_cast<uint32_t>(A_);
    if (sums_.After(x0, y0, mean, limit) < limit) KeepStroke(x0, y0, mean);
  }

 private:
  // Draws the patch with the trial stroke onto the destination at (x0, y0).
  // Patch pixels copied from outside the picture carry nothing and leave
  // the destination as it was.
  void KeepStroke(int x0, int y0, const int (&mean)[3]) {
    sums_.Keep(x0, y0, mean);
    const int X0 = std::max(x0, 0), X1 = std::min(x0 + st_.size, W_);
    for (int py = std::max(y0, 0); py < std::min(y0 + st_.size, H_); ++py) MarkDifferences(X0, X1, py);
  }

  // The search reads only whether the drawing's red differs from the
  // source's by the tolerance or more; that answer is kept as one bit per
  // pixel, brought up to date wherever a stroke is drawn, so that the many
  // random probes of a search touch a small table instead of two pictures.
  bool Differs(int x, int y) const {
    return (differs_[static_cast<size_t>(y) * wordsPerRow_ + static_cast<size_t>(x) / 64] >> (x % 64)) & 1u;
  }
  // Brings the bits of columns x0 .. x1 - 1 of row y up to date, a word at
  // a time.
  void MarkDifferences(int x0, int x1, int y) {
    const uint8_t* s = src_[y] + 2;
    const uint8_t* d = dst_[y] + 2;
    uint64_t* bits = differs_.data() + static_cast<size_t>(y) * wordsPerRow_;
    for (int x = x0; x < x1;) {
      const int w = x / 64, end = std::min(x1, (w + 1) * 64);
      uint64_t word = 0, mask = 0;
      for (int k = x; k < end; ++k) {
        const uint64_t differ = std::abs(s[static_cast<size_t>(k) * 3] - d[static_cast<size_t>(k) * 3]) >= tol_;
        word |= differ << (k % 64);
        mask |= uint64_t{1} << (k % 64);
      }
      bits[w] = (bits[w] & ~mask) | word;
      x = end;
    }
  }

  RowTable<> src_;
  RowTable<> dst_;
  int W_, H_;
  Stamp& st_;
  int A_ = 0, tol_ = 0;
  SquareSums sums_;
  int takenVersion_ = -1;
  // The look-ahead gives up sooner than the search: it is only a hint.
  static constexpr int kLookaheadProbes = 256;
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

#include "effects/drawing/dots.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/borders.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/finishing.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

enum class MosaicShape { Square, Circle };

constexpr int kSizeProgressSteps = 50;
// The variation a window always has, so that flat areas are not re-covered
// by noise-level differences.
constexpr int kVariationFloor = 15;
// A page window whose three mean channels are all above this is still
// practically white and is always covered.
constexpr int kPracticallyWhite = 250;
constexpr int kOutlineDarkening = 10;
// Candidates per size: the live preview triples small counts; every count is
// capped.
constexpr int64_t kPreviewTripleBelow = 5000;
constexpr int64_t kMaxCandidates = 100000;
constexpr int kCandidateScale = 300;
constexpr int64_t kPrefetchFromPixels = 1000 * 1000;
constexpr int64_t kBatchFromPixels = 512 * 1024;

bool IsFullSizeRun() { return Form1.Busy && !Form1.ManualBrushMode; }

// Draws the page onto the drawing pane at (0, 0) and repaints it.
void ShowOnDrawing(const Bitmap& page) {
  Canvas(Form1.Image2).Draw(0, 0, page);
  host().RefreshDrawing();
}

// Means, variation and error of one candidate's window.
struct WindowStats {
  int n = 0;                   // pixels in the window
  int mR = 0, mG = 0, mB = 0;  // source means
  int V = 0;                   // source variation (+ floor)
  int E = 0;                   // page error
  int pageTotal = 0;           // the page's bytes, all channels together
};

// Channel sums of the page over the window: only asked for when the error
// test alone does not accept the candidate.
struct PageMeans {
  int dR = 0, dG = 0, dB = 0;
};

struct Window {
  int x0, x1, y0, y1;
};

// The window is the pixels of the (2h + 1)-square around (cx, cy) that lie in
// columns 1..W-1 and rows 1..H-1; column 0 and row 0 are never sampled.
inline Window WindowAround(int W, int H, int cx, int cy, int h) {
  return Window{std::max(cx - h, 1), std::min(cx + h, W - 1), std::max(cy - h, 1), std::min(cy + h, H - 1)};
}

// The largest window: sizes go up to 255 div 5 + 3, h = s div 2.
constexpr int kMaxWindowBytes = 3 * (2 * ((255 / 5 + 3) / 2) + 1);

#if defined(__SSE2__)

// The window's rows are summed 16 bytes at a time with sums of absolute
// differences. Byte j of a chunk that starts o bytes into the window row
// belongs to channel (o + j) mod 3, so three phases of channel masks and of
// the mean pattern cover every chunk. The last chunk of a row is the row's
// last 16 bytes, with the bytes already summed masked out. Rows shorter than
// 16 bytes are summed byte by byte (a wider read could leave the bitmap).
struct ChunkMasks {
  __m128i blue[3], green[3];
  ChunkMasks() {
    for (int phase = 0; phase < 3; ++phase) {
      alignas(16) uint8_t b[16], g[16];
      for (int j = 0; j < 16; ++j) {
        b[j] = (phase + j) % 3 == 0 ? 0xFF : 0;
        g[j] = (phase + j) % 3 == 1 ? 0xFF : 0;
      }
      blue[phase] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
      green[phase] = _mm_load_si128(reinterpret_cast<const __m128i*>(g));
    }
  }
};
const ChunkMasks& Masks() {
  static const ChunkMasks masks;
  return masks;
}
// Sixteen zeros, then sixteen ones: kEdgeMask + r keeps the last r bytes of
// a chunk (0 < r < 16).
alignas(16) constexpr uint8_t kEdgeMask[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                               0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline __m128i KeepLast(int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEdgeMask + r)); }
inline int SumLanes(__m128i v) { return _mm_cvtsi128_si32(v) + _mm_cvtsi128_si32(_mm_srli_si128(v, 8)); }
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Calls f(offset, phase, keep) for the chunks of one window row of at least
// 16 bytes: the chunk's offset into the row, offset mod 3, and the mask of
// the bytes it adds (all but for the last chunk).
template <typename F>
inline void ForEachChunk(int bytes, F f) {
  const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
  int o = 0, phase = 0;
  for (; o + 16 <= bytes; o += 16, phase = phase == 2 ? 0 : phase + 1) f(o, phase, all);
  if (o < bytes) f(bytes - 16, (bytes - 16) % 3, KeepLast(bytes - o));
}

WindowStats MeasureWindow(const std::vector<const uint8_t*>& src, const RowTable<uint8_t>& dst, const Window& w) {
  WindowStats st;
  if (w.x0 > w.x1 || w.y0 > w.y1) return st;
  st.n = (w.x1 - w.x0 + 1) * (w.y1 - w.y0 + 1);
  const size_t first = static_cast<size_t>(w.x0) * 3;
  const int bytes = (w.x1 - w.x0 + 1) * 3;
  const bool shortRows = bytes < 16;
  const ChunkMasks& m = Masks();
  const __m128i zero = _mm_setzero_si128();

  int sB = 0, sG = 0, sR = 0;
  if (shortRows) {
    for (int y = w.y0; y <= w.y1; ++y) {
      const uint8_t* s = src[static_cast<size_t>(y)] + first;
      for (int i = 0; i < bytes; i += 3) {
        sB += s[i];
        sG += s[i + 1];
        sR += s[i + 2];
      }
    }
  } else {
    __m128i total = zero, blue = zero, green = zero;
    for (int y = w.y0; y <= w.y1; ++y) {
      const uint8_t* s = src[static_cast<size_t>(y)] + first;
      ForEachChunk(bytes, [&](int o, int phase, __m128i keep) {
        const __m128i v = _mm_and_si128(Load(s + o), keep);
        total = _mm_add_epi64(total, _mm_sad_epu8(v, zero));
        blue = _mm_add_epi64(blue, _mm_sad_epu8(_mm_and_si128(v, m.blue[phase]), zero));
        green = _mm_add_epi64(green, _mm_sad_epu8(_mm_and_si128(v, m.green[phase]), zero));
      });
    }
    sB = SumLanes(blue);
    sG = SumLanes(green);
    sR = SumLanes(total) - sB - sG;
  }
  st.mB = sB / st.n;
  st.mG = sG / st.n;
  st.mR = sR / st.n;

  // The means repeated like pixels; from byte `phase` on they match a chunk
  // of that phase.
  alignas(16) uint8_t means[24];
  for (int i = 0; i < 24; i += 3) {
    means[i] = static_cast<uint8_t>(st.mB);
    means[i + 1] = static_cast<uint8_t>(st.mG);
    means[i + 2] = static_cast<uint8_t>(st.mR);
  }
  int V = 0, E = 0, page = 0;
  if (shortRows) {
    for (int y = w.y0; y <= w.y1; ++y) {
      const uint8_t* s = src[static_cast<size_t>(y)] + first;
      const uint8_t* d = dst[y] + first;
      for (int i = 0; i < bytes; ++i) {
        V += std::abs(s[i] - means[i]);
        E += std::abs(s[i] - d[i]);
        page += d[i];
      }
    }
  } else {
    const __m128i pattern[3] = {Load(means), Load(means + 1), Load(means + 2)};
    __m128i v = zero, e = zero, p = zero;
    for (int y = w.y0; y <= w.y1; ++y) {
      const uint8_t* s = src[static_cast<size_t>(y)] + first;
      const uint8_t* d = dst[y] + first;
      ForEachChunk(bytes, [&](int o, int phase, __m128i keep) {
        const __m128i sv = _mm_and_si128(Load(s + o), keep);
        const __m128i dv = _mm_and_si128(Load(d + o), keep);
        v = _mm_add_epi64(v, _mm_sad_epu8(sv, _mm_and_si128(pattern[phase], keep)));
        e = _mm_add_epi64(e, _mm_sad_epu8(sv, dv));
        p = _mm_add_epi64(p, _mm_sad_epu8(dv, zero));
      });
    }
    V = SumLanes(v);
    E = SumLanes(e);
    page = SumLanes(p);
  }
  st.V = V / st.n + kVariationFloor;
  st.E = E / st.n;
  st.pageTotal = page;
  return st;
}

#else

WindowStats MeasureWindow(const std::vector<const uint8_t*>& src, const RowTable<uint8_t>& dst, const Window& w) {
  WindowStats st;
  if (w.x0 > w.x1 || w.y0 > w.y1) return st;
  st.n = (w.x1 - w.x0 + 1) * (w.y1 - w.y0 + 1);
  const size_t first = static_cast<size_t>(w.x0) * 3;
  const int bytes = (w.x1 - w.x0 + 1) * 3;

  int sB = 0, sG = 0, sR = 0;
  for (int y = w.y0; y <= w.y1; ++y) {
    const uint8_t* s = src[static_cast<size_t>(y)] + first;
    for (int i = 0; i < bytes; i += 3) {
      sB += s[i];
      sG += s[i + 1];
      sR += s[i + 2];
    }
  }
  st.mB = sB / st.n;
  st.mG = sG / st.n;
  st.mR = sR / st.n;

  // The means laid out like a row of pixels, so that both sums below run
  // over plain byte rows.
  uint8_t means[kMaxWindowBytes];
  for (int i = 0; i < bytes; i += 3) {
    means[i] = static_cast<uint8_t>(st.mB);
    means[i + 1] = static_cast<uint8_t>(st.mG);
    means[i + 2] = static_cast<uint8_t>(st.mR);
  }
  int V = 0, E = 0, page = 0;
  for (int y = w.y0; y <= w.y1; ++y) {
    const uint8_t* s = src[static_cast<size_t>(y)] + first;
    const uint8_t* d = dst[y] + first;
    for (int i = 0; i < bytes; ++i) {
      V += std::abs(s[i] - means[i]);
      E += std::abs(s[i] - d[i]);
      page += d[i];
    }
  }
  st.V = V / st.n + kVariationFloor;
  st.E = E / st.n;
  st.pageTotal = page;
  return st;
}

#endif

// The page's mean colour over the window (the window is not empty).
PageMeans MeasurePage(const RowTable<uint8_t>& dst, const Window& w, int n) {
  const size_t first = static_cast<size_t>(w.x0) * 3;
  const int bytes = (w.x1 - w.x0 + 1) * 3;
  int dB = 0, dG = 0, dR = 0;
  for (int y = w.y0; y <= w.y1; ++y) {
    const uint8_t* d = dst[y] + first;
    for (int i = 0; i < bytes; i += 3) {
      dB += d[i];
      dG += d[i + 1];
      dR += d[i + 2];
    }
  }
  return PageMeans{dR / n, dG / n, dB / n};
}

// The generator's next two numbers for the ranges nx and ny, without
// drawing them (the seed is left as it is).
inline void PeekRandomPair(int nx, int ny, int& x, int& y) {
  const uint32_t s1 = RandomSeed * kRandomMultiplier + 1u;
  const uint32_t s2 = s1 * kRandomMultiplier + 1u;
  x = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(nx)) * s1) >> 32);
  y = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(ny)) * s2) >> 32);
}

// Candidates land anywhere on the picture, so on a large one their rows are
// rarely in the cache: the next candidate's rows are asked for while this
// one is measured. A hint only; nothing computed depends on it. Always
// inlined: GCC took the call of this function, which only prefetches, for
// one without effect and dropped it.
__attribute__((always_inline)) inline void PrefetchWindow(const std::vector<const uint8_t*>& src,
                                                          const RowTable<uint8_t>& dst, const Window& w) {
  if (w.x0 > w.x1 || w.y0 > w.y1) return;
  const size_t first = static_cast<size_t>(w.x0) * 3, bytes = static_cast<size_t>(w.x1 - w.x0 + 1) * 3;
  for (int y = w.y0; y <= w.y1; ++y) {
    FetchBytes(src[static_cast<size_t>(y)] + first, bytes);
    FetchBytes(dst[y] + first, bytes);
  }
}

// Candidates of one size: (((W x H) div s^2) div sizes) x density div 255 x
// 300 + 1, left to right, in 64 bits so that large pictures do not wrap;
// tripled in the live preview when small, then capped.
int64_t CandidateCount(int W, int H, int s, int sizes, int density) {
  int64_t n = ((static_cast<int64_t>(W) * H) / (static_cast<int64_t>(s) * s)) / sizes;
  n = n * density / 255 * kCandidateScale + 1;
  if (!Form1.Busy && n < kPreviewTripleBelow) n *= 3;
  return std::min(n, kMaxCandidates);
}

void DrawShape(Canvas& canvas, MosaicShape shape, const WindowStats& st, int cx, int cy, int s) {
  canvas.Pen().Color = RGB(std::max(st.mR - kOutlineDarkening, 0), std::max(st.mG - kOutlineDarkening, 0),
                           std::max(st.mB - kOutlineDarkening, 0));
  canvas.Brush().Color = RGB(st.mR, st.mG, st.mB);
  if (shape == MosaicShape::Circle)
    canvas.Ellipse(cx - s, cy - s, cx + s, cy + s);
  else
    canvas.FillRect(Rect(cx - s, cy - s, cx + s, cy + s));
}

// Whether a candidate is kept: where the page still differs from the
// source by more than the source's own variation plus the first slider, or
// where the page is still practically white.
bool Keeps(const RowTable<uint8_t>& dst, const Window& w, const WindowStats& st) {
  if (st.V + Form4.TrackBar1.Position() < st.E) return true;
  // All three page means above 250 need a total of at least 3 x 251 n.
  if (st.n == 0 || st.pageTotal < 3 * (kPracticallyWhite + 1) * st.n) return false;
  const PageMeans d = MeasurePage(dst, w, st.n);
  return d.dR > kPracticallyWhite && d.dG > kPracticallyWhite && d.dB > kPracticallyWhite;
}

// Candidates judged at once, by one thread at a time, and the side of the
// squares of the page a batch keeps track of.
constexpr int kCandidatesPerBatch = 4096;
constexpr int kCandidatesPerRange = 64;
constexpr int kTileSide = 16;
// Shapes reach at most this far past the square of their size.
constexpr int kShapeMargin = 2;

// Which squares of the page the shapes kept in the current batch have
// painted on.
class PaintedTiles {
 public:
  PaintedTiles(int W, int H) : cols_(W / kTileSide + 1), rows_(H / kTileSide + 1), mark_(static_cast<size_t>(cols_) * rows_) {}
  void NextBatch() { ++batch_; }
  void Mark(int x0, int y0, int x1, int y1) {
    ForTiles(x0, y0, x1, y1, [&](uint32_t& m) {
      m = batch_;
      return false;
    });
  }
  bool Painted(int x0, int y0, int x1, int y1) {
    return ForTiles(x0, y0, x1, y1, [&](uint32_t& m) { return m == batch_; });
  }

 private:
  // Calls f on the tiles of the pixels [x0, x1] x [y0, y1] (clipped) until
  // it returns true; returns whether it did.
  template <typename F>
  bool ForTiles(int x0, int y0, int x1, int y1, F f) {
    const int tx0 = std::max(x0, 0) / kTileSide, tx1 = std::min(std::max(x1, 0) / kTileSide, cols_ - 1);
    const int ty0 = std::max(y0, 0) / kTileSide, ty1 = std::min(std::max(y1, 0) / kTileSide, rows_ - 1);
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx)
        if (f(mark_[static_cast<size_t>(ty) * cols_ + tx])) return true;
    return false;
  }
  int cols_, rows_;
  std::vector<uint32_t> mark_;
  uint32_t batch_ = 1;
};

// The twin mosaics; they differ only in the shape they draw.
void ApplyMosaic(const Bitmap& Src, Bitmap& Dst, MosaicShape shape) {
  // In a full-size run the user watches the photograph while the page
  // builds up.
  if (IsFullSizeRun()) Form1.Image2 = Form1.Image1;
  host().RefreshDrawing();

  // A white page of the source's size.
  const int W = Src.Width(), H = Src.Height();
  Canvas canvas(Dst);
  canvas.Pen().Color = clWhite;
  canvas.Pen().Style = PenStyle::psSolid;
  canvas.Pen().Width = 1;
  canvas.Brush().Color = clWhite;
  canvas.Brush().Style = BrushStyle::bsSolid;
  Dst.SetSize(W, H);
  canvas.FillRect(Rect(0, 0, W, H));
  std::vector<const uint8_t*> src(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) src[static_cast<size_t>(y)] = Src.ScanLine(y);
  RowTable<uint8_t> dst(Dst);

  ShowProgress(0, kSizeProgressSteps, 1, 1);

  // The largest size never falls below the smallest.
  if (Form4.TrackBar4.Position() < Form4.TrackBar3.Position())
    Form4.CorrectSliderSilently(Form4.TrackBar3, Form4.TrackBar4.Position());

  // No reseed: every run places different shapes.
  const int smin = Form4.TrackBar3.Position() / 5 + 2;
  const int smax = Form4.TrackBar4.Position() / 5 + 3;
  const int sizes = smax - smin + 1;
  // Pictures that fit in the caches gain nothing from prefetching.
  const bool prefetch = static_cast<int64_t>(W) * H > kPrefetchFromPixels;
  // Large pictures with more than one thread judge their candidates in
  // batches on the pool.
  const bool batched = static_cast<int64_t>(W) * H >= kBatchFromPixels && ThreadCount() > 1;

  // The batches: each candidate's place is drawn (and the pump made) in
  // order, as one by one; the candidates are judged on the pool against the
  // page as the batch finds it, then kept and drawn in order, and one whose
  // window a shape kept before it in the batch has painted on is judged
  // again. Returns false after a stop.
  PaintedTiles tiles(batched ? W : 0, batched ? H : 0);
  std::vector<int> cxs, cys;
  std::vector<Window> windows;
  std::vector<WindowStats> stats;
  if (batched) {
    cxs.resize(kCandidatesPerBatch);
    cys.resize(kCandidatesPerBatch);
    windows.resize(kCandidatesPerBatch);
    stats.resize(kCandidatesPerBatch);
  }
  const auto sizeInBatches = [&](int s, int64_t N) {
    const int h = s / 2;
    for (int64_t i0 = 0; i0 <= N; i0 += kCandidatesPerBatch) {
      const int n = static_cast<int>(std::min<int64_t>(kCandidatesPerBatch, N + 1 - i0));
      int count = 0;
      bool stopped = false;
      for (; count < n; ++count) {
        if (Form2.StopRequested) {
          stopped = true;
          break;
        }
        // The last column and the last row are never centres.
        cxs[static_cast<size_t>(count)] = Random(W - 1);
        cys[static_cast<size_t>(count)] = Random(H - 1);
        if (Form1.Busy) host().ProcessMessages();
      }
      ParallelFor(0, count, kCandidatesPerRange, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
          const size_t i = static_cast<size_t>(k);
          windows[i] = WindowAround(W, H, cxs[i], cys[i], h);
          stats[i] = MeasureWindow(src, dst, windows[i]);
        }
      });
      tiles.NextBatch();
      for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const Window& w = windows[i];
        const bool empty = w.x0 > w.x1 || w.y0 > w.y1;
        const WindowStats st =
            !empty && tiles.Painted(w.x0, w.y0, w.x1, w.y1) ? MeasureWindow(src, dst, w) : stats[i];
        if (Keeps(dst, w, st)) {
          const int cx = cxs[i], cy = cys[i];
          DrawShape(canvas, shape, st, cx, cy, s);
          tiles.Mark(cx - s - kShapeMargin, cy - s - kShapeMargin, cx + s + kShapeMargin, cy + s + kShapeMargin);
        }
      }
      if (stopped) {
        if (!Form4.Visible && IsFullSizeRun()) ShowOnDrawing(Dst);
        return false;
      }
    }
    return true;
  };

  // From the largest size down to the smallest.
  for (int s = smax; s >= smin; --s) {
    ShowProgress(smax - s, smax - smin, 1, 1);
    host().ProcessMessages();
    if (Form4.Visible) ShowPreviewProgress(Dst, -1);

    const int64_t N = CandidateCount(W, H, s, sizes, Form4.TrackBar2.Position());
    const int h = s / 2;
    if (batched) {
      if (!sizeInBatches(s, N)) return;
      if (!Form4.Visible && IsFullSizeRun()) ShowOnDrawing(Dst);
      continue;
    }
    for (int64_t i = 0; i <= N; ++i) {
      if (Form2.StopRequested) {
        if (!Form4.Visible && IsFullSizeRun()) ShowOnDrawing(Dst);
        return;
      }
      // The last column and the last row are never centres.
      const int cx = Random(W - 1);
      const int cy = Random(H - 1);
      if (Form1.Busy) host().ProcessMessages();

      if (prefetch) {
        int nx = 0, ny = 0;
        PeekRandomPair(W - 1, H - 1, nx, ny);
        PrefetchWindow(src, dst, WindowAround(W, H, nx, ny, h));
      }
      const Window w = WindowAround(W, H, cx, cy, h);
      const WindowStats st = MeasureWindow(src, dst, w);
      if (Keeps(dst, w, st)) DrawShape(canvas, shape, st, cx, cy, s);
    }
    if (!Form4.Visible && IsFullSizeRun()) ShowOnDrawing(Dst);
  }

  // Shapes cover the outermost rows and columns from one side only (the
  // last ones are never centres), so on a small picture the page's white
  // stays there more often than inside: they take the shapes inside them.
  MirrorBorderFromInside(Dst, 1);
  // The colours brightened or dulled by the last slider.
  AdjustSaturation(Dst, (Form4.TrackBar5.Position() - 50) * 2);
  ShowProgress(100, 100, 1, 1);
  if (IsFullSizeRun()) ShowOnDrawing(Dst);
  host().SetBusyCursor(false);
  Form1.Busy = false;
}

// ApplyDots' numbers: pi as the routine has always taken it, in hundredths.
constexpr int kPiHundredths = 314;
constexpr int kDotsCellBase = 5;
constexpr int kDotsSaturation = 25;

inline int ClampByte(int64_t v) { return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void ApplyColouredSquares(const Bitmap& Src, Bitmap& Dst) { ApplyMosaic(Src, Dst, MosaicShape::Square); }

void ApplyColouredCircles(const Bitmap& Src, Bitmap& Dst) { ApplyMosaic(Src, Dst, MosaicShape::Circle); }

void ApplyDots(const Bitmap& Src, Bitmap& Dst) {
  // Cell size, dot radius, and the part of a cell outside its dot.
  const int c = Form4.TrackBar1.Position() + kDotsCellBase;
  const int d = c / 2;
  const int e = (c * c * 100 - d * d * kPiHundredths) / 100;
  const int64_t inside = static_cast<int64_t>(c) * c - e;

  // One dot per inner grid cell. The grid follows the destination;
  // cells whose square would leave the source are not sampled.
  const int W = Dst.Width(), H = Dst.Height();
  Canvas canvas(Dst);
  for (int g = 1; g <= H / c - 1; ++g) {
    const int cy = g * c;
    if (cy + d - 1 >= Src.Height()) break;
    for (int k = 1; k <= W / c - 1; ++k) {
      const int cx = k * c;
      if (cx + d - 1 >= Src.Width()) break;
      int64_t sB = 0, sG = 0, sR = 0;
      for (int y = cy - d + 1; y <= cy + d - 1; ++y) {
        const uint8_t* p = Src.ScanLine(y) + static_cast<size_t>(cx - d + 1) * 3;
        for (int x = cx - d + 1; x <= cx + d - 1; ++x, p += 3) {
          sB += p[0];
          sG += p[1];
          sR += p[2];
        }
      }
      auto channel = [&](int64_t sum) { return ClampByte(((sum - 10 * static_cast<int64_t>(e)) * 100 / inside) / 100); };
      const TColor colour = RGB(channel(sR), channel(sG), channel(sB));
      canvas.Pen().Color = colour;
      canvas.Brush().Color = colour;
      canvas.Ellipse(cx - d, cy - d, cx + d, cy + d);
    }
  }

  AdjustSaturation(Dst, kDotsSaturation);
  ApplyFinishing(Dst, Dst);
}

}  // namespace quill

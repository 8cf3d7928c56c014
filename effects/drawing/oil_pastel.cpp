#include "effects/drawing/oil_pastel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/drawing/edge_strokes.h"
#include "effects/drawing/pencil_sketch4.h"
#include "effects/painting/square_sums.h"
#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "imaging/speculative.h"

namespace quill {

using namespace rt;

namespace {

constexpr int kDetail = 10;
constexpr int kEdgeThreshold = 4, kEdgeLength = 180, kEdgeStrength = 20;
constexpr int kSizeBase = 6;
constexpr int kStopBelowMinimum = 5;
// The outer lines the strokes leave lighter than the inside.
constexpr int kUnpaintedLines = 5;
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
// Attempts judged side by side: a window holds the attempts of at most
// kTurnsPerWindow turns of the stamp (up to and including the last turning
// one), and about kWindowInk ink pixels' worth of them. Their searches'
// places are drawn kPlacesPerRange at a time, kPlaceRangesPerJob ranges to
// a job on the pool.
constexpr int kTurnsPerWindow = 8;
constexpr int kWindowMost = kTurnsPerWindow * kTurnEvery;
constexpr int64_t kWindowInk = 1 << 18;
constexpr size_t kPlacesPerRange = 256;
constexpr int kPlaceRangesPerJob = 8;
// Rows per range of the passes over the whole picture on the pool.
constexpr int kPixelsPerRange = 1 << 16;
inline int RowsPerRange(int W) { return std::max(1, kPixelsPerRange / std::max(W, 1)); }

#if defined(__SSE2__)
// Sixteen pixels' differences at once: per byte whether |s - d| >= tol, the
// bytes' answers as 48 bits, and from those the red bytes' (every third,
// from bit 2), four pixels (twelve bits) at a time through a table.
struct RedBits {
  uint8_t of[1 << 12];
  RedBits() {
    for (int m = 0; m < (1 << 12); ++m) {
      int r = 0;
      for (int i = 0; i < 4; ++i) r |= ((m >> (3 * i + 2)) & 1) << i;
      of[m] = static_cast<uint8_t>(r);
    }
  }
};
const RedBits kRedBits;

inline uint32_t DiffersOf16(const uint8_t* s, const uint8_t* d, __m128i tol) {
  uint64_t bytes = 0;
  for (int b = 0; b < 3; ++b) {
    const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * b));
    const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * b));
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(vs, vd), _mm_subs_epu8(vd, vs));
    const __m128i atLeast = _mm_cmpeq_epi8(_mm_max_epu8(diff, tol), diff);
    bytes |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(atLeast))) << (16 * b);
  }
  uint32_t bits = 0;
  for (int q = 0; q < 4; ++q) bits |= static_cast<uint32_t>(kRedBits.of[(bytes >> (12 * q)) & 0xFFF]) << (4 * q);
  return bits;
}
#endif

std::atomic<int64_t> window_from_pixels{kOilPastelWindowFromPixels};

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

  void Resize(int s) {
    size = s;
    S.CanvasSettings().Brush.Color = clWhite;
    T.CanvasSettings().Brush.Color = clWhite;
    S.SetSize(s, s);
    T.SetSize(s, s);
    hx = S.Width() / 2;
    hy = S.Height() / 2;
  }

  void FindMarks() {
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
  ReportNotEnoughMemory();
  Form2.StopRequested = true;
  Form2.BatchCancelled = true;
  ShowProgress(101, 100, 1, 1);
  Form1.Image2Visible = true;
}

// The pencil mark resampled to the stamp's size, turned by Angle degrees and
// its centre kept. The turn is the checked one without its progress (its
// pass would jump back to 1 of 3 at 30 degrees), pumps and stop polls.
// Failed tells whether the turn could not be made (no memory for it); the
// stamp is then the resampled mark with the patch's square copied over it,
// as a failed turn leaves it.
void TurnStamp(Stamp& st, int Angle, bool& failed) {
  Builtin(Form1.PencilImage).SetPixelFormat(PixelFormat::pf24bit);
  ResizeBilinear(Form1.PencilImage, st.S);
  failed = false;
  try {
    TurnStrokeSilently(st.S, st.T, Angle);
  } catch (const OutOfMemoryError&) {
    failed = true;
  }
  const int tw = st.T.Width(), th = st.T.Height(), sw = st.S.Width(), sh = st.S.Height();
  st.S.GetCanvas().CopyRect(Rect(0, 0, st.size - 1, st.size - 1), st.T,
                            Rect((tw - sw) / 2, (th - sh) / 2, (tw + sw) / 2, (th + sh) / 2));
  st.T.SetSize(sw, sh);
  st.FindMarks();
}

// A stamp and the sums its strokes are judged by.
struct Brush {
  Stamp st;
  SquareSums sums;
};

class StrokeLoop {
 public:
  // The first stamp is the pencil mark stretched to Size0, unturned.
  StrokeLoop(Bitmap& src, Bitmap& dst, const Sliders& s, int Size0)
      : dstBitmap_(dst), src_(src), dst_(dst), W_(src.Width()), H_(src.Height()), size0_(Size0) {
    A_ = s.S4 * 150 / 100 + kAcceptBase;
    tol_ = (255 - s.S4) / 10;
    for (Brush& b : brushes_) b.sums.Bind(src, dst);
    Stamp& st = brushes_[0].st;
    st.Resize(Size0);
    Builtin(Form1.PencilImage).SetPixelFormat(PixelFormat::pf24bit);
    st.S.GetCanvas().StretchDraw(Rect(0, 0, Size0, Size0), Form1.PencilImage);
    st.FindMarks();
    brushes_[0].sums.Take(st.marks, Size0, Size0);
    wordsPerRow_ = (static_cast<size_t>(W_) + 63) / 64;
    differs_.assign(wordsPerRow_ * static_cast<size_t>(H_), 0);
    ParallelFor(0, H_, RowsPerRange(W_), [this](int first, int last) {
      for (int y = first; y < last; ++y) MarkDifferences(0, W_, y);
    });
    // The drawing hands each turn to the judges while it draws the next.
    turns_.reserve(kTurnsPerWindow);
    blocksPerRow_ = (W_ + kBlockSide - 1) / kBlockSide;
    dirty_.assign(static_cast<size_t>(blocksPerRow_) * static_cast<size_t>((H_ + kBlockSide - 1) / kBlockSide), 0);
  }
  // The current stamp's size.
  int Size() const { return brushes_[cur_].st.size; }

  // Draws place after place until one differs from the source by at least
  // the tolerance in red; false when the search gives up.
  bool FindPlace(int& x, int& y) { return Search(RandomSeed, x, y, kSearchLimit); }

  // A new stamp of Size, turned by the generator's next draw, as at the
  // start of a level and every kTurnEvery attempts.
  void Turn(int Size) {
    const int next = (cur_ + 1) % kBrushes;
    Brush& b = brushes_[next];
    b.st.Resize(Size);
    bool failed = false;
    TurnStamp(b.st, Random(360), failed);
    if (failed) TurnFailed();
    b.sums.Take(b.st.marks, Size, Size);
    cur_ = next;
  }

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
    const Stamp& st = brushes_[cur_].st;
    const int size = st.size;
    const int y0 = std::max(y - st.hy, 0), y1 = std::min(y - st.hy + size, H_);
    const size_t left = static_cast<size_t>(std::max(x - st.hx, 0)) * 3;
    const size_t right = static_cast<size_t>(std::min(x - st.hx + size, W_)) * 3;
    for (int r = y0; r < y1; ++r)
      for (size_t o = left; o < right; o += 64) {
        __builtin_prefetch(src_[r] + o);
        __builtin_prefetch(dst_[r] + o);
      }
  }

  // One attempt at a stroke at (x, y), judged and, when it is kept, drawn.
  void Attempt(int x, int y) {
    Brush& b = brushes_[cur_];
    Trial t;
    t.x = x;
    t.y = y;
    Judge(t, b);
    if (t.keep) KeepStroke(t, b);
  }

  // The attempts from j + 1 on, up to and including the kTurnsPerWindow-th that
  // turns the stamp and as many as one window holds, but none that ends a
  // level: the attempts drawn in order, each search taking the next differing
  // one of the places drawn ahead of it (with whether each differs), and each
  // turning one its angle; the strokes judged side by side on the pool against
  // the drawing as it stands, each as soon as it is drawn, and the turned
  // stamps made beside them; then applied in order, with the turns' pumps and
  // progress and the refreshes where the attempts one by one make them. An
  // attempt whose square a stroke kept before it in the window touched is
  // judged again; one whose search such a stroke changed (one of its probes
  // differs or matches anew) is left, with the rest, to the next window, as is
  // every attempt after a stop or once the stamp is below the smallest size.
  // Leaves the drawing, the differences, the stamp and the generator as the
  // attempts one by one leave them, and returns how many ran: 0 when the next
  // attempt must run alone (its level ends, its search gives up or its turn
  // fails) or a stop is asked for.
  int64_t RunWindowOfAttempts(int64_t j, int64_t P) {
    if (W_ > 0xFFFF || H_ > 0xFFFF) return 0;  // places are kept in 16 bits
    const int64_t ink = std::max<int64_t>(1, static_cast<int64_t>(brushes_[cur_].sums.InkCount()));
    const int most = static_cast<int>(std::min<int64_t>({static_cast<int64_t>(windowSize_.Size()), kWindowMost,
                                                         std::max<int64_t>(2 * ThreadCount(), kWindowInk / ink)}));
    if (trials_.size() < static_cast<size_t>(most)) trials_.resize(static_cast<size_t>(most));
    ClearDirty();
    const uint32_t seed0 = RandomSeed;
    // Enough places for the attempts up to the window's last turn or its
    // level's end, at about the rate the last window's searches used them.
    const int64_t lastTurn = (j + 1 + kTurnEvery - 1) / kTurnEvery * kTurnEvery + (kTurnsPerWindow - 1) * kTurnEvery;
    const int64_t expected = std::max<int64_t>(1, std::min<int64_t>({most, P - 1 - j, lastTurn - j}));
    // The window's places, drawing and judging are one job on the pool:
    // range 0 draws the attempts in order, the next ones draw the places
    // ahead, the rest judge the attempts as they are drawn. Each piece is
    // done by whichever thread takes it first, or by one that needs it
    // (the drawing needs the places, a judgement its attempt and stamp),
    // and waited for only once a running thread has it in hand; one thread
    // alone runs them in order.
    StartPlaces(seed0, static_cast<size_t>(expected) * placesPerAttempt16_ * 9 / 8 / 16);
    turns_.clear();
    drawState_.store(kToDo, std::memory_order_relaxed);
    drawnSoFar_.store(0, std::memory_order_relaxed);
    for (std::atomic<int>& state : stampState_) state.store(kToDo, std::memory_order_relaxed);
    const int grain = std::max(1, most / (4 * ThreadCount()));
    const int judgeRanges = (most + grain - 1) / grain;
    int drawn = 0, rejudged = 0;
    auto draw = [&](int k) {
      const int64_t n = j + 1 + k;
      const bool turn = n % kTurnEvery == 0;
      if (n >= P || (turn && static_cast<int>(turns_.size()) == kTurnsPerWindow)) return false;
      Trial& t = trials_[static_cast<size_t>(k)];
      // After a search's two draws a turn's angle takes one more.
      if (k == 0) {
        t.firstPlace = 0;
      } else {
        const Trial& before = trials_[static_cast<size_t>(k) - 1];
        t.firstPlace = before.lastPlace + (before.turn ? 3 : 2);
      }
      const size_t limit = t.firstPlace + 2 * static_cast<size_t>(kSearchLimit);
      size_t hit = FindDiffering(t.firstPlace);
      if (hit == kNoPlace) return false;
      while (hit >= places_.size() && places_.size() < limit) {
        const size_t from = places_.size();
        places_.resize(from + kPlacesPerRange);
        for (auto& d : differing_) d.resize(places_.size() / 128);
        placesReady_ = places_.size();
        DrawPlaces(RandomJumpOf(from).Apply(seed0), from);
        hit = NextDiffering(t.firstPlace, places_.size());
      }
      if (hit >= limit) return false;
      t.lastPlace = hit;
      t.x = static_cast<int>(places_[hit] & 0xFFFF);
      t.y = static_cast<int>(places_[hit] >> 16);
      t.turn = turn;
      t.brush = turns_.empty() ? cur_ : turns_.back().brush;
      if (turn) {
        // The turn's angle is the draw after the search; the next search
        // draws its places from there.
        const uint32_t seed = RandomJumpOf(hit + 3).Apply(seed0);
        PendingTurn pt;
        pt.angle = static_cast<int>((uint64_t{360} * seed) >> 32);
        pt.brush = (t.brush + 1) % kBrushes;
        pt.seedAfter = seed;
        pt.attempt = k;
        turns_.push_back(pt);
        t.brush = pt.brush;
      }
      t.stamp = static_cast<int>(turns_.size()) - 1;
      return true;
    };
    // The drawing, by the thread that takes it on; then the stamps no
    // judgement has asked for yet.
    auto drawAll = [&] {
      int expectedState = kToDo;
      if (!drawState_.compare_exchange_strong(expectedState, kDoing, std::memory_order_acq_rel)) return;
      int k = 0;
      try {
        while (k < most && draw(k)) drawnSoFar_.store(++k, std::memory_order_release);
      } catch (...) {
        drawState_.store(kBroken, std::memory_order_release);
        throw;
      }
      drawn = k;
      drawState_.store(placesBroken_.load(std::memory_order_acquire) ? kBroken : kDone, std::memory_order_release);
      for (int i = 0; i < static_cast<int>(turns_.size()); ++i) MakeTurnedStamp(i);
    };
    // Whether attempt k is drawn, once it is or the drawing has ended.
    auto waitDrawn = [&](int k) {
      for (;;) {
        if (drawnSoFar_.load(std::memory_order_acquire) > k) return true;
        const int state = drawState_.load(std::memory_order_acquire);
        if (state == kToDo) {
          drawAll();
        } else if (state != kDoing) {
          return drawnSoFar_.load(std::memory_order_acquire) > k && state == kDone;
        } else {
          std::this_thread::yield();
        }
      }
    };
    ParallelFor(0, 1 + placeJobs_ + judgeRanges, 1, [&](int first, int last) {
      for (int r = first; r < last; ++r) {
        if (r == 0) {
          drawAll();
          continue;
        }
        if (r <= placeJobs_) {
          DrawPlaceJob(r - 1, false);
          continue;
        }
        // A range's attempts are in order: each turn's stamp is looked up
        // once, by the first of them after it.
        int ready = -1;
        const int k0 = (r - 1 - placeJobs_) * grain, k1 = std::min(most, k0 + grain);
        for (int k = k0; k < k1 && waitDrawn(k); ++k) {
          Trial& t = trials_[static_cast<size_t>(k)];
          if (t.stamp > ready) {
            if (!MakeTurnedStamp(t.stamp)) continue;
            ready = t.stamp;
          }
          // The rows of the attempt kFetchAhead on are asked for while
          // this one is judged, once it is drawn and its stamp is one this
          // range has seen made.
          const int ahead = k + kFetchAhead;
          if (ahead < k1 && drawnSoFar_.load(std::memory_order_acquire) > ahead) {
            const Trial& next = trials_[static_cast<size_t>(ahead)];
            if (next.stamp <= ready) FetchSquare(next);
          }
          Judge(t, brushes_[t.brush]);
        }
      }
    });
    if (drawn == 0) return 0;
    int turnsApplied = 0;
    auto apply = [&](int k) {
      if (Form2.StopRequested || Size() < Form4.TrackBar1.Position() + kStopBelowMinimum) return false;
      Trial& t = trials_[static_cast<size_t>(k)];
      if (!dirtyRects_.empty() && !SameSearch(t)) return false;
      Brush& b = brushes_[t.brush];
      const int64_t n = j + 1 + k;
      if (t.turn) {
        // A failed turn shows its message where the attempt runs alone.
        if (turns_[static_cast<size_t>(turnsApplied)].failed) return false;
        ++turnsApplied;
        cur_ = t.brush;
        // The pump finds the drawing as the attempts before it left it.
        DrawPending();
        host().ProcessMessages();
        if (!Form4.Visible) ShowProgress(size0_ - Size(), size0_ - Form4.TrackBar1.Position(), 2, 2);
      }
      if (!dirtyRects_.empty() && SquareDirty(Square(t, b)) && kept_.Touches(Square(t, b), 0)) {
        if (kept_.Touches(Square(t, b), keptDrawn_)) DrawPending();
        Judge(t, b);
        ++rejudged;
      }
      if (t.keep) {
        pending_.push_back(k);
        MarkDirty(Square(t, b));
        kept_.Add(Square(t, b));
      }
      if (n % kRefreshEvery == 0) {
        DrawPending();
        host().RefreshDrawing();
        if (Form4.Visible && n % kPreviewEvery == 0) ShowPreviewProgress(dstBitmap_, -1);
        host().ProcessMessages();
      }
      return true;
    };
    pending_.clear();
    int applied = 0;
    while (applied < drawn && apply(applied)) ++applied;
    DrawPending();
    windowSize_.After(drawn, applied, rejudged);
    placesPerAttempt16_ = 16 * (trials_[static_cast<size_t>(drawn) - 1].lastPlace + 2) / static_cast<size_t>(drawn);
    if (applied > 0) {
      const Trial& last = trials_[static_cast<size_t>(applied) - 1];
      RandomSeed = last.turn ? turns_[static_cast<size_t>(turnsApplied) - 1].seedAfter
                             : RandomJumpOf(last.lastPlace + 2).Apply(seed0);
    }
    return applied;
  }

 private:
  // Makes the stamp of the window's turn i and its sums, unless another
  // thread has: then waits until that one is made. False when it could not
  // be made (an exception on the way: nothing is judged with it, and the
  // window applies nothing).
  bool MakeTurnedStamp(int i) {
    std::atomic<int>& state = stampState_[i];
    // Read first: once a stamp is under way the word is only looked at, and
    // the threads judging after it keep their copies of its line.
    int expected = state.load(std::memory_order_acquire);
    if (expected == kToDo &&
        state.compare_exchange_strong(expected, kDoing, std::memory_order_acq_rel)) {
      PendingTurn& pt = turns_[static_cast<size_t>(i)];
      Brush& b = brushes_[pt.brush];
      try {
        b.st.Resize(Size());
        TurnStamp(b.st, pt.angle, pt.failed);
        if (!pt.failed) b.sums.Take(b.st.marks, b.st.size, b.st.size);
      } catch (...) {
        state.store(kBroken, std::memory_order_release);
        throw;
      }
      state.store(kDone, std::memory_order_release);
      return true;
    }
    while ((expected = state.load(std::memory_order_acquire)) == kDoing) std::this_thread::yield();
    return expected == kDone;
  }

  // One attempt: its place, its probes, the stamp it is judged with and its
  // judgement.
  struct Trial {
    int x = 0, y = 0;
    // The places its search probed: every other one from firstPlace to
    // lastPlace, the last found.
    size_t firstPlace = 0, lastPlace = 0;
    int brush = 0;
    // The window's turn whose stamp it is judged with, or -1 for the
    // stamp the window starts with.
    int stamp = -1;
    bool turn = false;
    bool keep = false;
    int mean[3] = {0, 0, 0};
  };
  // The attempts land at random places, so each judgement waits for the
  // rows it reads: the square of the attempt kFetchAhead on in a range is
  // asked for meanwhile.
  static constexpr int kFetchAhead = 2;
  void FetchSquare(const Trial& t) const {
    const Brush& b = brushes_[t.brush];
    b.sums.Prefetch(t.x - b.st.hx, t.y - b.st.hy);
  }
  // The stamp's square at the attempt's place: all a judgement reads and a
  // kept stroke writes.
  static TRect Square(const Trial& t, const Brush& b) {
    const int x0 = t.x - b.st.hx, y0 = t.y - b.st.hy;
    return TRect{x0, y0, x0 + b.st.size, y0 + b.st.size};
  }
  // The patch T is the destination's rectangle (x - hx, y - hy, x + hx,
  // y + hy) stretched to the stamp's size with the stroke mixed in; it is
  // judged from the destination directly (only reading it), and the error
  // after only has to be known below the limit.
  void Judge(Trial& t, const Brush& b) const {
    const int x0 = t.x - b.st.hx, y0 = t.y - b.st.hy;
    uint32_t Eb = 0;
    b.sums.ColourAndBefore(x0, y0, t.mean, Eb);
    const uint32_t limit = (Eb >> 10) * static_cast<uint32_t>(A_);
    t.keep = b.sums.After(x0, y0, t.mean, limit) < limit;
  }
  // Draws the patch with the trial stroke onto the destination. Patch
  // pixels copied from outside the picture carry nothing and leave the
  // destination as it was.
  template <bool Shared = false>
  void KeepStroke(const Trial& t, Brush& b) {
    const int x0 = t.x - b.st.hx, y0 = t.y - b.st.hy;
    b.sums.Keep(x0, y0, t.mean);
    const int X0 = std::max(x0, 0), X1 = std::min(x0 + b.st.size, W_);
    for (int py = std::max(y0, 0); py < std::min(y0 + b.st.size, H_); ++py) MarkDifferences<Shared>(X0, X1, py);
  }
  // Draws the strokes a window kept and has not drawn yet. Their squares
  // lie apart (a stroke whose square meets one kept before it in the
  // window is drawn only after those are), so a batch large enough to
  // share out is drawn side by side on the pool.
  void DrawPending() {
    if (pending_.empty()) return;
    int64_t area = 0;
    for (int k : pending_) {
      const int size = brushes_[trials_[static_cast<size_t>(k)].brush].st.size;
      area += static_cast<int64_t>(size) * size;
    }
    if (pending_.size() == 1 || area < kPendingShared) {
      for (int k : pending_) KeepStroke(trials_[static_cast<size_t>(k)], brushes_[trials_[static_cast<size_t>(k)].brush]);
    } else {
      ParallelFor(0, static_cast<int>(pending_.size()), 1, [this](int first, int last) {
        for (int i = first; i < last; ++i) {
          const Trial& t = trials_[static_cast<size_t>(pending_[static_cast<size_t>(i)])];
          KeepStroke<true>(t, brushes_[t.brush]);
        }
      });
    }
    pending_.clear();
    keptDrawn_ = kept_.Count();
  }

  // Blocks of the picture that strokes kept in the current window wrote:
  // a probe or a square outside them reads what it read when it was drawn.
  static constexpr int kBlockShift = 4, kBlockSide = 1 << kBlockShift;
  void MarkDirty(const TRect& r) {
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, W_), y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, H_);
    if (x0 >= x1 || y0 >= y1) return;
    const TRect blocks{x0 >> kBlockShift, y0 >> kBlockShift, ((x1 - 1) >> kBlockShift) + 1, ((y1 - 1) >> kBlockShift) + 1};
    for (int by = blocks.Top; by < blocks.Bottom; ++by)
      std::fill_n(dirty_.begin() + static_cast<ptrdiff_t>(by) * blocksPerRow_ + blocks.Left, blocks.Right - blocks.Left, 1);
    dirtyRects_.push_back(blocks);
  }
  void ClearDirty() {
    kept_.Clear();
    keptDrawn_ = 0;
    for (const TRect& b : dirtyRects_)
      for (int by = b.Top; by < b.Bottom; ++by)
        std::fill_n(dirty_.begin() + static_cast<ptrdiff_t>(by) * blocksPerRow_ + b.Left, b.Right - b.Left, 0);
    dirtyRects_.clear();
  }
  bool SquareDirty(const TRect& r) const {
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, W_), y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, H_);
    if (x0 >= x1 || y0 >= y1) return false;
    for (int by = y0 >> kBlockShift; by <= (y1 - 1) >> kBlockShift; ++by) {
      const uint8_t* row = dirty_.data() + static_cast<size_t>(by) * static_cast<size_t>(blocksPerRow_);
      for (int bx = x0 >> kBlockShift; bx <= (x1 - 1) >> kBlockShift; ++bx)
        if (row[bx]) return true;
    }
    return false;
  }
  // Whether the attempt's search, drawn before the strokes kept so far in
  // the window, finds what it found: every probe but the last still
  // matches and the last still differs (only probes in written blocks can
  // have changed).
  bool SameSearch(const Trial& t) {
    for (size_t i = t.firstPlace; i <= t.lastPlace; i += 2) {
      const uint32_t p = places_[i];
      const int x = static_cast<int>(p & 0xFFFF), y = static_cast<int>(p >> 16);
      if (!dirty_[static_cast<size_t>(y >> kBlockShift) * static_cast<size_t>(blocksPerRow_) +
                  static_cast<size_t>(x >> kBlockShift)])
        continue;
      // Only a kept stroke's own square changed; one not drawn yet is drawn
      // before its pixels are read.
      if (!kept_.Touches(x, y, 0)) continue;
      if (kept_.Touches(x, y, keptDrawn_)) DrawPending();
      if (Differs(x, y) != (i == t.lastPlace)) return false;
    }
    return true;
  }

  // Place o is the probe that takes the generator's draws o + 1 (x) and
  // o + 2 (y) after the window's first state: a search's probes are every
  // other place, from whichever place its draws start at. differing_[o & 1]
  // holds in bit o div 2 whether the place's pixel differed when drawn.
  //
  // Makes room for the places of about Count draws from the state Seed,
  // kPlacesPerRange at a time from their own jumps of the generator,
  // kPlaceRangesPerJob ranges to a job: none drawn yet.
  void StartPlaces(uint32_t Seed, size_t Count) {
    placesSeed_ = Seed;
    const size_t count = std::max<size_t>(1, (Count + kPlacesPerRange - 1) / kPlacesPerRange) * kPlacesPerRange;
    places_.resize(count);
    for (auto& d : differing_) d.resize(count / 128);
    const int ranges = static_cast<int>(count / kPlacesPerRange);
    placeJobs_ = (ranges + kPlaceRangesPerJob - 1) / kPlaceRangesPerJob;
    if (placeJobCapacity_ < placeJobs_) {
      placeJobCapacity_ = std::max(placeJobs_, 2 * placeJobCapacity_);
      placeState_.reset(new std::atomic<int>[static_cast<size_t>(placeJobCapacity_)]);
    }
    for (int i = 0; i < placeJobs_; ++i) placeState_[i].store(kToDo, std::memory_order_relaxed);
    placesReady_ = 0;
    placesBroken_.store(false, std::memory_order_relaxed);
  }
  // Draws job i's places unless another thread has; Wait: then waits until
  // they are drawn. False when they never will be (an exception on the way).
  bool DrawPlaceJob(int i, bool Wait) {
    std::atomic<int>& state = placeState_[i];
    int expected = state.load(std::memory_order_acquire);
    if (expected == kToDo && state.compare_exchange_strong(expected, kDoing, std::memory_order_acq_rel)) {
      const int ranges = static_cast<int>(places_.size() / kPlacesPerRange);
      try {
        for (int r = i * kPlaceRangesPerJob; r < std::min(ranges, (i + 1) * kPlaceRangesPerJob); ++r) {
          const size_t o0 = static_cast<size_t>(r) * kPlacesPerRange;
          DrawPlaces(RandomJumpOf(o0).Apply(placesSeed_), o0);
        }
      } catch (...) {
        placesBroken_.store(true, std::memory_order_release);
        state.store(kBroken, std::memory_order_release);
        throw;
      }
      state.store(kDone, std::memory_order_release);
      return true;
    }
    if (!Wait) return true;
    while ((expected = state.load(std::memory_order_acquire)) == kDoing) std::this_thread::yield();
    return expected == kDone;
  }
  // For the drawing: the first place from o on, every other one, that
  // differed when drawn, the jobs it needs drawn first; one past the places
  // when none did, or kNoPlace when some could not be drawn.
  static constexpr size_t kNoPlace = ~size_t{0};
  size_t FindDiffering(size_t o) {
    for (;;) {
      if (placesReady_ > o || placesReady_ == places_.size()) {
        const size_t hit = NextDiffering(o, placesReady_);
        if (hit < placesReady_ || placesReady_ == places_.size()) return hit;
        o = placesReady_ + (o & 1);
      }
      const size_t perJob = kPlacesPerRange * kPlaceRangesPerJob;
      if (!DrawPlaceJob(static_cast<int>(placesReady_ / perJob), true)) return kNoPlace;
      placesReady_ = std::min(places_.size(), placesReady_ + perJob);
    }
  }
  // Places o0 .. o0 + kPlacesPerRange - 1, from the state after o0 draws.
  void DrawPlaces(uint32_t s, size_t o0) {
    const uint64_t w = static_cast<uint32_t>(W_), h = static_cast<uint32_t>(H_);
    uint32_t s1 = s * kRandomMultiplier + 1u;
    for (size_t o = o0; o < o0 + kPlacesPerRange; o += 128) {
      // The places first, the words of the bit table they fall in fetched
      // meanwhile (they lie anywhere in it), then whether they differ.
      for (size_t i = 0; i < 128; ++i) {
        const uint32_t s2 = s1 * kRandomMultiplier + 1u;
        const int x = static_cast<int>((w * s1) >> 32);
        const int y = static_cast<int>((h * s2) >> 32);
        places_[o + i] = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
        __builtin_prefetch(differs_.data() + static_cast<size_t>(y) * wordsPerRow_ + static_cast<size_t>(x) / 64);
        s1 = s2;
      }
      uint64_t bits[2] = {0, 0};
      for (size_t i = 0; i < 128; ++i) {
        const uint32_t p = places_[o + i];
        bits[i & 1] |= static_cast<uint64_t>(Differs(static_cast<int>(p & 0xFFFF), static_cast<int>(p >> 16))) << (i >> 1);
      }
      differing_[0][o / 128] = bits[0];
      differing_[1][o / 128] = bits[1];
    }
  }
  // The first place from o on, every other one, that differed when drawn,
  // among those below End (a whole number of 128 places, or all of them),
  // or End.
  size_t NextDiffering(size_t o, size_t End) const {
    const std::vector<uint64_t>& bits = differing_[o & 1];
    const size_t i = o >> 1, words = End / 128;
    size_t w = i / 64;
    if (w >= words) return End;
    uint64_t word = bits[w] & (~uint64_t{0} << (i % 64));
    while (word == 0) {
      if (++w == words) return End;
      word = bits[w];
    }
    return 2 * (w * 64 + static_cast<size_t>(__builtin_ctzll(word))) + (o & 1);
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
  // Shared: other threads mark other pixels of the same words at once.
  template <bool Shared = false>
  void MarkDifferences(int x0, int x1, int y) {
    const uint8_t* s = src_[y] + 2;
    const uint8_t* d = dst_[y] + 2;
    uint64_t* bits = differs_.data() + static_cast<size_t>(y) * wordsPerRow_;
    // |diff| >= tol, for tol >= 1, is diff + tol - 1 outside 0 .. 2 tol - 2;
    // with tol 0 every pixel differs.
    const int offset = tol_ - 1;
    const unsigned inside = static_cast<unsigned>(2 * tol_ - 1);
    for (int x = x0; x < x1;) {
      const int w = x / 64, end = std::min(x1, (w + 1) * 64);
      const int n = end - x;
      const uint64_t mask = (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1) << (x % 64);
      uint64_t word = 0;
      if (tol_ == 0) {
        word = mask;
      } else {
        int k = x;
#if defined(__SSE2__)
        // The sixteen pixels read 48 bytes from the red byte's pixel on.
        const __m128i tol = _mm_set1_epi8(static_cast<char>(tol_));
        for (; k + 16 <= end; k += 16)
          word |= static_cast<uint64_t>(DiffersOf16(s - 2 + static_cast<size_t>(k) * 3, d - 2 + static_cast<size_t>(k) * 3,
                                                    tol))
                  << (k % 64);
#endif
        uint64_t rest = 0;
        for (int r = end - 1; r >= k; --r) {
          const int diff = s[static_cast<size_t>(r) * 3] - d[static_cast<size_t>(r) * 3];
          rest = (rest << 1) | (static_cast<unsigned>(diff + offset) >= inside);
        }
        if (k < end) word |= rest << (k % 64);
      }
      if (Shared) {
        // The bits outside the mask are other pixels': cleared and set
        // apart, each change of the word touches only this one's.
        __atomic_fetch_and(&bits[w], ~mask | word, __ATOMIC_RELAXED);
        __atomic_fetch_or(&bits[w], word, __ATOMIC_RELAXED);
      } else {
        bits[w] = (bits[w] & ~mask) | word;
      }
      x = end;
    }
  }

  Bitmap& dstBitmap_;
  RowTable<> src_;
  RowTable<> dst_;
  int W_, H_;
  int size0_;
  int A_ = 0, tol_ = 0;
  // The current stamp and those a window's turns make, in turn.
  static constexpr int kBrushes = kTurnsPerWindow + 1;
  Brush brushes_[kBrushes];
  int cur_ = 0;
  std::vector<Trial> trials_;
  // The window's kept strokes not drawn yet, in order.
  std::vector<int> pending_;
  // The least area of pending squares drawn on the pool.
  static constexpr int64_t kPendingShared = 1 << 13;
  // The places drawn for a window's searches, (y << 16) | x, and whether
  // each differed then; the places an attempt used, on the average, in the
  // last window (in sixteenths).
  std::vector<uint32_t> places_;
  std::vector<uint64_t> differing_[2];
  size_t placesPerAttempt16_ = 16 * 16;
  // A window's turns: the angle, the brush the stamp is made on, the
  // generator after the angle's draw, and whether the stamp could not be
  // made.
  struct PendingTurn {
    int attempt = 0, angle = 0, brush = 0;
    uint32_t seedAfter = 0;
    bool failed = false;
  };
  std::vector<PendingTurn> turns_;
  // Whether each turn's stamp is still to be made, being made, made, or
  // broken off by an exception.
  static constexpr int kToDo = 0, kDoing = 1, kDone = 2, kBroken = 3;
  std::atomic<int> stampState_[kTurnsPerWindow];
  // The drawing of a window's attempts, and how many are drawn so far.
  std::atomic<int> drawState_{kToDo};
  std::atomic<int> drawnSoFar_{0};
  // The jobs of places: how many, each one's state, and whether one broke
  // off; the places the drawing has found drawn (a prefix of whole jobs).
  int placeJobs_ = 0, placeJobCapacity_ = 0;
  std::unique_ptr<std::atomic<int>[]> placeState_;
  std::atomic<bool> placesBroken_{false};
  size_t placesReady_ = 0;
  // The generator's state the places are drawn from.
  uint32_t placesSeed_ = 0;
  int blocksPerRow_ = 0;
  std::vector<uint8_t> dirty_;
  std::vector<TRect> dirtyRects_;
  // The squares of the strokes the window kept, in order, and how many of
  // them are drawn.
  ChangeLog kept_;
  int64_t keptDrawn_ = 0;
  WindowSize windowSize_{16, kWindowMost};
  // The look-ahead gives up sooner than the search: it is only a hint.
  static constexpr int kLookaheadProbes = 256;
  size_t wordsPerRow_ = 0;
  std::vector<uint64_t> differs_;
};

// Edges and remaining differences darken the drawing by the edge intensity;
// the last row and column are left as they are.
void DarkenEdges(const Bitmap& Src, Bitmap& Dst, const Bitmap& edge, int S3) {
  // Each row reads and writes only itself: batches of rows on the pool.
  ParallelFor(0, Dst.Height() - 1, RowsPerRange(Dst.Width()), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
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
  });
}

void EndRun() {
  Form1.Busy = false;
}

}  // namespace

int64_t SetOilPastelWindowFromPixels(int64_t Pixels) { return window_from_pixels.exchange(Pixels); }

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

  // The live preview's progress line, and the strokes level by level until
  // the stamp has shrunk below the smallest size. The first stamp is the
  // pencil picture at the first level's size.
  Canvas pc = Form4.Image2.GetCanvas();
  pc.MoveTo(0, 200);
  pc.Pen().Color = kPreviewPen;
  int64_t j = 0;
  StrokeLoop loop(Src, Dst, sl, size0);
  // With more than one thread the attempts up to each turn of the stamp
  // run in windows on large pictures; the attempts that end a level run
  // alone.
  const bool windows =
      ThreadCount() > 1 && static_cast<int64_t>(W) * H >= window_from_pixels.load(std::memory_order_relaxed);

  while (loop.Size() >= S0() + kStopBelowMinimum) {
    if (windows) {
      const int64_t ran = loop.RunWindowOfAttempts(j, P);
      if (ran > 0) {
        j += ran;
        continue;
      }
    }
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
    int size = loop.Size();
    if (j >= P || !found) {
      size = size * 90 / 100;
      P = B / (static_cast<int64_t>(size) * size);
      j = 0;
    }
    // Every so many strokes (and with every level) the stamp turns.
    if (j % kTurnEvery == 0) {
      loop.Turn(size);
      host().ProcessMessages();
      if (!Form4.Visible) ShowProgress(size0 - loop.Size(), size0 - S0(), 2, 2);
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
  // Strokes are judged and laid strictly inside the picture and the edge
  // darkening leaves the last row and column, so the outer rows and columns
  // kept the page's colour. The lines next to them miss what would have
  // reached them from past the border: a stroke's centre lies on the
  // picture, so each of them is covered by the strokes of one side only,
  // down to the finest, and the edge layer's strokes thin out there the
  // same way; with few strokes (the fewest iterations, the largest strokes)
  // or strong edges they came out lighter four or five lines deep. They
  // take the pastel just inside them.
  MirrorBorderFromInside(Dst, LinesThatMirror(Dst, kUnpaintedLines));
  EndRun();
}

}  // namespace quill

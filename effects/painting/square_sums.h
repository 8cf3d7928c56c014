// The sums a trial stroke is judged by, for the stroke paintings that lay a
// stamp over a square of the painting at random places: the stroke takes the
// mean source colour under the stamp's ink and is kept only when the error
// it leaves (source against the trial under the ink) is low enough against
// the error before it (source against the painting).
//
// The square of a w x h stamp whose top-left pixel is (x0, y0) covers
// columns x0 .. x0 + w - 1 and rows y0 .. y0 + h - 1; hw = w div 2 and
// hh = h div 2. Its trial is the painting's 2 hw x 2 hh rectangle at
// (x0, y0) stretched to w x h as a canvas copy stretches it: one to one on
// an even side, on an odd one shifted by a pixel (trial column a reads
// column max(a - 1, 0) of the rectangle, likewise rows). Ink off the trial's
// outer ring is mixed with the stroke colour c: (t v + c (255 - v)) shr 8.
// Only ink lying strictly inside the picture (columns 1 .. W - 2, rows
// 1 .. H - 2) counts in any sum.
//
// The sums run sixteen bytes at a time where the processor has the
// instructions (SSE2), thirty-two where it has AVX2, and the picture is at
// least 16 pixels wide, over runs of ink (a stamp row from its first to its
// last ink pixel, padded to whole blocks of sixteen), cut to the picture's
// interior for a square at the border; the plain loops give the same sums
// everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// One ink pixel of a stamp: column a and row b in its square and its red
// byte v, the share of the painting the mixed trial keeps (0 .. 255).
struct StampInk {
  int a, b, v;
};

class SquareSums {
 public:
  // The source and the painting (24-bit, one size) the sums read and a kept
  // stroke writes. Forgets the stamp.
  void Bind(Bitmap& Source, Bitmap& Painting);

  // Takes a stamp of w x h (at least 1 x 1): its ink row after row, columns
  // rising within a row.
  void Take(const std::vector<StampInk>& Ink, int w, int h);

  int Width() const { return w_; }
  int Height() const { return h_; }
  size_t InkCount() const { return ink_.size(); }

  // The square at (x0, y0) lies wholly strictly inside the picture.
  bool Inside(int x0, int y0) const {
    return x0 >= 1 && y0 >= 1 && x0 + w_ <= W_ - 1 && y0 + h_ <= H_ - 1;
  }

  // The stroke colour C (blue, green, red): the mean source colour under the
  // ink (sums divided by the count, truncated; 0 where no ink counts); and
  // the error before: |source - painting| over the three channels, summed
  // over the ink inside the 2 hw x 2 hh rectangle.
  void ColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const;

  // Asks for the source's and the painting's rows of the square at (x0, y0),
  // so that a caller judging squares one after another at random places of
  // a picture larger than the caches has the next one's rows on the way
  // while it sums this one's. Changes nothing.
  void Prefetch(int x0, int y0) const;

  // The error after: |source - mixed trial| over the three channels, summed
  // over the ink. Only its comparison with Limit matters, so the sum stops
  // as soon as it reaches Limit (the value returned is then Limit or more).
  uint32_t After(int x0, int y0, const int C[3], uint32_t Limit) const;

  // A kept stroke: the painting's square becomes the mixed trial, but for
  // the pixels that lie off the picture or whose trial pixel is read from
  // off the picture, which are left as they are.
  void Keep(int x0, int y0, const int C[3]);
  // The same on the picture rows r0 .. r1 - 1 only, so that strokes whose
  // squares do not meet can be kept side by side in bands of rows. On an
  // odd side row r0 reads row r0 - 1 as the painting holds it now, or, when
  // Above is given, from Above: that row as it was before the stroke, its
  // columns x0 .. x0 + w - 1 (those on the picture are read). Without it a
  // stroke's bands are kept bottom band first.
  void KeepRows(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above = nullptr);

  // Mixes the stroke colour into the ink of a trial picture of the stamp's
  // size (24-bit) as a kept stroke mixes it (off the outer ring), for a
  // caller that keeps a trial picture of its own.
  void MixTrial(Bitmap& Trial, const int C[3]) const;

  // Which of trial column a (row b) of the rectangle at the square's corner
  // the trial reads.
  int TrialColumn(int a) const { return (w_ & 1) && a > 0 ? a - 1 : a; }
  int TrialRow(int b) const { return (h_ & 1) && b > 0 ? b - 1 : b; }
  // The ink is mixed into the trial (off its outer ring).
  bool Mixed(int a, int b) const { return a > 0 && b > 0 && a < w_ - 1 && b < h_ - 1; }

  // For the tests: false keeps the plain loops (the default is the wide
  // ones where the processor and the picture allow them); false for the
  // second keeps the wide loops to sixteen bytes at a time.
  void UseWideLoops(bool Wide) { allowWide_ = Wide; }
  void UseAvx2Loops(bool Avx2) { allowAvx2_ = Avx2; }

 private:
  // Ink in runs of one stamp row from its first to its last ink pixel, with
  // per-byte tables padded to whole blocks.
  struct Span {
    int b;      // stamp row
    int a;      // first stamp column
    int bytes;  // three per pixel, without the padding
    size_t at;  // first byte in the tables
  };
  struct Part;
  Part Clip(const Span& sp, int x0, int y0) const;
  // What the wide loops read of a run for the square at (x0, y0): its part
  // strictly inside the picture (n bytes from the tables' byte at), from
  // the source's row and from the painting's (the square's own, or with
  // Trial the one its trial reads).
  struct Run {
    const uint8_t* s;
    const uint8_t* d;
    size_t at;
    int n;
  };
  template <bool Clipped, bool Trial>
  bool RunOf(const Span& sp, int x0, int y0, Run& r) const;
  void BuildSpans();
  void PlainColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const;
  uint32_t PlainAfter(int x0, int y0, const int C[3], uint32_t Limit) const;
  void PlainKeep(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above);
  void PlainMixTrial(Bitmap& Trial, const int C[3]) const;
  void WideMixTrial(Bitmap& Trial, const int C[3]) const;
  // Clipped: the square reaches past the picture's interior.
  template <bool Clipped>
  void WideColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const;
  template <bool Clipped>
  uint32_t WideAfter(int x0, int y0, const int C[3], uint32_t Limit) const;
  // The same thirty-two bytes at a time, the runs' last sixteen bytes as the
  // loops above take them.
  template <bool Clipped>
  void Avx2ColourAndBefore(int x0, int y0, int C[3], uint32_t& Before) const;
  template <bool Clipped>
  uint32_t Avx2After(int x0, int y0, const int C[3], uint32_t Limit) const;
  // The error after of trial column 0's ink on an odd side.
  uint64_t Column0After(int x0, int y0) const;
  // Clipped: the square reaches past the picture's interior; only the
  // pixels Keep writes are written.
  template <bool Clipped>
  void WideKeep(int x0, int y0, const int C[3], int r0, int r1, const uint8_t* Above);
  // The painting's square shifted into the trial's place (odd sides), but
  // for the pixels Keep leaves as they are; rows r0 .. r1 - 1 only.
  void ShiftSquare(int x0, int y0, int r0, int r1, const uint8_t* Above);

  RowTable<> src_, dst_;
  int W_ = 0, H_ = 0;
  int w_ = 0, h_ = 0, hw_ = 0, hh_ = 0;
  std::vector<StampInk> ink_;
  bool allowWide_ = true, allowAvx2_ = true, wideReady_ = false;
  // The square's own columns (colour, error before, the mix of a kept
  // stroke written over the shifted square) and the trial's (error after:
  // from column 1 on an odd side, column 0's ink listed apart).
  std::vector<Span> spans_, trialSpans_;
  std::vector<int> column0Rows_;
  // Per byte: 0xFF on ink, 0xFF on ink counted before; the trial's weights
  // (v and 255 - v on mixed ink, 256 and 0 elsewhere) in both layouts.
  std::vector<uint8_t> ink8_, before8_, trialInk8_;
  std::vector<uint16_t> keep16_, mix16_, trialKeep16_, trialMix16_;
};

}  // namespace quill

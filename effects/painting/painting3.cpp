#include "effects/painting/painting3.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/borders.h"
#include "imaging/builtin_pictures.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/finishing.h"
#include "imaging/median.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill {

using namespace rt;

namespace {

constexpr uint32_t kPainting3Seed = 1969;
constexpr int kSaturation = 15;
constexpr int kDetail = 25;
// The merge limit is T1 plus a brightness allowance (sum div 30) - 25: from
// -25 for black to 0 for white.
constexpr int kDarkAllowance = 25;
constexpr int kSharpenings = 3;
// The rows and columns along the bottom and right that the detail
// enhancement and the sharpenings leave unlike the painting inside them.
constexpr int kDarkBorderLines = 3;
// The merge passes' rows on the pool: row pairs a range, and row pairs a
// band between the pumps of a pass that pumps.
constexpr int kMergePairsPerRange = 8;
constexpr int kMergePairsPerBand = 64;

struct Painting3Sliders {
  int T1, T5, T3;
};

// Dst := Src's picture; Dst keeps its own pen, brush and font.
void CopyPicture(const Bitmap& Src, Bitmap& Dst) {
  const CanvasState settings = Dst.CanvasSettings();
  Dst = Src;
  Dst.CanvasSettings() = settings;
}

// Pumps unless previewing; true when the run is to stop.
bool PumpAndStop() {
  if (!Form4.Visible) host().ProcessMessages();
  if (!Form2.StopRequested) return false;
  host().SetBusyCursor(false);
  return true;
}

// The brightness offset, over every pixel (row 0 and column 0 left out
// stood as a darker line along the top and left).
void ShiftBrightness(Bitmap& Bmp, int shift) {
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (size_t i = 0; i < static_cast<size_t>(Bmp.Width()) * 3; ++i) {
      const int v = p[i] + shift;
      p[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// The rounded mean of N channel values: sum div N, plus one when the
// remainder is above N div 2; at most 255. N is a block's 2, 3 or 4
// members, each a constant the compiler divides by with shifts and a
// multiplication (the divisions by a variable took a tenth of a pass).
template <int N>
inline uint8_t BlockMean(int sum) {
  int v = sum / N;
  if (sum % N > N / 2) ++v;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// One row pair of a merge pass: the blocks of rows `top` and `bottom`.
void MergeRowPair(uint8_t* top, uint8_t* bottom, int W, int Offset, int Allowance) {
  for (int i = 0; i <= W / 2 - 2; ++i) {
    const size_t o = static_cast<size_t>(2 * i + Offset) * 3;
    uint8_t* px[4] = {top + o, top + o + 3, bottom + o, bottom + o + 3};  // A, B, C, D
    const uint8_t* a = px[0];
    const int limit = (a[0] + a[1] + a[2]) / 30 + Allowance;
    int sum[3] = {a[0], a[1], a[2]};
    int n = 1;
    bool joined[4] = {true, false, false, false};
    for (int q = 1; q < 4; ++q) {
      const uint8_t* p = px[q];
      int d = 2 * std::abs(p[2] - a[2]);
      const int dg = std::abs(p[1] - a[1]), db = std::abs(p[0] - a[0]);
      if (dg > d) d = dg;
      if (db > d) d = db;
      if (d < limit) {
        joined[q] = true;
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        ++n;
      }
    }
    if (n < 2) continue;
    uint8_t m[3];
    for (int c = 0; c < 3; ++c)
      m[c] = n == 2 ? BlockMean<2>(sum[c]) : (n == 3 ? BlockMean<3>(sum[c]) : BlockMean<4>(sum[c]));
    for (int q = 0; q < 4; ++q) {
      if (!joined[q]) continue;
      px[q][0] = m[0];
      px[q][1] = m[1];
      px[q][2] = m[2];
    }
  }
}

}  // namespace

void MergeBlockPass(Bitmap& Bmp, int Offset, int Allowance, bool PumpPerRowPair) {
  const int W = Bmp.Width(), H = Bmp.Height();
  // The blocks of a pass do not overlap and each reads only its own four
  // pixels, so their rows are shared out on the pool.
  const auto mergeRows = [&](int first, int last) {
    for (int k = first; k < last; ++k) MergeRowPair(Bmp.ScanLine(2 * k + Offset), Bmp.ScanLine(2 * k + Offset + 1), W, Offset, Allowance);
  };
  const int pairs = H / 2 - 1;
  if (!PumpPerRowPair) {
    ParallelFor(0, pairs, kMergePairsPerRange, mergeRows);
    return;
  }
  // Each band of rows pumps once for each of its row pairs before it is merged.
  for (int k = 0; k < pairs; k += kMergePairsPerBand) {
    const int end = std::min(pairs, k + kMergePairsPerBand);
    for (int i = k; i < end; ++i) host().ProcessMessages();
    ParallelFor(k, end, kMergePairsPerRange, mergeRows);
  }
}

void ApplyPainting3(Bitmap& Source, Bitmap& Destination, int Pass, int Passes) {
  const Painting3Sliders t{Form4.TrackBar1.Position(), Form4.TrackBar5.Position(), Form4.TrackBar3.Position()};
  // A fixed seed and a white page of the source's size.
  RandomSeed = kPainting3Seed;
  host().SetBusyCursor(true);
  Destination.SetPixelFormat(PixelFormat::pf24bit);
  Destination.SetSize(Source.Width(), Source.Height());
  Destination.Fill(clWhite);
  // The source softened, more colourful and more detailed becomes the
  // first state of the painting.
  SoftenBlur(Source);
  AdjustSaturation(Source, kSaturation);
  if (PumpAndStop()) return;
  EnhanceDetail(Source, kDetail);
  if (PumpAndStop()) return;
  CopyPicture(Source, Destination);
  host().SetBusyCursor(false);
  // Block merging, pass after pass, the blocks shifted by one every other
  // pass.
  for (int p = 0; p <= t.T5; ++p) {
    if (!Form4.Visible) {
      ShowProgress(p, t.T5, Pass, Passes);
      host().ProcessMessages();
      if (Form2.StopRequested) return;
    }
    MergeBlockPass(Destination, p % 2, t.T1 - kDarkAllowance, false);
  }
  // Brightness, then the finishing chosen in the parameters window around
  // the sharpening.
  ShiftBrightness(Destination, t.T3 - 127);
  if (Form4.CheckBox2.Checked) SoftenBlur(Destination);
  for (int i = 0; i < kSharpenings; ++i) Sharpen3x3(Destination);
  // The detail enhancement sees white past the bottom and right of the
  // source, and the sharpenings leave the last row and column as they were:
  // the last three rows and columns came out darker or lighter than the
  // painting inside them (the last one alone taken from the inside left a
  // dark line next to it), and take the painting inside them.
  MirrorBorderFromInside(Destination, kDarkBorderLines, BorderSides::RightAndBottom);
  if (Form4.CheckBox3.Checked)
    ApplyPaperTexture(Destination, Builtin(Form1.Image4), TextureStrengthOf(Form4.TextureList.ItemIndex));
}

void ApplyPainting3Stages(const Bitmap& Source, Bitmap& Destination) {
  const bool fullSize = !IsPreviewRun() && !IsRetouchRun();
  const int passes = fullSize ? 2 : 1;
  Bitmap A = Source;
  A.SetPixelFormat(PixelFormat::pf24bit);
  // The median reads the unblurred copy and writes over the blurred one,
  // which only a stopped median leaves as it is.
  Bitmap B = A;
  BoxBlur3x3(B);
  MedianFilterHist(A, B, Form4.TrackBar2.Position() + 1, 1, passes);
  Sharpen3x3(B);
  ApplyPainting3(B, Destination, passes, passes);
  // The median sees white past the bottom and right, so the lines within
  // half its window of those sides come out paler, the more the larger the
  // window: at the second slider's most (a window of 11) lines three to five
  // stood 9 to 20 levels paler than the painting inside them, and the copy
  // of the lines inside brought them out to the border. The outer four lines
  // of every side take the level of the painting just inside them, less the
  // photograph's own step there.
  if (!Form2.StopRequested) LevelBorderLines(A, Destination, kLevelReachBroad);
}

}  // namespace quill

// Region-growing watercolour and oil (paintings 5 and 6): flat patches of
// colour grown from random seed pixels over neighbouring pixels of similar
// source colour, each painted with its jittered mean colour through a paper
// texture (watercolour) or an impasto relief (oil); then a grain and
// brightness pass, darkening along the source's edges and a saturation change.
// The seeded growth is shared with cartoon 1, which paints its patches plain.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/bitmap.h"

namespace quill {

// The two colouring policies' mode texts.
constexpr const char* kWatercolorMode = "Watercolor";
constexpr const char* kImpastoMode = "Impasto";

// Pictures with fewer pixels than this have no patch size to grow against.
constexpr int kRegionMinPixels = 140;

// Effects 8 (Mode "Watercolor", exactly) and 9 (any other text: "Impasto").
// Src (24-bit) is only read; Dst becomes the painting at Src's size. Reads
// the five sliders: T1 coverage (seeding ends once the painted count P div
// (W x H div 140) exceeds T1 shr 1), T2 colour tolerance, T5 saturation
// (T5 - 50) x 2 percent, T3 brightness T3 - 127, T4 texture strength 2 x T4.
// Continues the generator from wherever it stands (no seed): per seed try
// Random(W - 1), Random(H - 1); per painted patch Random(24); one call per
// pixel in the grain pass (Random(0) in the oil mode). The tolerance grows
// with the iteration number, 16 times faster while Form1.Busy is clear (the
// live preview). While the parameters window is hidden it pumps once per seed
// iteration; the stop flag is polled there only, and a stop leaves the
// patches painted so far on white, without the final passes. A full-size run
// (Busy set, not retouching) shows the white page, Dst every 150 iterations
// and the result on Form1.Image2. Clears Form1.Busy at a normal end. Pictures
// under 140 pixels come back as a copy of Src (and Busy cleared).
void ApplyRegionGrowing(const Bitmap& Src, Bitmap& Dst, const std::string& Mode);

namespace region {

// How the seeded growth paints and reports; the two users differ only here.
struct GrowthRules {
  enum class Colouring { Textured, Plain } colouring = Colouring::Textured;
  bool watercolour = true;  // Textured: which table
  int T1 = 0;               // coverage slider
  int T2 = 0;               // tolerance slider
  int S = 0;                // Textured: texture strength (2 x T4)
  int progressPasses = 1;   // ShowProgress(P div (W x H div 100), 85, 1, passes)
  bool progressOnlyHidden = false;
  bool drawOnlyHidden = false;     // Dst onto Form1.Image2 only with the window hidden
  bool stopAfterColourPass = false;  // a second stop poll after each patch's colour pass
};

// The seeded region growing into Dst (Src's size, white = unpainted; every
// colour written is at most 254), with Marker a white work picture of Src's
// size. Returns false when stopped (Dst keeps the patches painted so far).
// Needs W x H >= kRegionMinPixels.
bool GrowRegions(const Bitmap& Src, Bitmap& Dst, Bitmap& Marker, const GrowthRules& rules);

// The tolerance of ring k in seed iteration n: max(T2 - k, T2 shr 3) + 1 +
// ((n x (T2 + 1)) shr Shift), the product in 64 bits.
int RingTolerance(int T2, int k, uint32_t n, int Shift);

// The ring stop rule: growth ends at ring k when the four sides' longest runs
// sum to m below 4 (k < 20) or below 11 (k >= 20).
inline bool RingEndsGrowth(int k, int m) { return k < 20 ? m < 4 : m < 11; }

// The edge darkening of the oil and watercolour pass at a pixel of Src with
// gradient sum g (already divided by 4) and channels R, G, B: (g x (356 -
// (R + G + B) div 3)) div 256, capped at 65; applied when 5 or more.
inline int EdgeDarkening(int g, int R, int G, int B) {
  const int e = (g * (356 - (R + G + B) / 3)) / 256;
  return e > 65 ? 65 : e;
}

}  // namespace region
}  // namespace quill

// The colour model and the point adjustments: an integer hue-lightness-
// saturation model on a 0..240 scale, inversion, brightness, contrast and
// saturation by percent, the mean colour of a picture, and the two saturation
// boosts. Every routine works on 24-bit pictures (bytes blue, green, red) and
// treats each pixel by itself, so a routine with a source and a destination
// may be given the same bitmap for both. All divisions truncate toward zero
// unless a rounding is named. No routine here reports errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/types.h"

namespace quill {

// The 0..240 scale of hue, lightness and saturation; a grey has saturation 0
// and this hue.
constexpr int kHLSMax = 240;
constexpr int kRGBMax = 255;
constexpr int kUndefinedHue = 160;

// ---- Conversions ----

// R, G, B 0..255 -> H 0..240 (red 0, green 80, blue 160), S 0..240, L 0..240.
// A grey gives S = 0 and H = 160. Exact integer rounding, no table.
void RGBToHLS(int R, int G, int B, int& H, int& S, int& L);

// One channel 0..255 for a hue (wrapped once into 0..240) between the two
// magic values of HLSToRGB. Helper of HLSToRGB.
int HueToRGB(int Hue, int Magic2, int Magic1);

// H, S, L on the 0..240 scale -> R, G, B 0..255. S = 0 gives the grey
// L * 255 div 240 whatever the hue. Values outside the scale are not clamped.
void HLSToRGB(int H, int S, int L, int& R, int& G, int& B);

// Stand-ins for the platform's conversions of a TColor ($00BBGGRR) to hue,
// luminance and saturation words on the 0..240 scale and back; the same
// integer algorithm as RGBToHLS / HLSToRGB (note the order H, L, S here).
void ColorRGBToHLS(TColor color, uint16_t& Hue, uint16_t& Luminance, uint16_t& Saturation);
TColor ColorHLSToRGB(int Hue, int Luminance, int Saturation);

// ---- Point adjustments (in place unless a destination is given) ----

// Every channel v becomes 255 - v.
void InvertBitmap(Bitmap& Bmp);

// Each channel c becomes c + (Percent * (c - M)) div 100, clamped, with M =
// (R + G + B) div 3 of the pixel: 0 changes nothing, -100 makes every pixel
// grey. Row by row, top to bottom; after each row it pumps messages unless the
// parameters window is visible, and returns once Form2.StopRequested is set,
// leaving the rows done (the current one included) adjusted and the others as
// they were.
void AdjustSaturation(Bitmap& Bmp, int Percent);

// Each channel c becomes c + ((c - Pivot) * Percent) div 100, clamped to 0..255.
void AdjustContrast(Bitmap& Bmp, int Pivot, int Percent);

// AdjustContrast's mapping on a run of N channel bytes, in place (the tiles
// of LocalContrast).
void AdjustContrastBytes(uint8_t* Bytes, size_t N, int Pivot, int Percent);

// Makes Bmp 24-bit, then each channel c becomes c + (Percent * (255 - c)) div
// 100 for Percent > 0 (towards white), c + (Percent * c) div 100 otherwise
// (towards black), clamped to 0..255.
void AdjustBrightness(Bitmap& Bmp, int Percent);

// Writes the mean red, green and blue bytes of Bmp (64-bit sums, truncating
// division by the pixel count) into Form1.AverageRed/Green/Blue. An empty
// picture has no mean: the three fields are left as they were.
void ComputeAverageColour(const Bitmap& Bmp);

// Through the platform's 0..240 conversions: a saturation S > 10 becomes
// S * ((255 - S) div 7 + 100) div 100, a luminance L > 10 becomes
// L * ((255 - L) div 28 + 100) div 100, each capped at 240; the result goes
// into the same pixel of Dst (at least Src's size; only the overlap is
// written). The five trailing integers are ignored (every caller passes 0).
void BoostSaturationLightness(const Bitmap& Src, Bitmap& Dst, int, int, int, int, int);

// Colour vibrancy: for S > 5 the saturation gains most at mid saturation,
// S := Round(S * ((120 - |S - 120|) / 120 * F / 100 + 1)) capped at 240, with
// F = Amount * 3 div 5 for the green-to-cyan hues 81..139 and Amount
// otherwise; for L > 10, L := ((255 - L) div 50 + 100) * L div 100 capped
// at 240. Result into the same pixel of Dst (only the overlap with Src
// written).
void ApplyVibrance(const Bitmap& Src, Bitmap& Dst, int Amount);

}  // namespace quill

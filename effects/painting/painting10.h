// Painting 10: the source painted anew on a white page with straight strokes
// of round dabs textured by the 3-D brush, laid at right angles to the colour
// gradient in the source colour, through levels that count down from
// about 1800: large flat strokes on unpainted spots first, then smaller, more
// numerous strokes where the edges are strong enough, each broken off when
// too many of its pixels fall on clearly different colours. Three
// sharpenings end it.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// The values the sliders give.
struct Painting10Plan {
  int Lo;          // 4 * P0, the lowest level
  int StartLevel;  // 1800 + min(P1 div 2, 50)
  int AS;          // P3 div 2 + 128, the alpha scale
  int AT;          // 10 * P2, the abstraction threshold
  int Saturation;  // ((P4 - 128) * 100) div 128
};
Painting10Plan PlanPainting10(int P0, int P1, int P2, int P3, int P4);

// The batch factor at a level (0 above 1570, else (1600 - level) div 40,
// tripled at levels <= Lo + 500), the attempts of one batch ((F * P1) div 40
// + 1) and the repetitions per level on a W x H picture
// (max(1, ((W div 20) * (H div 20)) div 100)).
int Painting10BatchFactor(int Level, int Lo);
int Painting10Attempts(int F, int P1);
int64_t Painting10Repetitions(int W, int H);

// Effect 28 at full size. Src (24-bit) has its saturation changed IN PLACE
// by P4, then is only read; Dst takes Src's size, is filled white and
// painted. P0..P4: minimum brush size, number of iterations, level of
// abstraction (0..100), strength of effect, saturation. Seeds 69006; reads
// rt::Repository.PaintBrush3D and, once per stroke, Form4.CheckBox8 ("X 2":
// lengths and widths times 3). The first endpoint of a stroke is kept inside
// the picture. A stop leaves the strokes so far without the sharpenings;
// every run ends with the progress report 101 of 100. Pictures narrower or
// lower than 3 pixels get no stroke (a white page).
void ApplyPainting10(Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4);

// The same for the live preview and the retouch brush: "X 2" doubles, and the
// first endpoint is not limited; otherwise identical to ApplyPainting10.
void ApplyPainting10Preview(Bitmap& Src, Bitmap& Dst, int P0, int P1, int P2, int P3, int P4);

// With more than one thread, pictures of at least this many pixels have
// their strokes worked out in windows side by side; smaller ones (the live
// preview) one at a time, where handing strokes out costs more than it
// saves. The pictures are the same either way.
constexpr int64_t kPainting10WindowFromPixels = int64_t{1} << 20;

// Sets that least picture (tests lower it to run the windows on small
// pictures); returns the one it replaces.
int64_t SetPainting10WindowFromPixels(int64_t Pixels);

}  // namespace quill

// Painting 7 (random brushstrokes), also the painter of the brushstroke
// frame: brush strokes from the brush sheet (or the user's custom brush),
// each turned at a random angle and filled with the mean source colour under
// it, tried at random places where the painting still differs from the source
// and kept only when they bring it closer, coarse to fine; then the source's
// edges and the remaining difference darken the painting.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// The stroke schedule the five values give.
struct RandomStrokesPlan {
  int MaxSize;     // T2 + 6, or T2 * 194 div 100 + 5 with "X 2"
  int MinSize;     // min(T1, T2); strokes are painted while the size >= MinSize + 5
  int64_t Budget;  // B, at most 700000000 (three times that with "MAX")
  int F;           // 2 * T4 + 514, the acceptance factor
  int Q;           // (255 - T4) div 10, the red difference a place needs
};
// DstWidth x DstHeight: the destination's size as passed in.
RandomStrokesPlan PlanRandomStrokes(int DstWidth, int DstHeight, int T1, int T2, int T5, int T4, bool TimesTwo,
                                    bool Max);
// The next stroke size after s (s * 90 div 100) and the quota of a size
// (B div (s * s)).
inline int NextStrokeSize(int s) { return s * 90 / 100; }
inline int64_t StrokeQuota(int64_t Budget, int s) { return Budget / (static_cast<int64_t>(s) * s); }

// Paints Source onto Destination. Returns at once, changing nothing, while
// the parameters window is visible and Form1.SuppressProgress is set.
// Otherwise Source (24-bit) is detail-enhanced IN PLACE first (a caller that
// must keep its source passes a copy: ApplyRandomStrokesOnCopy does);
// Destination takes Source's size and the page colour (Form4.ColorDialog1 for
// effect 15, else Form4.FrameFillColor); its size as passed in enters the
// stroke budget, so callers pass one of Source's size. The five values in slot
// order: T1 smallest stroke size, T2 largest, T5 stroke budget, T3 strength of
// the final darkening (0: none), T4 tolerance. Reads Form4.CheckBox5 (custom
// brush), CheckBox6 ("X 2") and Label7 ("MAX"). Seeds 1969. While
// Form1.SuppressProgress is set it draws no edge strokes and reports nothing.
// Clears Form1.Busy at a normal end; a stop leaves the strokes so far without
// the darkening. Brushes are turned silently. Allocation failures pass to the
// caller.
void ApplyRandomStrokes(Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4);

// The full-size caller's form: runs ApplyRandomStrokes on a copy of Source,
// so the user's picture never changes. Source is not changed.
void ApplyRandomStrokesOnCopy(const Bitmap& Source, Bitmap& Destination, int T1, int T2, int T5, int T3, int T4);

// The five values for one strip of the brushstroke frame, f the strip width
// in pixels (even, at least 10): top and bottom strips (Side false)
// min(f div 3 + 20, 120), 150, 40, 0, 190; left and right strips
// min(f div 3 + 18, 100), 150, 55, 0, 230.
struct StrokeValues {
  int T1, T2, T5, T3, T4;
};
StrokeValues FrameStripStrokeValues(int StripWidth, bool Side);

// For the tests: how many pixels at a time the table of where the painting
// differs from the source in red (which the place search reads) is brought
// up to date under the strokes: 1 the plain loop, 16 or 32 where the
// processor has the instructions (otherwise the widest it has), 0 (the
// default) the widest.
void UseDifferenceBlocks(int Pixels);

}  // namespace quill

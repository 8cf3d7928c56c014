// The emergence mosaics: a picture that emerges on a black page from many
// random shapes, large ones laid unconditionally first, then smaller and
// smaller ones kept only where they bring the page closer to the source.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// One corner of a smoothly shaded triangle: a pixel position and a colour
// (single precision, normally 0..255).
struct TShadedVertex {
  int32_t X = 0;
  int32_t Y = 0;
  float Red = 0.0f;
  float Green = 0.0f;
  float Blue = 0.0f;
};

struct TShadedTriangle {
  TShadedVertex V[3];
};

// Fills the triangle on Bmp (24-bit) with colours interpolated linearly along
// the edges and along every row, each sum rounded to single precision. The
// row of the lowest corner is never drawn; rows and columns outside Bmp are
// clipped (the edges advance through rows above row 0). Returns false when
// the triangle cannot be filled (a position or colour beyond the integer
// range); rows already filled stay. Shows no message.
bool ShadeTriangle(Bitmap& Bmp, const TShadedTriangle& Triangle);

// Effect 22, "Emergence": four-cornered polygons in the mean source colour of
// their corners. Src and Dst are of equal size (Dst is resized to Src if
// not); Dst receives the picture, Src is prepared in place (detail
// enhancement TrackBar5 x 2, brightness TrackBar5 div 8). Seeds the random
// generator with 1969, sets Form4.EffectIndex to 22, and raises TrackBar4 to
// TrackBar3 silently when it is below. After 800 consecutive rejected
// candidates it raises the stop flag itself and shows the parameters window
// (not under the retouch brush). On a stop Dst keeps the picture as far as
// built. Empty pictures are left as they are.
void ApplyRandomPolygons(Bitmap& Src, Bitmap& Dst);

// Effect 25, "Emergence 2": the same run with smoothly shaded triangles whose
// corners take the source colour at their positions; sets Form4.EffectIndex
// to 25. A triangle that cannot be filled is reported once per run with
// "Error in triangle shading procedure" and the run goes on.
void ApplyShadedTriangles(Bitmap& Src, Bitmap& Dst);

}  // namespace quill

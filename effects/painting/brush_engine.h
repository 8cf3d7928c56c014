// The brush-stroke engine shared by paintings 1 and 8: one brush stroke shape
// in ten orientations, matched against the source around pixels picked at
// random (more often near edges), dabbed at once where it fits well, then the
// best strokes of each cell laid on top, worst first and best last. Also the
// quiet brush turn the stroke paintings use.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace quill {

// The best stroke found so far for one pixel of the engine's match table.
struct TMatch {
  uint8_t Stroke;  // index 0..9 of the turned brush copy
  int32_t Error;   // weighted colour difference; kNoMatch: none found yet
  uint8_t Red;     // the stroke colour: mean source colour under the brush
  uint8_t Green;
  uint8_t Blue;
};

// The error of a pixel for which no stroke has been found.
constexpr int32_t kNoMatch = 99999999;
// The engine keeps twelve bytes of match table per destination pixel.
constexpr int kMatchBytesPerPixel = 12;

// Paints Destination (24-bit, Source's size; its content on entry is the
// underpainting) with the brush turned ten ways (0, 18, ..., 162 degrees; 0 and
// 90 as quarter turns left and right), matched against Source (24-bit, only
// read). BrushSize S (an odd size is raised by 1; 2..256) is the side of the
// square brush, StrokesPerCell N (0..2500) bounds the cell phase to N + 1
// strokes per cell, TestRange R is the range of the random test that picks
// the pixels to test, Pass (1 or 2) picks the sheet cell (row 2 or row 7 of
// Repository.Form1ImageList2, or Repository.CustomBrush while Form4.CheckBox5
// is checked) and the progress passes. Reads Form4.TrackBar5 (acceptance
// threshold) and Form4.TrackBar2 (cool-down); leaves the brush picture in
// Form1.BrushImage and the seed where its draws end (it seeds 1969 first).
// With the stop flag set on entry nothing changes and the seed is kept; a stop
// during a run leaves the strokes painted so far. Progress and preview
// pictures only for effects 20 (both phases) and 4 (cell phase). Pictures
// smaller than 2S on a side get no cell phase; any size down to 1 x 1 is safe.
// Throws OutOfMemoryError (Destination unchanged) when the match table or a
// work bitmap does not fit.
void StrokeEngine(const Bitmap& Source, Bitmap& Destination, int BrushSize, int StrokesPerCell, int TestRange,
                  int Pass);

// Dst (24-bit) receives Src turned by Degrees exactly as RotateBitmapChecked
// turns it (same sampling, white outside the picture, Src's size except at 30
// degrees, where Dst takes the turned bounding box), but silently: no
// progress, no message pump, no stop check, so a brush turned in the middle of
// an effect never reports foreign progress or comes out half turned. Src is a
// square picture; Src and Dst are different bitmaps.
void TurnBrushQuietly(const Bitmap& Src, Bitmap& Dst, int Degrees);

}  // namespace quill

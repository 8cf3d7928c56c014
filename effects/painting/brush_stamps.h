// Brush stamps: a brush picture scaled to a stroke, made more transparent by
// the transparency slider, turned, coloured with the stroke colour and blended
// over a 24-bit canvas through its alpha channel. Painting 4 prints its kept
// strokes with them and the HD re-rendering replays recorded strokes with them.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Stamps built-in brush number Brush (0..3: Repository.Painting4Brush1..4)
// centred at (X, Y), Floor(Width) x Floor(Height) before turning by
// Floor(Angle) degrees, in the colour (Red, Green, Blue) on Canvas (24-bit).
// Reads slot 3's slider (Form4.TrackBar3) for the transparency, alpha *
// (255 - p) div 255, and Form1.PlgBltRotationOK for the way of turning. Each
// covered canvas channel with alpha a > 0 becomes ((255 - a) * c + s * a)
// div 255; points outside the canvas are skipped. A stamp under 1 pixel wide
// or high, or a brush number out of range, draws nothing. The brush pictures
// are not changed.
void StampBuiltinBrush(double X, double Y, double Width, double Height, double Angle, Bitmap& Canvas, int Red,
                       int Green, int Blue, int Brush);

// As StampBuiltinBrush with entry Brush of CustBrushForm.CustomBrushes; the
// repository's Painting4Brush keeps that brush afterwards. An index out of
// range draws nothing and leaves Painting4Brush alone.
void StampCustomBrush(double X, double Y, double Width, double Height, double Angle, Bitmap& Canvas, int Red,
                      int Green, int Blue, int Brush);

// The common part: stamps the given brush picture (32-bit, or 24-bit read as
// opaque) as described above. Brush is not changed.
void StampBrushPicture(const Bitmap& Brush, double X, double Y, double Width, double Height, double Angle,
                       Bitmap& Canvas, int Red, int Green, int Blue);

}  // namespace quill

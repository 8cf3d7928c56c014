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

// A stamp in two steps, for a caller that blends a large one in pieces:
// the brush scaled, faded and turned, and where it lands; then its rows
// blended onto the canvas. Each row of the turned brush writes one row of
// the canvas and reads nothing the others write, so the rows may be blended
// in any order, side by side, and the canvas is the one the stamp's one call
// gives. The transparency slider is read when the stamp is prepared.
class PreparedStamp {
 public:
  // The rows of the turned brush; 0 where the stamp draws nothing.
  int Rows() const { return turned_.Height(); }
  int64_t Pixels() const { return static_cast<int64_t>(turned_.Width()) * turned_.Height(); }
  // Blends the turned brush's rows [First, Last) onto Canvas (24-bit), the
  // canvas the stamp was prepared for.
  void BlendRows(Bitmap& Canvas, int First, int Last) const;

 private:
  friend PreparedStamp PrepareBrushStamp(const Bitmap&, double, double, double, double, double, int, int, int);
  Bitmap turned_;
  int left_ = 0, top_ = 0;
  int red_ = 0, green_ = 0, blue_ = 0;
};

// StampBrushPicture's stamp, prepared.
PreparedStamp PrepareBrushStamp(const Bitmap& Brush, double X, double Y, double Width, double Height, double Angle,
                                int Red, int Green, int Blue);
// StampBuiltinBrush's and StampCustomBrush's, prepared (the custom one keeps
// the repository's Painting4Brush as the stamp does).
PreparedStamp PrepareBuiltinStamp(double X, double Y, double Width, double Height, double Angle, int Red, int Green,
                                  int Blue, int Brush);
PreparedStamp PrepareCustomStamp(double X, double Y, double Width, double Height, double Angle, int Red, int Green,
                                 int Blue, int Brush);

}  // namespace quill

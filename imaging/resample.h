// Geometry helpers: bilinear and nearest-neighbour resizing, cropping, cells
// of picture sheets, brush tips, and the equality test of two pictures.
// None of them pumps messages, polls the stop flag or shows progress.
#pragma once

#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// Dst, at its own width and height, receives Src resampled bilinearly in
// 15-bit fixed point. Dst pixel (x, y) samples Src at (x * StepX, y * StepY)
// in 1/32768 pixel with StepX = ((Src.Width - 1) * 32768) div Dst.Width (and
// likewise StepY); each channel is the weighted sum shifted down by 15 bits,
// without rounding. So the last Dst pixel stays short of the last Src pixel
// and a resize to the same size is NOT an identity (a row 0, 255 becomes
// 0, 127). A 1-pixel-wide or -high source is repeated. Src is not changed;
// Src and Dst are 24-bit (a 32-bit one is read or written on its colour bytes
// only) and two different bitmaps. Nothing happens when either is empty.
void ResizeBilinear(const Bitmap& Src, Bitmap& Dst);

// Sets Src to 24-bit; Dst (24-bit, own size) receives Src resampled
// bilinearly in single precision: Dst(x, y) samples Src at
// (x * (Src.Width - 1) / Dst.Width, y * (Src.Height - 1) / Dst.Height), each
// channel rounded half to even. A 1-pixel-wide or -high source is repeated.
// Src and Dst are different bitmaps. Nothing happens when either is empty.
void ResizeBilinearFloat(Bitmap& Src, Bitmap& Dst);

// Sets both to 32-bit; Dst, at its own size, receives Src by nearest
// neighbour, alpha included: Dst(x, y) = Src(Floor(x * Src.Width / Dst.Width),
// Floor(y * Src.Height / Dst.Height)) in double precision. Src and Dst are
// different bitmaps; nothing is copied when either is empty.
void ResizeBitmap32(Bitmap& Src, Bitmap& Dst);

// The source column (or row) ResizeBitmap32 takes for each of DstSize
// columns (rows) when SrcSize of them are resized to DstSize: Floor(i *
// SrcSize / DstSize) in double precision, kept to 0..SrcSize - 1.
std::vector<int> NearestSamples(int SrcSize, int DstSize);

// Bmp becomes the 24-bit rectangle between the corners (X1, Y1) and (X2, Y2):
// the corners are put in order (left/top first) and clipped to the picture,
// so the rectangle may reach the last row and column but never leaves the
// picture. Returns false, leaving Bmp as it was, when what remains is under
// 1 x 1 pixel. (10, 20, 110, 70) keeps 100 x 50 pixels with Bmp's former
// pixel (10, 20) at (0, 0).
bool CropBitmap(Bitmap& Bmp, int X1, int Y1, int X2, int Y2);

// Copies the sheet's rectangle (CellWidth * Col, CellHeight * Row) -
// (CellWidth * (Col + 1), CellHeight * (Row + 1)), taken as 24-bit colour,
// onto Dst at (0, 0). Dst keeps its size and pixel format (a 32-bit Dst gets
// alpha 255 where written); what lies beyond Dst or outside the sheet is not
// copied, and those Dst pixels keep what they held.
void CopySheetCell(const Bitmap& Sheet, Bitmap& Dst, int CellWidth, int CellHeight, int Col, int Row);

// Dst becomes a 32-bit (premultiplied) bitmap of (CellWidth + 1) x
// (CellHeight + 1), cleared to transparent black, then receives the sheet's
// pixels (alpha included) of rows CellHeight * Row .. CellHeight * (Row + 1)
// and columns CellWidth * Col .. CellWidth * (Col + 1), both ends included
// (the first row and column of the neighbouring cells come along), clipped to
// the sheet: at the sheet's last row or column Dst's last row or column stays
// transparent. A 24-bit sheet is read as opaque.
void ExtractBrushTip(const Bitmap& Sheet, Bitmap& Dst, int CellWidth, int CellHeight, int Col, int Row);

// True when A and B have the same width, height and pixel format and every
// row's Width * bytes-per-pixel pixel bytes are equal (row padding is not
// compared). Two pictures of height 0 are not equal.
bool BitmapsEqual(const Bitmap& A, const Bitmap& B);

}  // namespace quill

// Cropping a pane's picture to a rectangle dragged with the mouse, and the
// fit of the full-screen view, with no widget inside. The main window
// (main_crop.cpp) binds them to the panes' mouse handlers and to the
// full-screen window.
//
// The selection is drawn into the pane's picture bitmap itself, in picture
// pixels: inside it a copy of the picture lightened towards white, around it
// a dotted outline (black dots on white). A copy of the picture taken at the
// press puts every pixel back when the drag ends, whatever the answer.
// Pointer positions are in the picture control's own (displayed) pixels; a
// picture pixel is position x 100 div zoom ("div" truncates toward zero).
#pragma once

#include "app/main/pane_layout.h"
#include "imaging/bitmap.h"

namespace quill::app {

constexpr int kCropFadePercent = 55;  // the selection's lightening
constexpr int kEdgeScrollMargin = 10;
constexpr int kEdgeScrollStep = 4;
constexpr int kCropDotLength = 3;  // dots and gaps of the outline

// One drag of the selection.
struct CropSelection {
  int CropStartX = 0, CropStartY = 0;  // first corner, picture pixels
  int DragStartX = 0, DragStartY = 0;  // last pointer position, control pixels
  Bitmap CropOriginal;                 // the picture as it was at the press
  Bitmap CropFaded;                    // the same, lightened 55 % toward white
  bool Active() const { return !CropOriginal.Empty(); }
};

// The rectangle a crop keeps: Left, Top inclusive, Right, Bottom exclusive.
struct CropRectangle {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // Under 1 x 1 pixel: nothing to keep, which counts as Cancel.
  bool Empty() const { return Width() < 1 || Height() < 1; }
};

// A control position in picture pixels at Zoom percent.
int PicturePixel(int Position, int Zoom);

// The press at (X, Y): the first corner, the drag start, and the two copies
// of Picture (24-bit).
void BeginCropSelection(CropSelection& s, const Bitmap& Picture, int X, int Y, int Zoom);

// A move to (X, Y): the previous selection is erased from Picture (its
// rectangle and one pixel around it come back from the original), then the
// new one is drawn between the first corner and the pointer, held inside the
// picture (0 .. last column and row). Nothing before a press.
void DrawCropSelection(CropSelection& s, Bitmap& Picture, int X, int Y, int Zoom);

// The rectangle kept by a release at (X, Y) after a press at the first
// corner (StartX, StartY): right := X' + 1 and, when the first corner lies
// right of that, right := StartX and left := X' - 1 (so a drag from column
// 30 to column 10 keeps 9 .. 29); likewise down the rows. Left and top are
// then held at 0 and above, right and bottom at the picture's width and
// height, so the last column and row can be kept.
CropRectangle CropRectangleOnRelease(int StartX, int StartY, int X, int Y, int Zoom, int PictureWidth,
                                     int PictureHeight);

// Puts Picture back from the original and frees both copies (nothing before
// a press).
void EndCropSelection(CropSelection& s, Bitmap& Picture);

// Scrolling while a selection is dragged against a pane border, along one
// axis: +4 (the pictures move right or down) when the pointer is within 10
// pixels of the start border and the picture reaches past it, -4 near the
// end border when the picture reaches past that one, else 0. Pointer and
// picture position are in the pane's pixels.
int EdgeScrollStep(int Pointer, int PaneExtent, int PicturePosition, int PictureExtent);

// Where the full-screen view shows a picture of PictureWidth x
// PictureHeight (its displayed size) on a screen of ScreenWidth x
// ScreenHeight: the whole screen when the proportions differ by less than
// 0.2; otherwise a landscape picture fills the width first (Floor(100 / r) x
// width div 100 high, centred vertically) and a portrait one the height
// first (Floor(r x 100) x height div 100 wide, centred horizontally), each
// falling back to the other side when it would not fit. Products are taken
// in 64 bits, and the picture keeps at least 1 pixel each way.
PaneRect FullScreenPictureRect(int ScreenWidth, int ScreenHeight, int PictureWidth, int PictureHeight);

}  // namespace quill::app

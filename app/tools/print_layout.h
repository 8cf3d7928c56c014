// Where the print-preview window puts the drawing, without its widgets:
// the small page picture beside the controls, the drawing's place on it,
// the drawing's place on the printed page, and the full-page scale. All
// integer arithmetic, left to right, with truncating division.
#pragma once

#include <string_view>

#include "imaging/types.h"

namespace quill::app {

// The window's own pixels per inch: one screen pixel of the drawing is
// this much of an inch on paper at 100 %.
constexpr int kScreenPixelsPerInch = 96;
// The page picture's width when the page stands, its height when it lies.
constexpr int kPagePictureSide = 130;
// The controls' column left of the page picture.
constexpr int kPreviewControlsWidth = 180;
// The drop shadow's offset under the page picture.
constexpr int kPageShadowOffset = 7;
// The printed drawing is this percentage of its computed size.
constexpr int kPrintedPercent = 94;
// The scale's range, in percent, and the full-page scale's margin.
constexpr int kMinScale = 5;
constexpr int kMaxScale = 1000;
constexpr int kFullPageMargin = 5;

// What the layout needs of the printer: the page's printable width and
// height in printer pixels, and its resolution.
struct PrinterPage {
  int Width = 0;   // PW
  int Height = 0;  // PH
  int DpiX = 0;
  int DpiY = 0;
};

// Printer pixels for one screen pixel: the resolution div 96, and at
// least 1, so a printer under 96 pixels per inch still prints the drawing
// (at one printer pixel a pixel) instead of a page with nothing on it, and
// the full-page scale never divides by zero.
int PrinterPixelsPerScreenPixel(int Dpi);

// The page picture in the window's client area: its size from the page's
// proportions, 130 across in portrait and 130 high in landscape, centred
// right of the controls; the shadow lies at its place plus (7, 7). Empty
// (0 x 0) for a page without a size.
TRect PagePicturePlace(const PrinterPage& Page, bool Portrait, int ClientWidth, int ClientHeight);

// The drawing's rectangle on the page picture (PictureWidth x
// PictureHeight) for a drawing of DrawingWidth x DrawingHeight at Scale
// percent, moved by (OffsetX, OffsetY) page-picture pixels from the
// centred place. Empty for a page or drawing without a size.
TRect PreviewDrawingPlace(const PrinterPage& Page, int PictureWidth, int PictureHeight, int DrawingWidth,
                          int DrawingHeight, int Scale, int OffsetX, int OffsetY);

// The drawing's rectangle on the printed page, in printer pixels: the
// drawing at Scale percent of one screen pixel a pixel, taken down to 94 %,
// centred on the page and moved by the offsets given in page-picture
// pixels (scaled up to the page). Empty for a page picture or page without
// a size.
TRect PrintedDrawingPlace(const PrinterPage& Page, int PictureWidth, int PictureHeight, int DrawingWidth,
                          int DrawingHeight, int Scale, int OffsetX, int OffsetY);

// The full-page scale: the drawing's longer side fitted to the page side
// of the same direction, less 5 %. 0 for a drawing without a size.
int FullPageScale(const PrinterPage& Page, int DrawingWidth, int DrawingHeight);

// The scale edit's number: the number before a final "%", otherwise the
// whole text; 0 when that is not a number.
int ScaleOfText(std::string_view Text);

}  // namespace quill::app

/*
 * Computes where a drawing lands on the small page picture and on the printed page. Both places
 * rest on the same printer pixels per screen pixel and are centred first and then moved by the
 * user's offsets, so the preview and the print agree up to rounding. The divisions truncate, so
 * the order of the factors affects the result.
 */
#include "app/tools/print_layout.h"

#include <algorithm>
#include <cstdint>

#include "app/tools/number_text.h"

namespace quill::app {

namespace {

// Products of page sizes, scales and offsets stay far inside 32 bits for
// any real printer and drawing; they are formed in 64 bits so that no
// input can overflow, and the result is held in int's range.
int Held(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

TRect RectOf(int64_t x, int64_t y, int64_t w, int64_t h) {
  return TRect{Held(x), Held(y), Held(x + w), Held(y + h)};
}

}  // namespace

// 300 dpi gives 300 / 96 = 3, and 72 dpi would give 0 but is held at 1.
int PrinterPixelsPerScreenPixel(int Dpi) { return std::max(1, Dpi / kScreenPixelsPerInch); }

TRect PagePicturePlace(const PrinterPage& Page, bool Portrait, int ClientWidth, int ClientHeight) {
  if (Page.Width < 1 || Page.Height < 1) return TRect{};
  // Height as a percentage of width: a 2480 x 3508 page gives 141, so the portrait picture is 130
  // * 141 / 100 = 183 high.
  const int64_t r = int64_t{Page.Height} * 100 / Page.Width;
  int64_t w = kPagePictureSide, h = kPagePictureSide;
  if (Portrait)
    h = kPagePictureSide * r / 100;
  else
    w = r > 0 ? kPagePictureSide * 100 / r : kPagePictureSide;
  // In a client area 456 wide, a 130 wide picture starts at (456 - 130 - 180) / 2 + 180 = 253.
  const int64_t x = (ClientWidth - w - kPreviewControlsWidth) / 2 + kPreviewControlsWidth;
  const int64_t y = (ClientHeight - h) / 2;
  return RectOf(x, y, w, h);
}

TRect PreviewDrawingPlace(const PrinterPage& Page, int PictureWidth, int PictureHeight, int DrawingWidth,
                          int DrawingHeight, int Scale, int OffsetX, int OffsetY) {
  if (Page.Width < 1 || Page.Height < 1 || DrawingWidth < 1 || DrawingHeight < 1) return TRect{};
  const int dx = PrinterPixelsPerScreenPixel(Page.DpiX), dy = PrinterPixelsPerScreenPixel(Page.DpiY);
  // A drawing wider than a hundred pages would leave kx at 0.
  const int64_t kx = std::max<int64_t>(1, int64_t{Page.Width} * 100 / DrawingWidth);
  const int64_t ky = std::max<int64_t>(1, int64_t{Page.Height} * 100 / DrawingHeight);
  // A 400 wide drawing on a 2400 wide page at 300 dpi has kx = 600; on a 130 wide picture that is
  // 130 * 100 / 600 = 21, times 3 = 63 at 100 %.
  const int64_t w = int64_t{PictureWidth} * 100 / kx * dx * Scale / 100;
  const int64_t h = int64_t{PictureHeight} * 100 / ky * dy * Scale / 100;
  const int64_t x = (PictureWidth - w) / 2 + OffsetX;
  const int64_t y = (PictureHeight - h) / 2 + OffsetY;
  return RectOf(x, y, w, h);
}

TRect PrintedDrawingPlace(const PrinterPage& Page, int PictureWidth, int PictureHeight, int DrawingWidth,
                          int DrawingHeight, int Scale, int OffsetX, int OffsetY) {
  if (Page.Width < 1 || Page.Height < 1 || PictureWidth < 1 || PictureHeight < 1) return TRect{};
  const int dx = PrinterPixelsPerScreenPixel(Page.DpiX), dy = PrinterPixelsPerScreenPixel(Page.DpiY);
  // Carries two extra decimal places until the final division: 13 of 130 picture pixels on a 2400
  // wide page become 24000, then 240.
  const int64_t OX = int64_t{OffsetX} * Page.Width * 100 / PictureWidth;
  const int64_t OY = int64_t{OffsetY} * Page.Height * 100 / PictureHeight;
  int64_t w = int64_t{DrawingWidth} * dx * Scale / 100;
  int64_t h = int64_t{DrawingHeight} * dy * Scale / 100;
  w = w * kPrintedPercent / 100;
  h = h * kPrintedPercent / 100;
  const int64_t x = (Page.Width - w) / 2 + OX / 100;
  const int64_t y = (Page.Height - h) / 2 + OY / 100;
  return RectOf(x, y, w, h);
}

int FullPageScale(const PrinterPage& Page, int DrawingWidth, int DrawingHeight) {
  if (DrawingWidth < 1 || DrawingHeight < 1) return 0;
  const int dx = PrinterPixelsPerScreenPixel(Page.DpiX), dy = PrinterPixelsPerScreenPixel(Page.DpiY);
  if (DrawingHeight > DrawingWidth)
    return Held(int64_t{Page.Height} * 100 / (int64_t{dy} * DrawingHeight) - kFullPageMargin);
  // A square drawing is fitted to the width. With 2400 page pixels, 400 drawing pixels and dx = 3
  // this gives 200 - 5 = 195.
  return Held(int64_t{Page.Width} * 100 / (int64_t{dx} * DrawingWidth) - kFullPageMargin);
}

int ScaleOfText(std::string_view Text) {
  if (!Text.empty() && Text.back() == '%') Text.remove_suffix(1);
  return IntegerOr(Text, 0);
}

}  // namespace quill::app

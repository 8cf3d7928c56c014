// The working bitmap: 24-bit (blue, green, red) or 32-bit (blue, green, red,
// alpha, colour premultiplied by alpha), row 0 on top, rows reached through
// ScanLine. There is no fixed bound on the height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/types.h"

namespace quill {

enum class PixelFormat { pf24bit, pf32bit };

// Thrown by the size check made before any pixel memory is allocated.
class OutOfMemoryError : public std::runtime_error {
 public:
  OutOfMemoryError();
};

// The message the program shows for a picture too large for memory.
extern const char* const kNotEnoughMemoryMsg;

// The largest picture any bitmap may hold, in pixels. Tests lower it to reach
// the out-of-memory paths without allocating.
int64_t PixelBudget();
void SetPixelBudget(int64_t pixels);
// True when a bitmap of w x h pixels passes the size check.
bool FitsPixelBudget(int64_t w, int64_t h);

// Pen, brush and font of a bitmap's canvas; they persist between calls, as
// the effects expect (set the brush colour once, fill several rectangles).
enum class BrushStyle { bsSolid, bsClear };
enum class PenStyle { psSolid, psClear };

struct CanvasPen {
  TColor Color = clBlack;
  int Width = 1;
  PenStyle Style = PenStyle::psSolid;
};

struct CanvasBrush {
  TColor Color = clWhite;
  BrushStyle Style = BrushStyle::bsSolid;
};

struct CanvasFont {
  TColor Color = clBlack;
  int Size = 8;
  bool Bold = false;
  std::string Name = "Tahoma";
};

struct CanvasState {
  CanvasPen Pen;
  CanvasBrush Brush;
  CanvasFont Font;
  TPoint PenPos;
};

class Canvas;

class Bitmap {
 public:
  Bitmap() = default;
  // A new bitmap is filled with its canvas brush colour (white).
  Bitmap(int width, int height, PixelFormat format = PixelFormat::pf24bit);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  int BytesPerPixel() const { return format_ == PixelFormat::pf24bit ? 3 : 4; }
  // Bytes from one row to the next (rows are padded to four bytes).
  size_t Stride() const { return stride_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  uint8_t* ScanLine(int y) { return data_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* Bits() { return data_.data(); }
  const uint8_t* Bits() const { return data_.data(); }

  // Gives the bitmap a new size; the whole picture is filled with the canvas
  // brush colour. Throws OutOfMemoryError, leaving the bitmap as it was, when
  // the size is over the pixel budget.
  void SetSize(int width, int height);
  // Changes the pixel format, converting the pixels: 24 -> 32 gives opaque
  // alpha (255); 32 -> 24 drops alpha (the colour is kept as stored).
  void SetPixelFormat(PixelFormat format);
  // Frees the pixels; the bitmap becomes 0 x 0.
  void Clear();
  // Fills every pixel with a colour (alpha 255 on 32-bit bitmaps).
  void Fill(TColor color);

  // The canvas over this bitmap; its pen, brush and font live in the bitmap.
  Canvas GetCanvas();
  CanvasState& CanvasSettings() { return canvas_; }
  const CanvasState& CanvasSettings() const { return canvas_; }

  // Pixel access for tests and one-off reads; never use in pixel loops.
  TColor Pixel(int x, int y) const;
  uint8_t Alpha(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::pf24bit;
  size_t stride_ = 0;
  std::vector<uint8_t> data_;
  CanvasState canvas_;
};

// Row pointer table taken once per operation: rows[y] is row y.
template <typename T = uint8_t>
class RowTable {
 public:
  RowTable() = default;
  explicit RowTable(Bitmap& bmp) { Take(bmp); }
  void Take(Bitmap& bmp) {
    rows_.resize(static_cast<size_t>(bmp.Height() > 0 ? bmp.Height() : 0));
    for (int y = 0; y < bmp.Height(); ++y) rows_[static_cast<size_t>(y)] = reinterpret_cast<T*>(bmp.ScanLine(y));
  }
  T* operator[](int y) const { return rows_[static_cast<size_t>(y)]; }
  int size() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<T*> rows_;
};

}  // namespace quill

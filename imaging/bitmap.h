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

// Picture memory: the bytes of pixels all bitmaps hold now, and the most
// they have held at once since the mark was last reset. A decoder charges
// the buffers it holds outside bitmaps (a library's chunk buffers, index
// tables) here too, and gives them back when it frees them. Tests read the
// mark to show how much reading a file has tied up.
int64_t PictureMemoryInUse();
int64_t PictureMemoryPeak();
void ResetPictureMemoryPeak();
void ChargePictureMemory(int64_t bytes);  // negative: given back

// Where pixel bytes come from. The bytes of a large picture are asked for
// in huge pages where the system grants them on request: effects that read
// small squares at random places of a picture of many megabytes otherwise
// spend much of their time walking page tables.
uint8_t* AllocatePictureBytes(size_t n);
void FreePictureBytes(uint8_t* p, size_t n) noexcept;
template <class T>
struct PictureAllocator {
  static_assert(sizeof(T) == 1, "pixel bytes only");
  using value_type = T;
  PictureAllocator() = default;
  template <class U>
  PictureAllocator(const PictureAllocator<U>&) {}
  T* allocate(size_t n) { return reinterpret_cast<T*>(AllocatePictureBytes(n)); }
  void deallocate(T* p, size_t n) noexcept { FreePictureBytes(reinterpret_cast<uint8_t*>(p), n); }
  // The bytes a resize adds are left unwritten: PixelMemory writes each of
  // them itself, those of a large picture side by side (see PixelMemory).
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  friend bool operator==(const PictureAllocator&, const PictureAllocator&) { return true; }
  friend bool operator!=(const PictureAllocator&, const PictureAllocator&) { return false; }
};

// The pixel bytes of one bitmap, counted in the picture memory while they
// exist. Bytes set aside for rows still to come are not counted: only what
// has been handed out (and so written) is. A large picture's fresh bytes
// are first written (zeros, a copy, a new picture's fill) in bands on the
// pool: the first write to each page of fresh memory is a fault in which
// the kernel clears the page, which for tens of megabytes on one thread
// took as long as the writing.
class PixelMemory {
 public:
  PixelMemory() = default;
  PixelMemory(const PixelMemory& other);
  PixelMemory(PixelMemory&& other) noexcept;
  PixelMemory& operator=(const PixelMemory& other);
  PixelMemory& operator=(PixelMemory&& other) noexcept;
  ~PixelMemory() { Release(); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  // A new size, zero-filled; reallocates unless room was set aside.
  void resize(size_t n);
  // The same, the new bytes left for the caller to write, every one of
  // them, before any is read.
  void resizeForOverwrite(size_t n);
  // Sets room aside for n bytes without writing or counting any.
  void reserve(size_t n) { bytes_.reserve(n); }
  size_t capacity() const { return bytes_.capacity(); }
  // Frees everything, the room set aside included.
  void Release();
  void swap(PixelMemory& other) noexcept { bytes_.swap(other.bytes_); }

 private:
  std::vector<uint8_t, PictureAllocator<uint8_t>> bytes_;
};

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

  // For decoders: a bitmap of width x height with no row yet (Height() 0).
  // Memory for every row is set aside but not written, so a file claiming a
  // large picture that runs out early ties up only the rows it really held;
  // AddRow hands out the rows in order, and row pointers stay valid until
  // the picture is complete. Throws OutOfMemoryError over the pixel budget
  // or when the memory cannot be set aside; the bitmap is then empty.
  void BeginRows(int width, int height, PixelFormat format);
  // The next row, zero-filled, and one row more in Height(); nullptr once
  // every row set aside by BeginRows has been handed out.
  uint8_t* AddRow();
  // True while rows set aside by BeginRows are still to come.
  bool RowsPending() const { return pending_rows_ > 0; }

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
  int pending_rows_ = 0;
  PixelMemory data_;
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

#include "imaging/bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "imaging/canvas.h"
#include "imaging/parallel.h"

namespace quill {

const char* const kNotEnoughMemoryMsg =
    "Sorry, not enough memory to proceed. Try decreasing the size of the source image.";

OutOfMemoryError::OutOfMemoryError() : std::runtime_error(kNotEnoughMemoryMsg) {}

namespace {
// Pictures filled with one byte from this size have their rows filled on
// the pool, so many rows a range.
constexpr int64_t kPooledFillBytes = int64_t{8} << 20;
constexpr int kFillRowsPerRange = 64;
// 400 megapixels: 1.2 GB for a 24-bit picture, far beyond any photograph,
// well inside this program's working set for one source and its drawing.
int64_t g_pixel_budget = 400LL * 1000 * 1000;
// Each side is also bounded so that x * 4 and row strides stay in 32 bits.
constexpr int64_t kMaxSide = 1 << 20;
}  // namespace

namespace {
std::atomic<int64_t> g_picture_memory{0};
std::atomic<int64_t> g_picture_memory_peak{0};
}  // namespace

int64_t PictureMemoryInUse() { return g_picture_memory.load(std::memory_order_relaxed); }
int64_t PictureMemoryPeak() { return g_picture_memory_peak.load(std::memory_order_relaxed); }
void ResetPictureMemoryPeak() { g_picture_memory_peak.store(PictureMemoryInUse(), std::memory_order_relaxed); }

void ChargePictureMemory(int64_t bytes) {
  const int64_t now = g_picture_memory.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = g_picture_memory_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_picture_memory_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

namespace {
// A huge page, and the size from which a picture's bytes are laid on them
// (a 24-bit picture of about 1.4 megapixels): smaller ones gain little, and
// would waste up to most of a page.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{4} << 20;
}  // namespace

uint8_t* AllocatePictureBytes(size_t n) {
  if (n < kHugeFrom) return static_cast<uint8_t*>(::operator new(n));
  const size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only a request: without huge pages the bytes are ordinary pages.
  madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return static_cast<uint8_t*>(p);
}

void FreePictureBytes(uint8_t* p, size_t n) noexcept {
  if (n < kHugeFrom) ::operator delete(p);
  else std::free(p);
}

namespace {
// Fresh bytes of a large picture are written in bands of a huge page, each
// faulting in pages of its own.
constexpr size_t kFirstWriteBand = kHugePage;

// Calls write(from, to) for consecutive byte ranges covering [0, n): in
// bands on the pool for a large picture, else at once.
template <class Write>
void WriteFresh(size_t n, const Write& write) {
  if (n < static_cast<size_t>(kPooledFillBytes)) {
    if (n > 0) write(size_t{0}, n);
    return;
  }
  const int bands = static_cast<int>((n + kFirstWriteBand - 1) / kFirstWriteBand);
  ParallelFor(0, bands, 1, [&](int first, int last) {
    write(static_cast<size_t>(first) * kFirstWriteBand, std::min(n, static_cast<size_t>(last) * kFirstWriteBand));
  });
}
}  // namespace

PixelMemory::PixelMemory(const PixelMemory& other) {
  bytes_.resize(other.bytes_.size());
  const uint8_t* from = other.bytes_.data();
  uint8_t* to = bytes_.data();
  WriteFresh(bytes_.size(), [&](size_t a, size_t b) { std::memcpy(to + a, from + a, b - a); });
  ChargePictureMemory(static_cast<int64_t>(bytes_.size()));
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept { bytes_.swap(other.bytes_); }

PixelMemory& PixelMemory::operator=(const PixelMemory& other) {
  if (this != &other) {
    PixelMemory copy(other);
    swap(copy);
  }
  return *this;
}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_.swap(other.bytes_);
  }
  return *this;
}

void PixelMemory::resize(size_t n) {
  const size_t before = bytes_.size();
  resizeForOverwrite(n);
  if (n > before) {
    uint8_t* fresh = bytes_.data() + before;
    WriteFresh(n - before, [&](size_t a, size_t b) { std::memset(fresh + a, 0, b - a); });
  }
}

void PixelMemory::resizeForOverwrite(size_t n) {
  const size_t before = bytes_.size();
  bytes_.resize(n);
  ChargePictureMemory(static_cast<int64_t>(n) - static_cast<int64_t>(before));
}

void PixelMemory::Release() {
  ChargePictureMemory(-static_cast<int64_t>(bytes_.size()));
  std::vector<uint8_t, PictureAllocator<uint8_t>>().swap(bytes_);
}

int64_t PixelBudget() { return g_pixel_budget; }
void SetPixelBudget(int64_t pixels) { g_pixel_budget = pixels; }

bool FitsPixelBudget(int64_t w, int64_t h) {
  if (w < 0 || h < 0) return false;
  if (w > kMaxSide || h > kMaxSide) return false;
  return w * h <= g_pixel_budget;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) { SetSize(width, height); }

void Bitmap::BeginRows(int width, int height, PixelFormat format) {
  Clear();
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (!FitsPixelBudget(width, height)) throw OutOfMemoryError();
  format_ = format;
  const size_t stride = (static_cast<size_t>(width) * BytesPerPixel() + 3) & ~static_cast<size_t>(3);
  try {
    data_.reserve(stride * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  width_ = width;
  height_ = 0;
  stride_ = stride;
  pending_rows_ = height;
}

uint8_t* Bitmap::AddRow() {
  if (pending_rows_ <= 0) return nullptr;
  try {
    data_.resize(data_.size() + stride_);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  --pending_rows_;
  return ScanLine(height_++);
}

void Bitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (!FitsPixelBudget(width, height)) throw OutOfMemoryError();
  const size_t stride = (static_cast<size_t>(width) * BytesPerPixel() + 3) & ~static_cast<size_t>(3);
  const size_t bytes = stride * static_cast<size_t>(height);
  // The same number of bytes again (a work bitmap given its size anew) keeps
  // its pixel memory: no fresh pages to fault in, the fill below repaints it.
  const bool fresh = bytes != data_.size();
  if (fresh) {
    PixelMemory data;
    try {
      data.resizeForOverwrite(bytes);
    } catch (const std::bad_alloc&) {
      throw OutOfMemoryError();
    }
    data_.swap(data);
  }
  pending_rows_ = 0;
  width_ = width;
  height_ = height;
  stride_ = stride;
  // A new size shows the canvas brush colour everywhere; on 32-bit bitmaps
  // the alpha bytes are left at 0, as a GDI fill leaves them.
  const TColor c = canvas_.Brush.Color;
  const uint8_t b = static_cast<uint8_t>(GetBValue(c)), g = static_cast<uint8_t>(GetGValue(c)),
                r = static_cast<uint8_t>(GetRValue(c));
  // The first row is filled pixel by pixel, the others copied from it.
  for (int y = 0; y < std::min(height_, 1); ++y) {
    uint8_t* p = ScanLine(y);
    if (format_ == PixelFormat::pf24bit) {
      for (int x = 0; x < width_; ++x, p += 3) { p[0] = b; p[1] = g; p[2] = r; }
    } else {
      for (int x = 0; x < width_; ++x, p += 4) { p[0] = b; p[1] = g; p[2] = r; p[3] = 0; }
    }
  }
  const size_t rowBytes = static_cast<size_t>(width_) * BytesPerPixel();
  // No rows to copy (and no memory behind them).
  if (rowBytes == 0 || height_ == 0) return;
  if (!fresh) {
    for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), ScanLine(0), rowBytes);
    return;
  }
  // Fresh bytes: the rows' padding is zero, as a new picture's has always
  // been, and the rows after the first are copies of it whole.
  std::memset(ScanLine(0) + rowBytes, 0, stride_ - rowBytes);
  const uint8_t* first = ScanLine(0);
  uint8_t* all = data_.data();
  WriteFresh(bytes, [&](size_t a, size_t b) {
    // The bytes of [a, b) past the first row, each its byte of that row.
    for (size_t at = std::max(a, stride_); at < b;) {
      const size_t in = at % stride_, n = std::min(stride_ - in, b - at);
      std::memcpy(all + at, first + in, n);
      at += n;
    }
  });
}

void Bitmap::SetPixelFormat(PixelFormat format) {
  if (format == format_) return;
  Bitmap converted;
  converted.format_ = format;
  converted.canvas_ = canvas_;
  converted.SetSize(width_, height_);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* s = ScanLine(y);
    uint8_t* d = converted.ScanLine(y);
    if (format == PixelFormat::pf32bit) {
      for (int x = 0; x < width_; ++x, s += 3, d += 4) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; }
    } else {
      for (int x = 0; x < width_; ++x, s += 4, d += 3) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
    }
  }
  *this = std::move(converted);
}

void Bitmap::Clear() {
  data_.Release();
  width_ = height_ = 0;
  stride_ = 0;
  pending_rows_ = 0;
}

void Bitmap::Fill(TColor color) {
  const uint8_t b = static_cast<uint8_t>(GetBValue(color)), g = static_cast<uint8_t>(GetGValue(color)),
                r = static_cast<uint8_t>(GetRValue(color));
  const int bpp = BytesPerPixel();
  // A grey (white, mostly: every effect's page) is one byte throughout, so
  // whole rows are set at once, and a photograph's tens of megabytes of
  // them side by side on the pool.
  if (b == g && g == r && (bpp == 3 || b == 255)) {
    const size_t rowBytes = static_cast<size_t>(width_) * bpp;
    if (rowBytes == 0) return;  // rows of no pixels have no bytes to set
    const auto fill = [&](int first, int last) {
      for (int y = first; y < last; ++y) std::memset(ScanLine(y), b, rowBytes);
    };
    if (static_cast<int64_t>(height_) * static_cast<int64_t>(rowBytes) >= kPooledFillBytes)
      ParallelFor(0, height_, kFillRowsPerRange, fill);
    else
      fill(0, height_);
    return;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = ScanLine(y);
    for (int x = 0; x < width_; ++x, p += bpp) {
      p[0] = b; p[1] = g; p[2] = r;
      if (bpp == 4) p[3] = 255;
    }
  }
}

Canvas Bitmap::GetCanvas() { return Canvas(*this); }

TColor Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
  const uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * BytesPerPixel();
  return RGB(p[2], p[1], p[0]);
}

uint8_t Bitmap::Alpha(int x, int y) const {
  if (format_ != PixelFormat::pf32bit || x < 0 || y < 0 || x >= width_ || y >= height_) return 255;
  return ScanLine(y)[static_cast<size_t>(x) * 4 + 3];
}

void Bitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * BytesPerPixel();
  p[0] = static_cast<uint8_t>(GetBValue(color));
  p[1] = static_cast<uint8_t>(GetGValue(color));
  p[2] = static_cast<uint8_t>(GetRValue(color));
  if (format_ == PixelFormat::pf32bit) p[3] = 255;
}

}  // namespace quill

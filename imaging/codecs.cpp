#include "imaging/codecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

// libjpeg's and libpng's headers after the system ones: jpeglib.h needs
// size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace quill {

namespace {

constexpr const char* kReadPrefix = "cannot read picture: ";
constexpr const char* kNotAPictureReason = "the file is not a JPEG, PNG, BMP or GIF picture";
constexpr const char* kWritePrefix = "cannot write picture: ";

bool Fail(std::string* error, const std::string& prefix, const std::string& reason) {
  if (error) *error = prefix + reason;
  return false;
}
bool ReadFail(std::string* error, const std::string& reason) { return Fail(error, kReadPrefix, reason); }
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, std::string* reason);
bool WriteFail(std::string* error, const std::string& reason) { return Fail(error, kWritePrefix, reason); }

// Hands a decoded picture to the caller's bitmap, keeping that bitmap's own
// pen, brush and font.
void Deliver(Bitmap& decoded, Bitmap& out) {
  const CanvasState keep = out.CanvasSettings();
  out = std::move(decoded);
  out.CanvasSettings() = keep;
}

inline uint8_t Premultiply(int c, int a) { return static_cast<uint8_t>((c * a + 127) / 255); }
inline uint8_t OverWhite(int c, int a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// Straight-alpha BGRA rows into the result: premultiplied 32-bit when the
// alpha is to be kept, otherwise 24-bit composited over white (transparent
// areas become white).
void FinishStraightAlpha(const Bitmap& bgra, bool keepAlpha, Bitmap& result) {
  const int w = bgra.Width(), h = bgra.Height();
  result = Bitmap(w, h, keepAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bgra.ScanLine(y);
    uint8_t* d = result.ScanLine(y);
    if (keepAlpha) {
      for (int x = 0; x < w; ++x, s += 4, d += 4) {
        const int a = s[3];
        d[0] = Premultiply(s[0], a);
        d[1] = Premultiply(s[1], a);
        d[2] = Premultiply(s[2], a);
        d[3] = static_cast<uint8_t>(a);
      }
    } else {
      for (int x = 0; x < w; ++x, s += 4, d += 3) {
        const int a = s[3];
        d[0] = OverWhite(s[0], a);
        d[1] = OverWhite(s[1], a);
        d[2] = OverWhite(s[2], a);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// JPEG. libjpeg reports errors through error_exit, which by default prints
// and exits the process; ours jumps back to the call with the message.
//
// Its warnings sort damaged files from truncated ones. Data that ends
// without the end marker is only a warning: the mem source then supplies the
// marker, and the file is whole when nothing more is needed (a file missing
// only its last two bytes). When a scan's data ends before the scan is done
// ("premature end of data segment" at the end marker or the next scan's),
// the rows still to come would be made up: the file is truncated and
// refused, whether its end marker is missing or not. Corrupt entropy data
// that the library gets past (a bad code, a stray restart marker, bytes
// left over) is damage: the picture opens and the caller is told.

constexpr const char* kTruncated = "the file is truncated";

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64];
  bool reachedEnd;  // the data ended without an end marker
  bool damaged;     // corrupt data the library got past
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (err->reachedEnd) {
    std::snprintf(err->message, sizeof err->message, "%s", kTruncated);
  } else {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(err->message, sizeof err->message, "the JPEG data cannot be decoded (%s)", text);
  }
  longjmp(err->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (level >= 0) return;  // trace messages: nothing
  cinfo->err->num_warnings++;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
      err->reachedEnd = true;
      break;
    case JWRN_HIT_MARKER:
      // A scan's data ended at the next marker before the scan was done: at
      // the end marker (the file's own or the one supplied after it) or at
      // the next scan, the rows still to come would be made up. Only a
      // restart marker is damage the decoder resyncs at.
      if (err->reachedEnd || !cinfo->is_decompressor ||
          reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker < JPEG_RST0 ||
          reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker > JPEG_RST0 + 7) {
        std::snprintf(err->message, sizeof err->message, "%s", kTruncated);
        longjmp(err->jump, 1);
      }
      err->damaged = true;
      break;
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
      err->damaged = true;
      break;
    default:  // an unknown JFIF revision, an Adobe transform code, a bad ICC marker: the pixels are fine
      break;
  }
}

void JpegOutputMessage(j_common_ptr) {}

void InitJpegError(JpegError& err) {
  jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegEmitMessage;
  err.mgr.output_message = JpegOutputMessage;
  err.message[0] = '\0';
  err.reachedEnd = false;
  err.damaged = false;
}

// Adobe CMYK JPEGs store inverted ink values; others store them plainly.
void CmykRowToBgr(const uint8_t* s, uint8_t* d, int w, bool inverted) {
  for (int x = 0; x < w; ++x, s += 4, d += 3) {
    int c = s[0], m = s[1], yy = s[2], k = s[3];
    if (!inverted) { c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k; }
    d[2] = static_cast<uint8_t>((c * k + 127) / 255);
    d[1] = static_cast<uint8_t>((m * k + 127) / 255);
    d[0] = static_cast<uint8_t>((yy * k + 127) / 255);
  }
}

// Huffman-coded data spends at least one bit on every 8 x 8 block of every
// component (a block's DC code). A file with fewer bits than its header's
// blocks cannot hold the picture the header claims: it is cut short or its
// header lies, and no picture memory is given to it. (Arithmetic coding can
// spend less than a bit on a block, so it is not held to this.)
bool HoldsEnoughDataForItsBlocks(const jpeg_decompress_struct& cinfo, size_t size) {
  if (cinfo.arith_code) return true;
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += static_cast<uint64_t>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
  return static_cast<uint64_t>(size) * 8 >= blocks;
}

// After the whole input of a progressive file: every coefficient of every
// component has reached its final bit. A file that ended early at a scan's
// edge has coefficients still coarse or missing.
bool ProgressionComplete(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode || !cinfo.coef_bits) return true;
  for (int c = 0; c < cinfo.num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (cinfo.coef_bits[c][k] != 0) return false;
  return true;
}

// The libjpeg part of the decoder. No C++ object is created between setjmp
// and a possible longjmp: the bitmap and the scratch row are passed in, and
// the bitmap's rows are set aside before decoding starts, so handing them
// out allocates nothing. The picture's memory is set aside only after the
// headers, the tables and (for multi-scan files) all the data have been
// read, and rows are written as they are decoded.
bool DecodeJpegInto(const uint8_t* data, size_t size, Bitmap& bmp, std::vector<uint8_t>& cmykRow,
                    bool* damaged, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  InitJpegError(err);
  cinfo.err = &err.mgr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ReadFail(error, err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // The size check comes from the header, before any pixel memory.
  if (!FitsPixelBudget(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
  if (!HoldsEnoughDataForItsBlocks(cinfo, size)) {
    jpeg_destroy_decompress(&cinfo);
    return ReadFail(error, "the file is far too short for the picture size its header gives");
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  if (err.reachedEnd && !ProgressionComplete(cinfo)) {
    jpeg_destroy_decompress(&cinfo);
    return ReadFail(error, kTruncated);
  }
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  if (w <= 0 || h <= 0) {
    jpeg_destroy_decompress(&cinfo);
    return ReadFail(error, "the picture has no pixels");
  }
  // Allocation may throw; the throw is caught here, inside the jump's reach
  // but with nothing of the jump's to skip.
  try {
    bmp.BeginRows(w, h, PixelFormat::pf24bit);
    if (cmyk) cmykRow.resize(static_cast<size_t>(w) * 4);
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* dest = bmp.AddRow();
    JSAMPROW row = cmyk ? cmykRow.data() : dest;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) CmykRowToBgr(cmykRow.data(), dest, w, cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (damaged) *damaged = err.damaged;
  return true;
}

// The libjpeg part of the encoder; the compressed bytes stay in the
// library's own buffer (freed by the caller) until copied out.
bool EncodeJpegInto(const Bitmap& bmp, int quality, unsigned char** buffer, unsigned long* length,
                    std::string* error) {
  jpeg_compress_struct cinfo;
  JpegError err;
  InitJpegError(err);
  cinfo.err = &err.mgr;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return WriteFail(error, err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, length);
  cinfo.image_width = static_cast<JDIMENSION>(bmp.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bmp.Height());
  cinfo.input_components = bmp.BytesPerPixel();
  cinfo.in_color_space = bmp.Format() == PixelFormat::pf24bit ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bmp.ScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// ---------------------------------------------------------------------------
// PNG, through libpng's own longjmp error handling.

struct PngMemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

struct PngMessages {
  char text[200];
  bool ours;  // our own text, shown as it is; the library's is wrapped
};

[[noreturn]] void PngErrorFn(png_structp png, png_const_charp msg) {
  auto* m = static_cast<PngMessages*>(png_get_error_ptr(png));
  if (!m->ours) std::snprintf(m->text, sizeof m->text, "the PNG data cannot be decoded (%s)", msg ? msg : "?");
  png_longjmp(png, 1);
}

[[noreturn]] void PngOwnError(png_structp png, const char* text) {
  auto* m = static_cast<PngMessages*>(png_get_error_ptr(png));
  std::snprintf(m->text, sizeof m->text, "%s", text);
  m->ours = true;
  png_error(png, text);
}

void PngWarningFn(png_structp, png_const_charp) {}

void PngReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
  if (count > r->size - r->pos) PngOwnError(png, kTruncated);
  std::memcpy(out, r->data + r->pos, count);
  r->pos += count;
}

// libpng's own buffers, counted in the picture memory while it holds them.
constexpr size_t kPngAllocHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

png_voidp PngCountedMalloc(png_structp, png_alloc_size_t n) {
  if (n > SIZE_MAX - kPngAllocHeader) return nullptr;
  auto* p = static_cast<uint8_t*>(std::malloc(n + kPngAllocHeader));
  if (!p) return nullptr;
  std::memcpy(p, &n, sizeof n);
  ChargePictureMemory(static_cast<int64_t>(n));
  return p + kPngAllocHeader;
}

void PngCountedFree(png_structp, png_voidp ptr) {
  if (!ptr) return;
  uint8_t* p = static_cast<uint8_t*>(ptr) - kPngAllocHeader;
  size_t n;
  std::memcpy(&n, p, sizeof n);
  ChargePictureMemory(-static_cast<int64_t>(n));
  std::free(p);
}

// No chunk the reader keeps needs more than this (a palette is 768 bytes).
constexpr png_alloc_size_t kPngChunkMemoryLimit = png_alloc_size_t{1} << 20;
// Deflate turns one byte into at most 1032: a file whose remaining bytes
// could not inflate to the rows its header gives is cut short or lies.
constexpr uint64_t kDeflateMaxRatio = 1032;

// One row of straight-alpha BGRA as the result keeps it: over white in a
// 24-bit result, premultiplied in a 32-bit one. True when some pixel of the
// row is not opaque.
bool StraightRowToResult(const uint8_t* s, uint8_t* d, int w, bool keepAlpha) {
  bool clear = false;
  if (keepAlpha) {
    for (int x = 0; x < w; ++x, s += 4, d += 4) {
      const int a = s[3];
      clear |= a != 255;
      d[0] = Premultiply(s[0], a);
      d[1] = Premultiply(s[1], a);
      d[2] = Premultiply(s[2], a);
      d[3] = static_cast<uint8_t>(a);
    }
  } else {
    for (int x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = OverWhite(s[0], s[3]);
      d[1] = OverWhite(s[1], s[3]);
      d[2] = OverWhite(s[2], s[3]);
    }
  }
  return clear;
}

// Reads the PNG into `result`: palette, grey, 16-bit and transparency
// chunks are all expanded to 8-bit straight BGRA, then each row goes to the
// result as it is decoded (32-bit premultiplied when the alpha is kept and
// the file carries transparency, else 24-bit over white). Interlaced files
// need every row at once and pass through a whole straight-alpha picture.
// Chunks other than the header, palette, transparency, data and end are
// skipped unread into memory, and libpng may hold no chunk above a small
// limit, so a text chunk claiming gigabytes ties up nothing. `clearPixels`
// says whether some pixel is not opaque.
bool DecodePngInto(const uint8_t* data, size_t size, bool keepAlpha, Bitmap& result, Bitmap& whole,
                   std::vector<uint8_t>& scratch, std::vector<png_bytep>& rows, bool& clearPixels,
                   std::string* error) {
  PngMessages msg;
  msg.text[0] = '\0';
  msg.ours = false;
  PngMemoryReader reader{data, size, 0};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &msg, PngErrorFn, PngWarningFn, nullptr,
                                             PngCountedMalloc, PngCountedFree);
  if (!png) return ReadFail(error, kNotEnoughMemoryMsg);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadFail(error, msg.text[0] ? msg.text : "broken PNG data");
  }
  png_set_read_fn(png, &reader, PngReadFromMemory);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, kPngChunkMemoryLimit);
  png_set_chunk_cache_max(png, 64);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!FitsPixelBudget(w, h)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
  const uint64_t filtered = (static_cast<uint64_t>(png_get_rowbytes(png, info)) + 1) * h;
  if (filtered > static_cast<uint64_t>(size - reader.pos) * kDeflateMaxRatio + kDeflateMaxRatio) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadFail(error, "the file is far too short for the picture size its header gives");
  }
  const int colorType = png_get_color_type(png, info);
  const bool alphaInFile = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque alpha where the file has none
  if (interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) PngOwnError(png, "the PNG has an unexpected layout");
  const bool keep = keepAlpha && alphaInFile;
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  bool allocated = true;
  try {
    if (interlaced) {
      whole.BeginRows(width, height, PixelFormat::pf32bit);
      rows.resize(h);
      for (png_uint_32 y = 0; y < h; ++y) rows[y] = whole.AddRow();
    } else {
      scratch.resize(static_cast<size_t>(w) * 4);
      result.BeginRows(width, height, keep ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    }
  } catch (...) {
    allocated = false;
  }
  if (!allocated) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
  clearPixels = false;
  if (interlaced) {
    png_read_image(png, rows.data());
  } else {
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, scratch.data(), nullptr);
      clearPixels |= StraightRowToResult(scratch.data(), result.AddRow(), width, keep);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  if (interlaced && alphaInFile) {
    for (png_uint_32 y = 0; y < h && !clearPixels; ++y) {
      const uint8_t* p = rows[y];
      for (png_uint_32 x = 0; x < w; ++x)
        if (p[4 * x + 3] != 255) { clearPixels = true; break; }
    }
  }
  return true;
}

// Appends within the capacity reserved beforehand: growing the vector could
// throw, and no exception may cross libpng.
void PngWriteToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  if (count > out->capacity() - out->size()) png_error(png, "the PNG data outgrew its buffer");
  out->insert(out->end(), data, data + count);
}

void PngFlush(png_structp) {}

// One row of the picture as the file holds it: RGBA, straight alpha. 24-bit
// pictures are opaque; 32-bit ones are stored premultiplied.
void RowToRgba(const Bitmap& bmp, int y, uint8_t* d) {
  const uint8_t* s = bmp.ScanLine(y);
  const int w = bmp.Width();
  if (bmp.Format() == PixelFormat::pf24bit) {
    for (int x = 0; x < w; ++x, s += 3, d += 4) { d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255; }
    return;
  }
  for (int x = 0; x < w; ++x, s += 4, d += 4) {
    const int a = s[3];
    if (a == 0) { d[0] = d[1] = d[2] = d[3] = 0; continue; }
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::min(255, (s[2 - k] * 255 + a / 2) / a));
    d[3] = static_cast<uint8_t>(a);
  }
}

// Writes the picture as RGBA (8 bits, compression level 3) into `out`, whose
// capacity the caller has reserved for the worst case; `row` is scratch
// space for one converted row.
bool EncodePngRows(const Bitmap& bmp, std::vector<uint8_t>& row, std::vector<uint8_t>& out, std::string* error) {
  const int w = bmp.Width(), h = bmp.Height();
  PngMessages msg;
  msg.text[0] = '\0';
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &msg, PngErrorFn, PngWarningFn);
  if (!png) return WriteFail(error, kNotEnoughMemoryMsg);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return WriteFail(error, kNotEnoughMemoryMsg);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return WriteFail(error, msg.text[0] ? msg.text : "PNG encoding failed");
  }
  png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    RowToRgba(bmp, y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---------------------------------------------------------------------------
// BMP.

inline uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
inline void PutLe16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void PutLe32(std::vector<uint8_t>& v, uint32_t x) {
  PutLe16(v, x & 0xFFFF);
  PutLe16(v, x >> 16);
}

constexpr size_t kBmpFileHeader = 14;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Walks the run-length stream of an 8-bit (RLE8) or 4-bit (RLE4) BMP,
// calling paint(x, y, index) for every pixel it sets, with y the row in the
// file's order (0 at the bottom). Runs past a row's end or the picture's top
// are cut off. The stream ends at its end-of-picture code, or at the end of
// the data once the last row has been reached; data that ends sooner is a
// truncated file. Pixels no code sets keep palette entry 0.
template <class Paint>
bool WalkBmpRuns(const uint8_t* p, size_t n, int bits, int w, int h, Paint paint, const char** reason) {
  int x = 0, y = 0;
  size_t i = 0;
  const auto Put = [&](int index) {
    if (x < w && y < h) paint(x, y, index);
    ++x;
  };
  for (;;) {
    if (n - i < 2) {
      if (y >= h - 1) return true;
      *reason = kTruncated;
      return false;
    }
    const int count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {  // a run of one index (RLE4: two alternating)
      for (int k = 0; k < count && x < w; ++k) Put(bits == 8 ? value : (k & 1) ? (value & 15) : (value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      if (n - i < 2) {
        *reason = kTruncated;
        return false;
      }
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // `value` indices stored as they are, padded to a 16-bit boundary
      const size_t bytes = bits == 8 ? static_cast<size_t>(value) : (static_cast<size_t>(value) + 1) / 2;
      const size_t padded = (bytes + 1) & ~static_cast<size_t>(1);
      if (n - i < padded) {
        *reason = kTruncated;
        return false;
      }
      for (int k = 0; k < value && x < w; ++k)
        Put(bits == 8 ? p[i + k] : (k & 1) ? (p[i + k / 2] & 15) : (p[i + k / 2] >> 4));
      i += padded;
    }
    if (y > h) y = h;  // a run of codes above the picture changes nothing
  }
}

// Index of pixel x in a row of 1-, 4- or 8-bit palette indices.
inline int PaletteIndex(const uint8_t* row, int x, int bits) {
  if (bits == 8) return row[x];
  if (bits == 4) return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// One 8-bit channel of a 32-bit pixel, as a mask gives it.
struct Channel {
  int shift = 0;
  bool present = false;
  // Accepts a mask of exactly eight contiguous bits (or none).
  bool Set(uint32_t mask) {
    if (mask == 0) return true;
    shift = 0;
    while (!(mask & 1u)) { mask >>= 1; ++shift; }
    present = mask == 0xFFu;
    return present;
  }
  uint8_t Get(uint32_t px) const { return present ? static_cast<uint8_t>(px >> shift) : 0; }
};

// ---------------------------------------------------------------------------
// GIF: the first picture of the file, LZW-decoded.

// A buffer outside bitmaps counted in the picture memory while it lives.
class ChargedMemory {
 public:
  explicit ChargedMemory(int64_t bytes) : bytes_(bytes) { ChargePictureMemory(bytes_); }
  ~ChargedMemory() { ChargePictureMemory(-bytes_); }
  ChargedMemory(const ChargedMemory&) = delete;
  ChargedMemory& operator=(const ChargedMemory&) = delete;

 private:
  int64_t bytes_;
};

constexpr int kLzwMaxCodes = 4096;

// Decodes a GIF LZW stream into exactly `count` indices. False when the
// stream is broken or ends before the picture is complete.
bool LzwDecode(const uint8_t* src, size_t n, int minCodeSize, uint8_t* out, size_t count) {
  if (minCodeSize < 1 || minCodeSize > 8) return false;
  const int clear = 1 << minCodeSize, eoi = clear + 1;
  std::vector<uint16_t> prefix(kLzwMaxCodes);
  std::vector<uint8_t> suffix(kLzwMaxCodes), first(kLzwMaxCodes), stack(kLzwMaxCodes + 1);
  for (int i = 0; i < clear; ++i) { suffix[i] = static_cast<uint8_t>(i); first[i] = static_cast<uint8_t>(i); }
  int codeSize = minCodeSize + 1, next = clear + 2, prev = -1;
  uint32_t bitBuf = 0;
  int bits = 0;
  size_t ip = 0, op = 0;
  while (op < count) {
    while (bits < codeSize) {
      if (ip >= n) return false;  // the data ends inside the picture
      bitBuf |= static_cast<uint32_t>(src[ip++]) << bits;
      bits += 8;
    }
    const int code = static_cast<int>(bitBuf & ((1u << codeSize) - 1));
    bitBuf >>= codeSize;
    bits -= codeSize;
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == eoi) return false;  // ended before the picture was complete
    if (prev < 0) {
      if (code >= clear) return false;
      out[op++] = static_cast<uint8_t>(code);
      prev = code;
      continue;
    }
    int sp = 0, c;
    uint8_t lead;
    if (code < next) {
      c = code;
      lead = first[code];
    } else if (code == next) {  // the string just being defined: prev + its own first byte
      stack[sp++] = first[prev];
      c = prev;
      lead = first[prev];
    } else {
      return false;
    }
    while (c >= clear) {
      stack[sp++] = suffix[c];
      c = prefix[c];
    }
    stack[sp++] = static_cast<uint8_t>(c);
    if (next < kLzwMaxCodes) {
      prefix[next] = static_cast<uint16_t>(prev);
      suffix[next] = lead;
      first[next] = first[prev];
      ++next;
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    while (sp > 0 && op < count) out[op++] = stack[--sp];
    prev = code;
  }
  return true;
}

// Skips a run of sub-blocks; false when the data ends first.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& pos) {
  for (;;) {
    if (pos >= size) return false;
    const size_t len = data[pos++];
    if (len == 0) return true;
    if (len > size - pos) return false;
    pos += len;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

PictureFormat SniffPictureFormat(const uint8_t* data, size_t size) {
  if (!data) return PictureFormat::Unknown;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return PictureFormat::Bmp;
  if (size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return PictureFormat::Gif;
  if (size >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return PictureFormat::Png;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return PictureFormat::Jpeg;
  return PictureFormat::Unknown;
}

PictureFormat FormatFromFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PictureFormat::Unknown;
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".jpg" || ext == ".jpeg") return PictureFormat::Jpeg;
  if (ext == ".png") return PictureFormat::Png;
  if (ext == ".bmp") return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Bitmap& out, std::string* error, PictureNotes* notes) {
  if (notes) *notes = PictureNotes();
  if (!data || size < 4) return ReadFail(error, "the file is empty or truncated");
  try {
    Bitmap bmp;
    std::vector<uint8_t> cmykRow;
    bool damaged = false;
    if (!DecodeJpegInto(data, size, bmp, cmykRow, &damaged, error)) return false;
    if (notes) notes->damaged = damaged;
    Deliver(bmp, out);
    return true;
  } catch (const std::exception&) {
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
}

bool DecodePng(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return ReadFail(error, "not a PNG file");
  try {
    Bitmap result, whole;
    std::vector<uint8_t> scratch;
    std::vector<png_bytep> rows;
    bool clearPixels = false;
    if (!DecodePngInto(data, size, keepAlpha, result, whole, scratch, rows, clearPixels, error)) return false;
    if (!whole.Empty()) {
      FinishStraightAlpha(whole, keepAlpha && clearPixels, result);
    } else if (result.Format() == PixelFormat::pf32bit && !clearPixels) {
      result.SetPixelFormat(PixelFormat::pf24bit);  // an alpha channel with nothing clear: opaque
    }
    Deliver(result, out);
    return true;
  } catch (const std::exception&) {
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
}

bool DecodeBmp(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha) {
  if (!data || size < kBmpFileHeader + 12 || data[0] != 'B' || data[1] != 'M') {
    return ReadFail(error, "not a BMP file or truncated");
  }
  const uint32_t pixelOffset = Le32(data + 10);
  const uint32_t headerSize = Le32(data + kBmpFileHeader);
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return ReadFail(error, "the BMP header is of an unknown kind");
  }
  if (kBmpFileHeader + headerSize > size) return ReadFail(error, "the BMP header is truncated");
  const uint8_t* h = data + kBmpFileHeader;
  int64_t width, height;
  uint32_t bits, compression = kBiRgb, colorsUsed = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
    width = Le16(h + 4);
    height = Le16(h + 6);
    bits = Le16(h + 10);
  } else {
    width = static_cast<int32_t>(Le32(h + 4));
    height = static_cast<int32_t>(Le32(h + 8));
    bits = Le16(h + 14);
    compression = Le32(h + 16);
    colorsUsed = Le32(h + 32);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return ReadFail(error, "the BMP has no pixels");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return ReadFail(error, "only 1-, 4-, 8-, 24- and 32-bit BMP files are read");
  if (!FitsPixelBudget(width, height)) return ReadFail(error, kNotEnoughMemoryMsg);
  const bool runs = compression == kBiRle8 || compression == kBiRle4;
  if (runs && (bits != (compression == kBiRle8 ? 8u : 4u) || topDown))
    return ReadFail(error, "the BMP's compression does not match its kind");

  // 32-bit masks: standard order unless bit fields say otherwise.
  Channel red, green, blue, alpha;
  red.Set(0x00FF0000u);
  green.Set(0x0000FF00u);
  blue.Set(0x000000FFu);
  alpha.Set(0xFF000000u);
  size_t paletteStart = kBmpFileHeader + headerSize;
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bits != 32) return ReadFail(error, "only 32-bit BMP files with bit fields are read");
    // Masks follow a 40-byte header; larger headers hold them inside.
    const size_t at = kBmpFileHeader + 40;
    const size_t count = compression == kBiAlphaBitfields ? 4 : 3;
    if (headerSize == 40) paletteStart += count * 4;
    if (at + count * 4 > size) return ReadFail(error, "the BMP header is truncated");
    const uint32_t am = (count == 4 || headerSize >= 56) ? Le32(data + at + 12) : 0;
    if (!red.Set(Le32(data + at)) || !green.Set(Le32(data + at + 4)) || !blue.Set(Le32(data + at + 8)) ||
        !alpha.Set(am)) {
      return ReadFail(error, "the BMP's bit fields are of a kind that is not read");
    }
    if (am == 0) alpha = Channel();
  } else if (compression != kBiRgb && !runs) {
    return ReadFail(error, "the BMP's compression is of a kind that is not read");
  }

  // Palette of 1-, 4- and 8-bit pictures.
  uint8_t palette[256][3] = {};
  if (bits <= 8) {
    const size_t entry = headerSize == 12 ? 3 : 4;
    if (colorsUsed > 256) return ReadFail(error, "the BMP palette is too large");
    if (pixelOffset > size || pixelOffset < paletteStart) return ReadFail(error, "the BMP palette is truncated");
    // A stated count must fit before the pixels; an unstated one (all the
    // indices the depth allows) is cut to the entries that do.
    const size_t room = (pixelOffset - paletteStart) / entry;
    const size_t count = colorsUsed == 0 ? std::min<size_t>(size_t{1} << bits, room) : colorsUsed;
    if (count > room) return ReadFail(error, "the BMP palette is truncated");
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = data + paletteStart + i * entry;
      palette[i][0] = p[0];
      palette[i][1] = p[1];
      palette[i][2] = p[2];
    }
  }
  if (pixelOffset < kBmpFileHeader + headerSize || pixelOffset > size)
    return ReadFail(error, "the BMP pixel data is truncated");
  const int w = static_cast<int>(width), hgt = static_cast<int>(height);
  const uint8_t* pixels = data + pixelOffset;
  const size_t pixelBytes = size - pixelOffset;

  if (runs) {
    // The whole stream is checked before the picture is made.
    const char* reason = nullptr;
    if (!WalkBmpRuns(pixels, pixelBytes, static_cast<int>(bits), w, hgt, [](int, int, int) {}, &reason))
      return ReadFail(error, reason);
    try {
      Bitmap result(w, hgt);
      result.Fill(RGB(palette[0][2], palette[0][1], palette[0][0]));
      WalkBmpRuns(
          pixels, pixelBytes, static_cast<int>(bits), w, hgt,
          [&](int x, int y, int index) {
            uint8_t* d = result.ScanLine(hgt - 1 - y) + static_cast<size_t>(x) * 3;
            d[0] = palette[index][0];
            d[1] = palette[index][1];
            d[2] = palette[index][2];
          },
          &reason);
      Deliver(result, out);
      return true;
    } catch (const std::exception&) {
      return ReadFail(error, kNotEnoughMemoryMsg);
    }
  }

  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  if (stride * static_cast<uint64_t>(height) > pixelBytes) return ReadFail(error, "the BMP pixel data is truncated");
  try {
    auto SourceRow = [&](int y) { return pixels + stride * static_cast<uint64_t>(topDown ? y : hgt - 1 - y); };
    // A 32-bit BMP whose alpha bytes are all 0 carries no alpha: opaque.
    // Without keepAlpha the colour is taken as stored and alpha dropped, as
    // converting a 32-bit bitmap to 24 bits does.
    bool useAlpha = false;
    if (keepAlpha && bits == 32 && alpha.present) {
      for (int y = 0; y < hgt && !useAlpha; ++y) {
        const uint8_t* s = SourceRow(y);
        for (int x = 0; x < w; ++x)
          if (alpha.Get(Le32(s + 4 * x)) != 0) { useAlpha = true; break; }
      }
    }
    Bitmap result;
    if (useAlpha) {
      Bitmap bgra(w, hgt, PixelFormat::pf32bit);
      for (int y = 0; y < hgt; ++y) {
        const uint8_t* s = SourceRow(y);
        uint8_t* d = bgra.ScanLine(y);
        for (int x = 0; x < w; ++x, d += 4) {
          const uint32_t px = Le32(s + 4 * x);
          d[0] = blue.Get(px);
          d[1] = green.Get(px);
          d[2] = red.Get(px);
          d[3] = alpha.Get(px);
        }
      }
      FinishStraightAlpha(bgra, true, result);
    } else {
      result.BeginRows(w, hgt, PixelFormat::pf24bit);
      for (int y = 0; y < hgt; ++y) {
        const uint8_t* s = SourceRow(y);
        uint8_t* d = result.AddRow();
        if (bits == 24) {
          std::memcpy(d, s, static_cast<size_t>(w) * 3);
        } else if (bits == 32) {
          for (int x = 0; x < w; ++x, d += 3) {
            const uint32_t px = Le32(s + 4 * x);
            d[0] = blue.Get(px);
            d[1] = green.Get(px);
            d[2] = red.Get(px);
          }
        } else {
          // Indices past the palette read as black (the palette is zeroed).
          for (int x = 0; x < w; ++x, d += 3) {
            const uint8_t* c = palette[PaletteIndex(s, x, static_cast<int>(bits))];
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
          }
        }
      }
    }
    Deliver(result, out);
    return true;
  } catch (const std::exception&) {
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
}

bool DecodeGif(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha) {
  if (!data || size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
    return ReadFail(error, "not a GIF file");
  }
  const char* const truncated = "the file is truncated";
  const int screenW = static_cast<int>(Le16(data + 6)), screenH = static_cast<int>(Le16(data + 8));
  size_t pos = 13;
  uint8_t global[256][3] = {};
  if (data[10] & 0x80) {
    const size_t count = static_cast<size_t>(2) << (data[10] & 7);
    if (count * 3 > size - pos) return ReadFail(error, truncated);
    std::memcpy(global, data + pos, count * 3);
    pos += count * 3;
  }
  int transparent = -1;
  for (;;) {
    if (pos >= size) return ReadFail(error, truncated);
    const uint8_t block = data[pos++];
    if (block == 0x3B) return ReadFail(error, "the GIF holds no picture");
    if (block == 0x21) {  // extension: only the graphic control (transparency) matters
      if (pos >= size) return ReadFail(error, truncated);
      const uint8_t label = data[pos++];
      if (label == 0xF9 && pos + 5 <= size && data[pos] >= 4) {
        transparent = (data[pos + 1] & 1) ? data[pos + 4] : -1;
      }
      if (!SkipSubBlocks(data, size, pos)) return ReadFail(error, truncated);
      continue;
    }
    if (block != 0x2C) return ReadFail(error, "broken GIF data");
    break;
  }
  if (size - pos < 10) return ReadFail(error, truncated);
  const int left = static_cast<int>(Le16(data + pos)), top = static_cast<int>(Le16(data + pos + 2));
  const int fw = static_cast<int>(Le16(data + pos + 4)), fh = static_cast<int>(Le16(data + pos + 6));
  const uint8_t flags = data[pos + 8];
  pos += 9;
  uint8_t local[256][3] = {};
  const uint8_t(*palette)[3] = global;
  if (flags & 0x80) {
    const size_t count = static_cast<size_t>(2) << (flags & 7);
    if (count * 3 > size - pos) return ReadFail(error, truncated);
    std::memcpy(local, data + pos, count * 3);
    pos += count * 3;
    palette = local;
  }
  // The picture is the logical screen, enlarged where the frame reaches past it.
  const int64_t cw = std::max<int64_t>(screenW, static_cast<int64_t>(left) + fw);
  const int64_t ch = std::max<int64_t>(screenH, static_cast<int64_t>(top) + fh);
  if (fw <= 0 || fh <= 0) return ReadFail(error, "the GIF has no pixels");
  if (!FitsPixelBudget(cw, ch)) return ReadFail(error, kNotEnoughMemoryMsg);
  if (pos >= size) return ReadFail(error, truncated);
  const int minCodeSize = data[pos++];
  try {
    // The LZW data, its sub-blocks joined.
    std::vector<uint8_t> lzw;
    for (;;) {
      if (pos >= size) return ReadFail(error, truncated);
      const size_t len = data[pos++];
      if (len == 0) break;
      if (len > size - pos) return ReadFail(error, truncated);
      lzw.insert(lzw.end(), data + pos, data + pos + len);
      pos += len;
    }
    // Each LZW code gives at most one table string of up to 4096 indices
    // and takes at least two bits: data that could not fill the frame is cut
    // short, or its sizes lie, and gets no picture memory. The picture is
    // the screen around the frame, so the screen is held to that bound too:
    // a few bytes claiming a vast screen get none either.
    const uint64_t fillable = (static_cast<uint64_t>(lzw.size()) * 4 + 1) * kLzwMaxCodes;
    if (static_cast<uint64_t>(cw) * static_cast<uint64_t>(ch) > fillable)
      return ReadFail(error, "the file is far too short for the picture size its header gives");
    std::vector<uint8_t> indices(static_cast<size_t>(fw) * static_cast<size_t>(fh));
    const ChargedMemory chargeIndices(static_cast<int64_t>(indices.size()));
    if (!LzwDecode(lzw.data(), lzw.size(), minCodeSize, indices.data(), indices.size())) {
      return ReadFail(error, "broken or truncated GIF data");
    }
    // Straight BGRA: outside the frame and the transparent index are clear.
    Bitmap bgra(static_cast<int>(cw), static_cast<int>(ch), PixelFormat::pf32bit);
    for (int y = 0; y < bgra.Height(); ++y) std::memset(bgra.ScanLine(y), 0, static_cast<size_t>(cw) * 4);
    bool clearPixels = cw > fw || ch > fh;
    const bool interlaced = (flags & 0x40) != 0;
    int row = 0, pass = 0;
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int i = 0; i < fh; ++i) {
      int y = i;
      if (interlaced) {
        while (row >= fh) { ++pass; row = kStart[pass]; }
        y = row;
        row += kStep[pass];
      }
      const uint8_t* s = indices.data() + static_cast<size_t>(i) * fw;
      uint8_t* d = bgra.ScanLine(top + y) + static_cast<size_t>(left) * 4;
      for (int x = 0; x < fw; ++x, d += 4) {
        const int k = s[x];
        if (k == transparent) { clearPixels = true; continue; }
        d[0] = palette[k][2];
        d[1] = palette[k][1];
        d[2] = palette[k][0];
        d[3] = 255;
      }
    }
    Bitmap result;
    FinishStraightAlpha(bgra, keepAlpha && clearPixels, result);
    Deliver(result, out);
    return true;
  } catch (const std::exception&) {
    return ReadFail(error, kNotEnoughMemoryMsg);
  }
}

bool DecodePicture(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha,
                   PictureNotes* notes) {
  if (notes) *notes = PictureNotes();
  if (!data || size == 0) return ReadFail(error, "the file is empty");
  switch (SniffPictureFormat(data, size)) {
    case PictureFormat::Jpeg: return DecodeJpeg(data, size, out, error, notes);
    case PictureFormat::Png: return DecodePng(data, size, out, error, keepAlpha);
    case PictureFormat::Bmp: return DecodeBmp(data, size, out, error, keepAlpha);
    case PictureFormat::Gif: return DecodeGif(data, size, out, error, keepAlpha);
    case PictureFormat::Unknown: break;
  }
  return ReadFail(error, kNotAPictureReason);
}

std::string PictureReadMessage(const std::string& path, const std::string& error) {
  std::string reason = error;
  if (reason.rfind(kReadPrefix, 0) == 0) reason.erase(0, std::strlen(kReadPrefix));
  const std::string head = "The picture \"" + path + "\" cannot be opened";
  if (reason.empty()) return head + ".";
  // A reason that is a sentence of its own follows as one.
  if (reason.back() == '.') return head + ". " + reason;
  return head + ": " + reason + ".";
}

bool ReadPictureFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
  std::string reason;
  if (ReadWhole(path, bytes, &reason)) return true;
  if (error) *error = PictureReadMessage(path, reason);
  return false;
}

bool ReadPictureFile(const std::string& path, Bitmap& out, std::string* error, bool keepAlpha, PictureNotes* notes) {
  std::vector<uint8_t> bytes;
  if (!ReadPictureFileBytes(path, bytes, error)) return false;
  std::string reason;
  if (DecodePicture(bytes.data(), bytes.size(), out, &reason, keepAlpha, notes)) return true;
  if (error) *error = PictureReadMessage(path, reason);
  return false;
}

bool EncodeJpeg(const Bitmap& bmp, int quality, std::vector<uint8_t>& out, std::string* error) {
  if (bmp.Empty()) return WriteFail(error, "the picture is empty");
  if (bmp.Width() > JPEG_MAX_DIMENSION || bmp.Height() > JPEG_MAX_DIMENSION) {
    return WriteFail(error, "the picture is too large for JPEG");
  }
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  const bool ok = EncodeJpegInto(bmp, std::clamp(quality, 1, 100), &buffer, &length, error);
  try {
    if (ok) out.assign(buffer, buffer + length);
  } catch (const std::exception&) {
    std::free(buffer);
    return WriteFail(error, kNotEnoughMemoryMsg);
  }
  std::free(buffer);
  return ok;
}

bool EncodePng(const Bitmap& bmp, std::vector<uint8_t>& out, std::string* error) {
  if (bmp.Empty()) return WriteFail(error, "the picture is empty");
  try {
    const size_t rowBytes = static_cast<size_t>(bmp.Width()) * 4;
    const size_t raw = (rowBytes + 1) * static_cast<size_t>(bmp.Height());  // a filter byte per row
    std::vector<uint8_t> row(rowBytes), bytes;
    // Room for the worst case (incompressible data grows slightly), so the
    // write callback never reallocates.
    bytes.reserve(raw + raw / 64 + 4096);
    if (!EncodePngRows(bmp, row, bytes, error)) return false;
    out.swap(bytes);
    return true;
  } catch (const std::exception&) {
    return WriteFail(error, kNotEnoughMemoryMsg);
  }
}

bool EncodeBmp(const Bitmap& bmp, std::vector<uint8_t>& out, std::string* error) {
  if (bmp.Empty()) return WriteFail(error, "the picture is empty");
  const uint64_t stride = (static_cast<uint64_t>(bmp.Width()) * 3 + 3) & ~static_cast<uint64_t>(3);
  const uint64_t imageSize = stride * static_cast<uint64_t>(bmp.Height());
  const uint64_t fileSize = kBmpFileHeader + 40 + imageSize;
  if (fileSize > 0xFFFFFFFFull) return WriteFail(error, "the picture is too large for BMP");
  try {
    std::vector<uint8_t> v;
    v.reserve(static_cast<size_t>(fileSize));
    v.push_back('B');
    v.push_back('M');
    PutLe32(v, static_cast<uint32_t>(fileSize));
    PutLe32(v, 0);
    PutLe32(v, static_cast<uint32_t>(kBmpFileHeader + 40));
    PutLe32(v, 40);
    PutLe32(v, static_cast<uint32_t>(bmp.Width()));
    PutLe32(v, static_cast<uint32_t>(bmp.Height()));  // bottom-up
    PutLe16(v, 1);
    PutLe16(v, 24);
    PutLe32(v, kBiRgb);
    PutLe32(v, static_cast<uint32_t>(imageSize));
    PutLe32(v, 0);
    PutLe32(v, 0);
    PutLe32(v, 0);
    PutLe32(v, 0);
    v.resize(static_cast<size_t>(fileSize), 0);
    uint8_t* rows = v.data() + kBmpFileHeader + 40;
    const int w = bmp.Width();
    for (int y = 0; y < bmp.Height(); ++y) {
      const uint8_t* s = bmp.ScanLine(y);
      uint8_t* d = rows + stride * static_cast<uint64_t>(bmp.Height() - 1 - y);
      if (bmp.Format() == PixelFormat::pf24bit) {
        std::memcpy(d, s, static_cast<size_t>(w) * 3);
      } else {
        // 32-bit: the colour as stored, alpha dropped.
        for (int x = 0; x < w; ++x, s += 4, d += 3) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
      }
    }
    out.swap(v);
    return true;
  } catch (const std::exception&) {
    return WriteFail(error, kNotEnoughMemoryMsg);
  }
}

// ---------------------------------------------------------------------------
// Files.

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// The mode a new file gets: that of the file it replaces, else 0666 less
// the process's umask.
mode_t ModeForNewFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace {

// The two file routines below, with the reason for a failure given as
// "<path>: <what>[: <system message>]" for the callers to prefix.
// The file a save of `path` writes: a symbolic link is followed to its
// target (a chain of them too, relative ones from their own folder), so the
// link stays and the file it names is replaced. A link to nothing names the
// file to create.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return path;
    const std::string link(buf.data(), static_cast<size_t>(n));
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  return path;
}

// The reasons below are fragments for "cannot write <path>: <reason>".
bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* reason) {
  auto Failed = [&](const std::string& what, int err) {
    if (reason) *reason = what + (err ? std::string(" (") + std::strerror(err) + ")" : "");
    return false;
  };
  if (path.empty() || path.back() == '/') return Failed("no file name is given", 0);
  const std::string target = FollowLinks(path);
  std::string why;
  if (!CheckSaveTarget(target, &why)) return Failed(why, 0);
  // A temporary left behind by a save that was killed has this same name:
  // it goes first.
  const std::string temp = TemporaryFileFor(target);
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return Failed("its folder does not exist", 0);
    return Failed("no file can be made in its folder", err);
  }
  auto Abandon = [&](const std::string& what) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Failed(what, err);
  };
  if (::fchmod(fd, ModeForNewFile(target)) != 0) return Abandon("its mode cannot be set");
  if (!WriteAll(fd, bytes.data(), bytes.size())) return Abandon("writing failed");
  if (::fsync(fd) != 0) return Abandon("writing failed");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return Failed("writing failed", err);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return Failed("the old file cannot be replaced", err);
  }
  // Make the rename itself durable; a failure here leaves a complete file.
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, std::string* reason) {
  auto Failed = [&](const std::string& what, int err) {
    if (reason) *reason = what + (err ? std::string(" (") + std::strerror(err) + ")" : "");
    return false;
  };
  std::string why;
  int err = 0;
  const int fd = OpenRegularFile(path, &why, &err);
  if (fd < 0) return Failed(why, err);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return Failed("the file cannot be read", e);
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::exception&) {
    ::close(fd);
    return Failed("the file is too large to be read", 0);
  }
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t k = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return Failed("the file cannot be read", e);
    }
    if (k == 0) break;  // the file shrank meanwhile: keep what is there
    got += static_cast<size_t>(k);
  }
  ::close(fd);
  bytes.resize(got);
  out.swap(bytes);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::string reason;
  if (WriteAtomically(path, bytes, &reason)) return true;
  return Fail(error, "cannot write " + path + ": ", reason);
}

std::string TemporaryFileFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr size_t kRoom = 255 - 12;  // a name of at most 255 bytes with "." and ".quill-part"
  if (base.size() > kRoom) {
    // Cut to fit the folder's name limit, told apart from other long names
    // with the same beginning by a hash of the whole name.
    uint32_t h = 2166136261u;
    for (const unsigned char c : base) h = (h ^ c) * 16777619u;
    char tail[10];
    std::snprintf(tail, sizeof tail, "-%08x", h);
    base = base.substr(0, kRoom - 9) + tail;
  }
  return folder + "." + base + ".quill-part";
}

bool CheckSaveTarget(const std::string& path, std::string* reason) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;  // nothing there yet, or the write will say why
  const char* why = nullptr;
  if (S_ISDIR(st.st_mode)) why = "a folder of that name is in the way";
  else if (!S_ISREG(st.st_mode)) why = "a special file of that name is in the way";
  if (!why) return true;
  if (reason) *reason = why;
  return false;
}

std::string SaveFailureMessage(const std::string& path, const std::string& error) {
  std::string reason = error;
  for (const std::string& prefix : {std::string("cannot write ") + path + ": ", std::string(kWritePrefix)})
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
  const std::string head = "The picture cannot be saved as \"" + path + "\"";
  if (reason.empty()) return head + ".";
  if (reason.back() == '.') return head + ". " + reason;
  return head + ": " + reason + ".";
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
  std::string reason;
  if (ReadWhole(path, out, &reason)) return true;
  return Fail(error, "cannot read " + path + ": ", reason);
}

int OpenRegularFile(const std::string& path, std::string* reason, int* err) {
  auto Failed = [&](const char* what, int e) {
    if (reason) *reason = what;
    if (err) *err = e;
    return -1;
  };
  // Looked at before it is opened: opening a FIFO waits for a writer, a
  // device may do anything.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    if (e == ENOENT) return Failed("the file does not exist", 0);
    return Failed("the file cannot be opened", e);
  }
  if (S_ISDIR(st.st_mode)) return Failed("it is a folder, not a file", 0);
  if (!S_ISREG(st.st_mode)) return Failed("it is not a regular file", 0);
  // Without blocking, in case it was swapped for something else meanwhile;
  // then looked at again through the descriptor itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failed("the file cannot be opened", errno);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failed("it is not a regular file", 0);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool WritePictureFile(const std::string& path, const Bitmap& bmp, std::string* error, int jpegQuality) {
  std::vector<uint8_t> bytes;
  bool ok = false;
  switch (FormatFromFileName(path)) {
    case PictureFormat::Jpeg: ok = EncodeJpeg(bmp, jpegQuality, bytes, error); break;
    case PictureFormat::Png: ok = EncodePng(bmp, bytes, error); break;
    case PictureFormat::Bmp: ok = EncodeBmp(bmp, bytes, error); break;
    default: return WriteFail(error, "the file name has no .jpg, .jpeg, .png or .bmp extension");
  }
  if (!ok) return false;
  std::string reason;
  if (!WriteAtomically(path, bytes, &reason)) return WriteFail(error, path + ": " + reason);
  return true;
}

}  // namespace quill

/*
 * Builds small PNG, JPEG, BMP and GIF files in memory, including ones whose headers disagree with
 * their data. A PNG starts with PngHeader and grows by AppendChunk, with Deflated packing the
 * pixel rows; to alter a finished one, find the chunk with FindChunk, change its bytes, then call
 * FixCrc on the same offset. Noise gives repeatable pixels that ProgressiveJpeg can encode, and
 * WithJpegSize then rewrites the size in the result.
 */
#include "support/picture_bytes.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quill::test {

// Overwrites in place, so v must already hold at + 2 bytes; bits above the low 16 are dropped.
void PutBE16(Bytes& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}
void PutBE32(Bytes& v, size_t at, uint32_t x) {
  for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (24 - 8 * k));
}
void AppendBE32(Bytes& v, uint32_t x) {
  for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>(x >> (24 - 8 * k)));
}

// A claimedLength of UINT32_MAX stands for the real size; any other value is written as it is,
// even when it disagrees with the data.
void AppendChunk(Bytes& png, const char* type, const Bytes& data, uint32_t claimedLength) {
  AppendBE32(png, claimedLength == UINT32_MAX ? static_cast<uint32_t>(data.size()) : claimedLength);
  // Kept as an index, since the inserts may move the buffer. The CRC covers the type and the data
  // really added, not the length field.
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBE32(png, static_cast<uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
}

Bytes PngHeader(uint32_t w, uint32_t h) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr(13, 0);
  // The size is not checked, so a header may declare far more pixels than follow. Bytes 10 to 12
  // stay 0: deflate, standard filtering, no interlace.
  PutBE32(ihdr, 0, w);
  PutBE32(ihdr, 4, h);
  ihdr[8] = 8;  // 8 bits
  ihdr[9] = 2;  // RGB
  AppendChunk(png, "IHDR", ihdr);
  return png;
}

Bytes Deflated(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
  // compressBound gave only an upper limit; compress2 has put the real length in n.
  out.resize(n);
  return out;
}

// A chunk's length: unsigned, since a byte of 128 or more shifted 24 places
// does not fit a signed int.
static uint32_t BigEndian32(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Returns the offset of the chunk's length field, with the type 4 and the data 8 bytes further on,
// or npos when there is none.
size_t FindChunk(const Bytes& png, const char* type) {
  size_t at = 8;
  while (at + 8 <= png.size()) {
    const uint32_t len = BigEndian32(png, at);
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    // The 12 is length, type and CRC: from IHDR at 8 with 13 data bytes the next chunk is at 33.
    at += 12 + len;
  }
  return std::string::npos;
}
// Goes by the stored length, which must fit the bytes present; for IHDR at 8 the CRC lands at 8 +
// 8 + 13 = 29.
void FixCrc(Bytes& png, size_t chunk) {
  const uint32_t len = BigEndian32(png, chunk);
  PutBE32(png, chunk + 8 + len, static_cast<uint32_t>(crc32(0L, &png[chunk + 4], 4 + len)));
}

Bitmap Noise(int w, int h, uint32_t seed) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w * 3; ++x) {
      seed = seed * 134775813u + 1;
      // Takes the top byte because the low bits of such a generator repeat after short periods.
      p[x] = static_cast<uint8_t>(seed >> 24);
    }
  }
  return b;
}

Bytes ProgressiveJpeg(const Bitmap& b) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&c, &buf, &len);
  c.image_width = static_cast<JDIMENSION>(b.Width());
  c.image_height = static_cast<JDIMENSION>(b.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  // The defaults depend on the input colour space, so that is set first; quality and progression
  // then change the defaults and must come after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(b.ScanLine(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The library allocates buf, and buf and len are final only after jpeg_finish_compress; hence
  // the copy here and the free below.
  Bytes v(buf, buf + len);
  std::free(buf);
  return v;
}

Bytes WithJpegSize(Bytes j, int w, int h) {
  // Looks for the first baseline or progressive frame header. After the marker come length (2
  // bytes) and precision (1), so height is at i + 5 and width at i + 7. Without such a header the
  // bytes return unchanged.
  for (size_t i = 2; i + 8 < j.size(); ++i)
    if (j[i] == 0xFF && (j[i + 1] == 0xC0 || j[i + 1] == 0xC2)) {
      PutBE16(j, i + 5, static_cast<uint32_t>(h));
      PutBE16(j, i + 7, static_cast<uint32_t>(w));
      break;
    }
  return j;
}

Bytes PaletteBmp(int32_t w, int32_t h, int bits, uint32_t compression, const Bytes& data) {
  // File header, info header and two palette entries of 4 bytes: the pixel data starts at 62.
  constexpr size_t kHeaders = 14 + 40 + 8;
  Bytes v(kHeaders + data.size(), 0);
  v[0] = 'B';
  v[1] = 'M';
  auto Le32 = [&](size_t at, uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (8 * k));
  };
  Le32(2, static_cast<uint32_t>(v.size()));
  Le32(10, static_cast<uint32_t>(kHeaders));
  Le32(14, 40);
  Le32(18, static_cast<uint32_t>(w));
  // A negative h keeps its sign bits here, which in a BMP means rows stored from the top down.
  Le32(22, static_cast<uint32_t>(h));
  v[26] = 1;
  v[28] = static_cast<uint8_t>(bits);
  Le32(30, compression);
  Le32(46, 2);
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  std::memcpy(&v[54], palette, 8);
  std::copy(data.begin(), data.end(), v.begin() + kHeaders);
  return v;
}

// The screen is 1 by 1 while the frame claims w by h, low byte first: 300 is stored as 0x2C, 0x01.
Bytes LyingGif(int w, int h) {
  Bytes v = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  const Bytes frame = {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                       static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
  v.insert(v.end(), frame.begin(), frame.end());
  return v;
}

// The reverse of LyingGif: the screen claims w by h and the frame is 1 by 1.
Bytes LyingScreenGif(int w, int h) {
  Bytes v = {'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
             static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  // Clear, index 0, end: three 3-bit codes.
  const Bytes frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  v.insert(v.end(), frame.begin(), frame.end());
  return v;
}

}  // namespace quill::test

// Picture files built byte by byte for tests and the fuzz seeds: PNG chunks
// with their CRCs, JPEGs with rewritten frame sizes or a progressive
// layout, palette BMPs and GIFs whose headers say what the test needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace quill::test {

using Bytes = std::vector<uint8_t>;

void PutBE16(Bytes& v, size_t at, uint32_t x);
void PutBE32(Bytes& v, size_t at, uint32_t x);
void AppendBE32(Bytes& v, uint32_t x);

// A PNG chunk: length (the data's, or the one claimed), type, data, CRC.
void AppendChunk(Bytes& png, const char* type, const Bytes& data, uint32_t claimedLength = UINT32_MAX);
// The PNG signature and a header chunk for an 8-bit RGB picture.
Bytes PngHeader(uint32_t w, uint32_t h);
Bytes Deflated(const Bytes& raw);
// The offset of a PNG chunk (npos when absent), and its CRC set right after
// editing it.
size_t FindChunk(const Bytes& png, const char* type);
void FixCrc(Bytes& png, size_t chunk);

// A picture of noise: it compresses badly, so its files are large for their
// size and a header can claim many more rows than the data holds.
Bitmap Noise(int w, int h, uint32_t seed);

// A JPEG through libjpeg's simple progression (ten scans).
Bytes ProgressiveJpeg(const Bitmap& b);
// The frame header's size fields rewritten (a header that lies).
Bytes WithJpegSize(Bytes j, int w, int h);

// A BMP with a 40-byte header, 2 palette entries (black, white) and `data`
// as its pixel data, at the given bits per pixel and compression.
Bytes PaletteBmp(int32_t w, int32_t h, int bits, uint32_t compression, const Bytes& data);
// A GIF of a 1 x 1 screen whose one frame claims w x h and holds one code.
Bytes LyingGif(int w, int h);
// A 35-byte GIF whose screen claims w x h around one 1 x 1 frame.
Bytes LyingScreenGif(int w, int h);

}  // namespace quill::test

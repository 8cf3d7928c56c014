// Picture files: JPEG (baseline, libjpeg), PNG (libpng, compression level 3),
// BMP. Every decoder checks what it reads: a broken, truncated or non-picture
// input, or one over the pixel budget, is refused with a message ("cannot
// read picture: ...") and the destination bitmap is left as it was. Nothing
// here throws or exits the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif };

// The format a byte stream carries, from its signature.
PictureFormat SniffPictureFormat(const uint8_t* data, size_t size);
// The format a file name asks for, from its extension (".jpg", ".jpeg",
// ".png", ".bmp", case-insensitive).
PictureFormat FormatFromFileName(const std::string& path);

// Decodes JPEG, PNG, BMP or GIF bytes, the format taken from the content's
// signature. The result is 24-bit: transparent areas of a PNG or GIF come
// out over white, a 32-bit BMP keeps its colour as stored. With keepAlpha, a
// PNG, GIF or 32-bit BMP with transparency (some pixel not opaque; a BMP's
// all-zero alpha means none) gives a 32-bit bitmap, premultiplied. PNG
// palettes, grey, 16-bit samples and transparency chunks are all expanded;
// CMYK JPEGs are converted to RGB; a GIF gives its first picture on its
// logical screen. On failure `out` keeps its pixels; on success it keeps its
// canvas settings.
bool DecodePicture(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);
bool ReadPictureFile(const std::string& path, Bitmap& out, std::string* error, bool keepAlpha = false);

bool DecodeJpeg(const uint8_t* data, size_t size, Bitmap& out, std::string* error);
bool DecodePng(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);
bool DecodeBmp(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);
bool DecodeGif(const uint8_t* data, size_t size, Bitmap& out, std::string* error, bool keepAlpha = false);

// Encoders. JPEG: library defaults, baseline, the given quality (95 for the
// program's saves). PNG: RGBA, compression level 3 (24-bit pictures are
// written opaque; 32-bit ones un-premultiplied). BMP: 24-bit.
bool EncodeJpeg(const Bitmap& bmp, int quality, std::vector<uint8_t>& out, std::string* error);
bool EncodePng(const Bitmap& bmp, std::vector<uint8_t>& out, std::string* error);
bool EncodeBmp(const Bitmap& bmp, std::vector<uint8_t>& out, std::string* error);

// Writes bytes to a file through a temporary file in the same folder and a
// rename, so a failure never leaves half a file behind.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Reads a whole file.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error);

// Encodes in the format of the file name's extension and writes atomically.
bool WritePictureFile(const std::string& path, const Bitmap& bmp, std::string* error, int jpegQuality = 95);

}  // namespace quill

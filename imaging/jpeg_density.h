// The resolution of a JPEG file in its JFIF header (APP0 segment): the
// density units byte and the big-endian X and Y densities that follow the
// identifier "JFIF" and a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quill {

// Resolution assumed when a file has no usable header.
constexpr int kDefaultJpegDpi = 300;
// A stored X density below this counts as no resolution (300).
constexpr int kMinJpegDpi = 72;
// A stored X density above this is capped to it.
constexpr int kMaxJpegDpi = 2400;
// The identifier must begin within this many bytes of the file's start.
constexpr size_t kJfifSearchBytes = 50;

// The resolution held in the first bytes of a JPEG file: the X density after
// the first "JFIF\0" that begins within the first 50 bytes (wherever it
// stands), 300 when it is below 72, at most 2400. The units byte is not used
// (dots per centimetre pass as they are). No identifier, a file that ends
// inside the density fields, or an APP0 segment too short to hold them
// give 300. Never reads past size.
int ReadJpegDensityBytes(const uint8_t* data, size_t size);

// Writes units 1 (dots per inch) and the low 16 bits of Dpi, big-endian, as
// X and Y density into the bytes of a JPEG file, but only when they begin
// with the start-of-image marker and their segments lead to a complete APP0
// segment carrying that same first "JFIF\0" identifier. Returns whether it
// wrote; otherwise the bytes are left as they were. Length and every other
// byte stay.
bool WriteJpegDensityBytes(uint8_t* data, size_t size, int Dpi);
inline bool WriteJpegDensityBytes(std::vector<uint8_t>& data, int Dpi) {
  return WriteJpegDensityBytes(data.data(), data.size(), Dpi);
}

// Sets rt::Form1.ImageDPI to 300, then to the resolution read from the file's
// first bytes as ReadJpegDensityBytes does. Returns false, with a message in
// *error when given, when the file cannot be opened or read (ImageDPI then
// stays 300).
bool ReadJpegDensity(const std::string& FileName, std::string* error = nullptr);

// Patches the file's JFIF header in place as WriteJpegDensityBytes does (five
// bytes; the file's length and every other byte stay). A file without a
// real JFIF header is left untouched and counts as success. Returns false,
// with a message in *error when given, when the file cannot be opened, read
// or written.
bool WriteJpegDensity(const std::string& FileName, int Dpi, std::string* error = nullptr);

}  // namespace quill

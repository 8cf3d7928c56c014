#include "imaging/jpeg_density.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/runtime.h"

namespace quill {

namespace {

// Offsets from the identifier "JFIF\0".
constexpr size_t kUnitsOffset = 7;
constexpr size_t kXDensityOffset = 8;
constexpr size_t kFieldsEnd = 12;  // one past the Y density at 10 and 11
constexpr uint8_t kDotsPerInch = 1;
// Length field of an APP0 segment that holds everything up to the
// thumbnail size: 2 (length) + 5 (identifier) + 2 (version) + 1 (units) +
// 4 (densities) + 2 (thumbnail width and height).
constexpr unsigned kMinJfifSegmentLength = 16;
// Bytes a file version reads: the search window and the fields after it.
constexpr size_t kHeaderBytes = kJfifSearchBytes + kFieldsEnd;

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kSOI = 0xD8;
constexpr uint8_t kAPP0 = 0xE0;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kEOI = 0xD9;

constexpr long kNotFound = -1;

unsigned BigEndian16(const uint8_t* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

// Offset of the first "JFIF\0" that begins within the first 50 bytes.
long FindJfifIdentifier(const uint8_t* data, size_t size) {
  static const uint8_t kId[5] = {'J', 'F', 'I', 'F', 0};
  const size_t limit = size < kJfifSearchBytes ? size : kJfifSearchBytes;
  for (size_t p = 0; p + sizeof kId <= limit; ++p)
    if (std::memcmp(data + p, kId, sizeof kId) == 0) return static_cast<long>(p);
  return kNotFound;
}

// True when P, the first identifier, opens a complete APP0 segment (within
// total bytes of file) that the segment chain from the start-of-image marker
// reaches. head holds the file's first headSize bytes.
bool IsRealJfifSegment(const uint8_t* head, size_t headSize, uint64_t total, long P) {
  if (P < 6 || static_cast<size_t>(P) + kFieldsEnd > headSize) return false;
  if (head[0] != kMarkerPrefix || head[1] != kSOI) return false;
  const size_t marker = static_cast<size_t>(P) - 4;
  size_t pos = 2;
  while (pos < marker) {
    if (head[pos] != kMarkerPrefix) return false;
    const uint8_t code = head[pos + 1];
    if (code == kMarkerPrefix) { ++pos; continue; }  // fill byte
    // Only segments with a length can stand before the header.
    if (code == kSOS || code == kEOI || code == kSOI || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) return false;
    if (pos + 4 > marker) return false;
    const unsigned length = BigEndian16(head + pos + 2);
    if (length < 2) return false;
    pos += 2 + length;
  }
  if (pos != marker || head[marker] != kMarkerPrefix || head[marker + 1] != kAPP0) return false;
  const unsigned length = BigEndian16(head + marker + 2);
  return length >= kMinJfifSegmentLength && marker + 2 + length <= total;
}

// Patches units and both densities at P.
void PatchDensity(uint8_t* fields, int Dpi) {
  const uint16_t d = static_cast<uint16_t>(Dpi);
  fields[0] = kDotsPerInch;
  fields[1] = static_cast<uint8_t>(d >> 8);
  fields[2] = static_cast<uint8_t>(d & 0xFF);
  fields[3] = static_cast<uint8_t>(d >> 8);
  fields[4] = static_cast<uint8_t>(d & 0xFF);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string OpenError(const std::string& FileName) {
  return "cannot open file \"" + FileName + "\": " + std::strerror(errno);
}

// Reads the first bytes of the file and its length.
bool ReadHead(std::FILE* f, uint8_t* head, size_t& headSize, uint64_t& total) {
  headSize = std::fread(head, 1, kHeaderBytes, f);
  if (std::ferror(f)) return false;
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(f);
  if (end < 0) return false;
  total = static_cast<uint64_t>(end);
  return true;
}

}  // namespace

int ReadJpegDensityBytes(const uint8_t* data, size_t size) {
  const long P = FindJfifIdentifier(data, size);
  if (P == kNotFound) return kDefaultJpegDpi;
  const size_t p = static_cast<size_t>(P);
  // A file that ends inside the density fields has no resolution.
  if (p + kFieldsEnd > size) return kDefaultJpegDpi;
  // Nor has an APP0 segment too short to hold them: what follows it is
  // another segment, not a density.
  if (p >= 4 && data[p - 4] == kMarkerPrefix && data[p - 3] == kAPP0 &&
      BigEndian16(data + p - 2) < kMinJfifSegmentLength)
    return kDefaultJpegDpi;
  // The units byte and the Y density are not used: any unit passes as dots
  // per inch.
  const unsigned x = BigEndian16(data + p + kXDensityOffset);
  if (x < static_cast<unsigned>(kMinJpegDpi)) return kDefaultJpegDpi;
  return x > static_cast<unsigned>(kMaxJpegDpi) ? kMaxJpegDpi : static_cast<int>(x);
}

bool WriteJpegDensityBytes(uint8_t* data, size_t size, int Dpi) {
  const long P = FindJfifIdentifier(data, size);
  if (P == kNotFound || !IsRealJfifSegment(data, size, size, P)) return false;
  PatchDensity(data + P + kUnitsOffset, Dpi);
  return true;
}

bool ReadJpegDensity(const std::string& FileName, std::string* error) {
  rt::Form1.ImageDPI = kDefaultJpegDpi;
  FilePtr f(std::fopen(FileName.c_str(), "rb"));
  if (!f) {
    SetError(error, OpenError(FileName));
    return false;
  }
  uint8_t head[kHeaderBytes];
  const size_t n = std::fread(head, 1, sizeof head, f.get());
  if (std::ferror(f.get())) {
    SetError(error, "cannot read file \"" + FileName + "\"");
    return false;
  }
  rt::Form1.ImageDPI = ReadJpegDensityBytes(head, n);
  return true;
}

bool WriteJpegDensity(const std::string& FileName, int Dpi, std::string* error) {
  long P = kNotFound;
  {
    // Look first, with the file open for reading only: a file that has no
    // header is never opened for writing.
    FilePtr f(std::fopen(FileName.c_str(), "rb"));
    if (!f) {
      SetError(error, OpenError(FileName));
      return false;
    }
    uint8_t head[kHeaderBytes];
    size_t headSize = 0;
    uint64_t total = 0;
    if (!ReadHead(f.get(), head, headSize, total)) {
      SetError(error, "cannot read file \"" + FileName + "\"");
      return false;
    }
    P = FindJfifIdentifier(head, headSize);
    if (P == kNotFound || !IsRealJfifSegment(head, headSize, total, P)) return true;
  }
  FilePtr f(std::fopen(FileName.c_str(), "r+b"));
  if (!f) {
    SetError(error, OpenError(FileName));
    return false;
  }
  uint8_t fields[5];
  PatchDensity(fields, Dpi);
  // Five bytes in one write, in place: the length and every other byte stay.
  const bool ok = std::fseek(f.get(), P + static_cast<long>(kUnitsOffset), SEEK_SET) == 0 &&
                  std::fwrite(fields, 1, sizeof fields, f.get()) == sizeof fields && std::fflush(f.get()) == 0;
  std::FILE* raw = f.release();
  if (std::fclose(raw) != 0 || !ok) {
    SetError(error, "cannot write file \"" + FileName + "\"");
    return false;
  }
  return true;
}

}  // namespace quill

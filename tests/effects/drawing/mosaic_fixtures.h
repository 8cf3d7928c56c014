// Fixtures shared by the mosaic tests (pixelation, coloured dots, emergence,
// abstract): a run in the three modes, picture measures, and the check that a
// picture comes out the same in a second process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tests/effects/drawing/drawing_fixtures.h"
#include "imaging/bitmap.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

namespace quill::test {

// Mean absolute difference per channel between two pictures of one size.
inline double MeanError(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t* p = a.ScanLine(y);
    const uint8_t* q = b.ScanLine(y);
    for (int i = 0; i < a.Width() * 3; ++i) sum += std::abs(p[i] - q[i]);
  }
  return a.Empty() ? 0.0 : sum / (3.0 * a.Width() * a.Height());
}

// Share of the pixels that are exactly this colour.
inline double ShareOf(const Bitmap& b, TColor c) {
  int64_t n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
  return b.Empty() ? 0.0 : static_cast<double>(n) / (static_cast<double>(b.Width()) * b.Height());
}

// The environment variable that asks a test to write its hashes to a file.
constexpr const char* kHashFileVariable = "QUILL_MOSAIC_HASH_FILE";

// Writes the text to the file named by kHashFileVariable, when it is set.
inline void DumpHashesIfAsked(const std::string& text) {
  if (const char* path = std::getenv(kHashFileVariable)) std::ofstream(path) << text;
}

// Runs this test binary again with only the given test and asks it for its
// hashes; returns what it wrote ("" when the run failed).
inline std::string HashesFromAnotherProcess(const std::string& gtestFilter) {
  char path[] = "/tmp/quill_mosaic_hashXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  close(fd);
  const std::string cmd = std::string(kHashFileVariable) + "='" + path + "' '" + QUILL_TEST_BINARY +
                          "' --gtest_filter='" + gtestFilter + "' > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::remove(path);
  return rc == 0 ? text.str() : "";
}

// A hash as text, for the hash files.
inline std::string HashText(const Bitmap& b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(PixelHash(b)));
  return buf;
}

// The bounding box of the pixels that differ between two pictures of one
// size; empty (Right <= Left) when none do.
inline TRect ChangedBox(const Bitmap& before, const Bitmap& after) {
  TRect r{after.Width(), after.Height(), -1, -1};
  for (int y = 0; y < after.Height(); ++y) {
    const uint8_t* p = before.ScanLine(y);
    const uint8_t* q = after.ScanLine(y);
    for (int x = 0; x < after.Width(); ++x, p += 3, q += 3) {
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
      r.Left = std::min(r.Left, x);
      r.Top = std::min(r.Top, y);
      r.Right = std::max(r.Right, x + 1);
      r.Bottom = std::max(r.Bottom, y + 1);
    }
  }
  if (r.Right < 0) return TRect{};
  return r;
}

}  // namespace quill::test

// Picture measures and the second-process hash check shared by the effect
// tests: a pixel hash and its text, the mean difference and the changed box
// of two pictures, and a re-run of this test binary that reports hashes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/types.h"

namespace quill::test {

// FNV-1a over the size and the pixel bytes of every row.
inline uint64_t PixelHash(const Bitmap& b) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int v : {b.Width(), b.Height()})
    for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(v >> (8 * i)));
  const size_t n = static_cast<size_t>(b.Width()) * b.BytesPerPixel();
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (size_t i = 0; i < n; ++i) mix(p[i]);
  }
  return h;
}

// A hash as text, for the hash files.
inline std::string HashText(const Bitmap& b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(PixelHash(b)));
  return buf;
}

// Mean absolute difference per channel between two 24-bit pictures of one size.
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

// The bounding box of the pixels that differ between two 24-bit pictures of
// one size; empty (Right <= Left) when none do.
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

// The environment variable that asks a test to write its hashes to a file;
// a test that finds it set is the second process.
constexpr const char* kTestHashFileVariable = "QUILL_TEST_HASH_FILE";

// Writes the text to the file named by kTestHashFileVariable, when it is set.
inline void DumpHashesIfAsked(const std::string& text) {
  if (const char* path = std::getenv(kTestHashFileVariable)) std::ofstream(path) << text;
}

// Runs this test binary again with only the given test and asks it for its
// hashes; returns what it wrote ("" when the run failed).
inline std::string HashesFromAnotherProcess(const std::string& gtestFilter) {
  char path[] = "/tmp/quill_test_hashXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  close(fd);
  const std::string cmd = std::string(kTestHashFileVariable) + "='" + path + "' '" + QUILL_TEST_BINARY +
                          "' --gtest_filter='" + gtestFilter + "' > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::remove(path);
  return rc == 0 ? text.str() : "";
}

// The name of the running test ("Suite.Name"), for HashesFromAnotherProcess.
inline std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// Checks that this test, run again in another process, computes the same
// text; in that second process it only writes the text and checks nothing.
// Call it last in the test.
inline void ExpectSameInAnotherProcess(const std::string& text) {
  DumpHashesIfAsked(text);
  if (std::getenv(kTestHashFileVariable)) return;
  EXPECT_EQ(HashesFromAnotherProcess(CurrentTestName()), text);
}

}  // namespace quill::test

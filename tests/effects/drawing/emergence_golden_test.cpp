// Fixed hashes of both emergence mosaics in their full-size, preview and
// retouch forms, on an even and an odd picture, so that a change of speed can
// never pass for a change of picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "effects/drawing/emergence.h"
#include "tests/effects/drawing/mosaic_fixtures.h"

namespace quill::test {
namespace {

// A hash as it is written in the tables, for the failure messages.
std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
  return buf;
}

TEST(EmergenceGolden, BothShapesInEveryForm) {
  using Emergence = void (*)(Bitmap&, Bitmap&);
  struct Case {
    const char* what;
    Emergence run;
    RunMode mode;
    int w, h;
    int s[5];
    uint64_t hash;
  };
  const Case cases[] = {
      {"polygons, full size", ApplyRandomPolygons, RunMode::FullSize, 160, 120, {100, 80, 30, 25, 130},
       0xc37333a409ce5b25},
      {"polygons, odd size", ApplyRandomPolygons, RunMode::FullSize, 131, 97, {60, 40, 5, 60, 20},
       0x4db086915dd28439},
      {"polygons, preview", ApplyRandomPolygons, RunMode::Preview, 110, 110, {100, 80, 30, 25, 130},
       0xa71fae2a040eba0e},
      {"polygons, retouch", ApplyRandomPolygons, RunMode::Retouch, 47, 33, {100, 80, 30, 25, 130},
       0xf968f75219e1dc9b},
      {"triangles, full size", ApplyShadedTriangles, RunMode::FullSize, 160, 120, {130, 100, 10, 15, 180},
       0xdb40e0f6ec5a9158},
      {"triangles, odd size", ApplyShadedTriangles, RunMode::FullSize, 131, 97, {70, 30, 2, 40, 60},
       0xd8970cc79fa68d02},
      {"triangles, preview", ApplyShadedTriangles, RunMode::Preview, 110, 110, {130, 100, 10, 15, 180},
       0x54efb5b89f6237a4},
      {"triangles, retouch", ApplyShadedTriangles, RunMode::Retouch, 47, 33, {130, 100, 10, 15, 180},
       0xf7cfc0e80d5cb619},
  };
  for (const Case& c : cases) {
    RuntimeFixtureGuard guard;
    RecordingHost host;
    SetSliders(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4]);
    SetRunMode(c.mode);
    Bitmap src = MakeTestPicture(c.w, c.h, 4), dst = src;
    c.run(src, dst);
    EXPECT_EQ(Hex(PixelHash(dst)), Hex(c.hash)) << c.what;
  }
}

}  // namespace
}  // namespace quill::test

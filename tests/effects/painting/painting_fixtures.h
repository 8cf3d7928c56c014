// Fixtures shared by the painting tests: a small synthetic brush sheet and
// texture, the generator advanced by hand and a host that records progress;
// the hash and second-process check come from the shared effect fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "support/effect_fixtures.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"

namespace quill::test {

// A 1250 x 2000 sheet of 5 x 8 cells of 250 x 250: cell k holds a dark disc
// with a tail pointing in a direction that depends on k, so that turned
// copies differ; the last two cells are white, as in the built-in sheet.
inline Bitmap DrawSyntheticBrushSheet() {
  Bitmap sheet(1250, 2000);
  Canvas c = sheet.GetCanvas();
  for (int k = 0; k < 38; ++k) {
    const int x0 = (k % 5) * 250, y0 = (k / 5) * 250;
    c.Brush().Color = RGB(30 + k, 30 + k, 30 + k);
    c.Pen().Color = c.Brush().Color;
    c.Ellipse(x0 + 50, y0 + 50, x0 + 200, y0 + 200);
    // The tail: to the right for even cells, downwards for odd ones.
    if (k % 2 == 0) c.FillRect(Rect(x0 + 125, y0 + 105, x0 + 250, y0 + 145));
    else c.FillRect(Rect(x0 + 105, y0 + 125, x0 + 145, y0 + 250));
  }
  return sheet;
}
inline Bitmap SyntheticBrushSheet() {
  static const Bitmap sheet = DrawSyntheticBrushSheet();
  return sheet;
}

// A 32-bit brush sheet of 256 x 256 cells, eight to a row, black, each cell
// a disc of radius 40 + (cell * 7) mod 80 around its centre; alpha(cell, d2,
// r2, x) gives the alpha inside the disc (d2 the squared distance from the
// centre, r2 the squared radius, x the sheet column); outside it is 0.
template <class Alpha>
Bitmap DiscCellSheet(int w, int h, Alpha alpha) {
  Bitmap s(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = s.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      const int cell = (y / 256) * 8 + x / 256;
      const int dx = x % 256 - 128, dy = y % 256 - 128, r = 40 + (cell * 7) % 80;
      const int d2 = dx * dx + dy * dy;
      p[0] = p[1] = p[2] = 0;
      p[3] = d2 < r * r ? static_cast<uint8_t>(alpha(cell, d2, r * r, x)) : 0;
    }
  }
  return s;
}

// A 1024 x 768 grey picture with a mottled pattern, mean about 180.
inline Bitmap SyntheticTexture(uint32_t seed) {
  Bitmap t(1024, 768);
  uint32_t s = seed;
  for (int y = 0; y < 768; ++y) {
    uint8_t* p = t.ScanLine(y);
    for (int x = 0; x < 1024; ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int v = 160 + static_cast<int>((s >> 24) % 40) + ((x / 32 + y / 32) % 2) * 5;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
    }
  }
  return t;
}

// The generator after n advances from seed.
inline uint32_t SeedAfter(uint32_t seed, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

// A host that also records the progress percentages shown and the passes.
class ProgressHost : public RecordingHost {
 public:
  void StatusChanged() override {
    RecordingHost::StatusChanged();
    if (rt::Form1.ProgressBar1.Visible) shown.push_back(rt::Form1.ProgressBar1.Position());
  }
  std::vector<int> shown;
};

// Also folds into `seen` the drawing at every refresh of the drawing (when
// `drawing` is set) and the preview picture at every refresh of the preview,
// so that a run's pictures between pumps can be compared.
class DrawingHost : public ProgressHost {
 public:
  void RefreshDrawing() override {
    ProgressHost::RefreshDrawing();
    if (drawing != nullptr) seen = seen * 1099511628211ull + PixelHash(*drawing);
  }
  void RefreshPreview() override {
    ProgressHost::RefreshPreview();
    seen = seen * 1099511628211ull + PixelHash(rt::Form4.Image2);
  }
  const Bitmap* drawing = nullptr;
  uint64_t seen = 0;
};

}  // namespace quill::test

// Small fixtures shared by the edge-stroke, Sobel and pencil sketch tests.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/bitmap.h"
#include "imaging/runtime.h"
#include "support/effect_fixtures.h"
#include "support/recording_host.h"

namespace quill::test {

// A 24-bit picture whose pixels come from a function of (x, y).
inline Bitmap PictureOf(int w, int h, const std::function<TColor(int, int)>& f) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, f(x, y));
  return b;
}

inline TColor Grey(int v) { return RGB(v, v, v); }

// A stand-in for the pencil strip: 512 x 166, column c of every row holds the
// shade `shade(c)` (by default c div 2, so column 2 L holds L).
inline Bitmap SyntheticStrip(const std::function<int(int)>& shade = [](int c) { return c / 2; }) {
  Bitmap b(512, 166);
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3) p[0] = p[1] = p[2] = static_cast<uint8_t>(shade(x));
  }
  return b;
}

// Mean of all channels of the given rectangle (right and bottom exclusive).
inline double MeanOf(const Bitmap& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int64_t n = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x0) * 3;
    for (int x = x0; x < x1; ++x, p += 3, n += 3) sum += p[0] + p[1] + p[2];
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}
inline double MeanOf(const Bitmap& b) { return MeanOf(b, 0, 0, b.Width(), b.Height()); }

// True when every pixel of the rectangle is white.
inline bool AllWhite(const Bitmap& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (b.Pixel(x, y) != clWhite) return false;
  return true;
}
inline bool AllWhite(const Bitmap& b) { return AllWhite(b, 0, 0, b.Width(), b.Height()); }

// Sets the five sliders silently, in slot order.
inline void SetSliders(int s0, int s1, int s2, int s3, int s4) {
  rt::Form4.TrackBar1.SetPositionSilently(s0);
  rt::Form4.TrackBar2.SetPositionSilently(s1);
  rt::Form4.TrackBar5.SetPositionSilently(s2);
  rt::Form4.TrackBar3.SetPositionSilently(s3);
  rt::Form4.TrackBar4.SetPositionSilently(s4);
}

// The status bar shows its status face (no run in progress).
inline bool StatusFaceShown() {
  const rt::TForm1State& f = rt::Form1;
  return !f.ProgressBar1.Visible && !f.Label3.Visible && f.Label1.Visible && f.Label4.Visible &&
         f.ActionMainMenuBar1.Visible && !f.ActionMainMenuBar2.Visible;
}

}  // namespace quill::test

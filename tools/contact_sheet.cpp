/*
 * Builds one 24-bit sheet from many pictures. ContactSheet sizes the grid, then for each picture
 * finds its scale, averages source pixels into its cell through Shown, which turns either pixel
 * format into a value from 0 to 255, and lets DrawNumber write over the finished cell. DrawNumber
 * also works alone on a sheet of the caller's.
 */
#include "tools/contact_sheet.h"

#include <algorithm>
#include <string>

#include "imaging/types.h"

namespace quill::tools {

namespace {

// 3 x 5 digits.
const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                 "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                 "111101111101111", "111101111001111"};

// One channel of a pixel as the sheet shows it: brushes (32-bit,
// premultiplied black) as their mark over white, c + 255 - a.
int Shown(const Bitmap& b, const uint8_t* p, int channel, bool grey) {
  // Channel and grey play no part here, so all three channels come out equal: alpha 0 gives white
  // (255), black at alpha 255 gives 0.
  if (b.Format() == PixelFormat::pf32bit) return std::min(255, (p[0] + p[1] + p[2]) / 3 + 255 - p[3]);
  return grey ? (p[0] + p[1] + p[2]) / 3 : p[channel];
}

}  // namespace

void DrawNumber(Bitmap& sheet, int x, int y, int n) {
  const std::string text = std::to_string(n);
  constexpr int kScale = 3;
  for (size_t i = 0; i < text.size(); ++i) {
    // n must be zero or more, as the table holds digits and no minus sign.
    const char* glyph = kDigits[text[i] - '0'];
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx) {
        if (glyph[gy * 3 + gx] != '1') continue;
        // The rim first (white where no digit pixel is), then the digit.
        for (int pass = 0; pass < 2; ++pass)
          for (int sy = pass - 1; sy <= kScale - pass; ++sy)
            for (int sx = pass - 1; sx <= kScale - pass; ++sx) {
              // Digits stand 12 pixels apart: three blocks of 3 and a gap of 3. Pass 0 covers
              // -1..3 around a block, pass 1 just its own 0..2.
              const int px = x + static_cast<int>(i) * 4 * kScale + gx * kScale + sx, py = y + gy * kScale + sy;
              // Clipped pixel by pixel, so a number may hang over the sheet's sides.
              if (px < 0 || py < 0 || px >= sheet.Width() || py >= sheet.Height()) continue;
              uint8_t* p = sheet.ScanLine(py) + px * 3;
              if (pass == 1) p[0] = p[1] = p[2] = 0;
              else if (p[0] != 0 || p[1] != 0 || p[2] != 0) p[0] = p[1] = p[2] = 255;
            }
      }
  }
}

Bitmap ContactSheet(const std::vector<Bitmap>& pictures, int columns, int cell, bool grey,
                    const std::vector<int>& numbers) {
  constexpr int kGap = 8;
  // Rounded up: 7 pictures in 6 columns take (7 + 5) / 6 = 2 rows. columns must be at least 1.
  const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
  Bitmap sheet(columns * (cell + kGap) + kGap, rows * (cell + kGap) + kGap);
  sheet.Fill(RGB(96, 96, 96));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Bitmap& b = pictures[i];
    // An empty picture keeps its place in the grid, but its cell gets no number either.
    if (b.Empty()) continue;
    // A 600 x 300 picture in a 300 cell gets scale 0.5, so 300 x 150, centred 75 pixels down. The
    // minimum of 1 below keeps very thin pictures visible.
    const double scale = std::min(1.0, std::min(static_cast<double>(cell) / b.Width(), static_cast<double>(cell) / b.Height()));
    const int tw = std::max(1, static_cast<int>(b.Width() * scale)), th = std::max(1, static_cast<int>(b.Height() * scale));
    const int cx = kGap + static_cast<int>(i % columns) * (cell + kGap);
    const int cy = kGap + static_cast<int>(i / columns) * (cell + kGap);
    const int ox = cx + (cell - tw) / 2, oy = cy + (cell - th) / 2;
    const int bpp = b.BytesPerPixel();
    for (int y = 0; y < th; ++y) {
      uint8_t* d = sheet.ScanLine(oy + y) + ox * 3;
      // y1 is exclusive: at scale 0.4, sheet row 0 takes source rows 0 and 1, row 1 takes rows 2
      // to 4.
      const int y0 = static_cast<int>(y / scale), y1 = std::min(b.Height(), static_cast<int>((y + 1) / scale));
      for (int x = 0; x < tw; ++x, d += 3) {
        // Box filter over the source pixels that fall into the sheet pixel.
        const int x0 = static_cast<int>(x / scale), x1 = std::min(b.Width(), static_cast<int>((x + 1) / scale));
        int sum[3] = {0, 0, 0}, n = 0;
        // At least one row and one column are read even when rounding makes the range empty, so n
        // is never 0 in the division.
        for (int sy = y0; sy < std::max(y0 + 1, y1); ++sy) {
          const uint8_t* row = b.ScanLine(sy);
          for (int sx = x0; sx < std::max(x0 + 1, x1); ++sx, ++n)
            for (int c = 0; c < 3; ++c) sum[c] += Shown(b, row + static_cast<size_t>(sx) * bpp, c, grey);
        }
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(sum[c] / n);
      }
    }
    // Drawn last, or the picture would cover it. A numbers list that is not empty needs an entry
    // for every picture.
    DrawNumber(sheet, cx + 4, cy + 4, numbers.empty() ? static_cast<int>(i) : numbers[i]);
  }
  return sheet;
}

}  // namespace quill::tools

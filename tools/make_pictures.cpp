// Writes every built-in picture as a PNG file into a folder, with a contact
// sheet of them all, and reports how long each took to paint.
//
//   quill_make_pictures OUTPUT_FOLDER [CONTACT_SHEET.png]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/codecs.h"

namespace {

using quill::Bitmap;
using quill::PixelFormat;

// Grey of a picture's pixel as the contact sheet shows it: brushes as their
// mark in black over white.
int ShownGrey(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + static_cast<size_t>(x) * b.BytesPerPixel();
  if (b.Format() == PixelFormat::pf32bit) {
    // Premultiplied colour over white: c + (255 - a).
    return std::min(255, (p[0] + p[1] + p[2]) / 3 + 255 - p[3]);
  }
  return (p[0] + p[1] + p[2]) / 3;
}

// 3 x 5 digits for the thumbnails' numbers.
const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                 "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                 "111101111101111", "111101111001111"};

void DrawNumber(Bitmap& sheet, int x, int y, int n) {
  const std::string text = std::to_string(n);
  constexpr int kScale = 3;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* glyph = kDigits[text[i] - '0'];
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx) {
        const bool on = glyph[gy * 3 + gx] == '1';
        for (int sy = -1; sy <= kScale; ++sy)
          for (int sx = -1; sx <= kScale; ++sx) {
            const int px = x + static_cast<int>(i) * 4 * kScale + gx * kScale + sx, py = y + gy * kScale + sy;
            if (px < 0 || py < 0 || px >= sheet.Width() || py >= sheet.Height()) continue;
            const bool inside = sx >= 0 && sx < kScale && sy >= 0 && sy < kScale;
            uint8_t* p = sheet.ScanLine(py) + px * 3;
            if (on && inside) p[0] = p[1] = p[2] = 0;
            else if (on && p[0] != 0) p[0] = p[1] = p[2] = 255;
          }
      }
  }
}

Bitmap ContactSheet(const std::vector<Bitmap>& pictures) {
  constexpr int kThumb = 300, kGap = 8, kColumns = 6;
  const int rows = (static_cast<int>(pictures.size()) + kColumns - 1) / kColumns;
  Bitmap sheet(kColumns * (kThumb + kGap) + kGap, rows * (kThumb + kGap) + kGap);
  sheet.Fill(quill::RGB(96, 96, 96));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Bitmap& b = pictures[i];
    const double scale = std::min(1.0, std::min(static_cast<double>(kThumb) / b.Width(), static_cast<double>(kThumb) / b.Height()));
    const int tw = std::max(1, static_cast<int>(b.Width() * scale)), th = std::max(1, static_cast<int>(b.Height() * scale));
    const int ox = kGap + static_cast<int>(i % kColumns) * (kThumb + kGap) + (kThumb - tw) / 2;
    const int oy = kGap + static_cast<int>(i / kColumns) * (kThumb + kGap) + (kThumb - th) / 2;
    for (int y = 0; y < th; ++y) {
      uint8_t* d = sheet.ScanLine(oy + y) + ox * 3;
      const int y0 = static_cast<int>(y / scale), y1 = std::min(b.Height(), static_cast<int>((y + 1) / scale));
      for (int x = 0; x < tw; ++x, d += 3) {
        // Box filter over the source pixels that fall into the thumbnail pixel.
        const int x0 = static_cast<int>(x / scale), x1 = std::min(b.Width(), static_cast<int>((x + 1) / scale));
        int sum = 0, n = 0;
        for (int sy = y0; sy < std::max(y0 + 1, y1); ++sy)
          for (int sx = x0; sx < std::max(x0 + 1, x1); ++sx, ++n) sum += ShownGrey(b, sx, sy);
        d[0] = d[1] = d[2] = static_cast<uint8_t>(sum / n);
      }
    }
    DrawNumber(sheet, kGap + static_cast<int>(i % kColumns) * (kThumb + kGap) + 4,
               kGap + static_cast<int>(i / kColumns) * (kThumb + kGap) + 4, static_cast<int>(i));
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [CONTACT_SHEET.png]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string contact = argc > 2 ? argv[2] : folder + "/contact-sheet.png";
  std::vector<Bitmap> made;
  double total = 0.0;
  int index = 0;
  for (const quill::BuiltinPicture& p : quill::BuiltinPictures()) {
    const auto start = std::chrono::steady_clock::now();
    Bitmap b = p.Make();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    total += ms;
    std::printf("%2d %-40s %5d x %-5d %7.1f ms\n", index++, p.Name, b.Width(), b.Height(), ms);
    std::string error;
    if (!quill::WritePictureFile(folder + "/" + p.Name + ".png", b, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    made.push_back(std::move(b));
  }
  std::printf("all pictures: %.1f ms\n", total);
  std::string error;
  if (!quill::WritePictureFile(contact, ContactSheet(made), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

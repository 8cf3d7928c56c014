// Writes every built-in picture as a PNG file into a folder, with a contact
// sheet of them all, and reports how long each took to paint.
//
//   quill_make_pictures OUTPUT_FOLDER [CONTACT_SHEET.png]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/builtin_pictures.h"

namespace {

using quill::Bitmap;
using quill::PixelFormat;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}

// A PNG of the bitmap: grey (colour type 0) when every pixel is grey and
// opaque, RGBA for 32-bit pictures (un-premultiplied), RGB otherwise.
bool WritePng(const std::string& path, const Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  const bool alpha = bmp.Format() == PixelFormat::pf32bit;
  bool grey = !alpha;
  for (int y = 0; y < h && grey; ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) { grey = false; break; }
  }
  const int channels = alpha ? 4 : (grey ? 1 : 3);
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * channels + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    const uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (alpha) {
        const uint8_t* q = p + x * 4;
        const int a = q[3];
        auto un = [&](int c) { return static_cast<uint8_t>(a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a)); };
        raw.push_back(un(q[2]));
        raw.push_back(un(q[1]));
        raw.push_back(un(q[0]));
        raw.push_back(static_cast<uint8_t>(a));
      } else if (grey) {
        raw.push_back(p[x * 3]);
      } else {
        raw.push_back(p[x * 3 + 2]);
        raw.push_back(p[x * 3 + 1]);
        raw.push_back(p[x * 3]);
      }
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
  packed.resize(size);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(w));
  Put32(ihdr, static_cast<uint32_t>(h));
  ihdr.push_back(8);
  ihdr.push_back(static_cast<uint8_t>(alpha ? 6 : (grey ? 0 : 2)));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok) {
    std::remove(tmp.c_str());
    return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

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
    if (!WritePng(folder + "/" + p.Name + ".png", b)) {
      std::fprintf(stderr, "cannot write %s/%s.png\n", folder.c_str(), p.Name);
      return 1;
    }
    made.push_back(std::move(b));
  }
  std::printf("all pictures: %.1f ms\n", total);
  if (!WritePng(contact, ContactSheet(made))) {
    std::fprintf(stderr, "cannot write %s\n", contact.c_str());
    return 1;
  }
  return 0;
}

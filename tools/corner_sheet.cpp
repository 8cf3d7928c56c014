// The four corners of every effect's drawing at 1:1, before and after a
// change, side by side on one sheet: for checking that no effect leaves a
// rim, a line or a stray mark along the picture's sides.
//
//   quill_corner_sheet BEFORE_FOLDER AFTER_FOLDER SHEET.png [CORNER_SIZE]
//
// Both folders hold the drawings quill_render_effects writes (00.png to
// 30.png); a row is one effect, its number first, then its top-left,
// top-right, bottom-left and bottom-right corners before, a gap, and the
// same corners after. The sheet is a PNG, so the pixels stay as drawn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "imaging/types.h"
#include "tools/contact_sheet.h"

namespace {

using namespace quill;

constexpr int kGap = 4;
constexpr int kLabel = 44;
constexpr int kBetween = 20;

bool ReadDrawing(const std::string& folder, int effect, Bitmap& out) {
  char name[16];
  std::snprintf(name, sizeof name, "/%02d.png", effect);
  std::string error;
  if (!ReadPictureFile(folder + name, out, &error)) return false;
  out.SetPixelFormat(PixelFormat::pf24bit);
  return true;
}

// Copies the corner-th corner (top-left, top-right, bottom-left,
// bottom-right) of `drawing`, size x size or the whole picture where it is
// smaller, to (x, y) on the sheet.
void PutCorner(Bitmap& sheet, int x, int y, const Bitmap& drawing, int corner, int size) {
  const int w = std::min(size, drawing.Width()), h = std::min(size, drawing.Height());
  const int sx = (corner & 1) ? drawing.Width() - w : 0, sy = (corner & 2) ? drawing.Height() - h : 0;
  // A small picture sits in the cell's corner it came from, so its sides
  // line up with the cell's.
  const int dx = x + ((corner & 1) ? size - w : 0), dy = y + ((corner & 2) ? size - h : 0);
  for (int row = 0; row < h; ++row)
    std::copy_n(drawing.ScanLine(sy + row) + static_cast<size_t>(sx) * 3, static_cast<size_t>(w) * 3,
                sheet.ScanLine(dy + row) + static_cast<size_t>(dx) * 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BEFORE_FOLDER AFTER_FOLDER SHEET.png [CORNER_SIZE]\n", argv[0]);
    return 2;
  }
  const int size = argc > 4 ? std::max(8, std::atoi(argv[4])) : 64;
  std::vector<int> effects;
  std::vector<Bitmap> before, after;
  for (int e = 0; e < rt::kEffectCount; ++e) {
    Bitmap b, a;
    if (!ReadDrawing(argv[1], e, b) || !ReadDrawing(argv[2], e, a)) continue;
    effects.push_back(e);
    before.push_back(std::move(b));
    after.push_back(std::move(a));
  }
  if (effects.empty()) {
    std::fprintf(stderr, "no effect has a drawing in both %s and %s\n", argv[1], argv[2]);
    return 1;
  }
  const int half = 4 * (size + kGap);
  const int rowHeight = size + kGap;
  Bitmap sheet(kLabel + 2 * half + kBetween, static_cast<int>(effects.size()) * rowHeight + kGap);
  sheet.Fill(RGB(96, 96, 96));
  for (size_t i = 0; i < effects.size(); ++i) {
    const int y = kGap + static_cast<int>(i) * rowHeight;
    tools::DrawNumber(sheet, 6, y + size / 2 - 8, effects[i]);
    for (int corner = 0; corner < 4; ++corner) {
      PutCorner(sheet, kLabel + corner * (size + kGap), y, before[i], corner, size);
      PutCorner(sheet, kLabel + half + kBetween + corner * (size + kGap), y, after[i], corner, size);
    }
  }
  std::string error;
  if (!WritePictureFile(argv[3], sheet, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%zu effects\n", effects.size());
  return 0;
}

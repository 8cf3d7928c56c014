#include "effects/painting/paper_textures.h"

#include <algorithm>

#include "imaging/builtin_pictures.h"
#include "imaging/runtime.h"

namespace quill {

TextureTable WatercolorTexture{};
TextureTable ImpastoTexture{};

namespace {

// The mean is the sum over the full picture size, whatever size the picture has.
constexpr int kTexturePixels = kTextureWidth * kTextureHeight;

bool watercolour_filled = false;
bool impasto_filled = false;

// Fills one table from a picture (converted to 24-bit on a work copy) and
// returns whether there was a picture to fill it from. Reads at most the
// table's 1024 x 768 values, so a larger picture cannot write past it.
bool FillTable(const Bitmap& picture, TextureTable& table) {
  if (picture.Empty()) return false;
  Bitmap work = picture;
  work.SetPixelFormat(PixelFormat::pf24bit);
  const int w = std::min(work.Width(), kTextureWidth);
  const int h = std::min(work.Height(), kTextureHeight);
  int32_t sum = 0;  // at most 786,432 x 255, well inside 32 bits
  for (int y = 0; y < h; ++y) {
    rt::host().ProcessMessages();
    const uint8_t* p = work.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      table[static_cast<size_t>(x)][static_cast<size_t>(y)] = p[2];
      sum += p[2];
    }
  }
  table[kTextureWidth][kTextureHeight] = static_cast<uint8_t>(sum / kTexturePixels);
  return true;
}

}  // namespace

void LoadPaperTextures() {
  watercolour_filled = FillTable(Builtin(rt::Form1.Watercolor_Texture), WatercolorTexture) || watercolour_filled;
  rt::host().ProcessMessages();
  impasto_filled = FillTable(Builtin(rt::Form1.impasto_texture), ImpastoTexture) || impasto_filled;
  rt::host().ProcessMessages();
  rt::host().ProcessMessages();
}

void EnsurePaperTextures() {
  if (watercolour_filled && impasto_filled) return;
  if (!watercolour_filled && !Builtin(rt::Form1.Watercolor_Texture).Empty())
    watercolour_filled = FillTable(rt::Form1.Watercolor_Texture, WatercolorTexture);
  if (!impasto_filled && !Builtin(rt::Form1.impasto_texture).Empty())
    impasto_filled = FillTable(rt::Form1.impasto_texture, ImpastoTexture);
}

void ClearPaperTextures() {
  WatercolorTexture = TextureTable{};
  ImpastoTexture = TextureTable{};
  watercolour_filled = false;
  impasto_filled = false;
}

}  // namespace quill

#include "imaging/finishing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/builtin_pictures.h"
#include "imaging/filters.h"
#include "imaging/runtime.h"

namespace quill {

int TextureStrengthOf(int ItemIndex, int Light, int Normal, int Heavy) {
  switch (ItemIndex) {
    case 1:
      return Normal;
    case 2:
      return Heavy;
    default:
      // Nothing selected: the lightest texture rather than an undefined one.
      return Light;
  }
}

void ApplyPaperTexture(Bitmap& Dst, const Bitmap& Tile, int Strength, TilePeriod Period) {
  if (Strength == 0) return;  // v + 0 - (t * 0) div 10 = v
  const int less = Period == TilePeriod::WithoutLastRowAndColumn ? 1 : 0;
  const int pw = Tile.Width() - less, ph = Tile.Height() - less;
  // A tile too small to repeat (a modulus of 0) is not laid at all.
  if (pw < 1 || ph < 1) return;

  // offset[t] = Strength - (t * K) div 10 with K = (Strength * 10) div 128.
  const int64_t k = (int64_t{Strength} * 10) / 128;
  std::array<int64_t, 256> offset{};
  for (int t = 0; t < 256; ++t) offset[static_cast<size_t>(t)] = Strength - (t * k) / 10;

  const int tb = Tile.BytesPerPixel(), db = Dst.BytesPerPixel();
  // The offsets of one period of a tile row, three channels per pixel, made
  // when a destination row first needs that tile row. Offsets of sane
  // strengths fit 16 bits; others take the 64-bit form.
  const bool narrow = Strength >= -16384 && Strength <= 16384;
  std::vector<int16_t> rowOffsets(narrow ? static_cast<size_t>(std::min(ph, Dst.Height())) * pw * 3 : 0);
  std::vector<bool> made(rowOffsets.empty() ? 0 : static_cast<size_t>(std::min(ph, Dst.Height())), false);
  // Every row and column takes the texture: leaving row 0 and column 0 out,
  // as the step was first written, drew a smooth line along the top and
  // left border of every textured picture.
  for (int y = 0; y < Dst.Height(); ++y) {
    const int ty = y % ph;
    const uint8_t* trow = Tile.ScanLine(ty);
    uint8_t* d = Dst.ScanLine(y);
    if (!narrow || db != 3) {
      int tx = 0;
      for (int x = 0; x < Dst.Width(); ++x) {
        const uint8_t* t = trow + static_cast<size_t>(tx) * tb;
        uint8_t* v = d + static_cast<size_t>(x) * db;
        for (int ch = 0; ch < 3; ++ch) {
          const int64_t r = v[ch] + offset[t[ch]];
          v[ch] = static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
        }
        if (++tx == pw) tx = 0;
      }
      continue;
    }
    int16_t* o = &rowOffsets[static_cast<size_t>(ty) * pw * 3];
    if (!made[static_cast<size_t>(ty)]) {
      for (int x = 0; x < pw; ++x)
        for (int ch = 0; ch < 3; ++ch) o[x * 3 + ch] = static_cast<int16_t>(offset[trow[static_cast<size_t>(x) * tb + ch]]);
      made[static_cast<size_t>(ty)] = true;
    }
    // Runs of the destination row against one period of offsets each.
    const size_t end = static_cast<size_t>(std::max(Dst.Width(), 0)) * 3;
    const size_t period = static_cast<size_t>(pw) * 3;
    size_t i = 0, j = 0;
    while (i < end) {
      const size_t run = std::min(end - i, period - j);
      uint8_t* dv = d + i;
      const int16_t* ov = o + j;
      for (size_t r = 0; r < run; ++r) {
        const int v = dv[r] + ov[r];
        dv[r] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
      i += run;
      j = 0;
    }
  }
}

void ApplyFinishingWith(const Bitmap& Src, Bitmap& Dst, bool Soften, int TextureStrength, TilePeriod Period) {
  if (&Src != &Dst) {
    // The copy takes the picture and its size; Dst keeps its own pen, brush
    // and font, as an assignment of pictures does.
    const CanvasState settings = Dst.CanvasSettings();
    Dst = Src;
    Dst.CanvasSettings() = settings;
  }
  if (Soften) SoftenBlur(Dst);
  if (TextureStrength != 0) ApplyPaperTexture(Dst, Builtin(rt::Form1.Image4), TextureStrength, Period);
}

void ApplyFinishing(const Bitmap& Src, Bitmap& Dst) {
  const rt::TForm4State& f = rt::Form4;
  const int strength = f.CheckBox3.Checked ? TextureStrengthOf(f.TextureList.ItemIndex) : 0;
  ApplyFinishingWith(Src, Dst, f.CheckBox2.Checked, strength, TilePeriod::WithoutLastRowAndColumn);
}

}  // namespace quill

#include "imaging/finishing.h"

#include <array>
#include <cstdint>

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
  for (int y = 1; y < Dst.Height(); ++y) {
    const uint8_t* trow = Tile.ScanLine(y % ph);
    uint8_t* d = Dst.ScanLine(y) + db;
    int tx = 1 % pw;
    for (int x = 1; x < Dst.Width(); ++x, d += db) {
      const uint8_t* t = trow + static_cast<size_t>(tx) * tb;
      for (int ch = 0; ch < 3; ++ch) {
        const int64_t v = d[ch] + offset[t[ch]];
        d[ch] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
      if (++tx == pw) tx = 0;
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
  if (TextureStrength != 0) ApplyPaperTexture(Dst, rt::Form1.Image4, TextureStrength, Period);
}

void ApplyFinishing(const Bitmap& Src, Bitmap& Dst) {
  const rt::TForm4State& f = rt::Form4;
  const int strength = f.CheckBox3.Checked ? TextureStrengthOf(f.TextureList.ItemIndex) : 0;
  ApplyFinishingWith(Src, Dst, f.CheckBox2.Checked, strength, TilePeriod::WithoutLastRowAndColumn);
}

}  // namespace quill

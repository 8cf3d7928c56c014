// The finishing step most effects end with: copy the result into the
// destination, soften it, lay the paper-texture tile over it. ApplyFinishing
// reads the options from the drawing-parameters window; the effects that
// finish their own results with other strengths or the full tile period call
// ApplyFinishingWith or ApplyPaperTexture.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// The paper-texture strengths of the three TextureList items.
constexpr int kLightTexture = 64;
constexpr int kNormalTexture = 128;
constexpr int kHeavyTexture = 256;

// Which part of the tile repeats: the tile less its last row and column
// (ApplyFinishing's own texture) or the whole tile (some effects' variants).
enum class TilePeriod { WithoutLastRowAndColumn, FullTile };

// The strength for a TextureList item index: 0 light, 1 normal, 2 heavy.
// Nothing selected (-1, or any other index) counts as light.
int TextureStrengthOf(int ItemIndex, int Light = kLightTexture, int Normal = kNormalTexture,
                      int Heavy = kHeavyTexture);

// Lays Tile over Dst in place: every channel v at (x, y) becomes
// v + Strength - (t * ((Strength * 10) div 128)) div 10, clamped to 0..255,
// with t the same channel of Tile at column x mod P, row y mod Q (P, Q the
// tile's width and height, less one for WithoutLastRowAndColumn). Row 0 and
// column 0 are textured like the rest. A tile with no usable period (P or Q
// below 1) or Strength 0 changes nothing. Tile may be 24- or 32-bit.
void ApplyPaperTexture(Bitmap& Dst, const Bitmap& Tile, int Strength,
                       TilePeriod Period = TilePeriod::WithoutLastRowAndColumn);

// Dst := a copy of Src (size and picture; nothing to copy when they are the
// same bitmap), then SoftenBlur when Soften, then ApplyPaperTexture with the
// tile Form1.Image4 when TextureStrength is not 0.
void ApplyFinishingWith(const Bitmap& Src, Bitmap& Dst, bool Soften, int TextureStrength,
                        TilePeriod Period = TilePeriod::WithoutLastRowAndColumn);

// ApplyFinishingWith the options of the drawing-parameters window: soften from
// Form4.CheckBox2, the texture from Form4.CheckBox3 with strength 64, 128 or
// 256 for Form4.TextureList items 0, 1, 2 (light when nothing is selected).
// Src and Dst may be the same bitmap.
void ApplyFinishing(const Bitmap& Src, Bitmap& Dst);

}  // namespace quill

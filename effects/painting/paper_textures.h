// The paper-texture tables: the watercolour paper and the impasto relief as
// byte tables indexed [column][row], so that the painting loops read a grey
// value with one array access. Filled from Form1.Watercolor_Texture and
// Form1.impasto_texture on first use.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

// Index ranges 0..1024 (column) and 0..768 (row). [x][y] for x < 1024 and
// y < 768 holds the red byte of picture pixel (x, y); [1024][768] holds the
// mean of the 786,432 picture values (the sum divided by 786,432, truncated);
// the rest of the last column and row stays 0.
constexpr int kTextureWidth = 1024;
constexpr int kTextureHeight = 768;
// Readers wrap their coordinates by these periods: [X mod 1023][Y mod 767].
constexpr int kTexturePeriodX = 1023;
constexpr int kTexturePeriodY = 767;
using TextureTable = std::array<std::array<uint8_t, kTextureHeight + 1>, kTextureWidth + 1>;

// Zero until filled; never freed.
extern TextureTable WatercolorTexture;
extern TextureTable ImpastoTexture;

// The mean a reader compares each value with.
inline int TextureMean(const TextureTable& t) { return t[kTextureWidth][kTextureHeight]; }

// Fills both tables from the two texture pictures, each converted to 24-bit
// first; pumps messages once per picture row and three times more. A picture
// larger than 1024 x 768 is read only within that size; a smaller or missing
// one fills what it covers (a missing picture leaves its table at zero, and
// a zero table modulates nothing).
void LoadPaperTextures();

// The readers' first step: fills the tables the first time a texture picture
// is there to fill them from; afterwards does nothing. Cheap to call.
void EnsurePaperTextures();

// Back to the empty state of program start (for tests).
void ClearPaperTextures();

}  // namespace quill

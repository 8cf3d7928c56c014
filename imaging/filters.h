// Neighbourhood filters on 24-bit working bitmaps, in place. Sharpen3x3,
// SoftenBlur, BoxBlur3x3 and EnhanceDetail read only the values as they were
// before the filter, so their result does not depend on the visiting order;
// LocalContrast's second pass works on its first pass's result, and
// AdaptiveSharpen given the same bitmap twice sees the pixels it has already
// sharpened. Empty and one-pixel pictures are safe everywhere; each routine
// says what it does to pictures smaller than its window. All divisions
// truncate toward zero.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Each interior channel c becomes (5c - (sum of the 8 neighbours) div 8) div 4,
// a negative 5c - N taken as 0, capped at 255. The 1-pixel border is unchanged.
void Sharpen3x3(Bitmap& Bmp);

// Half blur: interior channels become ((3 x 3 sum) div 9 + c) div 2; the top
// and bottom rows (columns 1 .. W-2) become (left + own + right) div 3, the
// left and right columns (rows 1 .. H-2) (above + own + below) div 3; the four
// corners keep their values. A 1-pixel-high picture gets only the row average.
void SoftenBlur(Bitmap& Bmp);

// Interior channels become (3 x 3 sum) div 9; the 1-pixel border is unchanged,
// so a picture under 3 pixels wide or high is left as it is.
void BoxBlur3x3(Bitmap& Bmp);

// Tile-wise contrast: 10 x 10 tiles on the grid of 10, then on the grid shifted
// by 5, each tile given AdjustContrast(pivot, Strength shr 1) around a pivot
// that follows the tile means along the tile row (halfway each time, starting
// at 127). Pixels past the last whole tile of a pass are left by that pass; on
// a picture under 10 (15) pixels the one tile of a pass takes the mean of the
// pixels it covers. While the parameters window is hidden it pumps messages
// after each tile row (and reports progress when Strength = 20); it returns
// once Form2.StopRequested is set (checked after those pumps and after every
// tile of the second pass), leaving the tiles done adjusted. Strength >= 0.
//
// With ReachBorder the pixels past a pass's whole tiles get the contrast too:
// the pieces of the pass's grid cut by the border (the shifted pass's first
// 5 rows and columns among them) are treated as tiles, those at a row's end
// carrying on its pivot, the others starting theirs at 127; every pixel
// the whole tiles cover comes out as without it.
//
// A Follower (Bmp's size and format, or null) gets each tile's contrast as
// measured on Bmp, over the same pixels: a copy of Bmp with a few pixels
// mended comes out as Bmp does, those pixels adjusted like their tiles, the
// pivots and with them every other pixel as without the mend.
void LocalContrast(Bitmap& Bmp, int Strength, bool ReachBorder = false, Bitmap* Follower = nullptr);

// What EnhanceDetail's window sees past the picture's right and bottom.
enum class DetailFarSides {
  // White, and the last row and column keep their values.
  White,
  // The picture's mirror image across its last row and column (those lines
  // repeated: the row below the last is the last), every row and column
  // enhanced. The white margin pulls the reference up, so the lines within
  // the window's reach of those sides come out darker than the lines inside
  // them the stronger the percent; mirrored, a flat picture stays flat.
  Mirror,
};

// Detail against the picture's mean colour: each channel c of every pixel but
// those of the last row and column becomes c + ((c - Ref) * Percent) div 100,
// clamped, with Ref = (A + 2N) div 3, N the mean of the 80 neighbours in the
// 9 x 9 window and A the channel's Form1.AverageRed/Green/Blue. Outside the
// picture the window sees its rows and columns 5..8 continued towards the top
// and left (period 9; white where the picture has no such line) and white
// towards the bottom and right, or with FarSides Mirror the picture's mirror
// image there (reflected as often as a picture narrower or lower than the
// window's reach needs), the last row and column enhanced too; no pixel
// whose window stays inside the picture's right and bottom comes out
// otherwise. Shows the hourglass cursor while it runs; pumps messages after
// every 25 rows while Form1.Busy is set (not after the picture's last row);
// no stop check. Percent 0 changes nothing.
void EnhanceDetail(Bitmap& Bmp, int Percent, DetailFarSides FarSides = DetailFarSides::White);
// How many rows and columns in from the picture's border EnhanceDetail's
// window reaches past it.
constexpr int kEnhanceDetailReach = 4;

// Contrast-adaptive sharpen over a 5 x 5 window, Src -> Dst: each channel c
// becomes c + ((c - Mean) * D) div (256 - Strength), clamped, where Mean is the
// channel's mean of the 24 cells around the pixel and D = |sum over channels
// of (c - Mean)| div 3. Rows top to bottom, each left to right; given the same
// bitmap twice, the window sees the pixels already sharpened above and to the
// left (callers rely on that). Dst's 2-pixel border is not written; a picture
// under 5 pixels wide or high is left alone. Strength 256 (no divisor) leaves
// Dst unchanged. Dst must be at least Src's size.
void AdaptiveSharpen(const Bitmap& Src, Bitmap& Dst, int Strength);

}  // namespace quill

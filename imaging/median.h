// Median filters and automatic contrast.
//
// MedianFilterHist is the fast per-channel rank filter of the effects, the
// live preview, the retouch brush and the noise reduction; MedianFilter is the
// plain, edge-clipped median of the modify-source window. Both keep their
// histograms on the stack (no module state) and slide them along the rows or
// columns, so their cost per pixel grows with the window's side, not its area.
// AutoContrast equalises each channel against its histogram raised to a small
// power.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {

// Window sides MedianFilterHist accepts; others are clamped into this range.
constexpr int kMedianHistMinSize = 2;
constexpr int kMedianHistMaxSize = 11;

// Dst receives Src filtered per channel with a Size x Size rank filter
// (Size clamped to 2..11). Dst(x, y) is the value of rank (n - 1) div 2
// (counted from 1, ascending; n = Size * Size) of the block with columns
// x - Size div 2 .. x - Size div 2 + Size - 1 and the same rows: centred for
// odd Size, one more above and to the left for even Size. Past the top and
// left edges the block repeats Src's first Size rows and columns (the picture
// continued with a period of Size); past the bottom and right edges it sees
// white. Src and Dst are 24-bit and of the same size; Dst pixels beyond
// Src's extent become white, and Src may be Dst.
// Once per padded row (Src.Height + Size rows) it reports
// ShowProgress(row, Src.Height - Size - 1, Pass, Passes), pumps messages
// unless the parameters window is visible, and polls the stop flag: a stop
// returns at once and leaves Dst as it was. Empty pictures are left alone.
void MedianFilterHist(const Bitmap& Src, Bitmap& Dst, int Size, int Pass, int Passes);

// The value of rank (n - 1) div 2 (counted from 1) among the n values,
// counting from Start upwards: the first a >= Start whose running count of
// values in Start..a reaches (n - 1) div 2. With Start the smallest value
// this is the 4th of 9, the 60th of 121 and the smallest of 4. Returns 0 when
// no value qualifies. Values must lie in 0..255.
int HistogramMedian(const uint16_t* Values, size_t n, int Start);

// A new 24-bit picture of Bmp's size: per channel, the median of the
// (2K + 1) x (2K + 1) window around each pixel (K = Size div 2), clipped to
// the picture. With c values in the clipped window the result is the value at
// 0-based index c div 2 of the sorted values for odd c, and the truncated
// mean of those at c div 2 - 1 and c div 2 for even c. Columns are worked
// from left to right; messages are pumped once per column. When the stop flag
// is raised the result is an unchanged copy of Bmp (as 24-bit), so a caller
// that replaces its picture by the result keeps what it had.
Bitmap MedianFilter(const Bitmap& Bmp, int Size);

// Sorts the bytes in place by counting the 256 values: ascending when
// Ascending = 1, descending otherwise.
void CountingSortBytes(std::vector<uint8_t>& Bytes, uint8_t Ascending);

using Histogram256 = std::array<int64_t, 256>;
using Table256 = std::array<float, 256>;

// Sets Bmp to 24-bit and counts every pixel's red, green and blue value.
void BuildRGBHistograms(Bitmap& Bmp, Histogram256& Red, Histogram256& Green, Histogram256& Blue);

// Running sums of Src in single precision, each addition done in double:
// C[0] = Src[0], C[i] = C[i - 1] + Src[i].
Table256 CumulativeSum256(const Table256& Src);

// Sets Bmp to 24-bit and equalises each channel in place: counts raised to
// Exponent (a count of 0 gives 0), summed cumulatively, and a value v becomes
// Trunc(255 / total * cumulative(v)). An empty picture is left unchanged.
void AutoContrast(Bitmap& Bmp, float Exponent);

}  // namespace quill

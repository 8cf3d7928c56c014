#include "imaging/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/runtime.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {

inline uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The HLS conversions for the pixel loops, driven by tables built once; they
// give exactly what RGBToHLS and HLSToRGB give (tested over every colour).
// - Quotients n div d for 0 <= n < 2^16 and 1 <= d <= 510 by one multiply:
//   with m = floor(2^32 / d) + 1 the error of n * m / 2^32 stays below 1 / d
//   while n < 2^32 / d, so the floor is the true quotient. All numerators
//   here are below 2^16 (at most 255 * 240 + 255).
// - HueToRGB is Magic1 + ((Magic2 - Magic1) * t + 20) div 40 with t = the
//   hue for hues under 40, 40 up to 120, 160 - hue up to 160, else 0; t per
//   hue and channel, the ramp per (Magic2 - Magic1, t) and the final scaling
//   to 0..255 are tables.
class HLSTables {
 public:
  HLSTables() {
    for (uint64_t d = 1; d < recip_.size(); ++d) recip_[d] = (uint64_t{1} << 32) / d + 1;
    for (int sum = 0; sum < 511; ++sum) lum_[static_cast<size_t>(sum)] = static_cast<uint8_t>((sum * 240 + 255) / 510);
    const int offsets[3] = {-80, 0, 80};  // blue, green, red
    for (int ch = 0; ch < 3; ++ch)
      for (int h = 0; h <= kHLSMax; ++h) {
        int hue = h + offsets[ch];
        if (hue < 0)
          hue += 240;
        else if (hue > 240)
          hue -= 240;
        const int t = hue < 40 ? hue : (hue < 120 ? 40 : (hue < 160 ? 160 - hue : 0));
        pos_[static_cast<size_t>(ch)][static_cast<size_t>(h)] = static_cast<uint8_t>(t);
      }
    for (int d = 0; d <= kHLSMax; ++d)
      for (int t = 0; t <= 40; ++t) ramp_[static_cast<size_t>(d * 41 + t)] = static_cast<uint8_t>((d * t + 20) / 40);
    for (int v = 0; v <= kHLSMax; ++v) {
      out_[static_cast<size_t>(v)] = static_cast<uint8_t>((v * 255 + 120) / 240);
      grey_[static_cast<size_t>(v)] = static_cast<uint8_t>(v * 255 / 240);
    }
  }

  // Without branches on the data: photographs change their largest channel
  // from pixel to pixel, which no branch predictor follows.
  void ToHLS(int R, int G, int B, int& H, int& S, int& L) const {
    const int mx = std::max(R, std::max(G, B));
    const int mn = std::min(R, std::min(G, B));
    const int sum = mx + mn;
    const int delta = mx - mn;
    L = lum_[static_cast<size_t>(sum)];
    const int grey = -static_cast<int>(delta == 0);  // all ones for a grey
    const int dv = delta | (grey & 1);                // any divisor for a grey
    const int d = L <= 120 ? sum : 510 - sum;
    const int s = Div(delta * 240 + d / 2, d | (grey & 1));
    const int h = Hue(R, G, B, mx, dv);
    S = s & ~grey;
    H = (h & ~grey) | (kUndefinedHue & grey);
  }

  // The hue of a colour that is not grey, as ToHLS gives it (for a grey,
  // any divisor other than 0 and a value ToHLS masks out).
  int Hue(int R, int G, int B, int mx, int delta) const {
    const int half = delta / 2;
    const int rd = Div((mx - R) * 40 + half, delta);
    const int gd = Div((mx - G) * 40 + half, delta);
    const int bd = Div((mx - B) * 40 + half, delta);
    // Red is tested before green.
    const int mr = -static_cast<int>(R == mx);
    const int mg = -static_cast<int>(G == mx) & ~mr;
    const int mb = ~(mr | mg);
    int h = ((bd - gd) & mr) | ((80 + rd - bd) & mg) | ((160 + gd - rd) & mb);
    h += 240 & -static_cast<int>(h < 0);
    h -= 240 & -static_cast<int>(h > 240);
    return h;
  }

  // For large pictures, everything but the hue is a function of the largest
  // and smallest channel: a table over (max, min) of the new colour's magic
  // values (or its grey), from the new saturation and lightness that `adjust`
  // gives for (S, L). Entries: Magic1 | (Magic2 - Magic1) << 8, or the grey
  // value | kGreyEntry. Only when every new S and L lies on the scale.
  static constexpr uint32_t kGreyEntry = 1u << 31;
  static constexpr uint32_t kNoEntry = 1u << 30;
  template <typename Adjust>
  std::vector<uint32_t> PairTable(Adjust adjust) const {
    std::vector<uint32_t> table(256 * 256, kNoEntry);
    for (int mx = 0; mx < 256; ++mx)
      for (int mn = 0; mn <= mx; ++mn) {
        int h, s, l;
        ToHLS(mx, mn, mn, h, s, l);  // S and L depend on max and min alone
        int s2 = s, l2 = l;
        adjust(s, l, s2, l2);
        if (s2 < 0 || s2 > kHLSMax || l2 < 0 || l2 > kHLSMax) return {};
        uint32_t e;
        if (s2 == 0) {
          e = grey_[static_cast<size_t>(l2)] | kGreyEntry;
        } else {
          const int magic2 = l2 <= 120 ? (l2 * (240 + s2) + 120) / 240 : l2 + s2 - (l2 * s2 + 120) / 240;
          const int magic1 = 2 * l2 - magic2;
          e = static_cast<uint32_t>(magic1) | static_cast<uint32_t>(magic2 - magic1) << 8;
        }
        table[static_cast<size_t>(mx) * 256 + static_cast<size_t>(mn)] = e;
      }
    return table;
  }

  // Writes blue, green, red for a pair-table entry and the hue.
  void ToRGB(uint32_t entry, int H, uint8_t* bgr) const {
    if (entry & kGreyEntry) {
      bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(entry);
      return;
    }
    const int magic1 = static_cast<int>(entry & 255);
    const uint8_t* ramp = &ramp_[static_cast<size_t>((entry >> 8) & 255) * 41];
    for (size_t ch = 0; ch < 3; ++ch) bgr[ch] = out_[static_cast<size_t>(magic1 + ramp[pos_[ch][static_cast<size_t>(H)]])];
  }

  // Writes blue, green, red.
  void ToRGB(int H, int S, int L, uint8_t* bgr) const {
    if (S == 0 && L >= 0 && L <= kHLSMax) {
      bgr[0] = bgr[1] = bgr[2] = grey_[static_cast<size_t>(L)];
      return;
    }
    if (S < 0 || S > kHLSMax || L < 0 || L > kHLSMax || H < 0 || H > kHLSMax) {
      int r, g, b;  // off the scale: the plain conversion
      HLSToRGB(H, S, L, r, g, b);
      bgr[0] = static_cast<uint8_t>(b);
      bgr[1] = static_cast<uint8_t>(g);
      bgr[2] = static_cast<uint8_t>(r);
      return;
    }
    const int low = (L * (240 + S) + 120) / 240;
    const int high = L + S - (L * S + 120) / 240;
    const int magic2 = L <= 120 ? low : high;
    const int magic1 = 2 * L - magic2;
    const uint8_t* ramp = &ramp_[static_cast<size_t>((magic2 - magic1) * 41)];
    for (size_t ch = 0; ch < 3; ++ch) bgr[ch] = out_[static_cast<size_t>(magic1 + ramp[pos_[ch][static_cast<size_t>(H)]])];
  }

 private:
  int Div(int n, int d) const {
    return static_cast<int>((static_cast<uint64_t>(n) * recip_[static_cast<size_t>(d)]) >> 32);
  }

  std::array<uint64_t, 511> recip_{};
  std::array<uint8_t, 511> lum_{};
  std::array<std::array<uint8_t, kHLSMax + 1>, 3> pos_{};
  std::array<uint8_t, (kHLSMax + 1) * 41> ramp_{};
  std::array<uint8_t, kHLSMax + 1> out_{};
  std::array<uint8_t, kHLSMax + 1> grey_{};
};

const HLSTables& Tables() {
  static const HLSTables t;
  return t;
}

}  // namespace

// ---- Conversions ----

void RGBToHLS(int R, int G, int B, int& H, int& S, int& L) {
  const int mx = std::max(R, std::max(G, B));
  const int mn = std::min(R, std::min(G, B));
  const int sum = mx + mn;
  const int delta = mx - mn;
  L = (sum * 240 + 255) / 510;
  if (delta == 0) {
    S = 0;
    H = kUndefinedHue;
    return;
  }
  if (L <= 120) {
    S = (delta * 240 + sum / 2) / sum;
  } else {
    const int d = 510 - sum;
    S = (delta * 240 + d / 2) / d;
  }
  const int rd = ((mx - R) * 40 + delta / 2) / delta;
  const int gd = ((mx - G) * 40 + delta / 2) / delta;
  const int bd = ((mx - B) * 40 + delta / 2) / delta;
  // Red is tested before green: a colour with R = G = max takes the red branch.
  if (R == mx)
    H = bd - gd;
  else if (G == mx)
    H = 80 + rd - bd;
  else
    H = 160 + gd - rd;
  if (H < 0)
    H += 240;
  else if (H > 240)
    H -= 240;
}

int HueToRGB(int Hue, int Magic2, int Magic1) {
  if (Hue < 0)
    Hue += 240;
  else if (Hue > 240)
    Hue -= 240;
  int v;
  if (Hue < 40)
    v = Magic1 + ((Magic2 - Magic1) * Hue + 20) / 40;
  else if (Hue < 120)
    v = Magic2;
  else if (Hue < 160)
    v = Magic1 + ((Magic2 - Magic1) * (160 - Hue) + 20) / 40;
  else
    v = Magic1;
  return (v * 255 + 120) / 240;
}

void HLSToRGB(int H, int S, int L, int& R, int& G, int& B) {
  if (S == 0) {
    R = G = B = L * 255 / 240;
    return;
  }
  const int magic2 = L <= 120 ? (L * (240 + S) + 120) / 240 : L + S - (L * S + 120) / 240;
  const int magic1 = 2 * L - magic2;
  R = HueToRGB(H + 80, magic2, magic1);
  G = HueToRGB(H, magic2, magic1);
  B = HueToRGB(H - 80, magic2, magic1);
}

void ColorRGBToHLS(TColor color, uint16_t& Hue, uint16_t& Luminance, uint16_t& Saturation) {
  int h, s, l;
  RGBToHLS(GetRValue(color), GetGValue(color), GetBValue(color), h, s, l);
  Hue = static_cast<uint16_t>(h);
  Luminance = static_cast<uint16_t>(l);
  Saturation = static_cast<uint16_t>(s);
}

TColor ColorHLSToRGB(int Hue, int Luminance, int Saturation) {
  int r, g, b;
  HLSToRGB(Hue, Saturation, Luminance, r, g, b);
  return RGB(r, g, b);
}

// ---- Point adjustments ----

void InvertBitmap(Bitmap& Bmp) {
  const size_t n = static_cast<size_t>(std::max(Bmp.Width(), 0)) * 3;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
  }
}

namespace {
// With more than one thread, pictures of at least this many pixels have
// their saturation adjusted in ranges of rows on the pool.
constexpr int kSaturationPooledFrom = 1 << 16;
}  // namespace

void AdjustSaturation(Bitmap& Bmp, int Percent) {
  // table[M][c] = c + (Percent * (c - M)) div 100, clamped; M = grey mean.
  std::vector<uint8_t> table(256 * 256);
  for (int m = 0; m < 256; ++m)
    for (int c = 0; c < 256; ++c)
      table[static_cast<size_t>(m) * 256 + c] = ClampByte(c + (int64_t{Percent} * (c - m)) / 100);
  // A table of (R + G + B) div 3 replaces a division per pixel.
  std::array<uint8_t, 766> third{};
  for (int s = 0; s < 766; ++s) third[static_cast<size_t>(s)] = static_cast<uint8_t>(s / 3);

  const int w = Bmp.Width(), h = Bmp.Height();
  auto adjustRow = [&](const uint8_t* in, uint8_t* out) {
    for (int x = 0; x < w; ++x, in += 3, out += 3) {
      const uint8_t* row = &table[static_cast<size_t>(third[in[0] + in[1] + in[2]]) * 256];
      const uint8_t b = in[0], g = in[1], r = in[2];
      out[0] = row[b];
      out[1] = row[g];
      out[2] = row[r];
    }
  };
  if (ThreadCount() > 1 && static_cast<int64_t>(w) * h >= kSaturationPooledFrom && !rt::Form2.StopRequested) {
    const int rowsPerRange = std::max(1, kSaturationPooledFrom / std::max(w, 1));
    if (rt::Form4.Visible) {
      // No pump comes between the rows, so nothing raises the stop flag or
      // hides the parameters window before the last row: every row side by
      // side, in place.
      ParallelFor(0, h, rowsPerRange, [&](int first, int last) {
        for (int y = first; y < last; ++y) adjustRow(Bmp.ScanLine(y), Bmp.ScanLine(y));
      });
      return;
    }
    // Each row's pump must find the rows before it adjusted and the rest as
    // they were: a batch of rows is adjusted into a copy side by side, then
    // copied in row after row, each with its pump and stop poll.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    const int batch = std::min(h, rowsPerRange * 4 * ThreadCount());
    std::vector<uint8_t> staged(rowBytes * static_cast<size_t>(batch));
    for (int y0 = 0; y0 < h; y0 += batch) {
      const int y1 = std::min(h, y0 + batch);
      ParallelFor(y0, y1, rowsPerRange, [&](int first, int last) {
        for (int y = first; y < last; ++y)
          adjustRow(Bmp.ScanLine(y), staged.data() + static_cast<size_t>(y - y0) * rowBytes);
      });
      for (int y = y0; y < y1; ++y) {
        std::memcpy(Bmp.ScanLine(y), staged.data() + static_cast<size_t>(y - y0) * rowBytes, rowBytes);
        if (!rt::Form4.Visible) rt::host().ProcessMessages();
        if (rt::Form2.StopRequested) return;
      }
    }
    return;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    adjustRow(p, p);
    if (!rt::Form4.Visible) rt::host().ProcessMessages();
    // Rows done so far stay adjusted, the rest keep their values.
    if (rt::Form2.StopRequested) return;
  }
}

namespace {
// Maps every channel byte through a table. Eight bytes are loaded, looked up
// and stored together, so the lookups need not wait for the stores.
void ApplyTable(Bitmap& Bmp, const std::array<uint8_t, 256>& table) {
  uint64_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = table[static_cast<size_t>(i)];
  const size_t n = static_cast<size_t>(std::max(Bmp.Width(), 0)) * 3;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      const uint64_t r = t[v & 255] | t[(v >> 8) & 255] << 8 | t[(v >> 16) & 255] << 16 | t[(v >> 24) & 255] << 24 |
                         t[(v >> 32) & 255] << 32 | t[(v >> 40) & 255] << 40 | t[(v >> 48) & 255] << 48 |
                         t[v >> 56] << 56;
      std::memcpy(p + i, &r, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(t[p[i]]);
  }
}
}  // namespace

namespace {

// The 16-lane form of the contrast mapping holds for pivots on the byte
// scale and |Percent| <= 171: then |c - Pivot| * |Percent| < 43690, and q div
// 100 for such q is exactly (q * 5243) shr 19 (the high half of the 16-bit
// product, shifted by 3). The byte packing saturates to 0..255: the clamp.
bool ContrastFitsLanes(int Pivot, int Percent) {
#if defined(__SSE2__)
  return Pivot >= 0 && Pivot <= 255 && Percent >= -171 && Percent <= 171;
#else
  (void)Pivot;
  (void)Percent;
  return false;
#endif
}

// c + ((c - Pivot) * Percent) div 100, clamped, on every channel byte.
// Brightness is the same mapping around pivot 255 or 0, so both share it.
void ContrastMapping(Bitmap& Bmp, int Pivot, int Percent) {
  const size_t n = static_cast<size_t>(std::max(Bmp.Width(), 0)) * 3;
  if (ContrastFitsLanes(Pivot, Percent)) {
    for (int y = 0; y < Bmp.Height(); ++y) AdjustContrastBytes(Bmp.ScanLine(y), n, Pivot, Percent);
    return;
  }
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = ClampByte(c + (int64_t{c - Pivot} * Percent) / 100);
  ApplyTable(Bmp, table);
}

}  // namespace

void AdjustContrastBytes(uint8_t* Bytes, size_t N, int Pivot, int Percent) {
#if defined(__SSE2__)
  if (N >= 16 && ContrastFitsLanes(Pivot, Percent)) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pivot = _mm_set1_epi16(static_cast<int16_t>(Pivot));
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(Percent < 0 ? -Percent : Percent));
    const __m128i magic = _mm_set1_epi16(5243);
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(Percent < 0 ? -1 : 0));
    auto lanes = [&](__m128i c) {
      const __m128i diff = _mm_sub_epi16(c, pivot);
      const __m128i mag = _mm_max_epi16(diff, _mm_sub_epi16(zero, diff));
      const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(mag, factor), magic), 3);
      const __m128i negative = _mm_xor_si128(_mm_cmplt_epi16(diff, zero), flip);
      return _mm_add_epi16(c, _mm_sub_epi16(_mm_xor_si128(q, negative), negative));
    };
    auto map16 = [&](__m128i v) {
      return _mm_packus_epi16(lanes(_mm_unpacklo_epi8(v, zero)), lanes(_mm_unpackhi_epi8(v, zero)));
    };
    // The last 16 bytes are loaded before anything is stored: a tail shorter
    // than 16 is mapped as part of that overlapping block, from its original
    // bytes.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + N - 16));
    size_t i = 0;
    for (; i + 16 <= N; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Bytes + i), map16(v));
    }
    if (i < N) _mm_storeu_si128(reinterpret_cast<__m128i*>(Bytes + N - 16), map16(last));
    return;
  }
#endif
  for (size_t i = 0; i < N; ++i) Bytes[i] = ClampByte(Bytes[i] + (int64_t{Bytes[i] - Pivot} * Percent) / 100);
}

void AdjustContrast(Bitmap& Bmp, int Pivot, int Percent) { ContrastMapping(Bmp, Pivot, Percent); }

void AdjustBrightness(Bitmap& Bmp, int Percent) {
  Bmp.SetPixelFormat(PixelFormat::pf24bit);
  // c + (Percent * (255 - c)) div 100 = c + ((c - 255) * -Percent) div 100 for
  // Percent > 0 (towards white); c + ((c - 0) * Percent) div 100 otherwise.
  if (Percent > 0)
    ContrastMapping(Bmp, 255, -Percent);
  else
    ContrastMapping(Bmp, 0, Percent);
}

void ComputeAverageColour(const Bitmap& Bmp) {
  // An empty picture has no mean colour; dividing by its zero pixel count
  // would crash, so the last mean stays.
  if (Bmp.Empty()) return;
  int64_t red = 0, green = 0, blue = 0;
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    const uint8_t* p = Bmp.ScanLine(y);
    // Per-row sums fit 32 bits: a row holds at most 2^20 pixels.
    uint32_t r = 0, g = 0, b = 0;
    for (int x = 0; x < w; ++x, p += 3) {
      b += p[0];
      g += p[1];
      r += p[2];
    }
    red += r;
    green += g;
    blue += b;
  }
  const int64_t n = int64_t{w} * Bmp.Height();
  rt::Form1.AverageRed = red / n;
  rt::Form1.AverageGreen = green / n;
  rt::Form1.AverageBlue = blue / n;
}

namespace {

// The 0..240 lightness and saturation boosts, one table per call.
using ScaleTable = std::array<int, kHLSMax + 1>;

ScaleTable BoostTable(int divisor) {
  ScaleTable t{};
  for (int v = 0; v <= kHLSMax; ++v) t[static_cast<size_t>(v)] = v > 10 ? std::min(kHLSMax, v * ((255 - v) / divisor + 100) / 100) : v;
  return t;
}

inline int Overlap(int a, int b) { return std::max(0, std::min(a, b)); }

}  // namespace

// Pictures from this size on go through the (max, min) tables: building one
// costs about as much as converting this many pixels directly.
constexpr int64_t kPairTablePixels = 1 << 17;

void BoostSaturationLightness(const Bitmap& Src, Bitmap& Dst, int, int, int, int, int) {
  const ScaleTable sat = BoostTable(7);
  const ScaleTable lum = BoostTable(28);
  const HLSTables& t = Tables();
  const int w = Overlap(Src.Width(), Dst.Width());
  const int h = Overlap(Src.Height(), Dst.Height());
  std::vector<uint32_t> pairs;
  if (int64_t{w} * h >= kPairTablePixels)
    pairs = t.PairTable([&](int s, int l, int& s2, int& l2) {
      s2 = sat[static_cast<size_t>(s)];
      l2 = lum[static_cast<size_t>(l)];
    });
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    if (!pairs.empty()) {
      for (int x = 0; x < w; ++x, s += 3, d += 3) {
        const int mx = std::max(s[2], std::max(s[1], s[0]));
        const int mn = std::min(s[2], std::min(s[1], s[0]));
        const uint32_t e = pairs[static_cast<size_t>(mx) * 256 + static_cast<size_t>(mn)];
        t.ToRGB(e, mx == mn ? kUndefinedHue : t.Hue(s[2], s[1], s[0], mx, mx - mn), d);
      }
      continue;
    }
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int hue, sa, lu;
      t.ToHLS(s[2], s[1], s[0], hue, sa, lu);
      t.ToRGB(hue, sat[static_cast<size_t>(sa)], lum[static_cast<size_t>(lu)], d);
    }
  }
}

void ApplyVibrance(const Bitmap& Src, Bitmap& Dst, int Amount) {
  // New saturation for each S, for the green-to-cyan hues ([1]) and the others ([0]).
  std::array<ScaleTable, 2> sat{};
  const int factors[2] = {Amount, Amount * 3 / 5};
  for (int k = 0; k < 2; ++k) {
    for (int s = 0; s <= kHLSMax; ++s) {
      int v = s;
      if (s > 5) {
        const double f = static_cast<double>(factors[k]);
        const double boost = static_cast<double>(120 - std::abs(s - 120)) / 120.0 * f / 100.0 + 1.0;
        v = static_cast<int>(std::nearbyint(static_cast<double>(s) * boost));
        if (v > kHLSMax) v = kHLSMax;
      }
      sat[static_cast<size_t>(k)][static_cast<size_t>(s)] = v;
    }
  }
  ScaleTable lum{};
  for (int l = 0; l <= kHLSMax; ++l) lum[static_cast<size_t>(l)] = l > 10 ? std::min(kHLSMax, ((255 - l) / 50 + 100) * l / 100) : l;

  const HLSTables& t = Tables();
  const int w = Overlap(Src.Width(), Dst.Width());
  const int h = Overlap(Src.Height(), Dst.Height());
  std::array<std::vector<uint32_t>, 2> pairs;
  if (int64_t{w} * h >= kPairTablePixels) {
    for (size_t band = 0; band < 2; ++band)
      pairs[band] = t.PairTable([&](int s, int l, int& s2, int& l2) {
        s2 = sat[band][static_cast<size_t>(s)];
        l2 = lum[static_cast<size_t>(l)];
      });
    if (pairs[0].empty() || pairs[1].empty()) pairs = {};
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    if (!pairs[0].empty()) {
      for (int x = 0; x < w; ++x, s += 3, d += 3) {
        const int mx = std::max(s[2], std::max(s[1], s[0]));
        const int mn = std::min(s[2], std::min(s[1], s[0]));
        const int hue = mx == mn ? kUndefinedHue : t.Hue(s[2], s[1], s[0], mx, mx - mn);
        const size_t band = static_cast<unsigned>(hue - 81) <= 58u;
        t.ToRGB(pairs[band][static_cast<size_t>(mx) * 256 + static_cast<size_t>(mn)], hue, d);
      }
      continue;
    }
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int hue, sa, lu;
      t.ToHLS(s[2], s[1], s[0], hue, sa, lu);
      const size_t band = static_cast<unsigned>(hue - 81) <= 58u;  // hues 81..139
      t.ToRGB(hue, sat[band][static_cast<size_t>(sa)], lum[static_cast<size_t>(lu)], d);
    }
  }
}

}  // namespace quill

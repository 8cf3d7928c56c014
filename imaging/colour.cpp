#include "imaging/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/runtime.h"

namespace quill {

namespace {

inline uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Exact quotients n div d for 0 <= n < 2^16 and 1 <= d <= 510 by one multiply:
// with m = floor(2^32 / d) + 1 the error of n * m / 2^32 stays below 1 / d as
// long as n < 2^32 / d, so the floor is the true quotient.
struct Reciprocals {
  std::array<uint64_t, 511> m{};
  Reciprocals() {
    for (uint64_t d = 1; d < m.size(); ++d) m[d] = (uint64_t{1} << 32) / d + 1;
  }
  uint32_t Div(uint32_t n, uint32_t d) const { return static_cast<uint32_t>((n * m[d]) >> 32); }
};
const Reciprocals& Recip() {
  static const Reciprocals r;
  return r;
}

// RGBToHLS for the pixel loops: the same arithmetic, every quotient by a
// variable divisor taken from the reciprocal table. All numerators are below
// 2^16 (at most 255 * 240 + 255).
inline void FastRGBToHLS(const Reciprocals& rc, int R, int G, int B, int& H, int& S, int& L) {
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
    S = static_cast<int>(rc.Div(static_cast<uint32_t>(delta * 240 + sum / 2), static_cast<uint32_t>(sum)));
  } else {
    const int d = 510 - sum;
    S = static_cast<int>(rc.Div(static_cast<uint32_t>(delta * 240 + d / 2), static_cast<uint32_t>(d)));
  }
  const uint32_t half = static_cast<uint32_t>(delta / 2);
  const uint32_t ud = static_cast<uint32_t>(delta);
  const int rd = static_cast<int>(rc.Div(static_cast<uint32_t>((mx - R) * 40) + half, ud));
  const int gd = static_cast<int>(rc.Div(static_cast<uint32_t>((mx - G) * 40) + half, ud));
  const int bd = static_cast<int>(rc.Div(static_cast<uint32_t>((mx - B) * 40) + half, ud));
  int h;
  if (R == mx)
    h = bd - gd;
  else if (G == mx)
    h = 80 + rd - bd;
  else
    h = 160 + gd - rd;
  if (h < 0)
    h += 240;
  else if (h > 240)
    h -= 240;
  H = h;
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

void AdjustSaturation(Bitmap& Bmp, int Percent) {
  // table[M][c] = c + (Percent * (c - M)) div 100, clamped; M = grey mean.
  std::vector<uint8_t> table(256 * 256);
  for (int m = 0; m < 256; ++m)
    for (int c = 0; c < 256; ++c)
      table[static_cast<size_t>(m) * 256 + c] = ClampByte(c + (int64_t{Percent} * (c - m)) / 100);
  // A table of (R + G + B) div 3 replaces a division per pixel.
  std::array<uint8_t, 766> third{};
  for (int s = 0; s < 766; ++s) third[static_cast<size_t>(s)] = static_cast<uint8_t>(s / 3);

  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint8_t* row = &table[static_cast<size_t>(third[p[0] + p[1] + p[2]]) * 256];
      p[0] = row[p[0]];
      p[1] = row[p[1]];
      p[2] = row[p[2]];
    }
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

void AdjustContrast(Bitmap& Bmp, int Pivot, int Percent) {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<size_t>(c)] = ClampByte(c + (int64_t{c - Pivot} * Percent) / 100);
  ApplyTable(Bmp, table);
}

void AdjustBrightness(Bitmap& Bmp, int Percent) {
  Bmp.SetPixelFormat(PixelFormat::pf24bit);
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int64_t v = Percent > 0 ? c + (int64_t{Percent} * (255 - c)) / 100 : c + (int64_t{Percent} * c) / 100;
    table[static_cast<size_t>(c)] = ClampByte(v);
  }
  ApplyTable(Bmp, table);
}

void ComputeAverageColour(const Bitmap& Bmp) {
  // An empty picture has no mean colour; dividing by its zero pixel count
  // would crash, so the last mean stays.
  if (Bmp.Empty()) return;
  int64_t red = 0, green = 0, blue = 0;
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    const uint8_t* p = Bmp.ScanLine(y);
    // Per-row sums fit 32 bits for any row the pixel budget allows.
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

void BoostSaturationLightness(const Bitmap& Src, Bitmap& Dst, int, int, int, int, int) {
  const ScaleTable sat = BoostTable(7);
  const ScaleTable lum = BoostTable(28);
  const Reciprocals& rc = Recip();
  const int w = Overlap(Src.Width(), Dst.Width());
  const int h = Overlap(Src.Height(), Dst.Height());
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int hue, sa, lu;
      FastRGBToHLS(rc, s[2], s[1], s[0], hue, sa, lu);
      int r, g, b;
      HLSToRGB(hue, sat[static_cast<size_t>(sa)], lum[static_cast<size_t>(lu)], r, g, b);
      d[0] = static_cast<uint8_t>(b);
      d[1] = static_cast<uint8_t>(g);
      d[2] = static_cast<uint8_t>(r);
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

  const Reciprocals& rc = Recip();
  const int w = Overlap(Src.Width(), Dst.Width());
  const int h = Overlap(Src.Height(), Dst.Height());
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int hue, sa, lu;
      FastRGBToHLS(rc, s[2], s[1], s[0], hue, sa, lu);
      const int band = (hue >= 81 && hue <= 139) ? 1 : 0;
      int r, g, b;
      HLSToRGB(hue, sat[static_cast<size_t>(band)][static_cast<size_t>(sa)], lum[static_cast<size_t>(lu)], r, g, b);
      d[0] = static_cast<uint8_t>(b);
      d[1] = static_cast<uint8_t>(g);
      d[2] = static_cast<uint8_t>(r);
    }
  }
}

}  // namespace quill

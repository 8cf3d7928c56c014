/*
 * Places rectangles turned about their centre, paints them and writes them as SVG polygon text.
 * AngledRectCorners supplies the points for both DrawAngledRect and SvgPolygonLine, while
 * AngledRectBox works out the enclosing box separately, from the unrounded sizes.
 * DrawAngledRectOutlined takes another route: it rotates integer offsets and derives its box from
 * the resulting corners. Beyond the arguments, the code relies on a sine and cosine table filled
 * once, and AppendSvgPolygon reads a slider and adds to the form's list of SVG lines.
 */
#include "effects/drawing/angled_rect.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "imaging/canvas.h"
#include "imaging/runtime.h"

namespace quill {

namespace {

constexpr double kPi = 3.141592653589793;
// Opacity is written in the general format with at most this many digits.
constexpr int kOpacityDigits = 15;

// Every conversion to an integer here rounds half to even.
inline int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

inline double Radians(double degrees) { return degrees * kPi / 180.0; }

// The sine's and cosine's magnitudes of every whole degree, as the box
// works them out: painting 4 turns its strokes by whole degrees and asks
// for the boxes of hundreds of thousands of candidates a run.
struct WholeDegreeTurns {
  double Sin[360], Cos[360];
  WholeDegreeTurns() {
    for (int d = 0; d < 360; ++d) {
      const double r = Radians(d);
      Sin[d] = std::fabs(std::sin(r));
      Cos[d] = std::fabs(std::cos(r));
    }
  }
};
// The table is built on the first call, which the language guards against concurrent callers;
// afterwards it is only read.
const WholeDegreeTurns& Turns() {
  static const WholeDegreeTurns turns;
  return turns;
}

void AppendInt(std::string& s, int v) {
  // Sixteen bytes hold the longest 32-bit value, -2147483648, at 11 characters. to_chars writes no
  // terminator, so the text is appended up to res.ptr.
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, res.ptr);
}

// std::to_chars never looks at the locale: the decimal separator is always ".".
void AppendGeneral(std::string& s, double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, kOpacityDigits);
  s.append(buf, res.ptr);
}

}  // namespace

// Works from the half diagonal d and its angle g to the width. Opposite corners mirror each other
// through the centre, so two sine and cosine pairs are enough. For 8 x 6 at 0 degrees d is 5 and
// the corners lie 4 across and 3 down from the centre; at 90 degrees P1 moves to (cx + 3, cy - 4).
std::array<TPoint, 4> AngledRectCorners(double cx, double cy, double width, double height, double degrees) {
  const double r = Radians(degrees);
  const double hw = width / 2, hh = height / 2;
  const double d = std::sqrt(hw * hw + hh * hh);
  const double g = std::atan(height / width);
  const double cp = std::cos(g + r), sp = std::sin(g + r);
  const double cm = std::cos(g - r), sm = std::sin(g - r);
  return {Point(RoundEven(cx - d * cp), RoundEven(cy - d * sp)), Point(RoundEven(cx + d * cm), RoundEven(cy - d * sm)),
          Point(RoundEven(cx + d * cp), RoundEven(cy + d * sp)), Point(RoundEven(cx - d * cm), RoundEven(cy + d * sm))};
}

void DrawAngledRect(double cx, double cy, double width, double height, double degrees, Bitmap& Bmp,
                    TColor Colour, int& Left, int& Top, int& Right, int& Bottom) {
  const std::array<TPoint, 4> p = AngledRectCorners(cx, cy, width, height, degrees);
  Canvas canvas = Bmp.GetCanvas();
  canvas.Pen().Color = Colour;
  canvas.Brush().Color = Colour;
  canvas.Polygon(p.data(), p.size());
  // The same arguments go to AngledRectBox, so a box measured beforehand equals the one returned
  // here.
  AngledRectBox(cx, cy, width, height, degrees, Left, Top, Right, Bottom);
}

void AngledRectBox(double cx, double cy, double width, double height, double degrees, int& Left, int& Top,
                   int& Right, int& Bottom) {
  double as, ac;
  // Only whole degrees from 0 to 359 may index the table; 360, negative and fractional angles are
  // computed directly. Both branches use the same formula, so the table changes speed and not
  // results.
  if (degrees >= 0 && degrees < 360 && degrees == std::floor(degrees)) {
    const int d = static_cast<int>(degrees);
    as = Turns().Sin[d];
    ac = Turns().Cos[d];
  } else {
    const double r = Radians(degrees);
    as = std::fabs(std::sin(r));
    ac = std::fabs(std::cos(r));
  }
  const int bw = RoundEven(height * as + width * ac);
  const int bh = RoundEven(height * ac + width * as);
  const int x = RoundEven(cx), y = RoundEven(cy);
  // The halves truncate: a bw of 7 reaches 3 pixels to either side, so Right - Left is 6.
  Left = x - bw / 2;
  Right = x + bw / 2;
  Top = y - bh / 2;
  Bottom = y + bh / 2;
}

void DrawAngledRectOutlined(int cx, int cy, int width, int height, double degrees, Bitmap& Bmp, TColor Outline,
                            TColor Fill, int& Left, int& Top, int& Right, int& Bottom) {
  const double r = Radians(degrees);
  const double c = std::cos(r), s = std::sin(r);
  // Division truncates toward zero, which keeps the offsets symmetric: width 5 gives -2 and 2.
  const int l = (-width) / 2, rt_ = width / 2, t = (-height) / 2, b = height / 2;
  // The corners go round the perimeter in order; swapping two neighbours would make the polygon
  // cross itself.
  const int offsets[4][2] = {{l, t}, {rt_, t}, {rt_, b}, {l, b}};
  std::array<TPoint, 4> pts;
  for (size_t i = 0; i < pts.size(); ++i) {
    const double dx = offsets[i][0], dy = offsets[i][1];
    pts[i] = Point(RoundEven(cx + dx * c - dy * s), RoundEven(cy + dy * c + dx * s));
  }
  Canvas canvas = Bmp.GetCanvas();
  canvas.Pen().Color = Outline;
  canvas.Brush().Color = Fill;
  canvas.Polygon(pts.data(), pts.size());
  // Starting from a real corner lets the loop below widen the box without sentinel values.
  Left = Right = pts[0].X;
  Top = Bottom = pts[0].Y;
  for (const TPoint& p : pts) {
    Left = std::min(Left, p.X);
    Right = std::max(Right, p.X);
    Top = std::min(Top, p.Y);
    Bottom = std::max(Bottom, p.Y);
  }
}

double SvgFillOpacity(int position) {
  // Rounding to whole percent leaves at most two decimals: position 127 gives 50.196, then 50,
  // then 0.5. Position 0 is opaque and 255 fully transparent.
  const int k = RoundEven((255 - position) / 255.0 * 100);
  return k / 100.0;
}

std::string SvgPolygonLine(double cx, double cy, double width, double height, double degrees, TColor Fill,
                           double opacity) {
  const std::array<TPoint, 4> p = AngledRectCorners(cx, cy, width, height, degrees);
  std::string line = "<polygon points=\"";
  for (size_t i = 0; i < p.size(); ++i) {
    if (i > 0) line += ',';
    AppendInt(line, p[i].X);
    line += ',';
    AppendInt(line, p[i].Y);
  }
  line += "\" style=\"fill:rgb(";
  AppendInt(line, GetRValue(Fill));
  line += ',';
  AppendInt(line, GetGValue(Fill));
  line += ',';
  AppendInt(line, GetBValue(Fill));
  line += ")\" fill-opacity=\"";
  AppendGeneral(line, opacity);
  line += "\" />";
  return line;
}

void AppendSvgPolygon(double cx, double cy, double width, double height, double degrees, const Bitmap& /*Bmp*/,
                      TColor /*Outline*/, TColor Fill) {
  // The slider is read per call, so moving it later leaves lines already stored unchanged.
  const double opacity = SvgFillOpacity(rt::Form4.TrackBar3.Position());
  // SVG paints later elements over earlier ones, so calls must follow the painting order for
  // overlaps to match.
  rt::Form1.SVGMemo.push_back(SvgPolygonLine(cx, cy, width, height, degrees, Fill, opacity));
}

}  // namespace quill

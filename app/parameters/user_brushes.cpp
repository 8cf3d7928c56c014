/*
 * Reads brush pictures from files and fits them to the shapes the paintings use: a fixed frame, a
 * grid of cells or a white square. The readers decode into a local bitmap and hand it over only on
 * success. The optimiser turns, boxes, cuts and counts the same unturned brush at each trial
 * angle, then frames the winner again. The alpha steps read the fourth byte of 32-bit pixels, and
 * CopyPixels moves raw bytes, so pictures are brought to one format before it runs.
 */
#include "app/parameters/user_brushes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/codecs.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/brush" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Copies W x H pixels of From at (FromX, FromY) to To at (ToX, ToY); both
// of one pixel format, the rectangles inside both pictures.
void CopyPixels(const Bitmap& From, int FromX, int FromY, Bitmap& To, int ToX, int ToY, int W, int H) {
  // One pixel size serves both pictures, so a To of another format would get misplaced bytes.
  const size_t bpp = static_cast<size_t>(From.BytesPerPixel());
  for (int y = 0; y < H; ++y)
    std::memcpy(To.ScanLine(ToY + y) + static_cast<size_t>(ToX) * bpp,
                From.ScanLine(FromY + y) + static_cast<size_t>(FromX) * bpp, static_cast<size_t>(W) * bpp);
}

// B must be 32-bit: each row is cleared as four bytes a pixel, which would run past the row of a
// narrower format.
void MakeTransparent(Bitmap& B) {
  for (int y = 0; y < B.Height(); ++y) std::memset(B.ScanLine(y), 0, static_cast<size_t>(B.Width()) * 4);
}

}  // namespace

bool ReadBrushPng(const std::string& Path, Bitmap& Out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadPictureFileBytes(Path, bytes, error)) return false;
  Bitmap picture;
  std::string why;
  if (!DecodePng(bytes.data(), bytes.size(), picture, &why, true)) {
    if (error) *error = PictureReadMessage(Path, why);
    return false;
  }
  picture.SetPixelFormat(PixelFormat::pf32bit);
  Out = std::move(picture);
  return true;
}

Bitmap MakePainting4Brush(const Bitmap& Picture) {
  Bitmap source = Picture;
  Bitmap brush(kPainting4BrushWidth, kPainting4BrushHeight, PixelFormat::pf32bit);
  ResizeBitmap32(source, brush);
  return brush;
}

bool AppendPainting4BrushFile(const std::string& Path, std::string* error) {
  Bitmap picture;
  if (!ReadBrushPng(Path, picture, error)) return false;
  // Nothing is appended until the file has been read, and both lists grow together, so a failed
  // read adds neither a brush nor a name.
  rt::CustBrushForm.CustomBrushes.push_back(MakePainting4Brush(picture));
  rt::CustBrushForm.Memo1.push_back(Path);
  rt::Repository.Painting4Brush = rt::CustBrushForm.CustomBrushes.back();
  return true;
}

ContentBox BrushContentBox(const Bitmap& T) {
  const int w = T.Width();
  const int h = T.Height();
  std::vector<int64_t> rows(static_cast<size_t>(std::max(h, 0)), 0);
  std::vector<int64_t> cols(static_cast<size_t>(std::max(w, 0)), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = T.ScanLine(y);
    int64_t sum = 0;
    for (int x = 0; x < w; ++x, p += 4) {
      sum += p[3];
      cols[static_cast<size_t>(x)] += p[3];
    }
    rows[static_cast<size_t>(y)] = sum;
  }
  // With a limit of 2500, ten opaque pixels (2550) fill a line and nine (2295) do not, so stray
  // faint pixels at the rim are left out.
  const auto filled = [](int64_t sum) { return sum >= kFilledLineAlpha; };
  // The border lines are the fallback and are not tested themselves. Both scans may reach the
  // middle line, so a lone filled row at h / 2 gives Top equal to Bottom.
  ContentBox box{0, 0, w - 1, h - 1};
  for (int y = 1; y <= h / 2; ++y)
    if (filled(rows[static_cast<size_t>(y)])) { box.Top = y; break; }
  for (int y = h - 2; y >= h / 2 && y >= 0; --y)
    if (filled(rows[static_cast<size_t>(y)])) { box.Bottom = y; break; }
  for (int x = 1; x <= w / 2; ++x)
    if (filled(cols[static_cast<size_t>(x)])) { box.Left = x; break; }
  for (int x = w - 2; x >= w / 2 && x >= 0; --x)
    if (filled(cols[static_cast<size_t>(x)])) { box.Right = x; break; }
  return box;
}

void CutContentInto(const Bitmap& T, const ContentBox& Box, Bitmap& Frame) {
  if (T.Empty() || Frame.Empty()) return;
  // A box with no width or height (a turned brush thinner than its filled
  // lines) keeps one column or row, so the scaling has a picture to read.
  const int x0 = std::clamp(std::min(Box.Left, Box.Right), 0, T.Width() - 1);
  const int y0 = std::clamp(std::min(Box.Top, Box.Bottom), 0, T.Height() - 1);
  // The far edge is not part of the cut: Left 10 and Right 20 give 10 columns, 10 to 19. As x0 is
  // at most the width less 1, the upper limit is at least 1 and the copy stays inside T.
  const int cw = std::clamp(std::abs(Box.Right - Box.Left), 1, T.Width() - x0);
  const int ch = std::clamp(std::abs(Box.Bottom - Box.Top), 1, T.Height() - y0);
  Bitmap cut(cw, ch, PixelFormat::pf32bit);
  Bitmap turned = T;
  turned.SetPixelFormat(PixelFormat::pf32bit);
  CopyPixels(turned, x0, y0, cut, 0, 0, cw, ch);
  ResizeBitmap32(cut, Frame);
}

int CountCoveredPixels(const Bitmap& Frame) {
  if (Frame.Format() != PixelFormat::pf32bit) return 0;
  int k = 0;
  for (int y = 0; y < Frame.Height(); ++y) {
    const uint8_t* p = Frame.ScanLine(y);
    // The comparison adds 0 or 1; an alpha of 200 is not counted, 201 is.
    for (int x = 0; x < Frame.Width(); ++x, p += 4) k += p[3] > kCoveredAlpha;
  }
  return k;
}

Bitmap TurnBrush(const Bitmap& Brush, int Degrees, bool UsePlgBlt) {
  Bitmap turned;
  if (UsePlgBlt) {
    turned = Brush;
    turned.SetPixelFormat(PixelFormat::pf32bit);
    RotateBitmapPlgBlt(turned, static_cast<float>(Degrees), true, clBlack);
  } else {
    RotateBitmapAlpha(Brush, turned, Degrees);
  }
  return turned;
}

int OptimiseBrush(Bitmap& Brush, TColor FrameColour, bool UsePlgBlt,
                  const std::function<void(const Bitmap&)>& OnTrial) {
  Bitmap frame(kPainting4BrushWidth, kPainting4BrushHeight, PixelFormat::pf32bit);
  const auto Frame = [&](int degrees, bool plgBlt) {
    // Refilled for each trial, because CutContentInto leaves the frame as it was when the turned
    // brush is empty.
    frame.Fill(FrameColour);
    const Bitmap turned = TurnBrush(Brush, degrees, plgBlt);
    CutContentInto(turned, BrushContentBox(turned), frame);
    if (OnTrial) OnTrial(frame);
  };
  int bestAngle = 0;
  int bestCount = 0;
  for (int j = 0; j < kOptimiserAngles; ++j) {
    const int angle = j * kOptimiserAngleStep;
    Frame(angle, UsePlgBlt);
    const int k = CountCoveredPixels(frame);
    // Strictly greater keeps the earlier angle on a tie, and angle 0 when no trial covers a pixel.
    if (k > bestCount) {
      bestAngle = angle;
      bestCount = k;
    }
  }
  // The frame still holds the last trial, 178 degrees, so the winner has to be made again. Brush
  // is replaced only after this, which keeps the turns from adding up.
  Frame(bestAngle, false);
  Brush = frame;
  return bestAngle;
}

int AtlasHeight(int Files) {
  // Without this case 240 files would get a 31st row. Below it, 7 files give one row, while 8 give
  // two, the second one empty.
  if (Files >= kAtlasMaxBrushes) return kAtlasCell * (kAtlasMaxBrushes / kAtlasCellsPerRow);
  return kAtlasCell * (std::max(Files, 0) / kAtlasCellsPerRow + 1);
}

CellPlacement AtlasCellPlacement(int W, int H) {
  const double side = kAtlasCell;
  // H / (W / side) is the height once the width is scaled to 256; if that is too tall, the height
  // sets the divisor. For 512 x 1024 it is 512, so d is 4 and the brush lands as 128 x 256 with
  // Left 64.
  const double d = H / (W / side) > side ? H / side : W / side;
  CellPlacement p;
  // The lower limit matters for thin pictures: 2000 x 3 would round to a height of 0.
  p.Width = std::clamp(static_cast<int>(std::nearbyint(W / d)), 1, kAtlasCell);
  p.Height = std::clamp(static_cast<int>(std::nearbyint(H / d)), 1, kAtlasCell);
  p.Left = (kAtlasCell - p.Width) / 2;
  p.Top = (kAtlasCell - p.Height) / 2;
  return p;
}

bool BuildBrushAtlas(const std::vector<std::string>& Files, Bitmap& Atlas, int& Count, std::string* error,
                     const std::function<void()>& Pump) {
  const int files = static_cast<int>(Files.size());
  Bitmap atlas(kAtlasWidth, AtlasHeight(files), PixelFormat::pf32bit);
  MakeTransparent(atlas);
  const int placed = std::min(files, kAtlasMaxBrushes);
  for (int k = 0; k < placed; ++k) {
    Bitmap picture;
    if (!ReadBrushPng(Files[static_cast<size_t>(k)], picture, error)) return false;
    const CellPlacement at = AtlasCellPlacement(picture.Width(), picture.Height());
    Bitmap scaled(at.Width, at.Height, PixelFormat::pf32bit);
    ResizeBitmap32(picture, scaled);
    // Brush 10 goes to column 2, row 1, so its cell starts at (512, 256).
    CopyPixels(scaled, 0, 0, atlas, kAtlasCell * (k % kAtlasCellsPerRow) + at.Left,
               kAtlasCell * (k / kAtlasCellsPerRow) + at.Top, at.Width, at.Height);
    if (Pump) Pump();
  }
  Atlas = std::move(atlas);
  Count = placed;
  return true;
}

bool ReadSingleBrushPicture(const std::string& Path, Bitmap& Out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadPictureFileBytes(Path, bytes, error)) return false;
  // The name alone picks the decoder: a PNG file named ".bmp" goes to the BMP decoder.
  const std::string ext = LowerExtension(Path);
  Bitmap picture;
  std::string why;
  bool ok;
  if (ext == ".jpg" || ext == ".jpeg")
    ok = DecodeJpeg(bytes.data(), bytes.size(), picture, &why);
  else if (ext == ".png")
    ok = DecodePng(bytes.data(), bytes.size(), picture, &why);
  else
    ok = DecodeBmp(bytes.data(), bytes.size(), picture, &why);
  if (!ok) {
    if (error) *error = PictureReadMessage(Path, why);
    return false;
  }
  picture.SetPixelFormat(PixelFormat::pf24bit);
  Out = std::move(picture);
  return true;
}

bool MakeSingleCustomBrush(const Bitmap& Picture, Bitmap& Out) {
  const int w = Picture.Width();
  const int h = Picture.Height();
  // Computed in 64 bits and checked against the budget before it is narrowed to int. A 300 x 200
  // picture gives 426 and lands at (63, 113); the side is never below the longer edge, so the
  // offsets cannot be negative.
  const int64_t s = int64_t{std::max(w, h)} * 142 / 100;
  if (Picture.Empty() || !FitsPixelBudget(s, s)) return false;
  const int side = static_cast<int>(s);
  Bitmap brush(side, side);
  brush.Fill(clWhite);
  Bitmap picture = Picture;
  picture.SetPixelFormat(PixelFormat::pf24bit);
  CopyPixels(picture, 0, 0, brush, (side - w) / 2, (side - h) / 2, w, h);
  Out = std::move(brush);
  return true;
}

}  // namespace quill::app

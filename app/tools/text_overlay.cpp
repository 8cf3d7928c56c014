#include "app/tools/text_overlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "imaging/canvas.h"

namespace quill::app {

namespace {

// The patch is the text's box (with one trailing space) and this much more.
constexpr int kPatchExtraWidth = 50;
constexpr int kPatchExtraHeight = 20;
// The text lies this far right of and below the patch's corner.
constexpr int kPatchLeftInset = 1;
constexpr int kPatchTopInset = 5;
// The supersampled box is this much wider than the text.
constexpr int kSupersampleExtraWidth = 10;
constexpr int kFullOpacity = 255;
// A preset's distance from the drawing's (or the frame's inner) edge.
constexpr int kPresetInset = 3;
// Scroll bars reach left of and above the drawing by one and a half texts.
constexpr int kScrollReachPercent = 150;

constexpr int kPresetUserDefined = 0;
constexpr int kDefaultPreset = 9;
constexpr int kDefaultFontSize = 12;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Points to pixels as the platform's canvas does at 96 dpi (rounded).
int PixelsOfPoints(int points) { return std::max(1, (points * 96 + 36) / 72); }

}  // namespace

QFont CanvasQFont(const rt::TextFont& font, int sizeFactor) {
  QFont f(Q(font.Name));
  f.setPixelSize(PixelsOfPoints(std::max(1, font.Size) * sizeFactor));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.Strikeout);
  return f;
}

int TextWidth(const rt::TextFont& font, const std::string& text) {
  return QFontMetrics(CanvasQFont(font)).horizontalAdvance(Q(text));
}

int TextHeight(const rt::TextFont& font, const std::string&) { return QFontMetrics(CanvasQFont(font)).height(); }

void HalveBySumOfFour(const Bitmap& Big, Bitmap& Small) {
  const int w = Small.Width(), h = Small.Height();
  for (int i = 0; i < h; ++i) {
    const uint8_t* a = Big.ScanLine(2 * i);
    const uint8_t* b = Big.ScanLine(2 * i + 1);
    uint8_t* d = Small.ScanLine(i);
    for (int j = 0; j < w; ++j)
      for (int k = 0; k < 3; ++k) {
        const int l = 6 * j + k, r = l + 3;
        d[3 * j + k] = static_cast<uint8_t>((a[l] + a[r] + b[l] + b[r]) >> 2);
      }
  }
}

void WriteAntiAlias(Bitmap& Canvas, const rt::TextFont& font, int X, int Y, const std::string& Text) {
  const int w = TextWidth(font, Text) + kSupersampleExtraWidth, h = TextHeight(font, Text);
  if (w <= 0 || h <= 0 || Canvas.Empty()) return;
  Bitmap Small(w, h), Big(2 * w, 2 * h);
  Small.GetCanvas().CopyRect(Rect(0, 0, w, h), Canvas, Rect(X, Y, X + w, Y + h));
  Big.GetCanvas().CopyRect(Rect(0, 0, 2 * w, 2 * h), Small, Rect(0, 0, w, h));
  {
    QImage image(Big.Bits(), Big.Width(), Big.Height(), static_cast<qsizetype>(Big.Stride()), QImage::Format_BGR888);
    QPainter p(&image);
    const QFont big = CanvasQFont(font, 2);
    p.setFont(big);
    p.setPen(QColor(GetRValue(font.Color), GetGValue(font.Color), GetBValue(font.Color)));
    p.drawText(-2, QFontMetrics(big).ascent(), Q(Text));
  }
  HalveBySumOfFour(Big, Small);
  Canvas.GetCanvas().CopyRect(Rect(X, Y, X + w, Y + h), Small, Rect(0, 0, w, h));
}

TextPosition PresetPosition(int preset, int DW, int DH, int SW, int SH, bool frame, int tw, int th, int tr,
                            TextPosition current) {
  const int e = frame ? (DW - SW) / 2 : 0, f = frame ? (DH - SH) / 2 : 0;
  const int left = e + kPresetInset, middle = (DW - tw) / 2, right = DW - e - tr - kPresetInset;
  const int top = f + kPresetInset, centre = (DH - th) / 2, bottom = DH - f - th + kPresetInset;
  switch (preset) {
    case 1: return {left, top};
    case 2: return {middle, top};
    case 3: return {right, top};
    case 4: return {left, centre};
    case 5: return {middle, centre};
    case 6: return {right, centre};
    case 7: return {left, bottom};
    case 8: return {middle, bottom};
    case 9: return {right, bottom};
    default: return current;
  }
}

void BlendTextPatch(Bitmap& drawing, const Bitmap& patch, int left, int top, int alpha) {
  if (alpha >= kFullOpacity) return;
  const int x0 = std::max(left, 0), x1 = std::min(left + patch.Width(), drawing.Width());
  const int y0 = std::max(top, 0), y1 = std::min(top + patch.Height(), drawing.Height());
  for (int y = y0; y < y1; ++y) {
    uint8_t* d = drawing.ScanLine(y) + static_cast<size_t>(x0) * 3;
    const uint8_t* s = patch.ScanLine(y - top) + static_cast<size_t>(x0 - left) * 3;
    for (int k = 0; k < (x1 - x0) * 3; ++k) d[k] = static_cast<uint8_t>((alpha * d[k] + (255 - alpha) * s[k]) / 255);
  }
}

// ---- The preview on the drawing ----

namespace {

rt::TForm9State& F9() { return rt::Form9; }
Bitmap& Drawing() { return rt::Form1.Image2; }

std::string WithSpace() { return F9().Edit1 + " "; }

// The drawing's rectangle of the patch's size at (TextLeft, TextTop), into
// `into` (parts outside the drawing stay as they are).
void CopyUnderPatch(Bitmap& into) {
  const rt::TForm9State& f = F9();
  into.GetCanvas().CopyRect(Rect(0, 0, into.Width(), into.Height()), Drawing(),
                            Rect(f.TextLeft, f.TextTop, f.TextLeft + into.Width(), f.TextTop + into.Height()));
}

// The patch sized for the text with a space, placed at the scroll
// positions, and the drawing under it saved.
void SavePatch() {
  rt::TForm9State& f = F9();
  const std::string s = WithSpace();
  f.BackgroundPatch = Bitmap(TextWidth(f.DrawingFont, s) + kPatchExtraWidth, TextHeight(f.DrawingFont, s) + kPatchExtraHeight);
  f.TextLeft = f.ScrollBar1.Position - kPatchLeftInset;
  f.TextTop = f.ScrollBar2.Position - kPatchTopInset;
  CopyUnderPatch(f.BackgroundPatch);
}

// What the drawing holds under the patch now, kept to tell later whether the
// preview is still there.
void RememberShown() {
  rt::TForm9State& f = F9();
  f.ShownPatch = Bitmap(f.BackgroundPatch.Width(), f.BackgroundPatch.Height());
  CopyUnderPatch(f.ShownPatch);
}

bool DrawingHoldsShownPatch() {
  const rt::TForm9State& f = F9();
  const Bitmap& d = Drawing();
  const Bitmap& p = f.ShownPatch;
  if (p.Empty() || p.Width() != f.BackgroundPatch.Width() || p.Height() != f.BackgroundPatch.Height()) return false;
  const int x0 = std::max(f.TextLeft, 0), x1 = std::min(f.TextLeft + p.Width(), d.Width());
  const int y0 = std::max(f.TextTop, 0), y1 = std::min(f.TextTop + p.Height(), d.Height());
  for (int y = y0; y < y1; ++y)
    if (!std::equal(d.ScanLine(y) + static_cast<size_t>(x0) * 3, d.ScanLine(y) + static_cast<size_t>(x1) * 3,
                    p.ScanLine(y - f.TextTop) + static_cast<size_t>(x0 - f.TextLeft) * 3))
      return false;
  return true;
}

// The shadow, the text and the opacity at (TextLeft, TextTop), over the
// drawing that the patch saved.
void DrawTextOverPatch() {
  rt::TForm9State& f = F9();
  const std::string s = WithSpace();
  if (f.CheckBox1.Checked) {
    rt::TextFont shadow = f.DrawingFont;
    shadow.Color = clBlack;
    WriteAntiAlias(Drawing(), shadow, f.TextLeft + 1, f.TextTop + 1, s);
    f.DrawingFont.Color = f.FontDialog1Font.Color;
  }
  WriteAntiAlias(Drawing(), f.DrawingFont, f.TextLeft, f.TextTop, s);
  BlendTextPatch(Drawing(), f.BackgroundPatch, f.TextLeft, f.TextTop, f.TrackBar1.Position);
}

void SetScrollMinima() {
  rt::TForm9State& f = F9();
  f.ScrollBar1.SetRange(-(TextWidth(f.DrawingFont, f.Edit1) * kScrollReachPercent) / 100, f.ScrollBar1.Max);
  f.ScrollBar2.SetRange(-(TextHeight(f.DrawingFont, f.Edit1) * kScrollReachPercent) / 100, f.ScrollBar2.Max);
}

}  // namespace

void TextScrollBarMoved(int bar) {
  rt::TForm9State& f = F9();
  if (bar == 1) {
    f.Edit2 = std::to_string(f.ScrollBar1.Position);
    f.StoredTextX = f.ScrollBar1.Position;
  } else {
    f.Edit3 = std::to_string(f.ScrollBar2.Position);
    f.StoredTextY = f.ScrollBar2.Position;
  }
}

void SetTextPosition() {
  rt::TForm9State& f = F9();
  const int preset = f.ComboBox1.ItemIndex;
  if (preset <= kPresetUserDefined) return;
  const int tw = TextWidth(f.DrawingFont, f.Edit1), th = TextHeight(f.DrawingFont, f.Edit1);
  const bool italicAlone = f.DrawingFont.Italic && !f.DrawingFont.Bold && !f.DrawingFont.Underline && !f.DrawingFont.Strikeout;
  const int tr = italicAlone ? TextWidth(f.DrawingFont, WithSpace()) : tw;
  const TextPosition p =
      PresetPosition(preset, rt::Form1.DrawingWidth, rt::Form1.DrawingHeight, rt::Form1.Image1.Width(),
                     rt::Form1.Image1.Height(), rt::Form4.CheckBox1.Checked, tw, th, tr,
                     {f.ScrollBar1.Position, f.ScrollBar2.Position});
  const int x = f.ScrollBar1.Position, y = f.ScrollBar2.Position;
  f.ScrollBar1.SetPosition(p.x);
  f.ScrollBar2.SetPosition(p.y);
  if (f.ScrollBar1.Position != x) TextScrollBarMoved(1);
  if (f.ScrollBar2.Position != y) TextScrollBarMoved(2);
}

void EraseTextOverlay() {
  rt::TForm9State& f = F9();
  if (f.BackgroundPatch.Empty() || !DrawingHoldsShownPatch()) return;
  Drawing().GetCanvas().CopyRect(
      Rect(f.TextLeft, f.TextTop, f.TextLeft + f.BackgroundPatch.Width(), f.TextTop + f.BackgroundPatch.Height()),
      f.BackgroundPatch, Rect(0, 0, f.BackgroundPatch.Width(), f.BackgroundPatch.Height()));
  f.ShownPatch.Clear();
}

void WriteTextOverlay() {
  SavePatch();
  DrawTextOverPatch();
  RememberShown();
  rt::host().RefreshDrawing();
}

void RedrawTextOverlay() {
  rt::TForm9State& f = F9();
  if (!f.ActivatedOnce) return;
  f.DrawingFont.Color = f.FontDialog1Font.Color;
  f.DrawingFont.Size = f.FontDialog1Font.Size;
  f.DrawingFont.Bold = f.FontDialog1Font.Bold;
  f.DrawingFont.Italic = f.FontDialog1Font.Italic;
  f.DrawingFont.Underline = f.FontDialog1Font.Underline;
  f.DrawingFont.Strikeout = f.FontDialog1Font.Strikeout;
  SetScrollMinima();
  SetTextPosition();
  EraseTextOverlay();
  WriteTextOverlay();
}

bool ActivateTextOverlay() {
  rt::TForm9State& f = F9();
  const TColor colour = f.TextColor == -1 ? clWhite : static_cast<TColor>(f.TextColor);
  f.FontDialog1Font.Color = colour;
  f.ColorDialog1Color = colour;
  f.DrawingFont.Color = colour;
  f.ComboBox1.ItemIndex = f.TextPlacement == -1 ? kDefaultPreset : f.TextPlacement;
  f.FontDialog1Font.Size = f.TextFontSize == -1 ? kDefaultFontSize : f.TextFontSize;
  if (f.TextPreviewShown) {
    RedrawTextOverlay();
    return true;
  }
  f.ScrollBar1.SetRange(-(TextWidth(f.DrawingFont, f.Edit1) * kScrollReachPercent) / 100, rt::Form1.DrawingWidth);
  f.ScrollBar2.SetRange(-(TextHeight(f.DrawingFont, f.Edit1) * kScrollReachPercent) / 100, rt::Form1.DrawingHeight);
  if (f.ComboBox1.ItemIndex == kPresetUserDefined) {
    // Only the place changes here: a preview drawn now would be saved into
    // the patch below and stay behind as a ghost once erased. The preview
    // is drawn once the patch is saved.
    const auto restore = [&](rt::RangeControl& bar, int stored, int which) {
      if (stored < 0 || bar.Position == stored) return;
      bar.SetPosition(stored);
      TextScrollBarMoved(which);
    };
    restore(f.ScrollBar1, f.StoredTextX, 1);
    restore(f.ScrollBar2, f.StoredTextY, 2);
  }
  SavePatch();
  RememberShown();
  f.TextPreviewShown = true;
  f.Edit2 = std::to_string(f.ScrollBar1.Position);
  f.Edit3 = std::to_string(f.ScrollBar2.Position);
  f.ActivatedOnce = true;
  RedrawTextOverlay();
  return false;
}

void ApplyTextOverlay() {
  rt::TForm9State& f = F9();
  f.DrawingFont = f.FontDialog1Font;
  // A drawing replaced since the preview holds no preview: what it has
  // under the text is the patch to blend against, not the old one.
  if (!f.BackgroundPatch.Empty() && DrawingHoldsShownPatch()) {
    EraseTextOverlay();
  } else {
    SavePatch();
  }
  DrawTextOverPatch();
  f.ShownPatch.Clear();
  rt::host().RefreshDrawing();
  f.TextPreviewShown = false;
}

}  // namespace quill::app

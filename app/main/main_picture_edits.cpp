// The commands that change both pictures without an effect: swap them,
// turn them a quarter, invert them, and the automatic contrast of the
// source. Each is refused while an effect runs.
#include "app/main/main_window.h"

#include <QApplication>
#include <QSlider>

#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/median.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kPreviewRearmMs = 500;
constexpr int kContrastPreviewMs = 100;
constexpr int kPreviewCornerLimit = 200;
constexpr float kAutoContrastExponent = 0.2f;
constexpr int kAutoSharpenStrength = 20;

// The hourglass while the source is worked on; the normal cursor again on
// every way out.
class Hourglass {
 public:
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace

void TForm1::Swap1Click() {
  if (rt::Form1.Busy) return;
  rt::TForm1State& f = rt::Form1;
  std::swap(f.Image1, f.Image2);
  std::swap(Model.SourceWidth, f.DrawingWidth);
  std::swap(Model.SourceHeight, f.DrawingHeight);
  SwapHistoryKinds(History);
  // The drawing is now the old source: no effect made it.
  Model.DrawingUnprocessed = true;
  Model.DrawingEffectName.clear();
  f.Label4.Caption.clear();
  f.Label1.Caption = StatusText(Model.SourceName, Model.SourceWidth, Model.SourceHeight, f.ImageDPI).toStdString();
  // The live preview starts again at 100 % on the middle of the new source.
  rt::TForm4State& p = rt::Form4;
  p.PreviewZoom = kPreviewMaxZoom;
  p.PreviewLeft = f.Image1.Width() <= kPreviewCornerLimit ? 0 : f.Image1.Width() / 2 - 100;
  p.PreviewTop = f.Image1.Height() <= kPreviewCornerLimit ? 0 : f.Image1.Height() / 2 - 100;
  if (Form4) {
    if (Form4->TrackBar6) Form4->TrackBar6->setValue(kPreviewMinZoom);
    Form4->Preview.PreviewDragX = Form4->Preview.PreviewDragY = 0;
    Form4->Timer1.SetInterval(kPreviewRearmMs);
  }
  p.Image12.Visible = false;
  p.Image13.Visible = false;
  ImagesNaturalSize();
  TrackBar3Change();
  CenterImages();
  SyncStatusBar();
  RefreshDrawing();
  SyncHistoryCommands();
}

void TForm1::Rotateleft1Click() { RotateBoth(-90); }
void TForm1::Rotateright1Click() { RotateBoth(90); }

void TForm1::RotateBoth(int degrees) {
  if (rt::Form1.Busy || (Form9 && Form9->isVisible())) return;
  if (Form13 && Form13->isVisible()) Form13->close();
  Image1->hide();
  Image2->hide();
  // Whatever happens on the way (a picture too large to turn), both
  // pictures show again.
  struct ShowAgain {
    TForm1& form;
    ~ShowAgain() {
      form.Image1->show();
      form.Image2->show();
      form.RefreshBackgrounds();
    }
  } showAgain{*this};
  rt::TForm1State& f = rt::Form1;
  Rotate90InPlace(f.Image1, degrees);
  Rotate90InPlace(f.Image2, degrees);
  Model.SourceWidth = f.Image1.Width();
  Model.SourceHeight = f.Image1.Height();
  f.DrawingWidth = f.Image2.Width();
  f.DrawingHeight = f.Image2.Height();
  ImagesNaturalSize();
  TrackBar3Change();
  CenterImages();
}

void TForm1::NegativeImages() {
  InvertBitmap(rt::Form1.Image1);
  InvertBitmap(rt::Form1.Image2);
  RefreshDrawing();
}

void TForm1::Invert1Execute() {
  if (rt::Form1.Busy) return;
  NegativeImages();
  SaveToHistory(1);
  SaveToHistory(2);
  if (Form4) Form4->Timer1.SetInterval(kPreviewRearmMs);
}

void TForm1::Automaticcontrast1Click() {
  if (rt::Form1.Busy) return;
  {
    rt::Form1.Busy = true;
    Hourglass wait;
    struct NotBusy {
      ~NotBusy() { rt::Form1.Busy = false; }
    } notBusy;
    Bitmap& source = rt::Form1.Image1;
    AutoContrast(source, kAutoContrastExponent);
    AdaptiveSharpen(source, source, kAutoSharpenStrength);
    BoostSaturationLightness(source, source, 0, 0, 0, 0, 0);
  }
  RefreshDrawing();
  SaveToHistory(1);
  if (Form4 && Form4->isVisible()) Form4->Timer1.SetInterval(kContrastPreviewMs);
}

}  // namespace quill::app

// The commands that change both pictures without an effect: swap them,
// turn them a quarter, invert them, the automatic contrast of the source,
// and resizing both for the resize window. Each is refused while an effect
// runs. Also the busy covers an operation lays over a pane's picture.
#include "app/main/main_window.h"

#include <QApplication>
#include <QSlider>

#include "app/eventloop/pump.h"
#include "app/main/busy_cover.h"
#include "app/main/picture_routines.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/colour.h"
#include "imaging/filters.h"
#include "imaging/median.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kPreviewRearmMs = 500;
constexpr int kContrastPreviewMs = 100;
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
  swapimages(*this);
  // The live preview starts again at 100 % on the middle of the new source.
  rt::TForm4State& p = rt::Form4;
  ResetLivePreviewZoom();
  p.PreviewLeft = PreviewCornerOf(rt::Form1.Image1.Width(), kPreviewCornerLimit);
  p.PreviewTop = PreviewCornerOf(rt::Form1.Image1.Height(), kPreviewCornerLimit);
  if (Form4) Form4->Timer1.SetInterval(kPreviewRearmMs);
  p.Image12.Visible = false;
  p.Image13.Visible = false;
  SyncHistoryCommands();
}

void TForm1::ImagesStretched() {
  Image1->FollowBitmap();
  Image2->FollowBitmap();
  Image1->SetNaturalSize(false);
  Image2->SetNaturalSize(false);
}

void TForm1::ResetLivePreviewZoom() {
  rt::Form4.PreviewZoom = kPreviewMaxZoom;
  if (!Form4) return;
  if (Form4->TrackBar6) Form4->TrackBar6->setValue(kPreviewMinZoom);
  Form4->Preview.PreviewDragX = Form4->Preview.PreviewDragY = 0;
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
  // The recorded strokes lie on the unturned source, square or not: HD and
  // SVG would replay them across the turned one.
  ForgetRecordedStrokes();
  // The live preview starts again around the middle of the turned source.
  rt::Form4.PreviewLeft = PreviewCornerOf(f.Image1.Width(), kPreviewCornerLimit);
  rt::Form4.PreviewTop = PreviewCornerOf(f.Image1.Height(), kPreviewCornerLimit);
  if (Form4) {
    Form4->SyncFromState();
    if (Form4->isVisible()) Form4->Timer1.SetInterval(kPreviewRearmMs);
  }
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

void TForm1::resizesource(int Width, int Height) {
  // The text window closes for the change and comes back on every way out
  // (a size too large for memory raises its error to the caller).
  struct TextWindowBack {
    bool shown = Form9 && Form9->isVisible();
    bool resized = false;
    TextWindowBack() {
      if (shown) Form9->close();
    }
    ~TextWindowBack() {
      if (!shown || !Form9) return;
      if (resized) {
        // The text starts again at the new drawing's corner: its old place
        // may lie outside the smaller picture.
        rt::TForm9State& t = rt::Form9;
        t.ScrollBar1.SetRange(t.ScrollBar1.Min, rt::Form1.DrawingWidth);
        t.ScrollBar2.SetRange(t.ScrollBar2.Min, rt::Form1.DrawingHeight);
        t.ScrollBar1.SetPosition(0);
        t.ScrollBar2.SetPosition(0);
        t.StoredTextX = t.StoredTextY = 0;
      }
      Form9->show();
    }
  } textWindow;
  if (Width > 1 && Height > 1) {
    ProcessMessages();
    rt::TForm1State& f = rt::Form1;
    const int oldW = f.Image1.Width(), oldH = f.Image1.Height();
    // Both new pictures are made before either is replaced: a size too
    // large for memory leaves both as they were.
    Bitmap source(Width, Height), drawing(Width, Height);
    ResizeBilinear(f.Image1, source);
    // A framed drawing of another size takes the source's new size too.
    ResizeBilinear(f.Image2, drawing);
    f.Image1 = std::move(source);
    f.Image2 = std::move(drawing);
    textWindow.resized = true;
    Model.SourceWidth = f.DrawingWidth = Width;
    Model.SourceHeight = f.DrawingHeight = Height;
    ForgetStrokesIfSourceResized(oldW, oldH);
    rt::Form4.PreviewLeft = PreviewCornerOf(Width, kPreviewCornerLimit);
    rt::Form4.PreviewTop = 0;
    if (!Model.SourcePath.empty())
      f.Label1.Caption = StatusLabelText(Model.SourcePath, Width, Height, f.ImageDPI);
    // The controls take the new size at the zoom in use.
    TrackBar3Change();
    CenterImages();
    SyncStatusBar();
    RefreshDrawing();
    if (Form4 && Form4->isVisible()) Form4->Timer1.SetInterval(kPreviewRearmMs);
  }
}

// ---- Busy covers ----

void TForm1::BuildBusyCovers() {
  Image17 = new BusyCover(ScrollBox1);
  Image17->setObjectName("Image17");
  Image16 = new BusyAnimation(ScrollBox1);
  Image16->setObjectName("Image16");
  Image7 = new BusyCover(ScrollBox2);
  Image7->setObjectName("Image7");
  Image6 = new BusyAnimation(ScrollBox2);
  Image6->setObjectName("Image6");
}

void TForm1::PlaceBusyCover(bool source) {
  const PicturePane* image = source ? Image1 : Image2;
  BusyCover* cover = source ? Image17 : Image7;
  BusyAnimation* animation = source ? Image16 : Image6;
  if (!cover || !animation) return;
  const PaneRect picture{image->x(), image->y(), image->width(), image->height()};
  const PaneRect spin = BusyAnimationPlacement(picture, animation->width(), animation->height());
  cover->setGeometry(picture.Left, picture.Top, picture.Width, picture.Height);
  animation->move(spin.Left, spin.Top);
}

void TForm1::ShowBusyCover(bool source, bool shown) {
  BusyCover* cover = source ? Image17 : Image7;
  BusyAnimation* animation = source ? Image16 : Image6;
  if (!cover || !animation) return;
  if (shown) {
    PlaceBusyCover(source);
    cover->show();
    cover->raise();
    animation->show();
    animation->raise();
  } else {
    cover->hide();
    animation->hide();
  }
  animation->SetAnimated(shown);
}

}  // namespace quill::app

// Crop mode on both panes and the full-screen preview. The crop icon puts
// both panes in crop mode; a press on either pane starts a selection that
// the moves draw into the picture itself (faded inside, a dotted outline),
// scrolling both pictures when the pointer runs against the pane's border;
// the release asks whether to crop, puts the picture back as it was and, on
// OK, keeps the rectangle. The selection's arithmetic and drawing are
// crop_model's. A double-click on a pane shows its picture full screen
// (Form7) until a click or a key; the panes then ignore presses for 300 ms,
// so the click that closed the window starts nothing.
#include "app/main/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/main/crop_model.h"
#include "app/main/fullscreen_window.h"
#include "app/main/picture_routines.h"
#include "app/main/qt_bitmap.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/windows.h"
#include "imaging/filters.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kFullScreenCoolDownMs = 300;
constexpr int kCropPreviewRearmMs = 500;

}  // namespace

// ---- Crop mode ----

void TForm1::CropStart() {
  if (Form13 && Form13->isVisible()) Form13->close();
  Image1->setCursor(Qt::CrossCursor);
  Image2->setCursor(Qt::CrossCursor);
  Model.CropMode = true;
  // Until the next idle nothing else starts; the drawing's selection waits
  // for that idle too.
  rt::Form1.Busy = true;
}

void TForm1::CropPress(bool source, QPoint screen) {
  PicturePane* image = source ? Image1 : Image2;
  Bitmap& picture = source ? rt::Form1.Image1 : rt::Form1.Image2;
  // A selection left drawn (its release was refused) goes first, so the
  // new copies are of the picture itself.
  CropRestore();
  const QPoint p = image->mapFromGlobal(screen);
  BeginCropSelection(Crop, picture, p.x(), p.y(), Zoom());
  CropOnSource = source;
  Model.CropSelecting = true;
}

void TForm1::CropMove(QPoint screen) {
  if (!Crop.Active()) return;
  PaneBox* pane = CropOnSource ? ScrollBox1 : ScrollBox2;
  PicturePane* image = pane->Image;
  // Against a border, both pictures move to show more of the picture.
  const QPoint inPane = pane->mapFromGlobal(screen);
  const int dx = EdgeScrollStep(inPane.x(), pane->width(), image->x(), image->width());
  const int dy = EdgeScrollStep(inPane.y(), pane->height(), image->y(), image->height());
  if (dx || dy) {
    Image1->move(Image1->pos() + QPoint(dx, dy));
    Image2->move(Image2->pos() + QPoint(dx, dy));
    RefreshBackgrounds();
  }
  const QPoint p = image->mapFromGlobal(screen);
  DrawCropSelection(Crop, CropOnSource ? rt::Form1.Image1 : rt::Form1.Image2, p.x(), p.y(), Zoom());
  image->update();
}

void TForm1::CropRestore() {
  if (!Crop.Active()) return;
  EndCropSelection(Crop, CropOnSource ? rt::Form1.Image1 : rt::Form1.Image2);
  (CropOnSource ? Image1 : Image2)->update();
}

void TForm1::CropRelease(QPoint screen) {
  if (!Crop.Active()) return;
  const bool source = CropOnSource;
  PicturePane* image = source ? Image1 : Image2;
  Bitmap& picture = source ? rt::Form1.Image1 : rt::Form1.Image2;
  const QPoint p = image->mapFromGlobal(screen);
  const CropRectangle r = CropRectangleOnRelease(Crop.CropStartX, Crop.CropStartY, p.x(), p.y(), Zoom(),
                                                 picture.Width(), picture.Height());
  // Whatever happens from here (an answer, an error), the picture comes
  // back whole and nothing stays busy.
  struct Finish {
    TForm1& form;
    ~Finish() {
      form.CropRestore();
      rt::Form1.Busy = false;
    }
  } finish{*this};

  Model.CropMode = false;
  Model.CropSelecting = false;
  Image1->setCursor(Qt::OpenHandCursor);
  Image2->setCursor(rt::Form1.ManualBrushMode ? Qt::CrossCursor : Qt::OpenHandCursor);
  PaintBox1->unsetCursor();
  PaintBox2->unsetCursor();

  const bool parameters = Form4 && Form4->isVisible();
  if (parameters) Form4->hide();
  const bool ok = Dialogs().Confirm(Messages().CropImageMsg, "?", MessageIcon::Question);
  if (parameters) Form4->show();
  CropRestore();
  // Under one pixel there is nothing to keep: as Cancel.
  if (!ok || r.Empty()) return;
  CropTo(source, r);
}

void TForm1::CropTo(bool source, const CropRectangle& r) {
  rt::TForm1State& f = rt::Form1;
  const int oldW = f.Image1.Width(), oldH = f.Image1.Height();
  const int zoom = Zoom();
  SetZoom(kZoomNatural);
  ImagesNaturalSize();
  CropBitmap(source ? f.Image1 : f.Image2, r.Left, r.Top, r.Right, r.Bottom);
  Image1->FollowBitmap();
  Image2->FollowBitmap();
  Model.SourceWidth = Image1->width();
  Model.SourceHeight = Image1->height();
  f.DrawingWidth = Image2->width();
  f.DrawingHeight = Image2->height();
  if (source)
    f.Label1.Caption = StatusLabelText(Model.SourceName, Model.SourceWidth, Model.SourceHeight, f.ImageDPI);
  ImagesStretched();
  f.Busy = false;
  SetZoom(zoom);
  CenterImages();
  SaveToHistory(source ? 1 : 2);
  if (source) {
    ForgetStrokesIfSourceResized(oldW, oldH);
    // The live preview's detail starts again around the middle of the new
    // source, in its own pixels: the pane's size at the zoom in use put the
    // corner off a small picture, leaving a corner of it on white.
    rt::Form4.PreviewLeft = PreviewCornerOf(f.Image1.Width(), kPreviewCornerLimit);
    rt::Form4.PreviewTop = PreviewCornerOf(f.Image1.Height(), kPreviewCornerLimit);
    if (Form4 && Form4->isVisible()) Form4->Timer1.SetInterval(kCropPreviewRearmMs);
    rt::Form4.Image12.Visible = false;
    rt::Form4.Image13.Visible = false;
  }
  SyncStatusBar();
  RefreshDrawing();
}

// ---- Full-screen preview ----

void TForm1::Image1DblClick() { ShowFullScreen(true); }

void TForm1::Image2DblClick() {
  if (rt::Form1.Busy || rt::Form1.ManualBrushMode) return;
  ShowFullScreen(false);
}

void TForm1::ShowFullScreen(bool source) {
  if (rt::Form1.Busy || !Form7) return;
  if (!source) Model.ShowDrawingHint = false;
  Model.Panning = false;
  Model.DraggingText = false;
  Form7->unsetCursor();
  ProcessMessages();
  ConnectFullScreenWindow();

  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  Form7->setGeometry(0, 0, monitor.width(), monitor.height());
  const PicturePane* image = source ? Image1 : Image2;
  const PaneRect place = FullScreenPictureRect(monitor.width(), monitor.height(), image->width(), image->height());
  Form7->Image1->setGeometry(place.Left, place.Top, place.Width, place.Height);
  {
    Bitmap work(place.Width, place.Height);
    ResizeBilinear(source ? rt::Form1.Image1 : rt::Form1.Image2, work);
    Sharpen3x3(work);
    Form7->Image1->SetPicture(ImageFromBitmap(work));
  }
  Form7->Image1->show();
  Model.FullScreenShown = true;
  Form7->setWindowOpacity(1.0);
  Form7->show();
  Form7->raise();
  Form7->activateWindow();
}

void TForm1::ConnectFullScreenWindow() {
  if (!Form7 || Form7->OnClose) return;
  Form7->FullScreenShown = [this] { return Model.FullScreenShown; };
  Form7->OnClose = [this] {
    Model.Panning = false;
    Timer2.SetInterval(kFullScreenCoolDownMs);
  };
}

}  // namespace quill::app

// The picture panes' mouse handlers: what a press, a move and a release on
// the source (Image1) or the drawing (Image2) do. Every mode that takes the
// mouse over a pane is a branch of these six handlers, so the order in which
// a pane's events meet the modes reads here in one place:
// - press: ignored while the full-screen view closes (it was the closing
//   click); in crop mode it starts a selection (on the drawing only while
//   nothing runs and the retouch brush is off) and pans nothing; otherwise
//   the left button starts a pan (not on the drawing with the retouch
//   brush) and the right one opens the pane's pop-up menu (not while busy).
//   A left press on the overlay text while the text window is open drags
//   the text instead of panning.
// - move: nothing while a brushstroke frame is painted; a selection is
//   drawn, a text drag comes first, then a pan follows the pointer.
// - release: the pan ends, with inertia when it was fast; a selection ends
//   with the crop question; the drawing's also ends a text drag, and
//   nothing more happens while an effect or a live preview runs.
// - double-click: the pane's picture full screen (main_crop.cpp).
// Pans move both pictures (main_zoom_pan.cpp); the arithmetic of speeds and
// thresholds is pane_layout's. Files dropped on the source pane open there.
#include "app/main/main_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>

#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// The path of a dropped file as the bytes the system gave: the address
// keeps bytes that are not UTF-8 percent-encoded, where the local-file
// string would have replaced them.
std::string LocalFileBytes(const QUrl& u) {
  if (!u.host().isEmpty()) return QFile::encodeName(u.toLocalFile()).toStdString();
  return QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// Drops on the source pane.
class DropFilter : public QObject {
 public:
  DropFilter(TForm1& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DragEnter) {
      auto* e = static_cast<QDragEnterEvent*>(event);
      if (e->mimeData()->hasUrls()) e->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      std::vector<std::string> files;
      for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files.push_back(LocalFileBytes(u));
      e->acceptProposedAction();
      HandleDropFiles(form_, files);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm1& form_;
};

}  // namespace

void TForm1::AcceptDroppedFiles() {
  ScrollBox1->installEventFilter(new DropFilter(*this));
  ScrollBox1->viewport()->installEventFilter(new DropFilter(*this));
}

void TForm1::ConnectPaneMouse() {
  // Entering a pane closes the zoom edit and the tool bar's hover frame.
  const auto enterPane = [this] {
    if (SkinEdit1 && SkinEdit1->isVisible()) {
      SkinEdit1->hide();
      writezoomvalue();
    }
    SetShown(highlight, false);
  };
  PaintBox1->OnMouseEnter = enterPane;
  PaintBox2->OnMouseEnter = enterPane;
  Image2->OnMouseEnter = [this] {
    if (SkinEdit1 && SkinEdit1->isVisible()) SkinEdit1->hide();
    writezoomvalue();
  };
  Image1->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { Image1MouseDown(b, p); };
  Image1->OnMouseMove = [this](QPoint p) { Image1MouseMove(p); };
  Image1->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { Image1MouseUp(b, p); };
  Image1->OnDoubleClick = [this] { Image1DblClick(); };
  Image2->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { Image2MouseDown(b, p); };
  Image2->OnMouseMove = [this](QPoint p) { Image2MouseMove(p); };
  Image2->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { Image2MouseUp(b, p); };
  Image2->OnDoubleClick = [this] { Image2DblClick(); };
}

void TForm1::TakeDragStart(QPoint screen) {
  // A still pointer: the inertia's next tick finds nothing to move and stops.
  PanVelocityX = PanVelocityY = 0;
  DragStartX = screen.x();
  DragStartY = screen.y();
}

// ---- Source pane ----

void TForm1::Image1MouseDown(Qt::MouseButton button, QPoint screen) {
  if (Model.FullScreenShown) return;
  if (Model.CropMode) {
    CropPress(true, screen);
    return;
  }
  if (button == Qt::LeftButton) Model.Panning = true;
  TakeDragStart(screen);
  if (button == Qt::RightButton && !rt::Form1.Busy) PopupActionBar1->popup(screen);
}

void TForm1::Image1MouseMove(QPoint screen) {
  if (rt::Form1.SuppressProgress) return;
  if (Model.CropMode && Model.CropSelecting) {
    CropMove(screen);
    return;
  }
  if (Model.Panning) PanMove(screen);
}

void TForm1::Image1MouseUp(Qt::MouseButton, QPoint screen) {
  if (Model.CropMode) {
    if (Model.CropSelecting) CropRelease(screen);
    return;
  }
  Model.Panning = false;
  if (InertiaStarts(PanVelocityX, PanVelocityY, kSourceInertiaThreshold)) AccelTimer.SetInterval(kInertiaTickMs);
}

// ---- Drawing pane ----

void TForm1::Image2MouseDown(Qt::MouseButton button, QPoint screen) {
  if (RetouchMouseDown(button, screen)) return;  // the retouch brush first
  if (Model.FullScreenShown) return;
  Model.ShowDrawingHint = false;
  if (Model.CropMode) {
    if (!rt::Form1.Busy && !rt::Form1.ManualBrushMode) CropPress(false, screen);
    return;
  }
  if (button == Qt::LeftButton && !rt::Form1.ManualBrushMode) {
    const QPoint at = DrawingPixelAt(screen);
    if (Form9 && Form9->isVisible() && Form9->StartTextDrag(at.x(), at.y())) {
      Model.DraggingText = true;
    } else {
      Model.Panning = true;
      TakeDragStart(screen);
    }
  }
  if (button == Qt::RightButton && !rt::Form1.Busy) PopupActionBar2->popup(screen);
}

QPoint TForm1::DrawingPixelAt(QPoint screen) const {
  const QPoint local = Image2->mapFromGlobal(screen);
  const int zoom = std::max(1, Zoom());
  return QPoint(local.x() * 100 / zoom, local.y() * 100 / zoom);
}

void TForm1::Image2MouseMove(QPoint screen) {
  if (rt::Form1.SuppressProgress) return;
  if (Model.CropMode && Model.CropSelecting) {
    CropMove(screen);
    return;
  }
  if (Model.DraggingText) {
    if (Form9) {
      const QPoint at = DrawingPixelAt(screen);
      Form9->DragTextTo(at.x(), at.y());
    }
    return;
  }
  if (Model.Panning) PanMove(screen);
  RetouchMouseMove(screen);  // after the pan, which it leaves alone
}

void TForm1::Image2MouseUp(Qt::MouseButton, QPoint screen) {
  Model.Panning = false;
  Model.DraggingText = false;
  if (RetouchMouseUp()) return;  // before any other branch
  if (rt::Form1.Busy || rt::Form4.PreviewBusyEffect != 0) return;
  if (Model.CropMode) {
    if (Model.CropSelecting) CropRelease(screen);
    return;
  }
  if (InertiaStarts(PanVelocityX, PanVelocityY, kDrawingInertiaThreshold)) AccelTimer.SetInterval(kInertiaTickMs);
}

}  // namespace quill::app

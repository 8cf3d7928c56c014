// The main window's panes: building them, the layout pass of every resize
// (the arithmetic is pane_layout's), the pane backgrounds, centring and
// bounding the pictures, and the refreshes while effects paint.
#include "app/main/main_window.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "app/eventloop/pump.h"
#include "app/main/style_model.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kToolbarHeight = 50;

// A one-pixel outline around a control (clear inside, grey 91 until a
// style gives its pen).
class FrameShape : public QWidget {
 public:
  explicit FrameShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QColor Pen{91, 91, 91};

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.setPen(Pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, width() - 1, height() - 1);
  }
};

void Place(QWidget* w, const PaneRect& r) {
  if (w) w->setGeometry(r.Left, r.Top, r.Width, r.Height);
}

PaneRect RectOf(const QWidget* w) { return {w->x(), w->y(), w->width(), w->height()}; }

// The panes take their colours from the checked style item.
PaneStyle StyleOfPanes() {
  switch (PaneSkin(TheStyleChecks())) {
    case kSkinObsidian: return PaneStyle::Obsidian;
    case kSkinCharcoal: return PaneStyle::Charcoal;
    default: return PaneStyle::Slate;
  }
}

// The right-hand reflection of each style starts a little left of the
// zoom-out icon: 2 pixels for Charcoal, 0 for Slate, 1 to the right for
// Obsidian.
constexpr int kRightReflectionShift[3] = {-2, 0, 1};

}  // namespace

void TForm1::BuildPanes() {
  // Bottom of the stack first: the frames, the split bar, then the panes
  // (each overlaps the bar by a pixel) and the toolbar above the bar.
  Shape1 = new FrameShape(client_);
  Shape2 = new FrameShape(client_);
  Shape3 = new FrameShape(client_);
  Shape4 = new FrameShape(client_);
  Shape1->setObjectName("Shape1");
  Shape2->setObjectName("Shape2");
  Shape3->setObjectName("Shape3");
  Shape4->setObjectName("Shape4");
  BuildSplitBar();

  ScrollBox1 = new PaneBox(rt::Form1.Image1, client_);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox2 = new PaneBox(rt::Form1.Image2, client_);
  ScrollBox2->setObjectName("ScrollBox2");
  PaintBox1 = ScrollBox1->PaintBox;
  PaintBox1->setObjectName("PaintBox1");
  PaintBox2 = ScrollBox2->PaintBox;
  PaintBox2->setObjectName("PaintBox2");
  Image1 = ScrollBox1->Image;
  Image1->setObjectName("Image1");
  Image2 = ScrollBox2->Image;
  Image2->setObjectName("Image2");
  PaintBox1->Describe = [this] { return DescribeBackground(true); };
  PaintBox2->Describe = [this] { return DescribeBackground(false); };
  ConnectPaneMouse();
  BuildBusyCovers();

  Panel1 = new QFrame(client_);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(kToolbarHeight);
  highlight = new QWidget(Panel1);
  highlight->setObjectName("highlight");
  highlight->hide();
  Panel1->setMouseTracking(true);
  Panel1->installEventFilter(this);
  menu_container_->raise();
}

void TForm1::SetShapePens(const QColor& Pen) {
  for (QWidget* w : {Shape1, Shape2, Shape3, Shape4}) {
    auto* shape = static_cast<FrameShape*>(w);
    if (shape->Pen != Pen) {
      shape->Pen = Pen;
      shape->update();
    }
  }
}

PaneBackgroundInput TForm1::DescribeBackground(bool source) const {
  const PicturePane* image = source ? Image1 : Image2;
  PaneBackgroundInput in;
  in.WindowWidth = frameGeometry().width();
  in.Style = StyleOfPanes();
  in.PictureVisible = !image->isHidden();
  in.Picture = RectOf(image);
  in.SourcePane = source;
  in.ContinuousZoom = Timer3.Interval() != 0;
  return in;
}

void TForm1::FormResize() {
  if (!client_) return;
  LayoutInput in;
  in.ClientWidth = client_->width();
  in.ClientHeight = client_->height();
  in.MenuHeight = menu_container_->sizeHint().height();
  in.ToolbarHeight = Panel1->height();
  in.StatusHeight = Panel2->height();
  in.SplitOffset = Model.SplitOffset;
  in.ToolbarInset = Panel1->width() - Panel1->contentsRect().width();
  in.ZoomEditWidth = SkinEdit1->width();
  in.StopPercentText = rt::Form1.StopPercentEdit.Caption;
  StopPercentEdit->adjustSize();
  in.StopPercentWidth = StopPercentEdit->width();
  const LayoutResult r = FormResizeLayout(in);
  Model.SplitOffset = r.SplitOffset;

  menu_container_->setGeometry(0, 0, in.ClientWidth, in.MenuHeight);
  Place(ResizeImage, r.ResizeImage);
  Place(Panel1, r.Panel1);
  const int iconTop = (Panel1->height() - 32) / 2;
  if (icon17) icon17->move(r.icon17Left, icon17->y() ? icon17->y() : iconTop);
  if (icon16) icon16->move(r.icon16Left, icon16->y() ? icon16->y() : iconTop);
  if (icon15) icon15->move(r.icon15Left, icon15->y() ? icon15->y() : iconTop);
  for (int pair = 0; pair < 3; ++pair)
    if (QWidget* right = Reflections[static_cast<size_t>(2 * pair + 1)])
      right->move(r.icon15Left + kRightReflectionShift[pair], 0);
  const int textTop = (Panel1->height() - SkinEdit1->sizeHint().height()) / 2;
  SkinEdit1->move(r.SkinEdit1Left, textTop);
  Label2->adjustSize();
  Label2->move(r.Label2Left, (Panel1->height() - Label2->height()) / 2);
  Place(ScrollBox2, r.ScrollBox2);
  Place(ScrollBox1, r.ScrollBox1);
  CenterImages();
  Place(Panel2, r.Panel2);
  ResizeImage->update();
  Place(Shape3, r.Shape3);
  Place(Shape2, r.Shape2);
  Place(Shape1, r.Shape1);
  Place(Shape4, r.Shape4);
  PlaceBusyCover(false);
  StopCursor->move(r.StopCursorLeft, r.StopCursorTop);
  StopCursor->raise();
  StopPercentEdit->move(r.StopPercentEditLeft, (Panel2->height() - StopPercentEdit->height()) / 2);
}

void TForm1::FormPaint() {
  // The split bar takes the style's window colour whenever it paints.
  writezoomvalue();
}

void TForm1::RefreshBackgrounds() {
  PaintBox1->update();
  PaintBox2->update();
}

void TForm1::CenterImages() {
  if (rt::Form1.ManualBrushMode) return;
  for (PaneBox* pane : {ScrollBox1, ScrollBox2}) {
    PicturePane* image = pane->Image;
    image->FollowBitmap();
    image->move(CentredPosition(pane->width(), image->width()), CentredPosition(pane->height(), image->height()));
  }
  PaintBox2->repaint();
  PaintBox1->repaint();
  ProcessMessages();
}

void TForm1::BoundImages() {
  for (PaneBox* pane : {ScrollBox1, ScrollBox2}) {
    PicturePane* image = pane->Image;
    image->move(BoundPosition(image->x(), pane->width(), image->width()),
                BoundPosition(image->y(), pane->height(), image->height()));
  }
}

void TForm1::ImagesNaturalSize() {
  // Each picture keeps its centre, as a zoom change does: undo and redo go
  // to natural size and back to the zoom, and with the retouch brush on
  // (no centring after them) a picture that grew from its corner came back
  // off-centre with its bottom cut by the pane.
  for (PicturePane* image : {Image1, Image2}) {
    const QSize old = image->size();
    image->SetNaturalSize(true);
    image->move(KeepCentre(image->x(), old.width(), image->width()),
                KeepCentre(image->y(), old.height(), image->height()));
  }
}

void TForm1::RefreshDrawing() {
  // Effects call this often while they paint: the backgrounds (and the
  // shadow) are rebuilt only when a picture's size or visibility changed.
  bool moved = Image1->FollowBitmap();
  moved = Image2->FollowBitmap() || moved;
  if (Image2->isHidden() == rt::Form1.Image2Visible) {
    Image2->setVisible(rt::Form1.Image2Visible);
    moved = true;
  }
  Image2->update();
  Image1->update();
  if (moved) RefreshBackgrounds();
}

}  // namespace quill::app

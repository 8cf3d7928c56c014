// The panes on the real main window, offscreen: the layout pass places them
// by hand, the pictures sit at stored size x zoom and keep their centre
// through a zoom change, nothing moves while busy or in retouch mode, the
// zoom edit, wheel and icons, the split bar, the stop marker, the shadow
// while continuous zoom runs, and panning bounded by the panes.
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

#include "app/main/main_window.h"
#include "app/main/pane_layout.h"
#include "app/main/picture_pane.h"
#include "imaging/runtime.h"

using namespace quill;
using namespace quill::app;

namespace {

// Gives both panes a picture of w x h, as an open would (natural size,
// zoom 100, centred).
void Load(TForm1& form, int w, int h) {
  rt::Form1.Image1 = Bitmap(w, h);
  rt::Form1.Image2 = Bitmap(w, h);
  form.Model.SourceWidth = rt::Form1.DrawingWidth = w;
  form.Model.SourceHeight = rt::Form1.DrawingHeight = h;
  form.ImagesNaturalSize();
  form.TrackBar3->setValue(100);
  form.CenterImages();
}

QPoint Centre(const QWidget* w) { return w->geometry().center(); }

}  // namespace

class PanesWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form_;

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }
  void init() {
    rt::ResetRuntimeState();
    form_ = std::make_unique<TForm1>(QStringList{});
    form_->resize(1000, 700);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->FormResize();
  }
  void cleanup() {
    form_.reset();
    rt::ResetRuntimeState();
  }

  // Every resize runs the layout pass on the client area.
  void resizePlacesThePanesByHand() {
    TForm1& f = *form_;
    for (int width : {1000, 1001, 800}) {
      f.resize(width, 640);
      QTRY_COMPARE(f.centralWidget()->width(), width);
      LayoutInput in;
      in.ClientWidth = f.centralWidget()->width();
      in.ClientHeight = f.centralWidget()->height();
      in.MenuHeight = f.ActionMainMenuBar1->parentWidget()->sizeHint().height();
      in.ToolbarHeight = f.Panel1->height();
      in.StatusHeight = f.Panel2->height();
      in.ToolbarInset = f.Panel1->width() - f.Panel1->contentsRect().width();
      in.ZoomEditWidth = f.SkinEdit1->width();
      const LayoutResult r = FormResizeLayout(in);
      QCOMPARE(f.ScrollBox1->geometry(), QRect(r.ScrollBox1.Left, r.ScrollBox1.Top, r.ScrollBox1.Width, r.ScrollBox1.Height));
      QCOMPARE(f.ScrollBox2->geometry(), QRect(r.ScrollBox2.Left, r.ScrollBox2.Top, r.ScrollBox2.Width, r.ScrollBox2.Height));
      QCOMPARE(f.Panel2->geometry().top(), r.Panel2.Top);
      QCOMPARE(f.ResizeImage->x(), r.ResizeImage.Left);
      QCOMPARE(f.PaintBox1->size(), f.ScrollBox1->size());
      // Stop marker at 100 %: 15 px inside the status strip's right edge.
      QCOMPARE(f.StopCursor->x(), f.Panel2->width() - 15);
    }
  }

  // The stop value shows on the status strip wherever the marker is: right
  // of it, or left of it where the right side has no room (at 100 %, the
  // value the program starts with). Placed by the layout pass, by a drag of
  // the marker and by the reset after a declined stop.
  void stopValueStaysOnTheStatusStrip() {
    TForm1& f = *form_;
    rt::Form1.StopCursor.Visible = rt::Form1.StopPercentEdit.Visible = true;
    f.SyncStatusBar();
    const auto onStrip = [&f](const char* why) {
      const QRect label = f.StopPercentEdit->geometry();
      QVERIFY2(f.Panel2->rect().contains(label), why);
      QVERIFY2(!label.intersects(f.StopCursor->geometry()), why);
      QCOMPARE(f.StopPercentEdit->text(), QString::fromStdString(rt::Form1.StopPercentEdit.Caption));
    };
    for (int width : {1000, 801}) {
      f.resize(width, 640);
      QTRY_COMPARE(f.centralWidget()->width(), width);
      onStrip("laid out at 100 %");
    }
    // Dragged: the pointer's place in the strip sets the marker (the window
    // wholly on the test screen, where the pointer can reach).
    f.move(0, 0);
    f.resize(780, 640);
    QTRY_COMPARE(f.centralWidget()->width(), 780);
    const struct {
      const char* why;
      int x;  // in the strip, from its right edge when negative
      const char* value;  // nullptr: somewhere between
      bool right;  // the value right of the marker
    } drags[] = {
        {"the middle", 300, nullptr, true},
        {"the far right", -1, "100", false},
        {"just short of it, where the right side has no room", -20, nullptr, false},
        {"the far left", 0, "1", true},
    };
    QTest::mousePress(f.StopCursor, Qt::LeftButton);
    for (const auto& d : drags) {
      const int x = d.x < 0 ? f.Panel2->width() + d.x : d.x;
      QCursor::setPos(f.Panel2->mapToGlobal(QPoint(x, 5)));
      QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QCursor::pos(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(f.StopCursor, &move);
      if (d.value) QCOMPARE(QString::fromStdString(rt::Form1.StopPercentEdit.Caption), QString(d.value));
      else QVERIFY(rt::Form1.StopPercentEdit.Caption != "100" && rt::Form1.StopPercentEdit.Caption != "1");
      onStrip(d.why);
      QCOMPARE(f.StopPercentEdit->x() > f.StopCursor->x(), d.right);
    }
    QTest::mouseRelease(f.StopCursor, Qt::LeftButton);
    rt::Form1.StopPercentEdit.Caption = "100";
    f.ResetStopMarker();
    onStrip("back at 100 after a declined stop");
  }

  // Natural size at 100 %; a zoom change sizes both pictures to stored x
  // zoom div 100 and keeps their centres; the zoom text follows.
  void zoomSizesThePicturesAndKeepsTheirCentres() {
    TForm1& f = *form_;
    Load(f, 301, 201);
    QCOMPARE(f.Image1->size(), QSize(301, 201));
    const QPoint c1 = Centre(f.Image1), c2 = Centre(f.Image2);
    f.TrackBar3->setValue(50);
    QCOMPARE(f.Image1->size(), QSize(150, 100));
    QCOMPARE(f.Image2->size(), QSize(150, 100));
    QVERIFY((Centre(f.Image1) - c1).manhattanLength() <= 2);
    QVERIFY((Centre(f.Image2) - c2).manhattanLength() <= 2);
    QCOMPARE(f.Label2->text(), QString("50 %"));
    QCOMPARE(f.SkinEdit1->text(), QString("50"));
    // Larger than its pane: centred with negative coordinates, pane covered.
    f.TrackBar3->setValue(1000);
    QVERIFY(f.Image1->x() < 0 && f.Image1->y() < 0);
    QVERIFY(f.Image1->geometry().contains(f.ScrollBox1->rect()));
  }

  // While busy a zoom change leaves the pictures alone (the picture-change
  // wrap relies on it) but the slider and its text still change.
  void busyZoomLeavesThePictures() {
    TForm1& f = *form_;
    Load(f, 300, 200);
    const QRect before = f.Image2->geometry();
    rt::Form1.Busy = true;
    f.TrackBar3->setValue(200);
    QCOMPARE(f.Image2->geometry(), before);
    QCOMPARE(f.Label2->text(), QString("200 %"));
    f.FormMouseWheel(-120);  // wheel while busy: nothing
    QCOMPARE(f.TrackBar3->value(), 200);
    rt::Form1.Busy = false;
    f.FormMouseWheel(-120);
    QCOMPARE(f.TrackBar3->value(), 198);
  }

  // While an effect runs at natural size the drawing control follows its
  // bitmap; in the stretched view it keeps the size the zoom gave it.
  void naturalSizeFollowsTheBitmap() {
    TForm1& f = *form_;
    Load(f, 300, 200);
    rt::Form1.Image2 = Bitmap(50, 40);
    f.RefreshDrawing();
    QCOMPARE(f.Image2->size(), QSize(50, 40));
    f.TrackBar3->setValue(50);  // stretched: stored 300 x 200 at 50 %
    QCOMPARE(f.Image2->size(), QSize(150, 100));
    rt::Form1.Image2 = Bitmap(70, 70);
    f.RefreshDrawing();
    QCOMPARE(f.Image2->size(), QSize(150, 100));
    // A hidden drawing casts no shadow.
    rt::Form1.Image2Visible = false;
    f.RefreshDrawing();
    QVERIFY(f.Image2->isHidden());
    f.PaintBox2->Rebuild();
    const Bitmap hidden = f.PaintBox2->Painted();
    rt::Form1.Image2Visible = true;
    f.RefreshDrawing();
    f.PaintBox2->Rebuild();
    const QRect pic = f.Image2->geometry();
    QVERIFY(f.PaintBox2->Painted().Pixel(pic.center().x(), pic.bottom() + 1) !=
            hidden.Pixel(pic.center().x(), pic.bottom() + 1));
  }

  void retouchModeKeepsThePicturesWhereTheyAre() {
    TForm1& f = *form_;
    Load(f, 300, 200);
    f.Image2->move(3, 4);
    rt::Form1.ManualBrushMode = true;
    f.CenterImages();
    QCOMPARE(f.Image2->pos(), QPoint(3, 4));
    rt::Form1.ManualBrushMode = false;
    f.CenterImages();
    QCOMPARE(f.Image2->pos(), QPoint(f.ScrollBox2->width() / 2 - 150, f.ScrollBox2->height() / 2 - 100));
  }

  void zoomEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("250 sets 250 % and hides the edit") << "250" << 250 << true;
    QTest::newRow("0 changes nothing") << "0" << 100 << false;
    QTest::newRow("1001 changes nothing") << "1001" << 100 << false;
    QTest::newRow("nothing changes nothing") << "" << 100 << false;
  }
  void zoomEdit() {
    QFETCH(QString, text);
    TForm1& f = *form_;
    Load(f, 300, 200);
    f.Label2Click();
    QVERIFY(f.SkinEdit1->isVisible());
    QCOMPARE(f.SkinEdit1->text(), QString("100"));
    f.SkinEdit1->setText(text);
    QTest::keyClick(f.SkinEdit1, Qt::Key_Return);
    QTEST(f.TrackBar3->value(), "zoom");
    QTEST(f.SkinEdit1->isHidden(), "hidden");
    // Esc closes it without a change.
    f.Label2Click();
    QTest::keyClick(f.SkinEdit1, Qt::Key_Escape);
    QVERIFY(f.SkinEdit1->isHidden());
  }

  // The zoom-100 icon: left button 100 % and centred; right button fits
  // the wider pane (4000 x 3000 in a pane some 490 px wide: 12 %).
  void zoomIcons() {
    TForm1& f = *form_;
    Load(f, 4000, 3000);
    f.ZoomIconPress(kZoom100Icon, Qt::RightButton);
    f.ZoomIconRelease(kZoom100Icon, Qt::RightButton);
    const PaneBackground* wider = f.ScrollBox1->width() > f.ScrollBox2->width() ? f.PaintBox1 : f.PaintBox2;
    const int fit = FitZoomValue(wider->width(), wider->height(), 4000, 3000);
    QVERIFY(fit > 5 && fit < 20);
    QCOMPARE(f.TrackBar3->value(), fit);
    QVERIFY(QRect(QPoint(), f.ScrollBox2->size()).contains(f.Image2->geometry()));
    f.ZoomIconRelease(kZoomInIcon, Qt::RightButton);
    QCOMPARE(f.TrackBar3->value(), fit + 100);
    f.ZoomIconRelease(kZoom100Icon, Qt::LeftButton);
    QCOMPARE(f.TrackBar3->value(), 100);
    QCOMPARE(f.Image2->size(), QSize(4000, 3000));
    // The opening's fit never enlarges.
    Load(f, 150, 100);
    f.FitZoom();
    QCOMPARE(f.TrackBar3->value(), 100);
    Load(f, 4000, 3000);
    f.FitZoom();
    QCOMPARE(f.TrackBar3->value(), fit);
  }

  // Continuous zoom runs from the icon's press to its release; while it runs
  // the backgrounds are stripes only, and the release resets its state.
  void continuousZoomPaintsNoShadow() {
    TForm1& f = *form_;
    Load(f, 300, 200);
    f.PaintBox2->Rebuild();
    const Bitmap withShadow = f.PaintBox2->Painted();
    f.ZoomIconPress(kZoomInIcon, Qt::LeftButton);
    QCOMPARE(f.Timer3.Interval(), kIconZoomTickMs);
    f.PaintBox2->Rebuild();
    const QRect pic = f.Image2->geometry();
    const int x = pic.left() + pic.width() / 2, y = pic.bottom() + 1;  // just below the picture
    QVERIFY(f.PaintBox2->Painted().Pixel(x, y) != withShadow.Pixel(x, y));
    f.Timer3Timer();
    QCOMPARE(f.TrackBar3->value(), 103);
    f.ZoomIconRelease(kZoomInIcon, Qt::LeftButton);
    QCOMPARE(f.Timer3.Interval(), 0);
    QCOMPARE(f.Model.ZoomStep, 1);
    QCOMPARE(f.Model.ZoomDirection, kZoomNone);
    QCOMPARE(f.TrackBar3->value(), 103);  // the left button adds no step
  }

  // Double-click and release centre the split; a plain release sets it
  // from the release position; dragging far past an edge is clamped.
  void splitBar() {
    TForm1& f = *form_;
    const int cw = f.centralWidget()->width();
    f.ResizeImageMouseUp(4 - 100);  // 100 px left of the bar's middle
    QCOMPARE(f.Model.SplitOffset, 100);
    QCOMPARE(f.ScrollBox1->width(), cw / 2 - 100 - 7);
    f.ResizeImageDblClick();
    f.ResizeImageMouseUp(-300);
    QCOMPARE(f.Model.SplitOffset, 0);
    f.ResizeImageMouseUp(100000);
    QCOMPARE(f.Model.SplitOffset, 10 - cw / 2);
    QCOMPARE(f.ScrollBox2->width(), 2 + cw % 2);
    // The guide line follows the drag only while the left button is down.
    f.ResizeImageMouseMove(-50, false);
    QCOMPARE(f.PaintBox1->Guide(), -1);
    f.ResizeImageMouseMove(30, true);
    QCOMPARE(f.PaintBox2->Guide(), 22);
  }

  // Right, Left, then Up/Down/Space move the split, even while busy.
  void splitKeys() {
    TForm1& f = *form_;
    const int cw = f.centralWidget()->width();
    rt::Form1.Busy = true;
    QTest::keyRelease(&f, Qt::Key_Right);
    QCOMPARE(f.Model.SplitOffset, 10 - cw / 2);
    QCOMPARE(f.ScrollBox2->width(), 2 + cw % 2);
    QTest::keyRelease(&f, Qt::Key_Left);
    QCOMPARE(f.Model.SplitOffset, cw / 2 - 10);
    QCOMPARE(f.ScrollBox1->width(), 3);
    QTest::keyRelease(&f, Qt::Key_Space);
    QCOMPARE(f.Model.SplitOffset, 0);
    rt::Form1.Busy = false;
  }

  // Holding a keypad zoom key zooms continuously until it comes up; other
  // keys are ignored meanwhile.
  void keypadZoomKeys() {
    TForm1& f = *form_;
    QTest::keyPress(&f, Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(f.Model.ZoomKeyHeld);
    QCOMPARE(f.Timer3.Interval(), kKeyZoomTickMs);
    QCOMPARE(f.Model.ZoomDirection, kZoomIn);
    f.Timer3Timer();
    f.Timer3Timer();
    QCOMPARE(f.Model.ZoomStep, 3);
    QTest::keyRelease(&f, Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(!f.Model.ZoomKeyHeld);
    QCOMPARE(f.Timer3.Interval(), 0);
    QCOMPARE(f.Model.ZoomStep, 3);  // a key release keeps the step count
  }

  // Esc while busy asks to stop (the headless host answers OK), but not
  // while a keypad zoom key is held.
  void escapeIsIgnoredWhileAZoomKeyIsHeld() {
    TForm1& f = *form_;
    QTest::keyPress(&f, Qt::Key_Minus, Qt::KeypadModifier);
    rt::Form1.Busy = true;
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!rt::Form2.StopRequested);
    rt::Form1.Busy = false;
    QTest::keyRelease(&f, Qt::Key_Minus, Qt::KeypadModifier);
    rt::Form1.Busy = true;
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(rt::Form2.StopRequested);
    rt::Form1.Busy = false;
  }

  // A pan moves both pictures together and stops at the panes' edges; a
  // horizontal fling starts no inertia.
  void panningIsBounded() {
    TForm1& f = *form_;
    Load(f, 300, 200);
    f.Image1MouseDown(Qt::LeftButton, QPoint(500, 500));
    f.Image1MouseMove(QPoint(520, 510));
    QCOMPARE(f.PanVelocityX, 40);
    const QPoint moved = f.Image1->pos();
    f.Image1MouseMove(QPoint(5520, 5510));
    QCOMPARE(f.Image1->pos(), QPoint(f.ScrollBox1->width() - 300, f.ScrollBox1->height() - 200));
    QCOMPARE(f.Image2->pos(), QPoint(f.ScrollBox2->width() - 300, f.ScrollBox2->height() - 200));
    QVERIFY(moved != f.Image1->pos());
    f.Image1MouseMove(QPoint(5600, 5510));  // dy = 0
    f.Image1MouseUp(Qt::LeftButton);
    QCOMPARE(f.AccelTimer.Interval(), 0);
    QVERIFY(!f.Model.Panning);
  }
};

QTEST_MAIN(PanesWindowTest)
#include "panes_window_test.moc"

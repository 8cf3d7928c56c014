// The retouch brush as the user meets it: the whole program up with a
// picture, the parameters window's retouch button, the retouch window's
// controls, strokes pressed, dragged and released on the drawing pane, the
// wheel and the zoom, undo after strokes, and the mode ended mid-stroke.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/windows.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;
using quill::test::SamePixels;

namespace {

QAction* Command(const char* name) { return Form1->findChild<QAction*>(name); }

QPushButton* RetouchButton() { return Form4->findChild<QPushButton*>("Button4"); }

// The largest channel difference between two pictures of one size inside
// r (or outside it).
int LargestDifference(const Bitmap& a, const Bitmap& b, const QRect& r, bool inside) {
  int most = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (r.contains(x, y) != inside) continue;
      const uint8_t* p = a.ScanLine(y) + 3 * x;
      const uint8_t* q = b.ScanLine(y) + 3 * x;
      for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(p[k] - q[k]));
    }
  return most;
}

// The mean channel difference of two pictures of one size.
double MeanDifference(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < 3 * a.Width(); ++x) sum += std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]);
  return sum / (3.0 * a.Width() * a.Height());
}

// The program's host, except that the first pump inside an effect under the
// brush throws.
class ThrowingHost : public rt::Host {
 public:
  ThrowingHost() : inner_(rt::host()) { rt::SetHost(this); }
  ~ThrowingHost() override { rt::SetHost(&inner_); }
  bool thrown = false;

  void ProcessMessages() override {
    if (!thrown && rt::Form1.Busy && rt::Form1.ManualBrushMode && !Form4->isVisible()) {
      thrown = true;
      throw std::runtime_error("out of paint");
    }
    inner_.ProcessMessages();
  }
  void RefreshDrawing() override { inner_.RefreshDrawing(); }
  void RefreshPreview() override { inner_.RefreshPreview(); }
  void StatusChanged() override { inner_.StatusChanged(); }
  void ShowParametersWindow() override { inner_.ShowParametersWindow(); }
  void ArmPreviewTimer(int ms) override { inner_.ArmPreviewTimer(ms); }
  void ShowMessage(const std::string& text) override { inner_.ShowMessage(text); }
  void SetBusyCursor(bool busy) override { inner_.SetBusyCursor(busy); }
  void ResetStopMarker() override { inner_.ResetStopMarker(); }
  void CenterImages() override { inner_.CenterImages(); }

 private:
  rt::Host& inner_;
};

}  // namespace

class RetouchWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // The program past its first idle with Picture opened and the parameters
  // window shown.
  void OpenPicture(const Bitmap& Picture) {
    RunMainLoopFor(50);
    QVERIFY(LoadImageFile(*Form1, WritePicture(dir_, "photo.png", Picture)));
    Form1->SetZoom(100);
    rt::host().ShowParametersWindow();
    QVERIFY(Form4->isVisible());
  }
  // The effect chosen through the parameters model, as its list row does.
  void Choose(int effect) {
    ListBox1Click(Form4->Params, RowOfEffect(effect));
    rt::Form2.StopRequested = false;
  }
  // Retouch mode on with the parameters window's button.
  void ModeOn() {
    QVERIFY(RetouchButton());
    QTest::mouseClick(RetouchButton(), Qt::LeftButton);
    QVERIFY(rt::Form1.ManualBrushMode);
  }
  // A stroke on the drawing pane: press at the first point, drag through
  // the others with the left button, release at the last; positions in
  // drawing pane pixels. Back when the stroke has ended.
  void Stroke(const std::vector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Form1->Image2, button, {}, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(points[i]), Form1->Image2->mapToGlobal(QPointF(points[i])),
                       Qt::NoButton, button, Qt::NoModifier);
      QApplication::sendEvent(Form1->Image2, &move);
    }
    QTest::mouseRelease(Form1->Image2, button, {}, points.back());
    RunMainLoopFor(20);  // the idle after the stroke
  }
  void Drag(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), Form1->Image2->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1->Image2, &move);
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // The button switches the mode on: the window shows, the drawing pane
  // takes the round cursor of size 99 at 100 % (side 83), the mask is the
  // drawing's size and the drawing enters the history; pressed again it
  // switches everything back.
  void retouchButtonSwitchesTheMode() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    const int pos = Form1->History.HistoryPos;
    ModeOn();
    QVERIFY(Form13->isVisible());
    QCOMPARE(Form13->windowTitle(), QString("Retouch brush"));
    QCOMPARE(Form13->TrackBar1->value(), 99);
    QCOMPARE(Form13->TrackBar2->value(), 100);
    QCOMPARE(Form1->Image2->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(Form1->Image2->cursor().pixmap().size(), QSize(83, 83));
    QCOMPARE(Form1->Image2->cursor().hotSpot(), QPoint(41, 41));
    QCOMPARE(Retouch().Mask.Width(), 160);
    QCOMPARE(Retouch().Mask.Height(), 120);
    QCOMPARE(Form1->History.HistoryPos, pos + 1);
    QVERIFY(!rt::Form4.Image12.Visible && !rt::Form4.Image13.Visible);

    QTest::mouseClick(RetouchButton(), Qt::LeftButton);
    QVERIFY(!rt::Form1.ManualBrushMode);
    QVERIFY(!Form13->isVisible());
    QCOMPARE(Form1->Image2->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(Retouch().Mask.Empty());
  }

  // The cursor's rings and cross: white outer ring, black inner ring and a
  // black cross of 7 pixels on the hotspot, transparent elsewhere.
  void cursorPicture() {
    Started s;
    OpenPicture(test::MakeTestPicture(100, 80, 3));
    ModeOn();
    const QImage c = Form13->CursorPicture();
    QCOMPARE(c.size(), QSize(83, 83));
    const int m = 83 / 2;
    QCOMPARE(qAlpha(c.pixel(m, m)), 255);
    QCOMPARE(qRed(c.pixel(m, m)), 0);
    QCOMPARE(qAlpha(c.pixel(m, m - 3)), 255);
    QCOMPARE(qAlpha(c.pixel(m, m + 3)), 255);
    QCOMPARE(qAlpha(c.pixel(m, m + 4)), 0);  // the line's end is left out
    QCOMPARE(qAlpha(c.pixel(m - 3, m)), 255);
    QCOMPARE(qAlpha(c.pixel(m + 4, m)), 0);
    QCOMPARE(qAlpha(c.pixel(m + 20, m + 20)), 0);  // inside the circle
    QCOMPARE(qAlpha(c.pixel(0, 0)), 0);  // outside it
    QCOMPARE(c.pixel(0, m), qRgba(255, 255, 255, 255));  // the outer ring
    QCOMPARE(c.pixel(1, m), qRgba(0, 0, 0, 255));  // the inner ring
  }

  // A stroke across the drawing's left half: the painted area takes the
  // effect, the rest of the drawing stays byte for byte; the status label
  // names the effect; the parameters window is closed; one undo takes the
  // stroke back.
  void strokePaintsTheEffectAndUndoTakesItBack() {
    Started s;
    OpenPicture(test::MakeTestPicture(200, 120, 3));
    Choose(19);
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    const int pos = Form1->History.HistoryPos;
    Form13->TrackBar1->setValue(29);  // a 30-pixel brush
    Stroke({{40, 20}, {40, 40}, {40, 60}, {40, 80}, {40, 100}});
    QVERIFY(!Form4->isVisible());
    QVERIFY(!Form1->Model.ManualBrushStrokeActive);
    QVERIFY(!rt::Form1.Busy);
    QCOMPARE(Form1->History.HistoryPos, pos + 1);
    QCOMPARE(Form1->Label4->text(), Form4->Edit1->text() + "   ");
    // Marks from x 25 to 54 and y 5 to 114, widened by 10.
    const QRect box(QPoint(15, 0), QPoint(63, 119));
    QCOMPARE(LargestDifference(rt::Form1.Image2, before, box, false), 0);
    QVERIFY(LargestDifference(rt::Form1.Image2, before, QRect(35, 30, 10, 60), true) > 20);
    QVERIFY(Retouch().Mask.Untouched());

    Command("Cancel1")->trigger();
    QCOMPARE(Form1->History.HistoryPos, pos);
    // The history keeps JPEG pictures: back within its loss.
    QVERIFY(MeanDifference(rt::Form1.Image2, before) < 3.0);
    QVERIFY(rt::Form1.ManualBrushMode);
  }

  // With the brush on, undo and redo leave both pictures where they were at
  // any zoom (nothing centres them then): a picture larger than its pane at
  // 100 % shown at the fitted zoom, the pictures panned off the middle.
  void undoAndRedoLeaveThePicturesInPlace() {
    Started s;
    OpenPicture(test::MakeTestPicture(1400, 1000, 3));
    Choose(19);
    Form1->FitZoom();
    Form1->CenterImages();
    QVERIFY(Form1->Zoom() < 100);
    ModeOn();
    Form13->TrackBar1->setValue(29);
    Stroke({{40, 20}, {40, 60}});
    Form1->Image1->move(Form1->Image1->pos() + QPoint(0, -15));
    Form1->Image2->move(Form1->Image2->pos() + QPoint(0, 12));
    Form1->BoundImages();  // where a pan could have put them
    QVERIFY(Form1->Image1->y() < Form1->Image2->y());
    const QRect source = Form1->Image1->geometry(), drawing = Form1->Image2->geometry();
    for (const char* command : {"Cancel1", "Retablir1", "Cancel1"}) {
      Command(command)->trigger();
      QCOMPARE(Form1->Image1->geometry(), source);
      QCOMPARE(Form1->Image2->geometry(), drawing);
    }
    QVERIFY(rt::Form1.ManualBrushMode);
  }

  // A click with any button, without moving, paints one dab at the release
  // point.
  void clickPaintsOneDab() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    Choose(12);
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    Form13->TrackBar1->setValue(19);  // 20 pixels
    Stroke({{80, 60}}, Qt::RightButton);
    QCOMPARE(LargestDifference(rt::Form1.Image2, before, QRect(QPoint(60, 40), QPoint(99, 79)), false), 0);
    QVERIFY(LargestDifference(rt::Form1.Image2, before, QRect(76, 56, 8, 8), true) > 0);
  }

  // The wheel over the drawing changes the brush size and not the zoom:
  // away from the user 5 smaller, towards the user 5 larger, within 5..199;
  // the cursor follows.
  void wheelChangesTheBrushSize() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    ModeOn();
    const int zoom = Form1->Zoom();
    const auto wheel = [](QWidget* w, int delta) {
      QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &e);
    };
    // The main window takes the wheel the drawing pane leaves.
    wheel(Form1, 120);
    QCOMPARE(Form13->TrackBar1->value(), 94);
    QCOMPARE(Form1->Zoom(), zoom);
    wheel(Form1, -120);
    wheel(Form1, -120);
    QCOMPARE(Form13->TrackBar1->value(), 104);
    QCOMPARE(Form1->Image2->cursor().pixmap().width(), CursorSide(zoom, 104, false));
    wheel(Form13->TrackBar2, 120);  // over the window's slider: the size again
    QCOMPARE(Form13->TrackBar1->value(), 99);
    QCOMPARE(Form13->TrackBar2->value(), 100);
    Form13->TrackBar1->setValue(7);
    wheel(Form13, 120);
    QCOMPARE(Form13->TrackBar1->value(), 5);
  }

  // A zoom change rebuilds the cursor for the new zoom; past the largest
  // pointer picture the pane draws the ring itself under a small cross.
  void zoomRebuildsTheCursor() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    ModeOn();
    Form1->SetZoom(200);
    QCOMPARE(Form1->Image2->cursor().pixmap().width(), CursorSide(200, 99, false));
    Form13->CheckBox1->click();
    QVERIFY(Retouch().Settings.Doubled);
    QCOMPARE(Form13->CursorPicture().width(), 2 * (200 * 99 / 120 + 1));
    QVERIFY(Form13->RingOnPane());  // 332 pixels
    Form1->SetZoom(1000);
    QCOMPARE(Form13->CursorPicture().width(), 502);
    QVERIFY(Form13->RingOnPane());
    QVERIFY(Form1->Image2->cursor().pixmap().width() < 64);
    QMouseEvent hover(QEvent::MouseMove, QPointF(30, 30), Form1->Image2->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Form1->Image2, &hover);
    QVERIFY(Form1->RetouchRing && Form1->RetouchRing->isVisible());
    QCOMPARE(Form1->RetouchRing->size(), QSize(502, 502));
    Form13->CheckBox1->click();
    QVERIFY(!Form13->RingOnPane());  // 251 pixels
    QCOMPARE(Form1->Image2->cursor().pixmap().width(), 251);
    QVERIFY(!Form1->RetouchRing->isVisible());
  }

  // Closing the window with its close box ends the mode like the button,
  // shows the parameters window again, and leaves the mask to the idle.
  void closingTheWindowEndsTheMode() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    ModeOn();
    Form4->hide();
    Form13->close();
    QVERIFY(!rt::Form1.ManualBrushMode);
    QVERIFY(Form4->isVisible());
    QCOMPARE(Form1->Image2->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(!Retouch().Mask.Empty());
    RunMainLoopFor(50);
    QVERIFY(Retouch().Mask.Empty());

    // Esc in the window closes it the same way.
    ModeOn();
    QTest::keyClick(Form13, Qt::Key_Escape);
    QVERIFY(!Form13->isVisible());
    QVERIFY(!rt::Form1.ManualBrushMode);
  }

  // The mode ended in the middle of a stroke: the tints go, no stroke is
  // left in progress, the release paints nothing and pushes nothing.
  void modeEndedDuringAStroke() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    const int pos = Form1->History.HistoryPos;
    QTest::mousePress(Form1->Image2, Qt::LeftButton, {}, QPoint(50, 50));
    Drag({60, 50});
    QVERIFY(!SamePixels(rt::Form1.Image2, before));  // the tint shows
    Form13->close();
    QVERIFY(!Form1->Model.ManualBrushStrokeActive);
    QVERIFY(SamePixels(rt::Form1.Image2, before));
    QTest::mouseRelease(Form1->Image2, Qt::LeftButton, {}, QPoint(60, 50));
    QVERIFY(SamePixels(rt::Form1.Image2, before));
    QCOMPARE(Form1->History.HistoryPos, pos);
  }

  // A stroke whose marks all miss the drawing (pressed, dragged and released
  // off it) renders nothing, pushes nothing and clears every flag.
  void strokeOffTheDrawing() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    const int pos = Form1->History.HistoryPos;
    Form13->TrackBar1->setValue(9);
    Stroke({{-100, -100}, {-120, -100}});
    QVERIFY(SamePixels(rt::Form1.Image2, before));
    QCOMPARE(Form1->History.HistoryPos, pos);
    QVERIFY(!Form1->Model.ManualBrushStrokeActive && !rt::Form1.Busy && rt::Form4.PreviewBusyEffect == 0);
  }

  // A release while the program is busy renders nothing and keeps the
  // stroke: the next press is ignored, its drag adds marks, and the next
  // release renders both as one stroke, one history entry.
  void releaseWhileBusyKeepsTheStroke() {
    Started s;
    OpenPicture(test::MakeTestPicture(200, 120, 3));
    Choose(19);
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    const int pos = Form1->History.HistoryPos;
    Form13->TrackBar1->setValue(19);
    QTest::mousePress(Form1->Image2, Qt::LeftButton, {}, QPoint(30, 30));
    Drag({30, 40});
    rt::Form1.Busy = true;
    QTest::mouseRelease(Form1->Image2, Qt::LeftButton, {}, QPoint(30, 40));
    rt::Form1.Busy = false;
    QVERIFY(Form1->Model.ManualBrushStrokeActive);
    QCOMPARE(Form1->History.HistoryPos, pos);
    QTest::mousePress(Form1->Image2, Qt::LeftButton, {}, QPoint(150, 80));
    Drag({150, 90});
    QTest::mouseRelease(Form1->Image2, Qt::LeftButton, {}, QPoint(150, 90));
    QCOMPARE(Form1->History.HistoryPos, pos + 1);
    QVERIFY(LargestDifference(rt::Form1.Image2, before, QRect(25, 30, 10, 10), true) > 0);
    QVERIFY(LargestDifference(rt::Form1.Image2, before, QRect(145, 80, 10, 10), true) > 0);
    QCOMPARE(LargestDifference(rt::Form1.Image2, before, QRect(QPoint(0, 0), QPoint(200, 5)), true), 0);
  }

  // A framed drawing (larger than the source both ways) takes the source
  // rectangle shifted by half the size difference: frame and text only,
  // with no finishing chosen, shows the source's own pixels.
  void framedDrawingShiftsTheSource() {
    Started s;
    OpenPicture(test::MakeTestPicture(120, 80, 3));
    Choose(14);
    rt::Form4.CheckBox2.Checked = rt::Form4.CheckBox3.Checked = false;
    rt::Form1.Image2 = test::FlatPicture(160, 120, clBlack);
    rt::Form1.DrawingWidth = 160;
    rt::Form1.DrawingHeight = 120;
    Form1->ImagesNaturalSize();
    ModeOn();
    Form13->TrackBar1->setValue(9);
    Stroke({{60, 50}});
    QCOMPARE(rt::Form1.Image2.Pixel(60, 50), rt::Form1.Image1.Pixel(40, 30));
    QCOMPARE(rt::Form1.Image2.Pixel(20, 20), clBlack);
  }

  // The brush near the pane's right edge moves the drawing left by
  // |(PW - px - 50) div 3| + 1 on every move, the source centred on it;
  // near the left edge it moves right only while the drawing's left edge
  // is off the pane.
  void edgeScrolling() {
    Started s;
    OpenPicture(test::MakeTestPicture(1600, 1200, 3));
    Form1->SetZoom(100);
    ModeOn();
    const int PW = Form1->ScrollBox2->width(), PH = Form1->ScrollBox2->height();
    const QPoint left0 = Form1->Image2->pos();
    QVERIFY(left0.x() < 0);
    const auto hover = [](QPoint pane) {
      const QPoint at = Form1->Image2->mapFrom(Form1->ScrollBox2, pane);
      QMouseEvent move(QEvent::MouseMove, QPointF(at), Form1->Image2->mapToGlobal(QPointF(at)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(Form1->Image2, &move);
    };
    hover({PW - 20, PH / 2});
    QCOMPARE(Form1->Image2->pos(), left0 - QPoint(30 / 3 + 1, 0));
    const QPoint centre2 = Form1->Image2->geometry().center(), centre1 = Form1->Image1->geometry().center();
    QVERIFY((centre2 - centre1).manhattanLength() <= 2);
    hover({5, PH / 2});
    QCOMPARE(Form1->Image2->pos(), left0 - QPoint(11, 0) + QPoint(45 / 3 + 1, 0));
    hover({PW / 2, PH / 2});  // the middle moves nothing
    QCOMPARE(Form1->Image2->pos(), left0 - QPoint(11, 0) + QPoint(16, 0));
  }

  // An error inside the effect: its message is shown, the drawing stays as
  // the stroke found it (no tint), nothing enters the history, every flag
  // is cleared and the next stroke paints.
  void errorInsideTheEffect() {
    Started s;
    OpenPicture(test::MakeTestPicture(160, 120, 3));
    Choose(1);
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    const int pos = Form1->History.HistoryPos;
    {
      ThrowingHost failing;
      Stroke({{50, 50}, {60, 50}});
      QVERIFY(failing.thrown);
    }
    QCOMPARE(s.dialogs.messages, QStringList{"out of paint"});
    QVERIFY(SamePixels(rt::Form1.Image2, before));
    QCOMPARE(Form1->History.HistoryPos, pos);
    QVERIFY(!Form1->Model.ManualBrushStrokeActive && !rt::Form1.Busy && rt::Form4.PreviewBusyEffect == 0);
    QVERIFY(Retouch().Mask.Untouched());
    Stroke({{50, 50}, {60, 50}});
    QCOMPARE(Form1->History.HistoryPos, pos + 1);
  }

  // Fifty strokes in a row over the right part: the left part stays byte
  // for byte, every stroke is one history entry, and undo takes them back
  // one by one.
  void fiftyStrokesLeaveTheRestAlone() {
    Started s;
    OpenPicture(test::MakeTestPicture(200, 120, 3));
    Choose(1);
    ModeOn();
    const Bitmap before = rt::Form1.Image2;
    const int pos = Form1->History.HistoryPos;
    Form13->TrackBar1->setValue(15);
    for (int i = 0; i < 50; ++i) {
      const int x = 130 + (i * 7) % 60, y = 10 + (i * 13) % 100;
      Stroke({{x, y}, {x + 3, y + 2}});
    }
    QCOMPARE(Form1->History.HistoryPos, pos + 50);
    QCOMPARE(LargestDifference(rt::Form1.Image2, before, QRect(0, 0, 110, 120), true), 0);
    QVERIFY(LargestDifference(rt::Form1.Image2, before, QRect(130, 10, 60, 100), true) > 20);
    for (int i = 0; i < 50; ++i) Command("Cancel1")->trigger();
    QCOMPARE(Form1->History.HistoryPos, pos);
  }
};

QTEST_MAIN(RetouchWindowTest)
#include "retouch_window_test.moc"

// The picture commands on the running program, driven as the user drives
// them: the crop icon and a drag on either pane with the question answered,
// the edge scrolling of a drag, the full-screen view opened by a
// double-click and closed by a click or a key with its cool-down, resizing
// both pictures, swapping them (key, menu, pop-up menu) and the busy covers.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/resource.h>

#include "app/eventloop/pump.h"
#include "app/localisation/about_window.h"
#include "app/localisation/donation_window.h"
#include "app/main/busy_cover.h"
#include "app/main/crop_model.h"
#include "app/main/fullscreen_window.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/main/qt_bitmap.h"
#include "app/main/toolbar.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/preview_model.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "tests/app/started_program.h"

using namespace quill;
using namespace quill::app;

namespace {

Bitmap Ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, static_cast<TColor>((x * 7 & 255) | ((y * 5 & 255) << 8) | (((x + y) * 3 & 255) << 16)));
  return b;
}

// The pictures as an open leaves them: natural size, at the zoom given,
// centred.
void SetPictures(const Bitmap& source, const Bitmap& drawing, int zoom = 100) {
  TForm1& w = *Form1;
  rt::Form1.Image1 = source;
  rt::Form1.Image2 = drawing;
  w.Model.SourceWidth = source.Width();
  w.Model.SourceHeight = source.Height();
  rt::Form1.DrawingWidth = drawing.Width();
  rt::Form1.DrawingHeight = drawing.Height();
  w.ImagesNaturalSize();
  w.TrackBar3->setValue(100);
  w.TrackBar3Change();
  w.TrackBar3->setValue(zoom);
  w.CenterImages();
}

// The crop icon pressed through the hover frame around it, then the idle
// that ends its busy moment.
void PressCropIcon() {
  TForm1& w = *Form1;
  ShowIconHint(w, w.icon7);
  const QPoint at(16, 20);
  QTest::mousePress(w.highlight, Qt::LeftButton, {}, at);
  QTest::mouseRelease(w.highlight, Qt::LeftButton, {}, at);
  QVERIFY(w.Model.CropMode);
  QVERIFY(RunMainLoopUntil([] { return !rt::Form1.Busy; }, 3000));
}

// A drag on a picture control from one point to another in its own
// (displayed) pixels, through a point between them.
void Drag(QWidget* image, QPoint from, QPoint to) {
  QTest::mousePress(image, Qt::LeftButton, {}, from);
  QTest::mouseMove(image, (from + to) / 2);
  QTest::mouseMove(image, to);
  QTest::mouseRelease(image, Qt::LeftButton, {}, to);
}

Bitmap Cropped(const Bitmap& picture, const QRect& r) {
  Bitmap b = picture;
  CropBitmap(b, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return b;
}

// Counts the hides of the window it watches.
struct HideCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) ++count;
    return false;
  }
};

struct Window {
  Window() {
    Form1->resize(1000, 700);
    Form1->FormResize();
    if (Form4) Form4->hide();
    RunMainLoopFor(20);
  }
  Started s;
};

}  // namespace

class PictureCommandsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TForm1::SplashAnimationEnabled = false; }

  // A crop of the source at a zoom that makes the pane larger than the kept
  // picture: the live preview starts again on the middle of the picture in
  // its own pixels (a 201-pixel square fits at its corner 0) and is drawn
  // again. From the pane's size the corner fell off the picture and the
  // preview showed one corner of it on white.
  void cropStartsThePreviewOnTheKeptPicture_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("kept");  // picture pixels
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("201 x 201 at 200 %") << 200 << QRect(10, 10, 201, 201) << QPoint(0, 0);
    QTest::newRow("201 x 201 at 300 %") << 300 << QRect(10, 10, 201, 201) << QPoint(0, 0);
    QTest::newRow("500 x 240 at 200 %") << 200 << QRect(40, 20, 500, 240) << QPoint(150, 20);
  }
  void cropStartsThePreviewOnTheKeptPicture() {
    QFETCH(int, zoom);
    QFETCH(QRect, kept);
    QFETCH(QPoint, corner);
    Window win;
    TForm1& w = *Form1;
    const Bitmap source = Ramp(600, 400);
    SetPictures(source, Ramp(600, 400), zoom);
    rt::host().ShowParametersWindow();
    RunMainLoopFor(600);
    const int runs = Form4->Preview.RunCount;
    PressCropIcon();
    win.s.dialogs.confirm_answers.push_back(true);
    const auto control = [zoom](QPoint p) { return p * zoom / 100; };
    Drag(w.Image1, control(kept.topLeft()), control(kept.bottomRight()));
    QCOMPARE(QSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height()), kept.size());
    QCOMPARE(QPoint(rt::Form4.PreviewLeft, rt::Form4.PreviewTop), corner);
    QVERIFY(RunMainLoopUntil([&] { return Form4->Preview.RunCount > runs; }, 5000));
    // The preview worked on the kept picture from that corner, white only
    // beyond its edges.
    const Bitmap detail = CropSourceDetail();
    const Bitmap cropped = Cropped(source, kept);
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 100), QPoint(200, 200)}) {
      const QPoint at = p + corner;
      const TColor expected = at.x() < cropped.Width() && at.y() < cropped.Height() ? cropped.Pixel(at.x(), at.y()) : clWhite;
      QCOMPARE(detail.Pixel(p.x(), p.y()), expected);
    }
  }

  // The corners of a drag on the source pane, with OK: what is kept, in
  // picture pixels. At 50 % a control pixel is two picture pixels.
  void cropTheSource_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("from");  // control pixels
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("kept");  // picture pixels
    QTest::newRow("left to right") << 100 << QPoint(10, 5) << QPoint(30, 15) << QRect(10, 5, 21, 11);
    QTest::newRow("right to left keeps 9 .. 29") << 100 << QPoint(30, 5) << QPoint(10, 15) << QRect(9, 5, 21, 11);
    QTest::newRow("a click keeps its pixel") << 100 << QPoint(12, 7) << QPoint(12, 7) << QRect(12, 7, 1, 1);
    QTest::newRow("a click on the last column and row") << 100 << QPoint(59, 39) << QPoint(59, 39)
                                                        << QRect(59, 39, 1, 1);
    QTest::newRow("a drag past the edge") << 100 << QPoint(50, 30) << QPoint(90, 70) << QRect(50, 30, 10, 10);
    QTest::newRow("zoom 50 %") << 50 << QPoint(5, 3) << QPoint(15, 8) << QRect(10, 6, 21, 11);
  }
  void cropTheSource() {
    QFETCH(int, zoom);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, kept);
    Window win;
    TForm1& w = *Form1;
    const Bitmap source = Ramp(60, 40), drawing = Ramp(70, 30);
    SetPictures(source, drawing, zoom);
    const int pos = w.History.HistoryPos;
    PressCropIcon();
    win.s.dialogs.confirm_answers.push_back(true);
    Drag(w.Image1, from, to);
    QCOMPARE(win.s.dialogs.questions, QStringList{"Do you wish to crop the image?"});
    QVERIFY(BitmapsEqual(rt::Form1.Image1, Cropped(source, kept)));
    QVERIFY(BitmapsEqual(rt::Form1.Image2, drawing));
    QCOMPARE(QSize(w.Model.SourceWidth, w.Model.SourceHeight), kept.size());
    QCOMPARE(QString::fromStdString(rt::Form1.Label1.Caption),
             TForm1::StatusText(w.Model.SourceName, kept.width(), kept.height(), rt::Form1.ImageDPI));
    QCOMPARE(w.History.HistoryPos, pos + 1);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(pos + 1)], 1);
    // The zoom stays, the pictures are centred at it, the panes pan again.
    QCOMPARE(w.TrackBar3->value(), zoom);
    QCOMPARE(w.Image1->size(), QSize(kept.width() * zoom / 100, kept.height() * zoom / 100));
    QCOMPARE(w.Image1->pos(), QPoint(w.ScrollBox1->width() / 2 - w.Image1->width() / 2,
                                     w.ScrollBox1->height() / 2 - w.Image1->height() / 2));
    QVERIFY(!w.Model.CropMode && !w.Model.CropSelecting && !rt::Form1.Busy);
    QCOMPARE(w.Image1->cursor().shape(), Qt::OpenHandCursor);
  }

  // While dragged the selection shows in the picture (lightened inside, a
  // dotted outline); Cancel puts every byte back and makes no entry, and
  // a selection under one pixel counts as Cancel without a crop.
  void cancelLeavesThePicture() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap source = Ramp(60, 40), drawing = Ramp(60, 40);
    SetPictures(source, drawing);
    const int pos = w.History.HistoryPos;
    PressCropIcon();
    QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w.Image1, QPoint(40, 30));
    const TColor inside = rt::Form1.Image1.Pixel(20, 20), before = source.Pixel(20, 20);
    QVERIFY(GetRValue(inside) >= GetRValue(before) && GetGValue(inside) > GetGValue(before));
    QVERIFY(!BitmapsEqual(rt::Form1.Image1, source));
    win.s.dialogs.confirm_answers.push_back(false);
    QTest::mouseRelease(w.Image1, Qt::LeftButton, {}, QPoint(40, 30));
    QCOMPARE(win.s.dialogs.questions.size(), 1);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
    QCOMPARE(w.History.HistoryPos, pos);
    QVERIFY(!w.Model.CropMode && !rt::Form1.Busy);
    // After the crop mode a press pans again: no question, no change.
    Drag(w.Image1, QPoint(20, 20), QPoint(25, 25));
    QCOMPARE(win.s.dialogs.questions.size(), 1);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
  }

  // A release on the drawing while a live preview runs is ignored and
  // leaves the selection drawn; the next press takes it out before copying
  // the picture, so the drawing never keeps a faded rectangle.
  void ignoredReleaseLeavesNoTrace() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap drawing = Ramp(80, 50);
    SetPictures(Ramp(60, 40), drawing);
    PressCropIcon();
    QTest::mousePress(w.Image2, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w.Image2, QPoint(40, 30));
    rt::Form4.PreviewBusyEffect = 5;
    QTest::mouseRelease(w.Image2, Qt::LeftButton, {}, QPoint(40, 30));
    rt::Form4.PreviewBusyEffect = 0;
    QVERIFY(w.Model.CropMode);
    QVERIFY(win.s.dialogs.questions.isEmpty());
    win.s.dialogs.confirm_answers.push_back(false);
    Drag(w.Image2, QPoint(50, 20), QPoint(60, 40));
    QCOMPARE(win.s.dialogs.questions.size(), 1);
    QVERIFY(BitmapsEqual(rt::Form1.Image2, drawing));
  }

  // The drawing pane crops the drawing: the source, its status label and
  // sizes stay; the push is the drawing's. A press while an effect runs
  // starts nothing.
  void cropTheDrawing() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap source = Ramp(60, 40), drawing = Ramp(80, 50);
    SetPictures(source, drawing);
    const std::string label = rt::Form1.Label1.Caption;
    const int pos = w.History.HistoryPos;
    PressCropIcon();
    rt::Form1.Busy = true;
    QTest::mousePress(w.Image2, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!w.Model.CropSelecting);
    QTest::mouseRelease(w.Image2, Qt::LeftButton, {}, QPoint(5, 5));
    rt::Form1.Busy = false;
    QVERIFY(w.Model.CropMode);
    win.s.dialogs.confirm_answers.push_back(true);
    Drag(w.Image2, QPoint(20, 10), QPoint(49, 29));
    QVERIFY(BitmapsEqual(rt::Form1.Image2, Cropped(drawing, QRect(20, 10, 30, 20))));
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
    QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), QSize(30, 20));
    QCOMPARE(QSize(w.Model.SourceWidth, w.Model.SourceHeight), QSize(60, 40));
    QCOMPARE(rt::Form1.Label1.Caption, label);
    QCOMPARE(w.History.HistoryPos, pos + 1);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(pos + 1)], 2);
  }

  // Dragging against a pane's border scrolls both pictures 4 pixels per
  // move while the picture reaches past that border.
  void dragAgainstTheBorderScrolls() {
    Window win;
    TForm1& w = *Form1;
    SetPictures(Ramp(1600, 1200), Ramp(1600, 1200));
    PressCropIcon();
    const QPoint start1 = w.Image1->pos(), start2 = w.Image2->pos();
    QVERIFY(start1.x() < 0 && start1.y() < 0);
    const QPoint middle = w.Image1->mapFrom(w.ScrollBox1, QPoint(w.ScrollBox1->width() / 2, 100));
    QTest::mousePress(w.Image1, Qt::LeftButton, {}, middle);
    // 5 pixels inside the pane's left border.
    QTest::mouseMove(w.Image1, w.Image1->mapFrom(w.ScrollBox1, QPoint(5, 100)));
    QCOMPARE(w.Image1->pos(), start1 + QPoint(4, 0));
    QCOMPARE(w.Image2->pos(), start2 + QPoint(4, 0));
    QTest::mouseMove(w.Image1, w.Image1->mapFrom(w.ScrollBox1, QPoint(5, 100)));
    QCOMPARE(w.Image1->pos(), start1 + QPoint(8, 0));
    win.s.dialogs.confirm_answers.push_back(false);
    QTest::mouseRelease(w.Image1, Qt::LeftButton, {}, w.Image1->mapFrom(w.ScrollBox1, QPoint(5, 100)));
    QVERIFY(BitmapsEqual(rt::Form1.Image1, Ramp(1600, 1200)));
  }

  // A double-click shows the picture full screen with the fit of the
  // screen's proportions; a click closes it, and for 300 ms after that the
  // panes take no press.
  void fullScreenPreview() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap source = Ramp(300, 500);
    SetPictures(source, Ramp(400, 300));
    QTest::mouseDClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(Form7->isVisible());
    QVERIFY(w.Model.FullScreenShown && !w.Model.Panning);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(Form7->size(), screen.size());
    const PaneRect fit = FullScreenPictureRect(screen.width(), screen.height(), 300, 500);
    QCOMPARE(Form7->Image1->geometry(), QRect(fit.Left, fit.Top, fit.Width, fit.Height));
    QVERIFY(Form7->Image1->isVisible());
    QCOMPARE(Form7->Image1->Picture().size(), QSize(fit.Width, fit.Height));
    // A click on the picture closes it; the cool-down follows.
    QTest::mouseClick(Form7->Image1, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!Form7->isVisible());
    QVERIFY(w.Model.FullScreenShown);
    QCOMPARE(w.Timer2.Interval(), 300);
    QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!w.Model.Panning);
    QTest::mouseRelease(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(RunMainLoopUntil([&] { return !w.Model.FullScreenShown; }, 3000));
    QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(w.Model.Panning);
    QTest::mouseRelease(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));

    // The drawing likewise, closed by a key; its hint is gone for good.
    w.Model.ShowDrawingHint = true;
    QTest::mouseDClick(w.Image2, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(Form7->isVisible());
    QVERIFY(!w.Model.ShowDrawingHint);
    QCOMPARE(Form7->Image1->Picture().size(),
             QSize(FullScreenPictureRect(screen.width(), screen.height(), 400, 300).Width,
                   FullScreenPictureRect(screen.width(), screen.height(), 400, 300).Height));
    QTest::keyClick(Form7, Qt::Key_Space);
    QVERIFY(!Form7->isVisible());
    QVERIFY(RunMainLoopUntil([&] { return !w.Model.FullScreenShown; }, 3000));
  }

  // No full screen while an effect runs, nor of the drawing while the
  // retouch brush is on.
  void fullScreenRefused() {
    Window win;
    TForm1& w = *Form1;
    SetPictures(Ramp(60, 40), Ramp(60, 40));
    rt::Form1.Busy = true;
    w.Image1DblClick();
    w.Image2DblClick();
    QVERIFY(!Form7->isVisible());
    rt::Form1.Busy = false;
    rt::Form1.ManualBrushMode = true;
    QTest::mouseDClick(w.Image2, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!Form7->isVisible() && !w.Model.FullScreenShown);
    rt::Form1.ManualBrushMode = false;
  }

  // Resizing both pictures: a framed drawing of another size takes the
  // source's new size; a side under 2 resizes nothing, but the text window
  // still closes and comes back.
  void resizeBothPictures() {
    Window win;
    TForm1& w = *Form1;
    SetPictures(Ramp(1200, 800), Ramp(1300, 900));
    const int pos = w.History.HistoryPos;
    w.Model.SourcePath = "/pictures/harbour.jpg";
    w.resizesource(600, 400);
    QCOMPARE(QSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height()), QSize(600, 400));
    QCOMPARE(QSize(rt::Form1.Image2.Width(), rt::Form1.Image2.Height()), QSize(600, 400));
    QCOMPARE(QSize(w.Model.SourceWidth, w.Model.SourceHeight), QSize(600, 400));
    QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), QSize(600, 400));
    Bitmap expected(600, 400);
    ResizeBilinear(Ramp(1300, 900), expected);
    QVERIFY(BitmapsEqual(rt::Form1.Image2, expected));
    QCOMPARE(rt::Form1.Label1.Caption, std::string("/pictures/harbour.jpg - 600x400 - 300 dpi"));
    QCOMPARE(rt::Form4.PreviewLeft, 200);
    QCOMPARE(rt::Form4.PreviewTop, 0);
    QCOMPARE(w.History.HistoryPos, pos);  // the caller pushes

    const Bitmap source = rt::Form1.Image1;
    Form9->show();
    HideCounter hides;
    Form9->installEventFilter(&hides);
    w.resizesource(1, 400);
    QCOMPARE(hides.count, 1);
    QVERIFY(Form9->isVisible());
    Form9->hide();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source));
    QCOMPARE(w.Model.SourceWidth, 600);
    // Too large for memory: the error goes to the caller, both pictures
    // stay as they were, and the text window comes back.
    const Bitmap drawing = rt::Form1.Image2;
    const int64_t budget = PixelBudget();
    SetPixelBudget(1000000);
    Form9->show();
    QVERIFY_THROWS_EXCEPTION(OutOfMemoryError, w.resizesource(900, 1200));
    SetPixelBudget(budget);
    QVERIFY(Form9->isVisible());
    Form9->hide();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, source) && BitmapsEqual(rt::Form1.Image2, drawing));
    QCOMPARE(QSize(w.Model.SourceWidth, rt::Form1.DrawingWidth), QSize(600, 600));
  }

  // Swap through its key, the Edit menu and the drawing pane's pop-up
  // menu: the pictures trade places, both are pushed (source, then
  // drawing), two undos give the start back, and the live preview starts
  // again at 100 % on the middle of the new source.
  void swapTheWaysTheUserDoes() {
    Window win;
    TForm1& w = *Form1;
    const Bitmap a = Ramp(500, 300), b = Ramp(240, 260);
    SetPictures(a, b);
    w.SaveToHistory(1);
    w.SaveToHistory(2);
    const int pos = w.History.HistoryPos;
    rt::Form4.PreviewZoom = 50;
    QTest::keyClick(&w, Qt::Key_F12);
    QVERIFY(BitmapsEqual(rt::Form1.Image1, b) && BitmapsEqual(rt::Form1.Image2, a));
    QCOMPARE(QSize(w.Model.SourceWidth, w.Model.SourceHeight), QSize(240, 260));
    QCOMPARE(QSize(rt::Form1.DrawingWidth, rt::Form1.DrawingHeight), QSize(500, 300));
    QCOMPARE(w.History.HistoryPos, pos + 2);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(pos + 1)], 1);
    QCOMPARE(w.History.HistoryKinds[static_cast<size_t>(pos + 2)], 2);
    QCOMPARE(rt::Form4.PreviewZoom, 100);
    QCOMPARE(rt::Form4.PreviewLeft, 20);
    QCOMPARE(rt::Form4.PreviewTop, 30);
    QVERIFY(w.Model.DrawingUnprocessed && w.Model.DrawingEffectName.empty());
    QCOMPARE(w.TrackBar3->value(), 100);
    w.Intervertir1->trigger();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, a) && BitmapsEqual(rt::Form1.Image2, b));
    auto* item = w.PopupActionBar2->findChild<QAction*>("SwapImages");
    QVERIFY(item);
    QCOMPARE(item->text(), w.Intervertir1->text());
    item->trigger();
    QVERIFY(BitmapsEqual(rt::Form1.Image1, b));
    // Undo takes back the drawing's push, then the source's.
    w.Cancel1->trigger();
    w.Cancel1->trigger();
    QCOMPARE(QSize(rt::Form1.Image1.Width(), rt::Form1.Image1.Height()), QSize(500, 300));
    QCOMPARE(QSize(rt::Form1.Image2.Width(), rt::Form1.Image2.Height()), QSize(240, 260));
  }

  // Icons 7 to 14 through the hover frame, as the user presses them: each
  // runs its command whichever button and wherever on the frame (its left
  // part lies over the previous icon's step of the pointer count, which
  // would run that icon), and none while an effect runs.
  void toolbarIconsSevenToFourteen() {
    Window win;
    TForm1& w = *Form1;
    SetPictures(Ramp(60, 40), Ramp(60, 40));
    struct Row {
      QWidget* TForm1::*icon;
      const char* outcome;
    };
    const Row rows[] = {{&TForm1::icon7, "crop"},        {&TForm1::icon8, "Form11"}, {&TForm1::icon9, "Form4"},
                        {&TForm1::icon10, "Form9"},      {&TForm1::icon11, "Form6"}, {&TForm1::icon12, "Form3"},
                        {&TForm1::icon13, "help asked"}, {&TForm1::icon14, "Form8"}};
    QWidget* const windows[] = {Form3, Form4, Form6, Form8, Form9, Form11};
    const auto outcome = [&] {
      QStringList seen;
      if (w.Model.CropMode) seen << "crop";
      for (QWidget* win2 : windows)
        if (win2->isVisible()) seen << win2->objectName();
      if (!win.s.dialogs.questions.isEmpty()) seen << "help asked";
      return seen.join(", ");
    };
    const auto reset = [&] {
      for (QWidget* win2 : windows) win2->hide();
      w.Model.CropMode = false;
      rt::Form1.Busy = false;
      win.s.dialogs.questions.clear();
      win.s.dialogs.confirm_answers.clear();
      win.s.dialogs.confirm_answers.push_back(false);  // no browser
    };
    for (const Row& r : rows) {
      QWidget* icon = w.*r.icon;
      QVERIFY(icon && icon->isVisible());
      QCOMPARE(icon->size(), QSize(32, 32));
      for (int frameX : {1, 24, 46})
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
          reset();
          ShowIconHint(w, icon);
          QCOMPARE(w.highlight->x(), icon->x() - 8);
          QTest::mousePress(w.highlight, button, {}, QPoint(frameX, 24));
          QTest::mouseRelease(w.highlight, button, {}, QPoint(frameX, 24));
          QVERIFY2(outcome() == r.outcome, qPrintable(QString("%1 at %2: %3").arg(r.outcome).arg(frameX).arg(outcome())));
        }
      reset();
      rt::Form1.Busy = true;
      Form4->PanelCollapsed = true;
      ShowIconHint(w, icon);
      QTest::mouseClick(w.highlight, Qt::LeftButton, {}, QPoint(24, 24));
      QVERIFY2(outcome().isEmpty(), qPrintable(outcome()));
      // A press on the frame does nothing at all while busy: not even the
      // drawing-parameters command's clearing of the collapsed wish.
      QVERIFY(Form4->PanelCollapsed);
      Form4->PanelCollapsed = false;
    }
    reset();
    // The hints: the captions of the commands, or their own lines.
    QCOMPARE(w.icon7->property("hint").toString(), QString("Crop to selection"));
    QCOMPARE(w.icon14->property("hint").toString(), QString("How about a coffee?"));
    QCOMPARE(w.icon8->property("hint").toString(), w.ModifySource1->text());
    QCOMPARE(w.icon9->y(), 2);
    QCOMPARE(w.icon10->y(), 4);
  }

  // The open command lays the full-screen window over the main window as a
  // cover with the loading strip turning in its middle, and not the
  // picture an earlier full-screen view left in it.
  void openCover() {
    Window win;
    TForm1& w = *Form1;
    SetPictures(Ramp(300, 200), Ramp(300, 200));
    QTest::mouseDClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(Form7, Qt::Key_Escape);
    QVERIFY(!Form7->isVisible());
    QTemporaryDir dir;
    const QString file = dir.filePath("harbour.png");
    QVERIFY(ImageFromBitmap(Ramp(80, 60)).save(file));
    win.s.dialogs.file_answers.push_back(file);
    QString seen;
    SetDelayRoutine([&](int) {
      if (!seen.isEmpty()) return;
      const QPoint middle(Form7->width() / 2 - kLoadingStripWidth / 2, Form7->height() / 2 - kLoadingStripHeight / 2);
      seen = QString("shown %1, picture %2, strip %3, turning %4, centred %5")
                 .arg(Form7->isVisible())
                 .arg(Form7->Image1->isVisible())
                 .arg(Form7->Image2->isVisible())
                 .arg(Form7->Image2->Animated())
                 .arg(Form7->Image2->pos() == middle);
    });
    Openpicture1Click(w);
    SetDelayRoutine({});
    QCOMPARE(seen, QString("shown 1, picture 0, strip 1, turning 1, centred 1"));
    QVERIFY(!Form7->isVisible() && !Form7->Image2->Animated());
    QCOMPARE(rt::Form1.Image1.Width(), 80);
  }

  // The busy covers lie over their pane's picture with the animation
  // centred on it and turning, and go again.
  void busyCovers() {
    Window win;
    TForm1& w = *Form1;
    SetPictures(Ramp(200, 100), Ramp(300, 150));
    for (bool source : {true, false}) {
      QWidget* image = source ? static_cast<QWidget*>(w.Image1) : w.Image2;
      BusyCover* cover = source ? w.Image17 : w.Image7;
      BusyAnimation* spin = source ? w.Image16 : w.Image6;
      QCOMPARE(cover->parentWidget(), image->parentWidget());
      w.ShowBusyCover(source, true);
      QVERIFY(cover->isVisible() && spin->isVisible() && spin->Animated());
      QCOMPARE(cover->geometry(), image->geometry());
      const PaneRect at = BusyAnimationPlacement({image->x(), image->y(), image->width(), image->height()},
                                                  spin->width(), spin->height());
      QCOMPARE(spin->pos(), QPoint(at.Left, at.Top));
      const int frame = spin->Frame();
      QTRY_VERIFY(spin->Frame() != frame);
      w.ShowBusyCover(source, false);
      QVERIFY(!cover->isVisible() && !spin->isVisible() && !spin->Animated());
    }
    // The layout pass keeps the drawing's cover on the drawing.
    Form1->resize(900, 650);
    Form1->FormResize();
    QCOMPARE(w.Image7->geometry(), w.Image2->geometry());
  }

  // Under a file-size limit smaller than the drawing, Save reports the
  // failed write instead of the program being ended by the limit's signal;
  // the old file stays and no part file is left beside it.
  void saveUnderAFileSizeLimit() {
    Window win;
    QTemporaryDir dir;
    const QString target = dir.filePath("drawing.bmp");
    {
      QFile f(target);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("old bytes");
    }
    rt::Form1.Image2 = Ramp(100, 100);  // a 30 kB BMP
    win.s.dialogs.file_answers.push_back(target);
    win.s.dialogs.filter_answers.push_back(3);
    win.s.dialogs.confirm_answers.push_back(true);
    rlimit before;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    Form1->Savedrawing1->trigger();
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
    QCOMPARE(win.s.dialogs.messages.size(), 1);
    QVERIFY2(win.s.dialogs.messages[0].startsWith("The picture cannot be saved as \"" + target + "\": writing failed"),
             qPrintable(win.s.dialogs.messages[0]));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old bytes"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"drawing.bmp"}));
    QVERIFY(Form1->Model.LastSavedFile.empty());
  }
};

QTEST_MAIN(PictureCommandsWindowTest)
#include "picture_commands_window_test.moc"

// The main window's geometry without widgets: the layout pass on even and
// odd widths and with the split dragged past either edge, the split bar's
// release rules, centring and bounding of the pictures, the zoom arithmetic
// (fit, steps, wheel, continuous zoom, kept centre) and the painted pane
// background with the picture's shadow.
#include <QtTest>

#include "app/main/pane_layout.h"

using namespace quill;
using namespace quill::app;

Q_DECLARE_METATYPE(quill::app::PaneRect)

namespace {

LayoutInput Window(int cw, int s) {
  LayoutInput in;
  in.ClientWidth = cw;
  in.ClientHeight = 700;
  in.MenuHeight = 25;
  in.ToolbarHeight = 50;
  in.StatusHeight = 20;
  in.SplitOffset = s;
  in.ZoomEditWidth = 50;
  in.StopPercentWidth = 27;
  return in;
}

PaneBackgroundInput Pane(PaneRect picture, bool source = false) {
  PaneBackgroundInput in;
  in.Width = 100;
  in.Height = 100;
  in.WindowWidth = 400;
  in.Style = PaneStyle::Obsidian;
  in.Picture = picture;
  in.SourcePane = source;
  return in;
}

// The background with no picture at all.
PaneBackgroundInput Bare(const PaneBackgroundInput& in) {
  PaneBackgroundInput bare = in;
  bare.Picture = PaneRect{};
  return bare;
}

// The pixels of the background that the shadow changed.
QList<QPoint> ShadowPixels(const PaneBackgroundInput& in) {
  const PaneBackgroundInput bare = Bare(in);
  Bitmap with, without;
  PaintPaneBackground(with, in);
  PaintPaneBackground(without, bare);
  QList<QPoint> changed;
  for (int y = 0; y < with.Height(); ++y)
    for (int x = 0; x < with.Width(); ++x)
      if (with.Pixel(x, y) != without.Pixel(x, y)) changed << QPoint(x, y);
  return changed;
}

int Darkened(int c, int percent) { return c + (percent * c) / 100; }
int Darkened35(int c) { return Darkened(c, -35); }

}  // namespace

class PaneLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutPass_data() {
    QTest::addColumn<int>("cw");
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("clamped");
    QTest::addColumn<PaneRect>("source");
    QTest::addColumn<PaneRect>("drawing");
    QTest::addColumn<PaneRect>("bar");
    // Pane top 50 + 25 + 8, height 700 - 50 - 20 - 25 - 21.
    QTest::newRow("even width, split in the middle")
        << 1000 << 0 << 0 << PaneRect{4, 83, 493, 584} << PaneRect{503, 83, 492, 584} << PaneRect{496, 50, 8, 620};
    QTest::newRow("odd width: the extra pixel goes to the drawing")
        << 1001 << 0 << 0 << PaneRect{4, 83, 493, 584} << PaneRect{503, 83, 493, 584} << PaneRect{496, 50, 8, 620};
    QTest::newRow("split moved left by 100")
        << 1000 << 100 << 100 << PaneRect{4, 83, 393, 584} << PaneRect{403, 83, 592, 584} << PaneRect{396, 50, 8, 620};
    QTest::newRow("dragged past the left edge: source pane 3 px")
        << 1000 << 5000 << 490 << PaneRect{4, 83, 3, 584} << PaneRect{13, 83, 982, 584} << PaneRect{6, 50, 8, 620};
    QTest::newRow("dragged past the right edge: drawing pane 2 px")
        << 1000 << -5000 << -490 << PaneRect{4, 83, 983, 584} << PaneRect{993, 83, 2, 584}
        << PaneRect{986, 50, 8, 620};
    QTest::newRow("odd width past the right edge: drawing pane 3 px")
        << 1001 << -5000 << -490 << PaneRect{4, 83, 983, 584} << PaneRect{993, 83, 3, 584}
        << PaneRect{986, 50, 8, 620};
  }
  void layoutPass() {
    QFETCH(int, cw);
    QFETCH(int, split);
    const LayoutResult r = FormResizeLayout(Window(cw, split));
    QTEST(r.SplitOffset, "clamped");
    QTEST(r.ScrollBox1, "source");
    QTEST(r.ScrollBox2, "drawing");
    QTEST(r.ResizeImage, "bar");
  }

  // Toolbar, status strip, frames, the right-hand toolbar group and the
  // stop marker at 100 %: 15 px inside the status strip's right edge.
  void layoutPassPlacesTheRest() {
    const LayoutResult r = FormResizeLayout(Window(1000, 0));
    QCOMPARE(r.Panel1, (PaneRect{4, 29, 991, 50}));
    QCOMPARE(r.Panel2, (PaneRect{4, 672, 991, 20}));
    QCOMPARE(r.Shape1, (PaneRect{3, 28, 993, 52}));
    QCOMPARE(r.Shape3, (PaneRect{3, 82, 495, 586}));
    QCOMPARE(r.Shape2, (PaneRect{502, 82, 494, 586}));
    QCOMPARE(r.Shape4, (PaneRect{3, 671, 993, 22}));
    QCOMPARE(r.icon17Left, 954);
    QCOMPARE(r.icon16Left, 916);
    QCOMPARE(r.icon15Left, 878);
    QCOMPARE(r.reflection2Left, 876);
    QCOMPARE(r.SkinEdit1Left, 804);
    QCOMPARE(r.Label2Left, 804);
    QCOMPARE(r.StopCursorTop, -2);
    QCOMPARE(r.StopCursorLeft, 991 - 15);
    // The value's label has no room right of the marker at 100 %.
    QCOMPARE(r.StopPercentEditLeft, 991 - 15 - 27);
  }

  void stopMarker_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");
    QTest::newRow("100 % sits 15 px inside the right edge") << "100" << 385;
    QTest::newRow("50 %") << "50" << 190;
    QTest::newRow("not a number reads as 100") << "abc" << 385;
    QTest::newRow("empty reads as 100") << "" << 385;
    QTest::newRow("0 % is held at the strip's left - 5") << "0" << -1;
  }
  void stopMarker() {
    QFETCH(QString, text);
    QTEST(StopMarkerLeft(400, 4, text.toStdString()), "left");
  }

  void stopLabel() {
    const struct {
      const char* why;
      int marker, label, left;
    } cases[] = {
        {"room on the right: 20 px right of the marker", 190, 27, 210},
        {"its right edge just on the strip's", 353, 27, 373},
        {"one pixel past it: left of the marker", 354, 27, 327},
        {"at 100 %", 385, 27, 358},
    };
    for (const auto& c : cases) QVERIFY2(StopLabelLeft(c.marker, c.label, 400) == c.left, c.why);
  }

  // The upper bound is applied first, the lower bound last: a window too
  // narrow for both ends on the lower one.
  void splitClampOrder() {
    QCOMPARE(ClampSplitOffset(0, 15), 3);
    QCOMPARE(ClampSplitOffset(491, 1000), 490);
    QCOMPARE(ClampSplitOffset(-491, 1000), -490);
  }

  void splitBarRelease_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("after");
    // Bar at 496 in a 1000 px window (split in the middle).
    QTest::newRow("double-click then release centres the split") << true << 250 << -300 << 0;
    QTest::newRow("plain click on the bar's middle keeps it") << false << 0 << 4 << 0;
    QTest::newRow("plain click 3 px right of the middle") << false << 0 << 7 << -3;
    QTest::newRow("released 200 px to the left") << false << 0 << -196 << 200;
    QTest::newRow("released far beyond the left edge, clamped") << false << 0 << -5000 << 490;
    QTest::newRow("released far beyond the right edge, clamped") << false << 0 << 5000 << -490;
  }
  void splitBarRelease() {
    QFETCH(bool, doubleClick);
    QFETCH(int, before);
    QFETCH(int, x);
    const int barLeft = FormResizeLayout(Window(1000, 0)).ResizeImage.Left;
    const int s = doubleClick ? kSplitCentreMarker : before;
    const LayoutResult r = FormResizeLayout(Window(1000, SplitOffsetOnRelease(s, 1000, barLeft, x)));
    QTEST(r.SplitOffset, "after");
  }

  // The split keys' sweep: one step per 75 px between the old split and the
  // far end, across the pane that collapses.
  void splitSweep() {
    QCOMPARE(SplitFarRight(1000), -490);
    QCOMPARE(SplitFarLeft(1001), 490);
    QCOMPARE(SplitSweep(0, 1000, 492, true), (std::vector<int>{2, 77, 152, 227, 302, 377, 452}));
    QCOMPARE(SplitSweep(0, 1000, 492, false), (std::vector<int>{490, 415, 340, 265, 190, 115, 40}));
    // Already at the far end: the last step only.
    QCOMPARE(SplitSweep(-490, 1000, 2, true), (std::vector<int>{2 - 500 + 450 + 10}));
  }

  void centreAndBound_data() {
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("bounded");
    QTest::newRow("smaller, pushed out to the left") << 100 << 60 << -5 << 0;
    QTest::newRow("smaller, pushed out to the right") << 100 << 60 << 50 << 40;
    QTest::newRow("smaller, inside") << 100 << 60 << 20 << 20;
    QTest::newRow("larger, background showing on the left") << 100 << 150 << 10 << 0;
    QTest::newRow("larger, background showing on the right") << 100 << 150 << -70 << -50;
    QTest::newRow("larger, pane covered") << 100 << 150 << -20 << -20;
    QTest::newRow("same size") << 100 << 100 << 5 << 0;
  }
  void centreAndBound() {
    QFETCH(int, pane);
    QFETCH(int, picture);
    QFETCH(int, position);
    QTEST(BoundPosition(position, pane, picture), "bounded");
    // The centred position is always within bounds.
    const int c = CentredPosition(pane, picture);
    QCOMPARE(BoundPosition(c, pane, picture), c);
  }

  void centredPosition() {
    QCOMPARE(CentredPosition(100, 60), 20);
    QCOMPARE(CentredPosition(101, 61), 20);
    QCOMPARE(CentredPosition(100, 150), -25);  // larger: negative, centre on the pane's centre
  }

  void busyAnimationOnTheDrawing() {
    QCOMPARE(BusyAnimationPlacement(PaneRect{10, 20, 300, 200}, 64, 33), (PaneRect{128, 104, 64, 33}));
  }

  // ---- Zoom ----

  void fitZoom_data() {
    QTest::addColumn<int>("paneW");
    QTest::addColumn<int>("paneH");
    QTest::addColumn<int>("picW");
    QTest::addColumn<int>("picH");
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("opening");
    QTest::newRow("4000 x 3000 in 600 x 450") << 600 << 450 << 4000 << 3000 << 15 << 15;
    QTest::newRow("the narrower axis decides") << 600 << 900 << 4000 << 3000 << 15 << 15;
    QTest::newRow("fit below 5 gives 5") << 100 << 100 << 4000 << 3000 << 5 << 5;
    QTest::newRow("small picture: enlarged by the icon, not by opening") << 600 << 450 << 150 << 100 << 400 << 100;
    QTest::newRow("tiny picture: held at 1000") << 600 << 450 << 10 << 10 << 1000 << 100;
    QTest::newRow("a picture without pixels leaves 100") << 600 << 450 << 0 << 0 << 100 << 100;
  }
  void fitZoom() {
    QFETCH(int, paneW);
    QFETCH(int, paneH);
    QFETCH(int, picW);
    QFETCH(int, picH);
    QTEST(FitZoomValue(paneW, paneH, picW, picH), "fit");
    QTEST(OpeningFitZoom(paneW, paneH, picW, picH), "opening");
  }

  void iconSteps_data() {
    QTest::addColumn<bool>("in");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("after");
    QTest::newRow("out at 250") << false << 250 << 150;
    QTest::newRow("out at 110") << false << 110 << 10;
    QTest::newRow("out at 100") << false << 100 << 90;
    QTest::newRow("out at 15") << false << 15 << 5;
    QTest::newRow("out at 14: nothing") << false << 14 << 14;
    QTest::newRow("in at 900") << true << 900 << 1000;
    QTest::newRow("in at 901: nothing") << true << 901 << 901;
  }
  void iconSteps() {
    QFETCH(bool, in);
    QFETCH(int, zoom);
    QTEST(in ? ZoomInStep(zoom) : ZoomOutStep(zoom), "after");
  }

  void wheel_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("after");
    QTest::newRow("towards the user: out by 2") << 100 << -120 << 98;
    QTest::newRow("away: in by 2, whatever the size") << 100 << 960 << 102;
    QTest::newRow("zero: nothing") << 100 << 0 << 100;
    QTest::newRow("held at 5") << 6 << -120 << 5;
    QTest::newRow("held at 1000") << 999 << 120 << 1000;
  }
  void wheel() {
    QFETCH(int, zoom);
    QFETCH(int, delta);
    QTEST(WheelZoom(zoom, delta), "after");
  }

  void continuousZoom_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("after");
    QTest::newRow("out, first tick") << 100 << 1 << kZoomOut << 98;
    QTest::newRow("out, tenth tick: faster") << 100 << 10 << kZoomOut << 96;
    QTest::newRow("in, first tick") << 100 << 1 << kZoomIn << 103;
    QTest::newRow("in at 600, eighth tick") << 600 << 8 << kZoomIn << 622;
    QTest::newRow("out held at 5") << 6 << 20 << kZoomOut << 5;
    QTest::newRow("in held at 1000") << 990 << 4 << kZoomIn << 1000;
    QTest::newRow("no direction") << 100 << 5 << kZoomNone << 100;
  }
  void continuousZoom() {
    QFETCH(int, p);
    QFETCH(int, n);
    QFETCH(int, direction);
    QTEST(ContinuousZoomTick(p, n, direction), "after");
  }

  // A zoom change keeps each picture's centre where it was.
  void zoomKeepsTheCentre() {
    const int oldLeft = 10, oldWidth = 300;
    for (int zoom : {5, 33, 100, 250, 1000}) {
      const int w = DisplayedExtent(300, zoom);
      const int left = KeepCentre(oldLeft, oldWidth, w);
      QVERIFY2(std::abs((left + w / 2) - (oldLeft + oldWidth / 2)) <= 1, qPrintable(QString::number(zoom)));
    }
    QCOMPARE(DisplayedExtent(4000, 15), 600);
    QCOMPARE(DisplayedExtent(333, 50), 166);
    QCOMPARE(DisplayedExtent(30000, 1000), 300000);
  }

  void inertia() {
    QCOMPARE(DecayVelocity(40), 34);
    QCOMPARE(DecayVelocity(-40), -34);
    QCOMPARE(DecayVelocity(1), 0);
    QVERIFY(InertiaStarts(11, -11, kSourceInertiaThreshold));
    // A horizontal fling stops dead: both components must exceed the threshold.
    QVERIFY(!InertiaStarts(40, 0, kSourceInertiaThreshold));
    QVERIFY(!InertiaStarts(10, 30, kSourceInertiaThreshold));
    QVERIFY(InertiaStarts(8, 8, kDrawingInertiaThreshold));
  }

  // ---- Background ----

  void shadowDepth() {
    QCOMPARE(ShadowDepth(34), 0);
    QCOMPARE(ShadowDepth(35), 1);
    QCOMPARE(ShadowDepth(200), 5);
    QCOMPARE(ShadowDepth(201), 7);
  }

  // A picture 34 px high: depth 0, one row below it (to the corner) and one
  // column right of it darkened at 35 %, nothing blurred.
  void flatPictureGetsOneDarkenedRowAndColumn() {
    const PaneRect pic{10, 10, 40, 34};
    PaneBackgroundInput in = Pane(pic);
    const QList<QPoint> changed = ShadowPixels(in);
    QList<QPoint> expected;
    for (int x = 10; x <= 50; ++x) expected << QPoint(x, 44);
    for (int y = 10; y <= 43; ++y) expected << QPoint(50, y);
    auto order = [](const QPoint& a, const QPoint& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); };
    QList<QPoint> sortedChanged = changed, sortedExpected = expected;
    std::sort(sortedChanged.begin(), sortedChanged.end(), order);
    std::sort(sortedExpected.begin(), sortedExpected.end(), order);
    // Stripes share colours with the fill: a darkened pixel always differs.
    QCOMPARE(sortedChanged, sortedExpected);
    Bitmap with, without;
    PaintPaneBackground(with, in);
    PaintPaneBackground(without, Bare(in));
    for (const QPoint& p : expected) {
      const TColor before = without.Pixel(p.x(), p.y()), after = with.Pixel(p.x(), p.y());
      QCOMPARE(GetRValue(after), Darkened35(GetRValue(before)));
      QCOMPARE(GetBValue(after), Darkened35(GetBValue(before)));
    }
  }

  void shadowOnlyWhenBackgroundShows_data() {
    QTest::addColumn<PaneRect>("picture");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("zooming");
    QTest::addColumn<bool>("shadow");
    QTest::newRow("inside the pane") << PaneRect{10, 10, 60, 60} << true << false << true;
    QTest::newRow("wider and taller than the pane") << PaneRect{-10, -10, 120, 130} << true << false << false;
    QTest::newRow("covering the pane exactly") << PaneRect{0, 0, 100, 100} << true << false << false;
    QTest::newRow("full width, background below") << PaneRect{0, 0, 100, 50} << true << false << true;
    QTest::newRow("picture hidden") << PaneRect{10, 10, 60, 60} << false << false << false;
    QTest::newRow("continuous zoom running: stripes only") << PaneRect{10, 10, 60, 60} << true << true << false;
  }
  void shadowOnlyWhenBackgroundShows() {
    QFETCH(PaneRect, picture);
    QFETCH(bool, visible);
    QFETCH(bool, zooming);
    PaneBackgroundInput in = Pane(picture);
    in.PictureVisible = visible;
    in.ContinuousZoom = zooming;
    QFETCH(bool, shadow);
    QCOMPARE(!ShadowPixels(in).isEmpty(), shadow);
  }

  // The source pane's shadow rows start k div 2 further in; the drawing
  // pane's do not. At depth 2 row T + Hi + 2 lies outside both blurred bands.
  void sourcePaneShadowStartsFurtherIn() {
    const PaneRect pic{10, 10, 50, 70};  // depth 2
    const QList<QPoint> drawing = ShadowPixels(Pane(pic, false));
    const QList<QPoint> source = ShadowPixels(Pane(pic, true));
    QVERIFY(drawing.contains(QPoint(14, 82)));
    QVERIFY(!source.contains(QPoint(14, 82)));
    QVERIFY(source.contains(QPoint(15, 82)));
  }

  // The bands next to the picture are blurred: where the darkened rows
  // begin (x = L + 2 x depth) the blur mixes in the undarkened background.
  void deepShadowIsBlurred() {
    PaneBackgroundInput in = Pane(PaneRect{5, 5, 60, 140});  // depth 4
    in.Style = PaneStyle::Charcoal;
    in.WindowWidth = 0;  // vertical stripes at multiples of 8, away from x = 13
    in.Width = in.Height = 200;
    Bitmap with;
    PaintPaneBackground(with, in);
    // Row T + Hi + 1 darkened alone would read 31 from x = 13 on.
    const int blurred = GetRValue(with.Pixel(13, 146));
    QCOMPARE(Darkened(44, -30), 31);
    QVERIFY2(blurred > 31 && blurred < 44, qPrintable(QString::number(blurred)));
  }

  void styleColours_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("evenLine");
    QTest::addColumn<int>("oddLine");
    QTest::newRow("Charcoal") << int(PaneStyle::Charcoal) << 44 << 50 << 50;
    QTest::newRow("Obsidian") << int(PaneStyle::Obsidian) << 50 << 62 << 62;
    QTest::newRow("Slate: lines alternate") << int(PaneStyle::Slate) << 171 << 154 << 156;
  }
  void styleColours() {
    QFETCH(int, style);
    PaneBackgroundInput in = Pane(PaneRect{});
    in.PictureVisible = false;
    in.Style = static_cast<PaneStyle>(style);
    Bitmap b;
    PaintPaneBackground(b, in);
    QCOMPARE(b.Width(), 100);
    QCOMPARE(b.Height(), 100);
    QTEST(GetRValue(b.Pixel(4, 0)), "fill");
    QTEST(GetRValue(b.Pixel(0, 0)), "evenLine");
    QTEST(GetRValue(b.Pixel(8, 0)), "oddLine");
  }

  // The stripes reach the bottom right corner however wide the window (and
  // so however slanted they are): n grows with the window's width.
  void stripesCoverTheWholePane() {
    for (int windowWidth : {0, 400, 1600, 3000}) {
      PaneBackgroundInput in = Pane(PaneRect{});
      in.PictureVisible = false;
      in.WindowWidth = windowWidth;
      Bitmap b;
      PaintPaneBackground(b, in);
      int lines = 0;
      for (int x = 84; x < 100; ++x) lines += GetRValue(b.Pixel(x, 99)) == 62;
      QVERIFY2(lines >= 1, qPrintable(QString::number(windowWidth)));
    }
  }

};

QTEST_GUILESS_MAIN(PaneLayoutTest)
#include "pane_layout_test.moc"

// The final composition run headless: the margin and its outlines, the lined
// frame's line, the edge shadows under a realistic frame, the brushstroke
// border strip by strip, the triptych and the custom frame, the text step,
// the cancelled path and the hand-back to the idle cycle.
#include <QtTest>

#include "app/main/dispatcher.h"
#include "effects/frames/frame_renderers.h"
#include "effects/painting/random_strokes.h"
#include "imaging/builtin_pictures.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

// Records what the composition asks of the main window.
class RecordingPanes : public DispatcherPanes {
 public:
  void NormalizeTopMosts() override { calls += "normalise "; }
  void RestoreTopMosts() override { calls += "restore "; }
  void ShowBusyCover(bool shown) override { calls += shown ? "cover " : "uncover "; }
  void WriteOverlayText() override { calls += "text "; }
  bool ParametersPanelCollapsed() const override { return collapsed; }
  void CollapseParametersWindow() override { calls += "collapse "; }
  bool BatchWindowVisible() const override { return batch; }
  std::string calls;
  bool collapsed = false;
  bool batch = false;
};

// Every pixel of a different colour (up to 4096 x 4096), so that every copy
// can be traced back to where it came from.
TColor TraceColour(int x, int y) { return RGB(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)); }
Bitmap Traceable(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, TraceColour(x, y));
  return b;
}

constexpr TColor kFill = RGB(20, 40, 60);
constexpr TColor kLine = RGB(240, 220, 10);

// The 40 x 30 moulding of the renderer tests: its window takes a 64 x 48
// drawing at twice its size, at (12, 10).
Bitmap SmallMoulding() {
  Bitmap b(40, 30);
  b.Fill(RGB(100, 60, 20));
  b.GetCanvas().Brush().Color = clWhite;
  b.GetCanvas().FillRect(Rect(6, 5, 36, 27));
  return b;
}

// The brushstroke border worked out independently, pixel by pixel: each
// strip's strokes painted from the picture as the previous strips left it.
Bitmap ExpectedBrushstrokes(Bitmap d, int s) {
  const int W = d.Width(), H = d.Height(), m = s / 2;
  // The border is painted with progress (and the routine's edge strokes) off.
  rt::Form1.SuppressProgress = true;
  auto strokesOf = [&](int x0, int y0, int w, int h, bool side) {
    Bitmap g(w, h), page(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) g.SetPixel(x, y, d.Pixel(x0 + x, y0 + y));
    page.Fill(rt::Form4.FrameFillColor);
    const StrokeValues v = side ? StrokeValues{std::min(s / 3 + 18, 100), 150, 55, 0, 230}
                                : StrokeValues{std::min(s / 3 + 20, 120), 150, 40, 0, 190};
    ApplyRandomStrokes(g, page, v.T1, v.T2, v.T5, v.T3, v.T4);
    return page;
  };
  auto take = [&](int x, int y, TColor stroke, int fade) {
    if (fade < 0) {
      d.SetPixel(x, y, stroke);
      return;
    }
    const TColor old = d.Pixel(x, y);
    auto mix = [&](int o, int n) { return (5 * fade * o + (100 - 5 * fade) * n) / 100; };
    d.SetPixel(x, y, RGB(mix(GetRValue(old), GetRValue(stroke)), mix(GetGValue(old), GetGValue(stroke)),
                         mix(GetBValue(old), GetBValue(stroke))));
  };
  // Top: rows up to m + 1 take the strokes, distances 2..20 fade.
  Bitmap top = strokesOf(0, 0, W, s, false);
  for (int r = 0; r < s; ++r)
    for (int x = 0; x < W; ++x)
      if (r <= m + 1) take(x, r, top.Pixel(x, r), -1);
      else if (r - m <= 20) take(x, r, top.Pixel(x, r), r - m);
  Bitmap bottom = strokesOf(0, H - s, W, s, false);
  for (int r = 0; r < s; ++r)
    for (int x = 0; x < W; ++x)
      if (r > m) take(x, H - s + r, bottom.Pixel(x, r), -1);
      else if (m - r <= 20) take(x, H - s + r, bottom.Pixel(x, r), m - r);
  Bitmap left = strokesOf(0, 0, s, H, true);
  for (int y = 0; y < H; ++y)
    for (int c = 0; c < s; ++c)
      if (c <= m + 1) take(c, y, left.Pixel(c, y), -1);
      else if (c - m <= 20) take(c, y, left.Pixel(c, y), c - m);
  Bitmap right = strokesOf(W - s, 0, s, H, true);
  for (int y = 0; y < H; ++y)
    for (int c = 0; c < s; ++c)
      if (c > m) take(W - s + c, y, right.Pixel(c, y), -1);
      else if (m - c <= 20) take(W - s + c, y, right.Pixel(c, y), m - c);
  rt::Form1.SuppressProgress = false;
  return d;
}

}  // namespace

class FinalCompositionTest : public QObject {
  Q_OBJECT

 private:
  test::RecordingHost* host_ = nullptr;
  ParameterModel* params_ = nullptr;
  MainWindowModel* model_ = nullptr;
  RecordingPanes* panes_ = nullptr;
  Dispatcher* d_ = nullptr;

  // A finished run on a source of w x h with the given frame.
  void Compose(int w, int h, bool frame, int type, int margin) {
    rt::Form1.Image1 = Traceable(w, h);
    rt::Form1.Image2 = rt::Form1.Image1;
    rt::Form4.CheckBox1.Checked = frame;
    rt::Form5.ListOfFrames.ItemIndex = type;
    rt::Form5.UpDown1.SetPosition(margin);
    rt::Form1.Busy = true;
    Finalize(*d_);
  }
  TColor At(int x, int y) const { return rt::Form1.Image2.Pixel(x, y); }

 private slots:
  void initTestCase() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    LoadBuiltinPictures();
  }

  void init() {
    host_ = new test::RecordingHost;
    params_ = new ParameterModel;
    model_ = new MainWindowModel;
    panes_ = new RecordingPanes;
    d_ = new Dispatcher{*model_, *params_, *panes_};
    rt::Form2.StopRequested = false;
    rt::Form4.Visible = false;
    rt::Form4.EffectIndex = 14;
    rt::Form4.FrameFillColor = kFill;
    rt::Form4.FrameLineColor = kLine;
    rt::Form4.CheckBox4.Checked = false;
    rt::Form5.Shape1Color = kFill;
    rt::Form5.UpDown5.SetPosition(75);
  }
  void cleanup() {
    delete d_;
    delete panes_;
    delete model_;
    delete params_;
    delete host_;
    rt::Form2.StopRequested = false;
  }

  void solidFrameMarginAndOutlines() {
    struct Case {
      const char* why;
      int w, h, margin;
      int outW, outH, at;  // output size and where the picture starts
    };
    const Case cases[] = {
        {"margin 150 on 1000 x 800", 1000, 800, 150, 1150, 950, 75},
        {"margin 1: the margin pixel on the right and bottom only", 30, 20, 1, 31, 21, 0},
        {"margin 0: the picture alone, no outlines", 30, 20, 0, 30, 20, 0},
        {"odd margin 7", 30, 20, 7, 37, 27, 3},
    };
    for (const Case& c : cases) {
      Compose(c.w, c.h, true, rt::kSolidFrame, c.margin);
      QCOMPARE(rt::Form1.Image2.Width(), c.outW);
      QCOMPARE(rt::Form1.Image2.Height(), c.outH);
      QCOMPARE(rt::Form1.DrawingWidth, c.outW);
      QCOMPARE(rt::Form1.DrawingHeight, c.outH);
      const int b = c.at;
      if (c.margin > 0) {
        // The two outlines lie on the picture's two outer rings.
        QCOMPARE(At(b, b + 5), kFill);
        QCOMPARE(At(b + 1, b + 5), kFill);
        QCOMPARE(At(c.outW - b - 1, b + 5), kFill);
        QCOMPARE(At(c.outW - b - 2, b + 5), kFill);
        QCOMPARE(At(b + 2, b + 2), TraceColour(2, 2));
        // Inside the outlines: an odd margin leaves its extra pixel on the
        // right and bottom.
        QCOMPARE(At(c.outW - b - 3, c.outH - b - 3), TraceColour(c.w + c.margin - 2 * b - 3, c.h + c.margin - 2 * b - 3));
      } else {
        QCOMPARE(At(0, 0), TraceColour(0, 0));
      }
      QCOMPARE(At(b + c.w / 2, b + c.h / 2), TraceColour(c.w / 2, c.h / 2));
    }
    // Margin 1: the picture is copied at (0, 0), its last column just left
    // of the margin column.
    Compose(30, 20, true, rt::kSolidFrame, 1);
    QCOMPARE(At(30, 10), kFill);
    QCOMPARE(At(2, 0), kFill);  // the first outline runs over row 0
  }

  void linedFrameLine() {
    struct Case {
      const char* why;
      int margin, j;
    };
    const Case cases[] = {
        {"margin 20: the line 2 to 3 pixels outside the picture", 20, 7},
        {"margin 4: j = 0, the line on the bitmap's edge", 4, 0},
    };
    for (const Case& c : cases) {
      Compose(40, 30, true, rt::kLinedFrame, c.margin);
      const int W = 40 + c.margin;
      QCOMPARE(At(c.j, 12), kLine);
      QCOMPARE(At(W - c.j - 1, 12), kLine);
      QCOMPARE(At(12, c.j), kLine);
      if (c.j > 0) QCOMPARE(At(c.j - 1, 12), kFill);
    }
    // Margin 3: j = -1, the line lies outside the bitmap and nothing shows.
    Compose(40, 30, true, rt::kLinedFrame, 3);
    for (int x = 0; x < 43; ++x) QVERIFY(At(x, 0) != kLine && At(x, 32) != kLine);
  }

  void realisticFrameGetsMarginShadowsAndTheMoulding() {
    rt::Form5.Frame1 = SmallMoulding();
    rt::Form5.UpDown2.SetPosition(1);
    rt::Form4.FrameFillColor = RGB(200, 200, 200);
    // A 44 x 28 source with margin 20 composes to 64 x 48: the moulding's
    // window at twice its size, the composition drawn at (12, 10).
    rt::Form1.Image1 = Bitmap(44, 28);
    rt::Form1.Image1.Fill(RGB(200, 200, 200));
    rt::Form1.Image2 = rt::Form1.Image1;
    rt::Form4.CheckBox1.Checked = true;
    rt::Form5.ListOfFrames.ItemIndex = rt::kRealisticFrame;
    rt::Form5.UpDown1.SetPosition(20);
    panes_->SetZoom(250);
    Finalize(*d_);
    QCOMPARE(rt::Form1.Image2.Width(), 80);
    QCOMPARE(rt::Form1.Image2.Height(), 59);
    QCOMPARE(rt::Form1.DrawingWidth, 80);
    // The second shadow on the composed drawing's outer corner.
    QCOMPARE(At(12 + 5, 10 + 0), RGB(120, 120, 120));
    QCOMPARE(At(12 + 3, 10 + 3), RGB(140, 140, 140));
    // The first shadow on the picture itself (below its two outline rings).
    QCOMPARE(At(12 + 10 + 4, 10 + 10 + 2), RGB(200 - 64, 200 - 64, 200 - 64));
    QCOMPARE(At(0, 0), RGB(100, 60, 20));
    QCOMPARE(panes_->Zoom(), 100);  // the renderer resets the zoom
  }

  void brushstrokeBorderStripByStrip() {
    struct Case {
      const char* why;
      int w, h, margin, s;
    };
    const Case cases[] = {
        {"margin 0: strips of 10 over the picture's own edges", 60, 48, 0, 10},
        {"margin 40: strips of 40, the fade stopped by the strip's inner edge", 90, 70, 40, 40},
        {"margin 60: the fade runs its whole 20 rows and stops", 100, 80, 60, 60},
    };
    for (const Case& c : cases) {
      // The composition without the border, then the border worked out here.
      Compose(c.w, c.h, true, rt::kSolidFrame, c.margin);
      const Bitmap expected = ExpectedBrushstrokes(rt::Form1.Image2, c.s);
      panes_->calls.clear();
      Compose(c.w, c.h, true, rt::kBrushstrokeFrame, c.margin);
      QVERIFY2(test::SamePixels(rt::Form1.Image2, expected), c.why);
      QVERIFY(!rt::Form1.Busy);
      QVERIFY(!rt::Form1.SuppressProgress);
      QCOMPARE(panes_->calls, std::string("normalise cover uncover restore "));
    }
  }

  void brushstrokeBorderSkipsADrawingSmallerThanItsStrip() {
    Compose(6, 8, true, rt::kSolidFrame, 2);
    const Bitmap plain = rt::Form1.Image2;
    Compose(6, 8, true, rt::kBrushstrokeFrame, 2);  // 8 x 10 under a strip of 10
    QVERIFY(test::SamePixels(rt::Form1.Image2, plain));
    QVERIFY(!rt::Form1.Busy);
  }

  void brushstrokeBorderStoppedKeepsTheStripsSoFar() {
    Compose(60, 48, true, rt::kSolidFrame, 0);
    const Bitmap plain = rt::Form1.Image2;
    // The first pump of the stroke routine (inside the top strip) stops it.
    host_->on_pump = [](int) {
      if (rt::Form1.SuppressProgress) rt::Form2.StopRequested = true;
    };
    Compose(60, 48, true, rt::kBrushstrokeFrame, 0);
    host_->on_pump = nullptr;
    // The top strip was painted (in part); the others were not started.
    bool topChanged = false;
    for (int x = 10; x < 50; ++x) topChanged |= At(x, 0) != plain.Pixel(x, 0);
    QVERIFY(topChanged);
    for (int x = 10; x < 50; ++x) QCOMPARE(At(x, 47), plain.Pixel(x, 47));
    for (int y = 10; y < 38; ++y) QCOMPARE(At(0, y), plain.Pixel(0, y));
    QVERIFY(!rt::Form1.Busy && !rt::Form1.SuppressProgress);
  }

  void triptychHasNoMarginOfItsOwn() {
    Compose(300, 200, true, rt::kTriptychFrame, 150);
    QCOMPARE(rt::Form1.Image2.Width(), 599);
    QCOMPARE(rt::Form1.Image2.Height(), 350);
    QCOMPARE(At(75 + 20, 75 + 15), TraceColour(20, 15));
    QCOMPARE(At(250 + 20, 75 + 15), TraceColour(120, 15));
    QCOMPARE(At(0, 0), kFill);
    QCOMPARE(rt::Form1.DrawingWidth, 599);
  }

  void customFrameAroundTheComposedDrawing() {
    Bitmap f(100, 80, PixelFormat::pf32bit);
    f.Fill(clRed);
    for (int y = 10; y < 70; ++y) std::fill(f.ScanLine(y) + 10 * 4, f.ScanLine(y) + 90 * 4, 0);
    rt::Form1.TransparentFrame = f;
    rt::Form5.AutoFitCheckBox.Checked = true;
    // 146 x 106 with margin 20 gives 166 x 126, twice the window of 83 x 63.
    Compose(146, 106, true, rt::kCustomFrame, 20);
    QCOMPARE(rt::Form1.Image2.Width(), 200);
    QCOMPARE(rt::Form1.Image2.Height(), 160);
    QCOMPARE(rt::Form1.DrawingWidth, 200);
    QCOMPARE(rt::Form1.DrawingHeight, 160);
    QCOMPARE(At(0, 0), clRed);
    QCOMPARE(At(16 + 10 + 30, 16 + 10 + 20), TraceColour(30, 20));
  }

  void customFrameOverThePixelBudgetChangesNothing() {
    // A small window in a large picture asks for a frame of 200 x 160
    // around the composed 166 x 126: over a budget of 30000 pixels the run
    // ends with the memory message and the drawing as it was.
    Bitmap f(100, 80, PixelFormat::pf32bit);
    f.Fill(clRed);
    for (int y = 10; y < 70; ++y) std::fill(f.ScanLine(y) + 10 * 4, f.ScanLine(y) + 90 * 4, 0);
    rt::Form1.TransparentFrame = f;
    rt::Form5.AutoFitCheckBox.Checked = true;
    rt::Form1.Image1 = Traceable(146, 106);
    rt::Form1.Image2 = rt::Form1.Image1;
    const Bitmap before = rt::Form1.Image2;
    rt::Form4.CheckBox1.Checked = true;
    rt::Form5.ListOfFrames.ItemIndex = rt::kCustomFrame;
    rt::Form5.UpDown1.SetPosition(20);
    const int64_t budget = PixelBudget();
    SetPixelBudget(30000);
    Timer1Timer(*d_);
    SetPixelBudget(budget);
    QVERIFY(test::SamePixels(rt::Form1.Image2, before));
    QCOMPARE(host_->messages.size(), size_t(1));
    QCOMPARE(host_->messages[0], std::string("Sorry, not enough memory to proceed. Try decreasing the size of the source image."));
    QVERIFY(!rt::Form1.Busy);
  }

  void frameOptionOffCutsTheDrawingBack() {
    rt::Form1.Image1 = Traceable(40, 30);
    rt::Form1.Image2 = Traceable(60, 50);
    rt::Form4.CheckBox1.Checked = false;
    rt::Form5.ListOfFrames.ItemIndex = rt::kRealisticFrame;
    Finalize(*d_);
    QCOMPARE(rt::Form1.Image2.Width(), 40);
    QCOMPARE(rt::Form1.Image2.Height(), 30);
    QCOMPARE(At(0, 0), TraceColour(10, 10));  // the centre of the larger drawing
  }

  void textStepAndHandBack() {
    rt::Form4.CheckBox4.Checked = true;
    panes_->collapsed = true;
    Compose(30, 20, true, rt::kSolidFrame, 10);
    QCOMPARE(panes_->calls, std::string("normalise text restore collapse "));
    QVERIFY(model_->ShowParamsOnNextIdle);
    QVERIFY(!rt::Form1.Busy);
    // While the batch runs the parameters window is not asked for.
    model_->ShowParamsOnNextIdle = false;
    panes_->batch = true;
    Compose(30, 20, false, rt::kSolidFrame, 10);
    QVERIFY(!model_->ShowParamsOnNextIdle);
  }

  void cancelledRunOnlyRestoresTheDisplay() {
    rt::Form1.Image1 = Traceable(30, 20);
    rt::Form1.Image2 = Traceable(50, 40);
    const Bitmap partial = rt::Form1.Image2;
    rt::Form4.CheckBox1.Checked = true;
    rt::Form4.CheckBox4.Checked = true;
    rt::Form5.ListOfFrames.ItemIndex = rt::kSolidFrame;
    panes_->collapsed = true;
    rt::Form2.StopRequested = true;
    rt::Form1.Busy = true;
    Finalize(*d_);
    QVERIFY(test::SamePixels(rt::Form1.Image2, partial));
    QCOMPARE(rt::Form1.DrawingWidth, 30);
    QCOMPARE(rt::Form1.DrawingHeight, 20);
    QVERIFY(!rt::Form1.Busy);
    QVERIFY(!model_->ShowParamsOnNextIdle);
    QCOMPARE(panes_->calls, std::string("normalise restore "));  // no text, no collapse
  }
};

QTEST_GUILESS_MAIN(FinalCompositionTest)
#include "final_composition_test.moc"

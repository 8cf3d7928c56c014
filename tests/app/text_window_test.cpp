// The text overlay: the supersampled writing, the placement presets, and
// the add-text window driven through its widgets: the preview on the
// drawing and its patch, opacity and shadow, the position edits, OK and
// closing, a drawing replaced under an open window, and the text dragged
// on the drawing pane and written there by the next Draw!.
#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>
#include <functional>

#include "app/eventloop/dialogs.h"
#include "app/main/main_window.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/drop_down_list.h"
#include "app/tools/text_overlay.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;
using quill::test::SamePixels;

namespace {

constexpr TColor kPage = RGB(40, 90, 160);

// The width and height Qt gives the text in the font the drawing holds.
int Tw(const std::string& s) { return TextWidth(rt::Form9.DrawingFont, s); }
int Th(const std::string& s) { return TextHeight(rt::Form9.DrawingFont, s); }

// A drawing of one colour, w x h, framed around a source of sw x sh.
void SetDrawing(int w, int h, int sw, int sh) {
  rt::Form1.Image2 = Bitmap(w, h);
  rt::Form1.Image2.Fill(kPage);
  rt::Form1.DrawingWidth = w;
  rt::Form1.DrawingHeight = h;
  rt::Form1.Image1 = Bitmap(sw, sh);
}

// The pixels of `a` inside the rectangle that differ from `b`.
int Differences(const Bitmap& a, const Bitmap& b, const TRect& r) {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(r.Bottom, a.Height()); ++y)
    for (int x = std::max(0, r.Left); x < std::min(r.Right, a.Width()); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

// The whole program past its first idle with a 400 x 300 test picture as
// source and drawing, fitted in the panes.
void ShowTestPicture() {
  RunMainLoopFor(50);
  rt::Form1.Image1 = test::MakeTestPicture(400, 300, 5);
  rt::Form1.Image2 = rt::Form1.Image1;
  rt::Form1.DrawingWidth = 400;
  rt::Form1.DrawingHeight = 300;
  Form1->FitZoom();
}

void PickPreset(TForm9& w, int row) {
  QTest::mouseClick(w.TextLoc->Edit, Qt::LeftButton);
  QListWidget* list = w.TextLoc->List;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

}  // namespace

class TextWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    SetDrawing(400, 300, 400, 300);
  }
  void cleanup() {
    TForm9::PushDrawingToHistory = nullptr;
    rt::ResetRuntimeState();
  }

  void halvingIsTheTruncatedMeanOfFour() {
    Bitmap big(4, 2), small(2, 1);
    const uint8_t row0[] = {1, 2, 3, 4, 5, 6, 255, 255, 255, 0, 0, 0};
    const uint8_t row1[] = {10, 20, 30, 40, 50, 60, 255, 255, 255, 0, 0, 2};
    std::copy(std::begin(row0), std::end(row0), big.ScanLine(0));
    std::copy(std::begin(row1), std::end(row1), big.ScanLine(1));
    HalveBySumOfFour(big, small);
    // (1 + 4 + 10 + 40) >> 2 = 13, (2 + 5 + 20 + 50) >> 2 = 19, ...
    const uint8_t* s = small.ScanLine(0);
    QCOMPARE(int(s[0]), 13);
    QCOMPARE(int(s[1]), 19);
    QCOMPARE(int(s[2]), 24);
    QCOMPARE(int(s[3]), 127);  // 510 >> 2
    QCOMPARE(int(s[5]), 128);  // 512 >> 2
  }

  void supersampledTextStaysInItsBox() {
    Bitmap canvas(200, 60);
    canvas.Fill(clWhite);
    rt::TextFont font;
    font.Size = 14;
    font.Color = clBlack;
    WriteAntiAlias(canvas, font, 20, 10, "Quill");
    const int w = TextWidth(font, "Quill") + 10, h = TextHeight(font, "Quill");
    Bitmap white(200, 60);
    white.Fill(clWhite);
    QCOMPARE(Differences(canvas, white, Rect(0, 0, 200, 60)), Differences(canvas, white, Rect(20, 10, 20 + w, 10 + h)));
    QVERIFY(Differences(canvas, white, Rect(20, 10, 20 + w, 10 + h)) > 50);
    // Edges in between: the halving gives grey levels, not only black.
    int grey = 0;
    for (int y = 10; y < 10 + h; ++y)
      for (int x = 20; x < 20 + w; ++x) {
        const int v = GetRValue(canvas.Pixel(x, y));
        grey += v > 30 && v < 225;
      }
    QVERIFY(grey > 10);
    // Partly outside the canvas: nothing is written beyond it.
    WriteAntiAlias(canvas, font, 190, 50, "Quill");
  }

  void presetPlacement() {
    struct Case {
      const char* why;
      int preset, DW, DH, SW, SH;
      bool frame;
      int tw, th, tr, x, y;
    };
    const Case cases[] = {
        {"top left, no frame", 1, 400, 300, 400, 300, false, 60, 20, 60, 3, 3},
        {"top middle", 2, 400, 300, 400, 300, false, 60, 20, 60, 170, 3},
        {"top right, tr for italic", 3, 400, 300, 400, 300, false, 60, 20, 65, 332, 3},
        {"middle left", 4, 400, 300, 400, 300, false, 60, 20, 60, 3, 140},
        {"centre", 5, 400, 300, 400, 300, false, 61, 21, 61, 169, 139},
        {"middle right", 6, 400, 300, 400, 300, false, 60, 20, 60, 337, 140},
        {"bottom left", 7, 400, 300, 400, 300, false, 60, 20, 60, 3, 283},
        {"bottom middle", 8, 400, 300, 400, 300, false, 60, 20, 60, 170, 283},
        {"bottom right", 9, 400, 300, 400, 300, false, 60, 20, 60, 337, 283},
        {"top left inside a 100-pixel frame", 1, 500, 400, 400, 300, true, 60, 20, 60, 53, 53},
        {"bottom right inside it: DW - 50 - tw - 3, DH - 50 - th + 3", 9, 500, 400, 400, 300, true, 60, 20, 60,
         387, 333},
        {"the frame option off: no insets", 1, 500, 400, 400, 300, false, 60, 20, 60, 3, 3},
        {"user defined keeps the place", 0, 500, 400, 400, 300, true, 60, 20, 60, 17, 19},
    };
    for (const Case& c : cases) {
      const TextPosition p = PresetPosition(c.preset, c.DW, c.DH, c.SW, c.SH, c.frame, c.tw, c.th, c.tr, {17, 19});
      QVERIFY2(p.x == c.x && p.y == c.y, c.why);
    }
  }

  void previewFollowsTheWindowAndOkWritesIt() {
    // A framed drawing: 100 pixels wider and higher than its source.
    SetDrawing(500, 400, 400, 300);
    rt::Form4.CheckBox1.Checked = true;
    const Bitmap page = rt::Form1.Image2;
    int pushes = 0;
    TForm9::PushDrawingToHistory = [&] { ++pushes; };
    TForm9 w;
    w.show();
    // The preset not set yet: bottom right, 12 points, white.
    QCOMPARE(rt::Form9.ComboBox1.ItemIndex, 9);
    QCOMPARE(rt::Form9.FontDialog1Font.Size, 12);
    QCOMPARE(rt::Form9.DrawingFont.Color, clWhite);
    QCOMPARE(w.TextLoc->Edit->text(), QString("Bottom right"));
    const std::string text = "Quillography";
    QCOMPARE(w.ScrollBar1->value(), 500 - 50 - Tw(text) - 3);
    QCOMPARE(w.ScrollBar2->value(), 400 - 50 - Th(text) + 3);
    QVERIFY(rt::Form9.TextPreviewShown);
    QVERIFY(!SamePixels(rt::Form1.Image2, page));

    // Top left: the positions (53, 53), the text written at (52, 48).
    PickPreset(w, 1);
    QCOMPARE(w.ScrollBar1->value(), 53);
    QCOMPARE(w.ScrollBar2->value(), 53);
    QCOMPARE(w.Edit2->text(), QString("53"));
    QCOMPARE(rt::Form9.TextLeft, 52);
    QCOMPARE(rt::Form9.TextTop, 48);
    // The old place was put back: all the change lies in the new patch.
    const TRect patch = Rect(52, 48, 52 + rt::Form9.BackgroundPatch.Width(), 48 + rt::Form9.BackgroundPatch.Height());
    QCOMPARE(Differences(rt::Form1.Image2, page, Rect(0, 0, 500, 400)), Differences(rt::Form1.Image2, page, patch));
    QVERIFY(Differences(rt::Form1.Image2, page, patch) > 50);
    QCOMPARE(rt::Form9.BackgroundPatch.Width(), Tw(text + " ") + 50);
    QCOMPARE(rt::Form9.BackgroundPatch.Height(), Th(text + " ") + 20);

    // A new text redraws; the shadow's removal takes dark pixels away.
    auto darkPixels = [&] {
      int n = 0;
      for (int y = patch.Top; y < patch.Bottom; ++y)
        for (int x = patch.Left; x < patch.Right; ++x) n += GetBValue(rt::Form1.Image2.Pixel(x, y)) < 100;
      return n;
    };
    const int withShadow = darkPixels();
    // On its box, where the user clicks: the box is wider than its caption.
    QTest::mouseClick(w.CheckBox1, Qt::LeftButton, {}, QPoint(8, w.CheckBox1->height() / 2));
    QVERIFY(!rt::Form9.CheckBox1.Checked);
    QVERIFY(darkPixels() < withShadow);

    // OK: the text stays, the drawing goes to the history once, the window
    // closes.
    const Bitmap shown = rt::Form1.Image2;
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(pushes, 1);
    QVERIFY(!rt::Form9.TextPreviewShown);
    QVERIFY(SamePixels(rt::Form1.Image2, shown));
  }

  void opacityAndAnEmptyText() {
    const Bitmap page = rt::Form1.Image2;
    TForm9 w;
    w.show();
    // Opacity 0: the drawing as it was under the whole patch, shadow too.
    w.TrackBar1->setValue(0);
    QCOMPARE(rt::Form9.TrackBar1.Position, 0);
    QVERIFY(SamePixels(rt::Form1.Image2, page));
    w.TrackBar1->setValue(128);
    QVERIFY(!SamePixels(rt::Form1.Image2, page));
    w.TrackBar1->setValue(255);
    // An empty text: the patch of one space and nothing visible.
    w.Edit1->clear();
    QCOMPARE(rt::Form9.BackgroundPatch.Width(), Tw(" ") + 50);
    QCOMPARE(rt::Form9.BackgroundPatch.Height(), Th(" ") + 20);
    QVERIFY(SamePixels(rt::Form1.Image2, page));
    QTest::keyClicks(w.Edit1, "Hi");
    QVERIFY(!SamePixels(rt::Form1.Image2, page));
    // The close box removes the preview; no history entry.
    int pushes = 0;
    TForm9::PushDrawingToHistory = [&] { ++pushes; };
    w.close();
    QVERIFY(SamePixels(rt::Form1.Image2, page));
    QVERIFY(!rt::Form9.TextPreviewShown);
    QCOMPARE(pushes, 0);
  }

  void italicTopRightTakesOneSpaceMore() {
    TForm9 w;
    w.show();
    auto topRightX = [&](bool bold, bool italic) {
      rt::Form9.FontDialog1Font.Bold = bold;
      rt::Form9.FontDialog1Font.Italic = italic;
      PickPreset(w, 2);  // any other preset first, so the pick is a change
      PickPreset(w, 3);
      return w.ScrollBar1->value();
    };
    const int upright = topRightX(false, false);
    const std::string text = "Quillography";
    QCOMPARE(upright, 400 - Tw(text) - 3);
    const int italic = topRightX(false, true);
    QCOMPARE(italic, 400 - Tw(text + " ") - 3);
    QVERIFY(italic < 400 - Tw(text) - 3);
    const int boldItalic = topRightX(true, true);
    QCOMPARE(boldItalic, 400 - Tw(text) - 3);
    w.close();
  }

  void positionEditsTakeDigitsInRangeOnly() {
    SetDrawing(2000, 300, 2000, 300);
    TForm9 w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Entering an edit makes the place the user's own.
    w.Edit2->setFocus();
    QCOMPARE(rt::Form9.TextPlacement, 0);
    QCOMPARE(rt::Form9.ComboBox1.ItemIndex, 0);
    // Every keystroke is checked: a digit row in 0 .. 2000 moves the bar, any
    // other text goes back to the bar's position.
    struct Case {
      const char* typed;
      int position;
      const char* shown;
    };
    const Case cases[] = {
        {"99999", 999, "999"},  // 9999 is past the drawing: back to 999
        {"-5", 999, "999"},     // the minus fails the digit test
        {"12a", 12, "12"},
        {"1500", 1500, "1500"},
    };
    for (const Case& c : cases) {
      w.Edit2->clear();
      QTest::keyClicks(w.Edit2, c.typed);
      QCOMPARE(w.ScrollBar1->value(), c.position);
      QCOMPARE(rt::Form9.ScrollBar1.Position, c.position);
      QCOMPARE(w.Edit2->text(), QString(c.shown));
    }
    QCOMPARE(rt::Form9.StoredTextX, 1500);
    QCOMPARE(rt::Form9.TextLeft, 1499);
    w.close();
  }

  void aReplacedDrawingNeverReceivesTheOldPatch() {
    TForm9 w;
    w.show();
    QVERIFY(rt::Form9.TextPreviewShown);
    // The drawing is replaced under the open window (an undo, a new
    // rendering): a picture of another colour.
    Bitmap other(400, 300);
    other.Fill(RGB(200, 30, 30));
    rt::Form1.Image2 = other;
    // A change redraws: the old preview's patch is not pasted back.
    QTest::keyClicks(w.Edit1, "!");
    const TRect patch = Rect(rt::Form9.TextLeft, rt::Form9.TextTop, rt::Form9.TextLeft + rt::Form9.BackgroundPatch.Width(),
                             rt::Form9.TextTop + rt::Form9.BackgroundPatch.Height());
    int page = 0;
    for (int y = patch.Top; y < patch.Bottom; ++y)
      for (int x = patch.Left; x < patch.Right; ++x) page += rt::Form1.Image2.Pixel(x, y) == kPage;
    QCOMPARE(page, 0);
    // Closing erases the new preview only.
    w.close();
    QVERIFY(SamePixels(rt::Form1.Image2, other));
    // Replaced again while no preview is on it: closing leaves it.
    w.show();
    rt::Form1.Image2 = other;
    w.close();
    QVERIFY(SamePixels(rt::Form1.Image2, other));
  }

  void fontAndColourDialogs() {
    ScriptedDialogs dialogs;
    TForm9 w;
    w.show();
    QFont big("DejaVu Sans");
    big.setPointSize(30);
    big.setBold(true);
    dialogs.font_answers.push_back(big);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QVERIFY(w.isVisible());
    QCOMPARE(rt::Form9.FontDialog1Font.Size, 30);
    QCOMPARE(rt::Form9.TextFontSize, 30);
    QVERIFY(rt::Form9.DrawingFont.Bold);
    QCOMPARE(rt::Form9.BackgroundPatch.Height(), Th("Quillography ") + 20);
    dialogs.colour_answers.push_back(QColor(0, 255, 0));
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    QCOMPARE(rt::Form9.TextColor, static_cast<int>(RGB(0, 255, 0)));
    QCOMPARE(rt::Form9.DrawingFont.Color, RGB(0, 255, 0));
    int green = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) green += rt::Form1.Image2.Pixel(x, y) == RGB(0, 255, 0);
    QVERIFY(green > 20);
    w.close();
  }

  // The whole program: the text window opened by its command over a
  // drawing, left by each way a user has; none keeps the text, none makes a
  // history entry, and the main window's keys come back.
  void everyWayOutRemovesTheText() {
    Started s;
    ShowTestPicture();
    const Bitmap page = rt::Form1.Image2;
    const struct {
      const char* why;
      std::function<void()> leave;
    } ways[] = {
        {"Esc", [] { QTest::keyClick(Form9, Qt::Key_Escape); }},
        {"Esc in the text", [] { QTest::keyClick(Form9->Edit1, Qt::Key_Escape); }},
        {"the close box", [] { Form9->close(); }},
        {"Cancel", [] { QTest::mouseClick(Form9->Button3, Qt::LeftButton); }},
    };
    for (const auto& way : ways) {
      const int pos = Form1->History.HistoryPos;
      Form1->findChild<QAction*>("AjouterTexte1")->trigger();
      QVERIFY2(Form9->isVisible(), way.why);
      QVERIFY2(!SamePixels(rt::Form1.Image2, page), way.why);
      QVERIFY(Form1->findChild<QAction*>("Copierpressepapier1")->shortcut().isEmpty());
      way.leave();
      RunMainLoopFor(20);
      QVERIFY2(!Form9->isVisible(), way.why);
      QVERIFY2(SamePixels(rt::Form1.Image2, page), way.why);
      QVERIFY2(!rt::Form9.TextPreviewShown, way.why);
      QCOMPARE(Form1->History.HistoryPos, pos);
      QCOMPARE(Form1->findChild<QAction*>("Copierpressepapier1")->shortcut(), QKeySequence("Ctrl+C"));
    }
  }

  // The whole program: the text window open over a drawing, the text
  // dragged on the drawing pane, then Draw! with the add-text option.
  void dragMovesTheTextAndDrawWritesItThere() {
    Started s;
    ShowTestPicture();
    Form1->SyncHistoryCommands();
    QVERIFY(Form9);
    QTest::mouseClick(Form4->Button3, Qt::LeftButton);  // the text option's "..."
    QVERIFY(rt::Form4.CheckBox4.Checked);
    QVERIFY(Form9->isVisible());
    QVERIFY(Form1->findChild<QAction*>("Copierpressepapier1")->shortcut().isEmpty());
    const int zoom = Form1->Zoom();
    // Press on the text (its box at TextLeft, TextTop), move 40 pixels of
    // the drawing left and 30 up (from the bottom right corner), release.
    const QPoint at((rt::Form9.TextLeft + 10) * zoom / 100, (rt::Form9.TextTop + 8) * zoom / 100);
    const int x0 = rt::Form9.ScrollBar1.Position, y0 = rt::Form9.ScrollBar2.Position;
    QWidget* pane = Form1->Image2;
    QTest::mousePress(pane, Qt::LeftButton, {}, at);
    QVERIFY(Form1->Model.DraggingText);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-40 * zoom / 100, -30 * zoom / 100)),
                     pane->mapToGlobal(QPointF(at + QPoint(-40 * zoom / 100, -30 * zoom / 100))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, at + QPoint(-40 * zoom / 100, -30 * zoom / 100));
    QVERIFY(!Form1->Model.DraggingText);
    QCOMPARE(rt::Form9.TextPlacement, 0);
    const int x1 = rt::Form9.ScrollBar1.Position, y1 = rt::Form9.ScrollBar2.Position;
    QVERIFY(std::abs(x1 - (x0 - 40)) <= 100 / zoom + 1);
    QVERIFY(std::abs(y1 - (y0 - 30)) <= 100 / zoom + 1);
    QCOMPARE(Form9->Edit2->text(), QString::number(x1));

    // Draw! of "frame, texture and text only": the text for good at the
    // dragged place, the window closed.
    rt::Form4.EffectIndex = 14;
    const int pos = Form1->History.HistoryPos;
    Form4->SpeedButton1Click();
    QVERIFY(RunMainLoopUntil([&] { return Form1->History.HistoryPos > pos && !rt::Form1.Busy; }, 60000));
    QVERIFY(!Form9->isVisible());
    QCOMPARE(rt::Form9.TextLeft, x1 - 1);
    QCOMPARE(rt::Form9.TextTop, y1 - 5);
    const TRect there = Rect(x1, y1, x1 + Tw("Quillography"), y1 + Th("Quillography") - 5);
    QVERIFY(Differences(rt::Form1.Image2, rt::Form1.Image1, there) > 50);
    QCOMPARE(Differences(rt::Form1.Image2, rt::Form1.Image1, Rect(0, 0, 400, 300)),
             Differences(rt::Form1.Image2, rt::Form1.Image1,
                         Rect(x1 - 1, y1 - 5, x1 - 1 + rt::Form9.BackgroundPatch.Width(),
                              y1 - 5 + rt::Form9.BackgroundPatch.Height())));
    QCOMPARE(Form1->findChild<QAction*>("Copierpressepapier1")->shortcut(), QKeySequence("Ctrl+C"));
  }
};

QTEST_MAIN(TextWindowTest)
#include "text_window_test.moc"

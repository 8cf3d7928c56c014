// Renderings as the user starts them: the whole program up, a picture
// opened, an effect chosen in the parameters window's list, Draw! pressed,
// the dispatcher run from the main loop. What the main window then shows:
// the effect's name through undo and redo and in the save name, the
// progress of the closing steps, and the full-size picture against the live
// preview of the same detail.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/eventloop/guard.h"
#include "app/main/busy_cover.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/parameters/parameters_window.h"
#include "imaging/codecs.h"
#include "imaging/filters.h"
#include "imaging/runtime.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;
using quill::test::SamePixels;

namespace {

// Passes everything on to the program's own host and keeps, at every change
// of the status bar, what its progress face shows and the drawing as it
// stands then.
class WatchingHost : public ForwardingHost {
 public:
  struct Moment {
    QString percent;  // the percentage label
    bool progressShown = false;
    Bitmap drawing;
  };
  std::vector<Moment> moments;

  void StatusChanged() override {
    inner_.StatusChanged();
    moments.push_back({Form1->Label3->text(), Form1->ProgressBar1->isVisibleTo(Form1), rt::Form1.Image2});
  }
};

QAction* Command(const char* name) { return Form1->findChild<QAction*>(name); }

}  // namespace

class RenderingWindowsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // The program up past its first idle, with Picture opened from a file
  // as the command line would open it.
  void OpenPicture(const Bitmap& Picture) {
    RunMainLoopFor(50);
    QVERIFY(LoadImageFile(*Form1, WritePicture(dir_, "photo.png", Picture)));
    rt::host().ShowParametersWindow();
    QVERIFY(Form4->isVisible());
  }

  // The effect's row clicked in the opened effect list, and its preview
  // rendered.
  void ChooseEffect(int effect) {
    const int runs = Form4->Preview.RunCount;
    if (!Form4->ListOpen()) QTest::mouseClick(Form4->Edit1, Qt::LeftButton);
    QVERIFY(Form4->ListOpen());
    QListWidgetItem* item = Form4->ListBox1->item(RowOfEffect(effect));
    Form4->ListBox1->scrollToItem(item);
    QTest::mouseClick(Form4->ListBox1->viewport(), Qt::LeftButton, {},
                      Form4->ListBox1->visualItemRect(item).center());
    QCOMPARE(rt::Form4.EffectIndex, effect);
    QVERIFY(!Form4->ListOpen());
    QVERIFY(RunMainLoopUntil(
        [&] { return Form4->Preview.RunCount > runs && rt::Form4.PreviewBusyEffect == 0 && Form4->Timer1.Interval() == 0; },
        20000));
  }

  // Draw! pressed; back once the drawing is in the history.
  void Draw() {
    const int pos = Form1->History.HistoryPos;
    QTest::mouseClick(Form4->SpeedButton1, Qt::LeftButton);
    QVERIFY(!Form4->isVisible());
    QVERIFY(RunMainLoopUntil([&] { return Form1->History.HistoryPos > pos && !rt::Form1.Busy; }, 60000));
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // The drawing keeps its effect's name in the history: Undo shows the
  // plain copy without a name, Redo brings the rendering back with its
  // name, and the save name with values carries it.
  void effectNameThroughUndoRedoAndSave() {
    Started s;
    OpenPicture(test::MakeTestPicture(120, 90, 3));
    ChooseEffect(1);
    const QString name = Form4->Edit1->text();
    QCOMPARE(name, QString("Pencil sketch 2 (b&w)"));
    Draw();
    QCOMPARE(Form1->Label4->text(), name + "   ");
    Command("Cancel1")->trigger();
    QCOMPARE(Form1->Label4->text(), QString("   "));
    Command("Retablir1")->trigger();
    QCOMPARE(Form1->Label4->text(), name + "   ");

    Form1->Model.ParamsInFileName = true;
    Command("Savedrawing1")->trigger();  // the dialog is cancelled
    QCOMPARE(s.dialogs.save_suggestions.size(), 1);
    // A source without a name: the name's own ".jpg" makes the extension
    // rule cut the last four characters of the values.
    const std::array<int, 5> v = rt::Form4.SliderPositions();
    const QString values = QString("_%1_%2_%3_%4_%5").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[4]);
    QCOMPARE(s.dialogs.save_suggestions[0], "Quillography image.jpg_" + name + values.chopped(4) + ".jpg");
  }

  // A detail of the full-size drawing is the live preview of that detail,
  // away from the detail's edges (there the preview's filters meet the
  // detail's border instead of the picture around it), for the effects
  // whose two forms run the same chain on their picture and take nothing
  // from the whole picture's layout (no random places, no tiles laid from
  // its corner). Painting 3 needs the detail at even coordinates, where its
  // 2 x 2 blocks fall on the same pixels. The finishing options stay off:
  // cartoon 2 has no finishing step at full size.
  void fullSizeDetailIsThePreview_data() {
    QTest::addColumn<int>("effect");
    QTest::newRow("painting 3") << 6;
    QTest::newRow("vivify photo") << 12;
    QTest::newRow("merge source and result") << 13;
    QTest::newRow("cartoon 2") << 18;
    QTest::newRow("pen and ink 2") << 21;
  }
  void fullSizeDetailIsThePreview() {
    QFETCH(int, effect);
    constexpr int kLeft = 40, kTop = 20, kMargin = 50;
    Started s;
    OpenPicture(test::MakeTestPicture(300, 260, 3));
    rt::Form4.PreviewLeft = kLeft;
    rt::Form4.PreviewTop = kTop;
    if (effect == 13) {
      // Something to merge with the source.
      ChooseEffect(21);
      Draw();
      rt::host().ShowParametersWindow();
    }
    const Bitmap before = rt::Form1.Image2;
    ChooseEffect(effect);
    const Bitmap preview = rt::Form4.PreviewResult;
    QCOMPARE(preview.Width(), kPreviewSide);
    Draw();
    const Bitmap& full = rt::Form1.Image2;
    QVERIFY(!SamePixels(full, before));
    int differing = 0;
    for (int y = kMargin; y < kPreviewSide - kMargin; ++y)
      for (int x = kMargin; x < kPreviewSide - kMargin; ++x)
        differing += preview.Pixel(x, y) != full.Pixel(kLeft + x, kTop + y);
    QCOMPARE(differing, 0);
  }

  // Linear halftoning closes its run in steps: 95 % reported before the
  // softening, 97 % before the first sharpening, 99 % before the second,
  // then 100 % ends the progress display. At each report the drawing is the
  // one the next filter works on.
  void halftoningReportsItsClosingSteps() {
    Started s;
    OpenPicture(test::MakeTestPicture(90, 70, 4));
    ChooseEffect(26);
    const Bitmap source = rt::Form1.Image1;
    WatchingHost watch;
    Draw();
    std::vector<WatchingHost::Moment> after;  // from the kept centre on
    for (const auto& m : watch.moments) {
      if (after.empty() && SamePixels(m.drawing, source)) continue;
      if (!after.empty() && after.back().percent == m.percent && after.back().progressShown == m.progressShown &&
          SamePixels(after.back().drawing, m.drawing))
        continue;
      after.push_back(m);
    }
    QVERIFY(after.size() >= 4);
    const QStringList shown{"98%", "99%", "99%"};
    for (int i = 0; i < 3; ++i) {
      QVERIFY(after[i].progressShown);
      QCOMPARE(after[i].percent, shown[i]);
    }
    Bitmap expected = after[0].drawing;
    SoftenBlur(expected);
    QVERIFY(SamePixels(after[1].drawing, expected));
    Sharpen3x3(expected);
    QVERIFY(SamePixels(after[2].drawing, expected));
    Sharpen3x3(expected);
    QVERIFY(!after[3].progressShown);
    // The finishing options are off. The outer rows and columns, a cell and
    // a half and three lines deep (18 at factory values), take the lines
    // drawn for the border after the second sharpening (the halftone tests
    // show how); the rest is the sharpened drawing.
    const Bitmap& drawn = rt::Form1.Image2;
    QCOMPARE(drawn.Width(), expected.Width());
    QCOMPARE(drawn.Height(), expected.Height());
    int differing = 0;
    for (int y = 18; y < expected.Height() - 18; ++y)
      for (int x = 18; x < expected.Width() - 18; ++x) differing += drawn.Pixel(x, y) != expected.Pixel(x, y);
    QCOMPARE(differing, 0);
    QVERIFY(!SamePixels(drawn, expected));
  }

  // The brushstroke border takes a while on a large drawing: the drawing
  // pane shows the veil and the turning animation over the picture all the
  // time its strips are painted, and neither is left behind.
  void brushstrokeBorderPaintsUnderTheBusyCover() {
    Started s;
    OpenPicture(test::MakeTestPicture(300, 200, 4));
    rt::Form4.EffectIndex = kNoEffect;
    rt::Form4.CheckBox1.Checked = true;
    rt::Form5.ListOfFrames.ItemIndex = rt::kBrushstrokeFrame;
    rt::Form5.UpDown1.SetPosition(40);
    struct Watch : ForwardingHost {
      int pumps = 0, covered = 0;
      void ProcessMessages() override {
        ForwardingHost::ProcessMessages();
        if (!rt::Form1.SuppressProgress) return;
        ++pumps;
        covered += Form1->Image7->isVisible() && Form1->Image6->isVisible() && Form1->Image6->Animated() &&
                   Form1->Image7->geometry() == Form1->Image2->geometry();
      }
    } watch;
    Draw();
    QVERIFY(watch.pumps > 0);
    QCOMPARE(watch.covered, watch.pumps);
    QCOMPARE(rt::Form1.Image2.Width(), 340);
    QVERIFY(!Form1->Image7->isVisible());
    QVERIFY(!Form1->Image6->isVisible() && !Form1->Image6->Animated());
  }
};

int main(int argc, char** argv) {
  QuillApplication app(argc, argv);
  RenderingWindowsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "rendering_windows_test.moc"

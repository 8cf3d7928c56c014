// The frames window driven through its widgets: the drop-down list of frame
// types and the controls each type shows, the colours through the colour
// dialog and their exchange, the margin's edit and up-down, the frame
// numbers' items, the custom picture chooser, and the preview each change
// re-arms on the window's timer.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/eventloop/armable_timer.h"
#include "app/eventloop/dialogs.h"
#include "app/localisation/interface_texts.h"
#include "app/tools/drop_down_list.h"
#include "app/tools/frames_window.h"
#include "app/tools/up_down.h"
#include "app/parameters/parameters_window.h"
#include "app/windows.h"
#include "effects/frames/frame_preview.h"
#include "effects/frames/frame_renderers.h"
#include "imaging/codecs.h"
#include "imaging/runtime.h"
#include "real_file_dialog.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

// Picks a row of the frame-type list as the user does: a press on the edit
// opens the list, a click on the row copies it into the edit.
void PickType(TForm5& w, int row) {
  QTest::mouseClick(w.FrameType->Edit, Qt::LeftButton);
  QVERIFY(w.FrameType->IsOpen());
  QListWidget* list = w.FrameType->List;
  const QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  QVERIFY(!w.FrameType->IsOpen());
}

// Clicks an up-down's right arrow (one step up).
void StepUp(UpDown* u) { QTest::mouseClick(u->Up, Qt::LeftButton); }

}  // namespace

class FramesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    rt::Form1.Image1 = test::MakeTestPicture(120, 90, 3);
  }
  void cleanup() { rt::ResetRuntimeState(); }

  void isNumberTakesDigitsOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("leading zeros") << "0042" << true;
    QTest::newRow("letter") << "12a" << false;
    QTest::newRow("minus") << "-3" << false;
    QTest::newRow("blank") << "1 2" << false;
    QTest::newRow("plus") << "+4" << false;
  }
  void isNumberTakesDigitsOnly() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(TForm5::IsNumber(text.toStdString()), number);
  }

  void activationShowsTheStoredFrameStyle() {
    FakeTimerClock clock;
    TForm5 w(nullptr, &clock);
    rt::Form1.FrameStyle = -1;
    w.FormActivate();
    QCOMPARE(rt::Form5.ListOfFrames.ItemIndex, 0);
    QCOMPARE(w.FrameType->Edit->text(), QString("Simple frame "));
    rt::Form1.FrameStyle = 4;
    w.FormActivate();
    QCOMPARE(w.FrameType->Edit->text(), QString("Horizontal triptych "));
    QVERIFY(w.Edit2->isVisibleTo(&w));
  }

  void eachTypeShowsItsControls() {
    FakeTimerClock clock;
    TForm5 w(nullptr, &clock);
    w.show();
    struct Row {
      int type;
      bool realistic, coloured, line, shifts, picture, exchange, distance;
    };
    const Row rows[] = {
        {0, false, false, false, false, false, false, false}, {1, false, false, true, false, false, true, false},
        {2, true, false, false, false, false, false, false},  {3, false, true, false, true, false, false, false},
        {4, false, false, false, false, false, false, true},  {5, false, false, false, false, false, false, false},
        {6, false, false, false, false, true, false, false},
    };
    for (const Row& r : rows) {
      PickType(w, r.type);
      QCOMPARE(rt::Form5.ListOfFrames.ItemIndex, r.type);
      QCOMPARE(rt::Form1.FrameStyle, r.type);
      QCOMPARE(w.UpDown2->isVisible(), r.realistic);
      QCOMPARE(w.UpDown3->isVisible(), r.coloured);
      QVERIFY(!w.UpDown4->isVisible());
      QCOMPARE(w.Shape2->isVisible(), r.line);
      QVERIFY(w.Shape1->isVisible());
      QCOMPARE(w.TrackBar1->isVisible(), r.shifts);
      QCOMPARE(w.Shape5->isVisible(), r.shifts);
      QCOMPARE(w.CustomFramePicto->isVisible(), r.picture);
      QCOMPARE(w.AutoFitCheckBox->isVisible(), r.picture);
      QCOMPARE(w.Image2->isVisible(), r.exchange);
      QCOMPARE(w.Edit2->isVisible(), r.distance);
      // The type's change asks for the preview half a second later.
      QCOMPARE(w.Timer1.Interval(), 500);
    }
    w.close();
    QVERIFY(rt::Form5.WindowClosed);
    QCOMPARE(w.Timer1.Interval(), 0);
  }

  void previewFollowsTheChangesOnTheTimer() {
    FakeTimerClock clock;
    TForm5 w(nullptr, &clock);
    w.show();
    PickType(w, rt::kSolidFrame);
    clock.Advance(500);
    QCOMPARE(w.Timer1.Interval(), 0);  // one shot
    // The margin up-down writes its edit; the preview follows 300 ms later.
    const int before = rt::Form5.UpDown1.Position;
    StepUp(w.UpDown1);
    QCOMPARE(rt::Form5.UpDown1.Position, before + 1);
    QCOMPARE(w.Edit1->text(), QString::number(before + 1));
    QCOMPARE(w.Timer1.Interval(), 300);
    // Typed digits move the up-down; anything else leaves it.
    w.Edit1->clear();
    QTest::keyClicks(w.Edit1, "40");
    QCOMPARE(rt::Form5.UpDown1.Position, 40);
    QCOMPARE(w.UpDown1->Position(), 40);
    QTest::keyClicks(w.Edit1, "x");
    QCOMPARE(rt::Form5.UpDown1.Position, 40);
    QCOMPARE(w.Timer1.Interval(), 500);
    clock.Advance(500);
    // The preview shows margin 40 halved: the source from (20, 20).
    QCOMPARE(rt::Form5.Image1.Pixel(20, 20), rt::Form1.Image1.Pixel(0, 0));
    QCOMPARE(rt::Form5.Image1.Pixel(10, 10), rt::Form4.FrameFillColor);
    const QImage shown = w.Image1->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(200, 200));
    QCOMPARE(QColor(shown.pixel(20, 20)).red(), static_cast<int>(GetRValue(rt::Form1.Image1.Pixel(0, 0))));
    // Enter in the edit closes the window.
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    QVERIFY(!w.isVisible());
  }

  void coloursThroughTheDialogAndTheirExchange() {
    FakeTimerClock clock;
    ScriptedDialogs dialogs;
    TForm5 w(nullptr, &clock);
    w.show();
    PickType(w, rt::kLinedFrame);
    clock.Advance(500);
    dialogs.colour_answers.push_back(QColor(10, 20, 30));
    QTest::mouseClick(w.Shape1, Qt::LeftButton);
    QCOMPARE(rt::Form4.FrameFillColor, RGB(10, 20, 30));
    QCOMPARE(w.Shape1->Colour(), RGB(10, 20, 30));
    QCOMPARE(w.Timer1.Interval(), 200);
    // A cancelled dialog keeps the colour.
    QTest::mouseClick(w.Shape2, Qt::LeftButton);
    QCOMPARE(rt::Form4.FrameLineColor, clWhite);
    clock.Advance(200);

    rt::Form4.FrameFillColor = rt::Form5.Shape1Color = clBlack;
    rt::Form4.FrameLineColor = rt::Form5.Shape2Color = clWhite;
    w.SyncFromState();
    QTest::mouseClick(w.Image2, Qt::LeftButton);
    QCOMPARE(rt::Form4.FrameFillColor, clWhite);
    QCOMPARE(rt::Form4.FrameLineColor, clBlack);
    QCOMPARE(w.Shape1->Colour(), clWhite);
    QCOMPARE(w.Timer1.Interval(), 50);
    clock.Advance(50);
    // The lined preview's line in the new line colour.
    const int k = rt::Form5.UpDown1.Position / 2 - 2;
    QCOMPARE(rt::Form5.Image1.Pixel(150, k), clBlack);
    QCOMPARE(rt::Form5.Image1.Pixel(150, k + 1), clWhite);
  }

  void frameNumbersRenameTheirItem() {
    FakeTimerClock clock;
    TForm5 w(nullptr, &clock);
    w.show();
    PickType(w, rt::kRealisticFrame);
    StepUp(w.UpDown2);
    StepUp(w.UpDown2);
    QCOMPARE(rt::Form5.UpDown2.Position, 3);
    const QString item = Messages().RealisticFrameText + " 3";
    QCOMPARE(w.FrameType->List->item(2)->text(), item);
    QCOMPARE(w.FrameType->Edit->text(), item);
    QCOMPARE(rt::Form5.ListOfFrames.ItemIndex, rt::kRealisticFrame);
    // The coloured number's up-down, and its shift bars' hints.
    PickType(w, rt::kColoredFrame);
    StepUp(w.UpDown3);
    QCOMPARE(w.FrameType->List->item(3)->text(), Messages().ColoredFrameText + " 2");
    w.TrackBar1->setValue(-40);
    QCOMPARE(rt::Form5.TrackBar1.Position, -40);
    QCOMPARE(w.TrackBar1->toolTip(), QString("-40"));
    QCOMPARE(w.Timer1.Interval(), 200);
  }

  // The parameters window's "..." beside the frame option: the option
  // ticked, the frames window shown modally while the parameters window
  // steps aside, and back.
  void parametersWindowOpensItModally() {
    Started s;
    RunMainLoopFor(50);
    rt::host().ShowParametersWindow();
    QVERIFY(Form4->isVisible());
    bool modal = false, aside = false;
    QTimer::singleShot(300, [&] {
      modal = Form5->isVisible() && Form5->isModal();
      aside = !Form4->isVisible();
      Form5->close();
    });
    QTest::mouseClick(Form4->Button2, Qt::LeftButton);
    QVERIFY(modal);
    QVERIFY(aside);
    QVERIFY(rt::Form4.CheckBox1.Checked);
    QVERIFY(Form4->CheckBox1->isChecked());
    QVERIFY(Form4->isVisible());
    QVERIFY(!Form5->isVisible());
  }

  // The custom picture chosen in the real open dialog while the parameters
  // window runs the frames window: the frames window stays modal and in
  // front with the new frame in its preview, and closing it gives the
  // program back. Hiding it for the dialog had ended the modal run and
  // left it modal behind the parameters window, the program deaf to input.
  void customPictureChosenFromTheParametersWindow() {
    Started s;
    SetDialogService(nullptr);
    RunMainLoopFor(50);
    QTemporaryDir dir;
    // A blue frame round a transparent window: blue shows only from it.
    Bitmap picture(120, 100, PixelFormat::pf32bit);
    picture.Fill(clBlue);
    for (int y = 20; y < 80; ++y) {
      uint8_t* row = picture.ScanLine(y);
      for (int x = 20; x < 100; ++x) row[x * 4 + 3] = 0;
    }
    const QString path = dir.filePath("frame.png");
    std::string error;
    QVERIFY(WritePictureFile(path.toStdString(), picture, &error));
    const auto bluePixels = [] {
      int n = 0;
      const Bitmap& p = rt::Form5.Image1;
      for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) n += p.Pixel(x, y) == clBlue;
      return n;
    };
    rt::host().ShowParametersWindow();
    FileDialogSeen seen;
    bool chosenInFront = false, newFrameShown = false, checked = false;
    QTimer::singleShot(300, [&] {
      PickType(*Form5, rt::kCustomFrame);
      AnswerNextFileDialog(path, &seen);
      QTest::mouseClick(Form5->CustomFramePicto, Qt::LeftButton);
      // Back in the frames window's own run, not the handler's.
      QTimer::singleShot(50, [&] {
        chosenInFront = Form5->isVisible() && QApplication::activeModalWidget() == Form5 && !Form4->isVisible();
        newFrameShown = RunMainLoopUntil([&] { return bluePixels() > 1000; }, 3000);
        checked = true;
        QTest::mouseClick(Form5->Button1, Qt::LeftButton);
      });
    });
    QTest::mouseClick(Form4->Button2, Qt::LeftButton);
    const bool runEndedEarly = !checked;
    // The checks above still run (and close the window) when it ended early.
    RunMainLoopUntil([&] { return checked; }, 5000);
    if (Form5->isVisible()) Form5->close();
    QVERIFY(seen.shown);
    QVERIFY2(!runEndedEarly, "the frames window's modal run ended when the picture was chosen");
    QVERIFY(chosenInFront);
    QVERIFY(newFrameShown);
    QCOMPARE(rt::Form1.TransparentFrame.Width(), 120);
    QVERIFY(!Form5->isVisible());
    QVERIFY(Form4->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void customPictureChooser() {
    FakeTimerClock clock;
    ScriptedDialogs dialogs;
    TForm5 w(nullptr, &clock);
    w.show();
    PickType(w, rt::kCustomFrame);
    QVERIFY(w.CustomFramePicto->isVisible());
    const Bitmap before = CustomFramePicture();
    // A file that is no picture: a message naming it, the frame kept, the
    // window back.
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.png");
    {
      QFile f(broken);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not a picture at all");
    }
    dialogs.file_answers.push_back(broken);
    QTest::mouseClick(w.CustomFramePicto, Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains("broken.png"));
    QVERIFY(w.isVisible());
    QVERIFY(test::SamePixels(rt::Form1.TransparentFrame, before));
    // A picture read becomes the custom frame, 32-bit.
    Bitmap picture(120, 100, PixelFormat::pf32bit);
    picture.Fill(clRed);
    const QString good = dir.filePath("frame.png");
    std::string error;
    QVERIFY(WritePictureFile(good.toStdString(), picture, &error));
    dialogs.file_answers.push_back(good);
    QTest::mouseClick(w.CustomFramePicto, Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(rt::Form1.TransparentFrame.Width(), 120);
    QCOMPARE(rt::Form1.TransparentFrame.Format(), PixelFormat::pf32bit);
    QVERIFY(w.isVisible());
    QCOMPARE(w.Timer1.Interval(), 500);
    // Autofit off: the preview at the next tick uses the whole picture.
    QTest::mouseClick(w.AutoFitCheckBox, Qt::LeftButton);
    QVERIFY(!rt::Form5.AutoFitCheckBox.Checked);
    QCOMPARE(w.Timer1.Interval(), 300);
  }
};

QTEST_MAIN(FramesWindowTest)
#include "frames_window_test.moc"

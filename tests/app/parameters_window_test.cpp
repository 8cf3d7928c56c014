// The drawing-parameters window bound to the effect table and the preview:
// the list and sliders follow the model, Draw! hands over to the main
// window, a close while rendering waits, the collapse and growing back.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QToolButton>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include "app/eventloop/armable_timer.h"
#include "app/eventloop/dialogs.h"
#include "app/main/style_model.h"
#include "app/main/styles.h"
#include "app/main/qt_bitmap.h"
#include "app/main/web_site.h"
#include "app/parameters/loader_window.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/tools/script_window.h"
#include "app/windows.h"
#include "effects/drawing/pencil_sketch.h"
#include "effects/painting/paper_textures.h"
#include "imaging/canvas.h"
#include "imaging/runtime.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

class ParametersWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rt::ResetRuntimeState();
    rt::InitialiseRuntime();
    rt::Form1.Image1 = test::MakeTestPicture(300, 240, 2);
    rt::Form1.Image2 = rt::Form1.Image1;
  }
  void cleanup() {
    Form16 = nullptr;
    LoaderForm = nullptr;
    Form14 = nullptr;
    rt::ResetRuntimeState();
  }

  void listAndSlidersFollowTheModel() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    QCOMPARE(w.ListBox1->count(), kListRowCount);
    QVERIFY(!(w.ListBox1->item(0)->flags() & Qt::ItemIsSelectable));  // a category
    w.ListBox1->setCurrentRow(RowOfEffect(5));
    QCOMPARE(rt::Form4.EffectIndex, 5);
    QCOMPARE(w.Edit1->text().toStdString(), EnglishRowText(RowOfEffect(5)));
    for (int s = 0; s < rt::kSlotCount; ++s) {
      QCOMPARE(w.Sliders[s]->value(), rt::Form4.Params[5][static_cast<size_t>(s)]);
      QCOMPARE(w.Sliders[s]->isVisibleTo(&w), SlotShown(5, s));
    }
    // The user moves a slider: the value is stored and the debounce armed.
    rt::Form2.StopRequested = false;
    w.Sliders[0]->setValue(w.Sliders[0]->value() == 3 ? 4 : 3);
    QCOMPARE(rt::Form4.Params[5][0], w.Sliders[0]->value());
    QVERIFY(rt::Form2.StopRequested);
    QCOMPARE(w.Timer3.Interval(), kDebounceMs);
    // The core's own arming goes to the debounce as well.
    w.Timer3.SetInterval(0);
    w.ArmPreviewTimer(200);
    QCOMPARE(w.Timer3.Interval(), 200);
  }

  void drawHandsOverAndHides() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    QVERIFY(rt::Form4.Visible);
    rt::Form4.EraseBkCheckBox.Checked = false;
    rt::Form1.EraseBackground = true;
    w.SpeedButton1Click();
    QVERIFY(!rt::Form1.EraseBackground);
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(!w.isVisible());
    QVERIFY(!rt::Form4.Visible);
  }

  void closeWaitsForTheRendering() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form1.Busy = true;
    w.close();
    QVERIFY(w.isVisible());
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(w.CloseDeferred);
    rt::Form1.Busy = false;
    clock.Advance(500);
    QVERIFY(!w.isVisible());
    QVERIFY(!w.CloseDeferred);
  }

  void collapseAndGrowBack() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    const QSize before = w.size();
    w.Image7Click();
    QVERIFY(w.CollapsedToThumbnail());
    QCOMPARE(w.size(), QSize(80, 80));
    w.Image8MouseEnter();
    QVERIFY(!w.CollapsedToThumbnail());
    QVERIFY(w.PanelCollapsed);  // the wish stays
    QCOMPARE(w.size(), before);
  }

  void showRendersTheFirstPreview() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form2.StopRequested = false;
    QCOMPARE(w.Timer1.Interval(), 500);
    QCOMPARE(rt::Form4.Image2.Width(), kPreviewSide);
  }

  // The name box opens the list with the thumbnail popup beside it; the
  // mouse over a row shows that row's thumbnail without choosing it;
  // leaving the list closes both and the chosen effect stays.
  void effectListWithItsThumbnailPopup() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    TForm16 popup(nullptr, &clock);
    Form16 = &popup;
    w.show();
    QVERIFY(!w.ListOpen());
    w.Edit1Click();
    QVERIFY(w.ListOpen());
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.x(), w.frameGeometry().left() + w.ListBox1->x() + w.ListBox1->width() + 10);
    QCOMPARE(popup.Thumbnail(), 0);
    QCOMPARE(popup.KeyTarget.data(), static_cast<QWidget*>(&w));

    w.ListBox1MouseMove(32);  // vivify
    QCOMPARE(popup.Thumbnail(), 27);
    w.ListBox1MouseMove(31);  // a category row: no highlight
    QCOMPARE(popup.Thumbnail(), 27);
    QCOMPARE(rt::Form4.EffectIndex, 0);
    QCOMPARE(w.Edit1->text().toStdString(), EnglishRowText(1));

    w.ListBox1MouseLeave();
    QVERIFY(!w.ListOpen());
    QVERIFY(!popup.isVisible());
    QCOMPARE(w.Params.ListItemIndex, 1);
    // Opened again, the list still stands on the chosen effect.
    w.Edit1Click();
    QCOMPARE(rt::Form4.EffectIndex, 0);
    QCOMPARE(popup.Thumbnail(), 0);
    w.Edit1Click();
    QVERIFY(!w.ListOpen());

    // A click on a row chooses it and closes list and popup.
    w.Edit1Click();
    w.ListBox1MouseMove(RowOfEffect(4));
    emit w.ListBox1->itemClicked(w.ListBox1->item(RowOfEffect(4)));
    QCOMPARE(rt::Form4.EffectIndex, 4);
    QVERIFY(!w.ListOpen());
    QVERIFY(!popup.isVisible());

    // Turned off, the popup never shows.
    popup.ShowPreview = false;
    w.Edit1Click();
    QVERIFY(w.ListOpen());
    QVERIFY(!popup.isVisible());
  }

  // Up and Down open the list, close the spinner and step onto category
  // rows too (which stand for frame, texture and text only).
  void arrowKeysStepTheList_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("effect");
    QTest::newRow("up onto a category") << 8 << int(Qt::Key_Up) << 7 << kNoEffect;
    QTest::newRow("up from the first effect") << 1 << int(Qt::Key_Up) << 1 << 0;
    QTest::newRow("down from the last row") << 36 << int(Qt::Key_Down) << 36 << kNoEffect;
    QTest::newRow("down onto an effect") << 21 << int(Qt::Key_Down) << 22 << kNoEffect;
    QTest::newRow("down past a category") << 22 << int(Qt::Key_Down) << 23 << 10;
  }
  void arrowKeysStepTheList() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, effect);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    TLoaderForm spinner(nullptr, &clock);
    LoaderForm = &spinner;
    w.show();
    StepToRow(w.Params, from);
    spinner.FormShow();
    QTest::keyClick(&w, static_cast<Qt::Key>(key));
    QVERIFY(w.ListOpen());
    QVERIFY(!spinner.Shown());
    QCOMPARE(w.Params.ListItemIndex, row);
    QCOMPARE(w.Edit1->text().toStdString(), EnglishRowText(row));
    QCOMPARE(rt::Form4.EffectIndex, effect);
  }

  // The list's rows in the colours of the window style in use.
  void listRowColoursFollowTheStyle_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("selected");
    QTest::addColumn<QColor>("other");
    QTest::newRow("charcoal") << QString(kStyleCharcoal) << QColor(95, 95, 95) << QColor(35, 35, 35);
    QTest::newRow("obsidian") << QString(kStyleObsidian) << QColor(255, 233, 150) << QColor(255, 250, 255);
    QTest::newRow("emerald") << QString(kStyleEmerald) << QColor(255, 233, 150) << QColor(255, 250, 255);
  }
  void listRowColoursFollowTheStyle() {
    QFETCH(QString, style);
    QFETCH(QColor, selected);
    QFETCH(QColor, other);
    // The rows follow the style item the style command checked.
    QVERIFY(SetApplicationStyle(style));
    CheckStyleItem(TheStyleChecks(), SkinOfStyleName(style.toStdString()));
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    w.Edit1Click();
    const QImage rows = w.ListBox1->viewport()->grab().toImage();
    const auto at = [&](int row) {
      const QRect r = w.ListBox1->visualItemRect(w.ListBox1->item(row));
      // The row may reach past the viewport (the last row's blanks widen
      // it); the colour is read at the visible right end.
      return QColor(rows.pixel(std::min(r.right(), rows.width() - 1) - 2, r.center().y()));
    };
    QCOMPARE(at(1), selected);
    QCOMPARE(at(2), other);
    QCOMPARE(at(0), other);  // a category row
  }

  // The spinner turns while the preview renders and stops when it is done.
  void previewRunsUnderTheSpinner() {
    test::RecordingHost host;
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    TLoaderForm spinner(nullptr, &clock);
    LoaderForm = &spinner;
    w.show();
    rt::Form2.StopRequested = false;
    bool spinning = false;
    host.on_pump = [&](int) { spinning = spinning || spinner.Shown(); };
    w.Timer1.SetInterval(200);
    clock.Advance(200);
    QCOMPARE(w.Preview.RunCount, 1);
    QVERIFY(spinning);
    QVERIFY(!spinner.Shown());
  }

  // Pencil sketch 1's preview as the window shows it: the full-size drawing
  // of the detail, its sides as the drawing's (the turned canvas's border
  // framed it in a dark last row and column).
  void pencilSketch1PreviewShowsTheDrawingOfTheDetail() {
    rt::Form1.Image1 = test::MakeTestPicture(500, 400, 6);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form2.StopRequested = false;
    QCOMPARE(rt::Form4.EffectIndex, 0);
    clock.Advance(500);
    QCOMPARE(w.Preview.RunCount, 1);
    const int left = rt::Form4.PreviewLeft, top = rt::Form4.PreviewTop;
    Bitmap detail(kPreviewSide, kPreviewSide);
    detail.GetCanvas().CopyRect(Rect(0, 0, kPreviewSide, kPreviewSide), rt::Form1.Image1,
                                Rect(left, top, left + kPreviewSide, top + kPreviewSide));
    Bitmap drawing;
    RunPencilSketchChain(detail, drawing, PencilSketchTurn::Checked);
    w.SyncFromState();  // the idle hands the new preview to the label
    QVERIFY(test::SamePixels(BitmapFromImage(w.Image2->pixmap().toImage()), drawing));
  }

  // The idle refreshes the window every time: an unchanged preview is not
  // handed to the label again (that would wake the loop for ever).
  void unchangedPreviewIsNotShownAgain() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    const qint64 first = w.Image2->pixmap().cacheKey();
    w.SyncFromState();
    w.SyncFromState();
    QCOMPARE(w.Image2->pixmap().cacheKey(), first);
    rt::Form4.Image2.Fill(clBlack);
    w.SyncFromState();
    QVERIFY(w.Image2->pixmap().cacheKey() != first);
  }

  // The thumbnail is borderless and see-through; grown back, the window has
  // its border and full opacity again.
  void collapsedThumbnailLook() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    w.Image7Click();
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(qRound(w.windowOpacity() * 255), 180);
    QCOMPARE(w.pos(), QPoint(11, 112));  // docked on the main window (here at the origin)
    QVERIFY(rt::Form4.Visible);  // re-creating the borderless window is no hide
    w.Image8MouseEnter();
    QVERIFY(!w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(w.windowOpacity(), 1.0);
  }
  // The first activation makes the window opaque, copies the tile in use
  // from the sheet, centres the detail across the source and shows it, and
  // fills the paper-texture tables; later activations do none of it again.
  void firstActivationSetsUpOnce_data() {
    QTest::addColumn<int>("sourceWidth");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("caption");
    QTest::newRow("narrower than the detail") << 200 << 0 << 0 << "Texture 1  ";
    QTest::newRow("as wide as the detail") << 220 << 3 << 0 << "Texture 4  ";
    QTest::newRow("one pixel wider") << 221 << 7 << 0 << "Texture 8  ";
    QTest::newRow("wide source") << 1000 << 9 << 390 << "Texture 10  ";
  }
  void firstActivationSetsUpOnce() {
    QFETCH(int, sourceWidth);
    QFETCH(int, tile);
    QFETCH(int, left);
    QFETCH(QString, caption);
    rt::Form1.Image1 = test::MakeTestPicture(sourceWidth, 240, 5);
    ClearPaperTextures();
    Bitmap grey(1024, 768);
    grey.Fill(RGB(77, 77, 77));
    rt::Form1.Watercolor_Texture = grey;
    rt::Repository.Form4ImageList1 = test::MakeTestPicture(5 * 256, 2 * 256, 9);  // ten tiles
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    QCOMPARE(qRound(w.windowOpacity() * 255), 1);
    w.TextureNumber = tile;
    rt::Form4.PreviewTop = 10;
    w.FormActivate();
    QVERIFY(!w.FirstActivation);
    QCOMPARE(w.windowOpacity(), 1.0);
    QCOMPARE(w.TextureNumber, tile);
    QCOMPARE(w.CheckBox3->text(), caption);
    // The cell in column t mod 5, row t div 5 of the sheet.
    const Bitmap& sheet = rt::Repository.Form4ImageList1;
    QCOMPARE(rt::Form1.Image4.Width(), 256);
    for (int p = 0; p < 256; p += 51)
      QCOMPARE(rt::Form1.Image4.Pixel(p, 255 - p), sheet.Pixel((tile % 5) * 256 + p, (tile / 5) * 256 + 255 - p));
    QCOMPARE(rt::Form4.PreviewLeft, left);
    QCOMPARE(rt::Form4.PreviewTop, 10);
    const int x = std::min(5, sourceWidth - left - 1);
    QCOMPARE(rt::Form4.Image2.Pixel(x, 7), rt::Form1.Image1.Pixel(left + x, 17));
    QCOMPARE(int(WatercolorTexture[5][7]), 77);

    // Once only: a later activation leaves the detail and the tile alone.
    rt::Form4.PreviewLeft = 3;
    rt::Form1.Image4.Fill(clBlack);
    w.FormActivate();
    QCOMPARE(rt::Form4.PreviewLeft, 3);
    QCOMPARE(rt::Form1.Image4.Pixel(9, 9), clBlack);
    ClearPaperTextures();
  }

  // Tile and strength from the settings, unset or out of range, come to the
  // arrows and the list within their ranges.
  void activationKeepsTextureValuesInRange_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("row");
    QTest::newRow("unset") << -1 << -1 << 0 << 0;
    QTest::newRow("in range") << 4 << 2 << 4 << 2;
    QTest::newRow("too large") << 12 << 5 << 9 << 2;
  }
  void activationKeepsTextureValuesInRange() {
    QFETCH(int, number);
    QFETCH(int, strength);
    QFETCH(int, tile);
    QFETCH(int, row);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.TextureNumber = number;
    w.TextureStrength = strength;
    w.FormActivate();
    QCOMPARE(w.TextureNumber, tile);
    QCOMPARE(w.UpDown1->value(), tile + 1);
    QCOMPARE(w.TextureStrength, row);
    QCOMPARE(rt::Form4.TextureList.ItemIndex, row);
    QCOMPARE(w.TextureList->currentIndex(), row);
    // The activation arms no preview and ticks no texture by itself.
    QCOMPARE(w.Timer1.Interval(), 0);
    QVERIFY(!rt::Form4.CheckBox3.Checked);
  }

  // Picking a tile or a strength ticks the texture, keeps the choice for
  // the settings and renames the texture box.
  void textureChoicesAreKept() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    w.UpDown1->setValue(8);
    QCOMPARE(w.TextureNumber, 7);
    QCOMPARE(w.CheckBox3->text(), QString("Texture 8  "));
    QVERIFY(rt::Form4.CheckBox3.Checked);
    rt::Form4.CheckBox3.Checked = false;
    w.Timer1.SetInterval(0);
    w.TextureListClick(2);
    QCOMPARE(w.TextureStrength, 2);
    QCOMPARE(rt::Form4.TextureList.ItemIndex, 2);
    QVERIFY(rt::Form4.CheckBox3.Checked);
    QCOMPARE(w.Timer1.Interval(), 100);
  }

  // A preview run gives the window the client width of its effect: wider
  // for the effects with user-brush buttons; the thumbnail keeps its size.
  void previewRunSetsTheWindowWidth_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("width");
    for (int e : {7, 15, 20, 28, 30}) QTest::newRow(qPrintable(QString("brushes %1").arg(e))) << e << 547;
    for (int e : {1, 6, 14, 29, 31}) QTest::newRow(qPrintable(QString("plain %1").arg(e))) << e << 527;
  }
  void previewRunSetsTheWindowWidth() {
    QFETCH(int, effect);
    QFETCH(int, width);
    QCOMPARE(ClientWidthOfEffect(effect), width);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    TLoaderForm spinner(nullptr, &clock);
    LoaderForm = &spinner;
    w.show();
    rt::Form4.EffectIndex = effect;
    rt::Form2.StopRequested = false;
    rt::Form1.Busy = true;  // a guarded run changes nothing
    w.resize(600, w.height());
    w.Timer1.SetInterval(100);
    clock.Advance(100);
    QCOMPARE(w.width(), 600);
    rt::Form1.Busy = false;
    w.Timer1.SetInterval(100);
    clock.Advance(100);
    QCOMPARE(w.Preview.RunCount, 1);
    QCOMPARE(w.width(), width);
  }
  void collapsedWindowKeepsItsThumbnailSize() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    w.Image7Click();
    rt::Form4.EffectIndex = 7;
    rt::Form2.StopRequested = false;
    w.Timer1.SetInterval(100);
    clock.Advance(100);
    QCOMPARE(w.size(), QSize(80, 80));
  }

  // The deferred close closes the window whether the rendering has
  // stopped by then or not; a close when nothing runs is at once.
  void deferredCloseClosesEvenWhileBusy() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form1.Busy = true;
    w.close();
    clock.Advance(499);
    QVERIFY(w.isVisible());
    clock.Advance(1);
    QVERIFY(!w.isVisible());
    QVERIFY(!rt::Form4.Visible);
    QVERIFY(!w.CloseDeferred);
    // The timer is spent: no second close follows.
    QCOMPARE(w.Timer2.Interval(), 0);
  }

  // Insert asks the main window for the next of the three window styles,
  // never while busy.
  void insertCyclesTheWindowStyle_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("to");
    QTest::newRow("charcoal") << QString(kStyleCharcoal) << false << QString(kStyleObsidian);
    QTest::newRow("obsidian") << QString(kStyleObsidian) << false << QString(kStyleEmerald);
    QTest::newRow("emerald") << QString(kStyleEmerald) << false << QString(kStyleCharcoal);
    QTest::newRow("busy") << QString(kStyleObsidian) << true << QString(kStyleObsidian);
  }
  void insertCyclesTheWindowStyle() {
    QFETCH(QString, from);
    QFETCH(bool, busy);
    QFETCH(QString, to);
    CheckStyleItem(TheStyleChecks(), SkinOfStyleName(from.toStdString()));
    // A main window that runs the style command it is asked for.
    struct StyleMainWindow : ParametersMainWindow {
      bool SilentStart() const override { return false; }
      void ArmRendering(int) override {}
      QPoint FrameOrigin() const override { return {}; }
      void ActivateMainWindow() override {}
      void BringMainWindowForward() override {}
      void SplitToMiddle() override {}
      void SwitchStyle(int skin) override { CheckStyleItem(TheStyleChecks(), skin); }
    } main;
    TForm4::MainWindow = &main;
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form1.Busy = busy;
    QTest::keyClick(&w, Qt::Key_Insert);
    QCOMPARE(QString(StyleOfSkin(PaneSkin(TheStyleChecks())).PlatformName), to);
    TForm4::MainWindow = nullptr;
    TheStyleChecks() = StyleChecks{};
  }

  // The window sees the keys of its controls first: with a check box
  // focused, Down steps the effect list and Right moves the active slider.
  void keysReachTheWindowBeforeItsControls() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    StepToRow(w.Params, RowOfEffect(5));
    w.Params.ActiveSlot = 0;
    const int activeBefore = rt::Form4.SliderOfSlot(0).Position();
    QTest::keyClick(w.CheckBox2, Qt::Key_Right);
    QCOMPARE(rt::Form4.SliderOfSlot(0).Position(), activeBefore + 1);
    const int row = w.Params.ListItemIndex;
    QTest::keyClick(w.CheckBox2, Qt::Key_Down);
    QVERIFY(w.ListOpen());
    QCOMPARE(w.Params.ListItemIndex, row + 1);
    QTest::keyClick(w.CheckBox2, Qt::Key_Escape);
    QVERIFY(!w.ListOpen());
  }

  // A slider the focus enters (by a click or otherwise) becomes the one
  // Left and Right move, by one, and hands the keyboard back to the
  // window; a click on its groove moves it by one, not by Qt's page of ten.
  void enteredSliderIsTheOneTheArrowsMove_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("byMouse");
    for (int s = 0; s < rt::kSlotCount; ++s) {
      QTest::newRow(qPrintable(QString("slot %1, focused").arg(s))) << s << false;
      QTest::newRow(qPrintable(QString("slot %1, clicked").arg(s))) << s << true;
    }
  }
  void enteredSliderIsTheOneTheArrowsMove() {
    QFETCH(int, slot);
    QFETCH(bool, byMouse);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    StepToRow(w.Params, RowOfEffect(0));  // all five sliders shown, none at an end
    QSlider* entered = w.Sliders[static_cast<size_t>(slot)];
    const std::array<int, rt::kSlotCount> before = rt::Form4.SliderPositions();
    int expected = before[static_cast<size_t>(slot)];
    if (byMouse) {
      // On the groove's far right: one step towards the click.
      QTest::mouseClick(entered, Qt::LeftButton, {}, QPoint(entered->width() - 2, entered->height() / 2));
      ++expected;
      QCOMPARE(entered->value(), expected);
    } else {
      entered->setFocus();
    }
    QCOMPARE(w.Params.ActiveSlot, slot);
    QVERIFY(!entered->hasFocus());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&w));
    QTest::keyClick(&w, Qt::Key_Right);
    QTest::keyClick(&w, Qt::Key_Right);
    QTest::keyClick(&w, Qt::Key_Left);
    ++expected;
    QCOMPARE(entered->value(), expected);
    QCOMPARE(rt::Form4.Params[0][static_cast<size_t>(slot)], expected);
    for (int s = 0; s < rt::kSlotCount; ++s)
      if (s != slot) QCOMPARE(rt::Form4.SliderPositions()[static_cast<size_t>(s)], before[static_cast<size_t>(s)]);
  }

  // A click on a slot's caption makes its slider the one the arrows move; a
  // double-click brings back that slot's factory value and leaves the
  // other four as they were.
  void captionClickAndDoubleClick() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    StepToRow(w.Params, RowOfEffect(19));  // vintage photo: 255, 127, 50, 220, 140
    for (int s : {0, 1, 3}) w.Sliders[static_cast<size_t>(s)]->setValue(60 + s);
    QTest::mouseClick(w.Captions[2], Qt::LeftButton);
    QCOMPARE(w.Params.ActiveSlot, 2);
    QTest::keyClick(&w, Qt::Key_Left);
    QCOMPARE(rt::Form4.TrackBar5.Position(), 49);

    QTest::mouseDClick(w.Captions[3], Qt::LeftButton);  // Label8
    QCOMPARE(w.Params.ActiveSlot, 3);
    QCOMPARE(rt::Form4.TrackBar3.Position(), 220);
    QCOMPARE(w.Sliders[3]->value(), 220);
    QCOMPARE(w.Values[3]->text(), QString("220"));
    const std::array<int, rt::kSlotCount> expected{60, 61, 49, 220, 140};
    QCOMPARE(rt::Form4.Params[19], expected);
    QCOMPARE(rt::Form4.EffectIndex, 19);
  }

  // The MAX shortcuts: the value of slot 1 for the two emergence mosaics,
  // of slot 2 for painting 7, or the MAX button beside it, puts the slider
  // at its top and the value reads "MAX" until the slider moves again.
  // Other effects have no button and their values do nothing.
  void maxShortcuts_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("slot");  // -1: none
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("emergence, value") << 22 << 1 << 255 << false;
    QTest::newRow("emergence, button") << 22 << 1 << 255 << true;
    QTest::newRow("emergence 2, value") << 25 << 1 << 255 << false;
    QTest::newRow("emergence 2, button") << 25 << 1 << 255 << true;
    QTest::newRow("painting 7, value") << 15 << 2 << 100 << false;
    QTest::newRow("painting 7, button") << 15 << 2 << 100 << true;
    QTest::newRow("pencil sketch 1") << 0 << -1 << 0 << false;
  }
  void maxShortcuts() {
    QFETCH(int, effect);
    QFETCH(int, slot);
    QFETCH(int, top);
    QFETCH(bool, byButton);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    StepToRow(w.Params, RowOfEffect(effect));
    QCOMPARE(w.Image4->isVisibleTo(&w), slot >= 0);
    const std::array<int, rt::kSlotCount> before = rt::Form4.SliderPositions();
    w.Timer1.SetInterval(0);
    rt::Form2.StopRequested = false;
    if (slot < 0) {
      QTest::mouseClick(w.Values[1], Qt::LeftButton);
      QTest::mouseDClick(w.Values[2], Qt::LeftButton);
      QCOMPARE(rt::Form4.SliderPositions(), before);
      QCOMPARE(w.Values[1]->text(), QString::number(before[1]));
      QCOMPARE(w.Timer1.Interval(), 0);
      return;
    }
    QCOMPARE(w.Values[static_cast<size_t>(slot)]->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(w.Values[static_cast<size_t>(3 - slot)]->cursor().shape(), Qt::ArrowCursor);
    // Beside the value it stands for.
    QCOMPARE(w.Image4->geometry().center().y(), w.Values[static_cast<size_t>(slot)]->geometry().center().y());
    if (byButton)
      QTest::mouseClick(w.Image4, Qt::LeftButton);
    else
      QTest::mouseClick(w.Values[static_cast<size_t>(slot)], Qt::LeftButton);
    QCOMPARE(rt::Form4.SliderOfSlot(slot).Position(), top);
    QCOMPARE(rt::Form4.Params[static_cast<size_t>(effect)][static_cast<size_t>(slot)], top);
    QCOMPARE(w.Values[static_cast<size_t>(slot)]->text(), QString("MAX"));
    QVERIFY(rt::Form2.StopRequested);
    QCOMPARE(w.Timer1.Interval(), 200);
    w.Sliders[static_cast<size_t>(slot)]->setValue(top - 1);
    QCOMPARE(w.Values[static_cast<size_t>(slot)]->text(), QString::number(top - 1));
  }

  // The window's menu bar: Load, Save and Reset parameters, and the hidden
  // "%". Reset brings back every effect's factory values; the parameter-file
  // commands open nothing yet and change nothing.
  void menuBar() {
    ScriptedDialogs dialogs;
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    QStringList shown, hidden;
    for (QAction* a : w.MainMenu1->actions()) (a->isVisible() ? shown : hidden) << a->text();
    QCOMPARE(shown, (QStringList{"Load parameters", "Save parameters", "Reset parameters"}));
    QCOMPARE(hidden, QStringList{"%"});
    QVERIFY(w.MainMenu1->isVisibleTo(&w));
    for (QAction* a : w.MainMenu1->actions()) QVERIFY(a->isEnabled() || !a->isVisible());

    StepToRow(w.Params, RowOfEffect(26));
    w.Sliders[1]->setValue(300);
    StepToRow(w.Params, RowOfEffect(4));
    w.Sliders[0]->setValue(7);
    const auto params = rt::Form4.Params;
    for (const char* name : {"Loadparameters1", "Saveparameters1"}) {
      w.findChild<QAction*>(name)->trigger();
      QCOMPARE(rt::Form4.Params, params);
      QVERIFY(dialogs.messages.isEmpty());
      QVERIFY(dialogs.save_suggestions.isEmpty());
    }
    const QRect item = w.MainMenu1->actionGeometry(w.findChild<QAction*>("Resetparameters1"));
    QTest::mouseClick(w.MainMenu1, Qt::LeftButton, {}, item.center());
    QCOMPARE(rt::Form4.Params, rt::Form4.DefaultParams);
    QCOMPARE(rt::Form4.EffectIndex, 4);
    QCOMPARE(w.Sliders[0]->value(), FactoryValues(4)[0]);
  }

  // The web site's host name under the controls opens the product's home
  // page in the browser and closes the window.
  void homePageLink() {
    QUrl opened;
    SetBrowserOpener([&opened](const QUrl& address) { opened = address; });
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    QCOMPARE(w.Label3->text(), QString(kWebSiteHost));
    QCOMPARE(w.Label3->toolTip(), QString("Go to Quillography homepage"));
    QTest::mouseClick(w.Label3, Qt::LeftButton);
    SetBrowserOpener(nullptr);
    QCOMPARE(opened.host(), QString(kWebSiteHost));
    QCOMPARE(opened.path(), QString("/"));
    QVERIFY(!w.isVisible());
  }

  // Unless started silently, the window starts centred on the desktop.
  void createdCentredOnTheDesktop() {
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    const QPoint centred(desk.width() / 2 - w.width() / 2, desk.height() / 2 - w.height() / 2);
    w.show();
    QTRY_COMPARE(w.pos(), centred);
  }
  // The "X 2" box of the chosen effect is the one shown; a click on it
  // keeps the choice and asks for a preview at 500 ms.
  void doublingBoxFollowsTheEffect_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("shown");  // 6, 8 or 0 for none
    QTest::newRow("random strokes") << 15 << 6;
    QTest::newRow("effect 28") << 28 << 8;
    QTest::newRow("painting 2") << 5 << 0;
  }
  void doublingBoxFollowsTheEffect() {
    QFETCH(int, effect);
    QFETCH(int, shown);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    StepToRow(w.Params, RowOfEffect(effect));
    w.SyncFromState();
    QCOMPARE(w.CheckBox6->isVisible(), shown == 6);
    QCOMPARE(w.CheckBox8->isVisible(), shown == 8);
    if (shown == 0) return;
    QCheckBox* box = shown == 6 ? w.CheckBox6 : w.CheckBox8;
    const rt::CheckBox& state = shown == 6 ? rt::Form4.CheckBox6 : rt::Form4.CheckBox8;
    const bool before = state.Checked;
    w.Timer1.SetInterval(0);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(state.Checked, !before);
    QCOMPARE(w.Timer1.Interval(), 500);
  }

  // Draw! starts on the release of any mouse button over it.
  void drawStartsOnAnyButtonRelease_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
  }
  void drawStartsOnAnyButtonRelease() {
    QFETCH(int, button);
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    rt::Form2.StopRequested = false;
    QTest::mouseClick(w.SpeedButton1, static_cast<Qt::MouseButton>(button));
    QVERIFY(rt::Form2.StopRequested);
    QVERIFY(!w.isVisible());
  }
  // Moved while active, the window takes the script window along on its
  // left side; moved while another window is active, it leaves it alone.
  void scriptWindowDocksOnTheLeft() {
    FakeTimerClock clock;
    TForm14 script;
    TForm4::ScriptWindow = &script;
    script.resize(200, 300);
    script.show();
    TForm4 w(nullptr, &clock);
    w.show();
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    w.move(500, 120);
    QTRY_COMPARE(script.pos(), QPoint(500 - script.frameGeometry().width(), 120));
    script.activateWindow();
    QTRY_VERIFY(!w.isActiveWindow());
    const QPoint kept = script.pos();
    w.move(600, 150);
    QTRY_COMPARE(w.pos(), QPoint(600, 150));
    QCOMPARE(script.pos(), kept);
  }
};

QTEST_MAIN(ParametersWindowTest)
#include "parameters_window_test.moc"

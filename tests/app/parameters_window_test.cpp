// The drawing-parameters window bound to the effect table and the preview:
// the list and sliders follow the model, Draw! hands over to the main
// window, a close while rendering waits, the collapse and growing back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QtTest>

#include "app/eventloop/armable_timer.h"
#include "app/main/styles.h"
#include "app/parameters/loader_window.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/windows.h"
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
    QVERIFY(SetApplicationStyle(style));
    FakeTimerClock clock;
    TForm4 w(nullptr, &clock);
    w.show();
    w.Edit1Click();
    const QImage rows = w.ListBox1->viewport()->grab().toImage();
    const auto at = [&](int row) {
      const QRect r = w.ListBox1->visualItemRect(w.ListBox1->item(row));
      return QColor(rows.pixel(r.right() - 2, r.center().y()));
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
};

QTEST_MAIN(ParametersWindowTest)
#include "parameters_window_test.moc"

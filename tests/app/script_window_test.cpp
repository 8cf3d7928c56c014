// The script window as the user meets it: the grid edited through its
// pop-up menu, input boxes and file commands; scripts run from its Run
// button or Enter through the whole program: the parameters window's
// Draw, the main window's dispatcher drawing inside the invisible pause
// window's loop (where the idle handler runs), the picture routines, and
// what a run gives back on every way out.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>
#include <array>
#include <functional>

#include "app/eventloop/idle_hook.h"
#include "app/localisation/text_table.h"
#include "app/main/busy_cover.h"
#include "app/main/dispatcher.h"
#include "app/main/main_window.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/batch_window.h"
#include "app/tools/pause_window.h"
#include "app/tools/script_window.h"
#include "effects/drawing/vintage.h"
#include "imaging/codecs.h"
#include "imaging/finishing.h"
#include "imaging/resample.h"
#include "imaging/runtime.h"
#include "started_program.h"
#include "support/recording_host.h"

using namespace quill;
using namespace quill::app;

namespace {

constexpr int kStubEffect = 3;  // pen and ink, replaced by the stub
constexpr int kRunTimeoutMs = 60000;

// An effect standing in for a real one: it records what it was given, pumps
// like a long effect (the user's keys arrive there), stops at the stop flag
// and paints the drawing a colour made of its first slider.
struct StubEffect {
  int calls = 0;
  std::vector<std::array<int, rt::kSlotCount>> sliders;
  std::vector<bool> erase, frame;
  std::vector<int> loopLevels;
  std::vector<Bitmap> sources;
  std::function<void(int pump)> onPump;
  bool stopped = false;

  explicit StubEffect(int effect = kStubEffect) : effect_(effect) {
    ReplaceProcessingMethod(effect, [this](Dispatcher& d) { Run(d); });
  }
  ~StubEffect() { ReplaceProcessingMethod(effect_, {}); }

  static TColor ColourOf(int slot0) { return static_cast<TColor>((slot0 & 0xFF) | 0x406000); }

  void Run(Dispatcher& d) {
    ++calls;
    sliders.push_back(rt::Form4.SliderPositions());
    erase.push_back(rt::Form1.EraseBackground);
    frame.push_back(rt::Form4.CheckBox1.Checked);
    loopLevels.push_back(QThread::currentThread()->loopLevel());
    sources.push_back(rt::Form1.Image1);
    rt::Form1.Busy = true;
    Bitmap out(rt::Form1.Image1.Width(), rt::Form1.Image1.Height());
    out.Fill(ColourOf(rt::Form4.TrackBar1.Position()));
    for (int i = 0; i < 6; ++i) {
      rt::host().ProcessMessages();
      if (onPump) onPump(i);
      if (rt::Form2.StopRequested) {
        stopped = true;
        break;
      }
    }
    rt::Form1.Image2 = std::move(out);
    rt::Form1.DrawingWidth = rt::Form1.Image2.Width();
    rt::Form1.DrawingHeight = rt::Form1.Image2.Height();
    Finalize(d);
    rt::Form1.Busy = false;
  }

 private:
  int effect_;
};

// Seven cells of a row: label, five values, code.
using Row = std::array<const char*, 7>;

Bitmap Filled(int w, int h, TColor c) {
  Bitmap b(w, h);
  b.Fill(c);
  return b;
}

Bitmap Inverted(Bitmap b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, b.Pixel(x, y) ^ 0xFFFFFF);
  return b;
}

}  // namespace

class ScriptWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Started> started_;
  std::unique_ptr<QTemporaryDir> dir_;
  Bitmap start_;

  ScriptedDialogs& Dialogs() { return started_->dialogs; }

  // The source and drawing: one of our test pictures, opened as the user
  // would.
  void OpenPicture(int w = 60, int h = 40) {
    const QString path = WritePicture(*dir_, "source.bmp", test::MakeTestPicture(w, h, 7));
    QVERIFY(Form1->LoadPictureFile(QFile::encodeName(path).toStdString()));
    start_ = rt::Form1.Image1;
  }

  void SetScript(const std::vector<Row>& rows) {
    Form14->Table = ScriptTable();
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < 7; ++c) Form14->Table.SetCell(c, static_cast<int>(r) + 1, rows[r][static_cast<size_t>(c)]);
    Form14->ShowTable();
  }

  // The window shown and its guard over; a click on a cell of a step row.
  void ShowScriptWindow() {
    Form1->findChild<QAction*>("Scripting1")->trigger();
    QVERIFY(Form14->isVisible());
    QVERIFY(RunMainLoopUntil([] { return Form14->Timer1.Interval() == 0; }, 5000));
  }
  void ClickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
    QTableWidget* g = Form14->StringGrid1;
    const QRect cell = g->visualRect(g->model()->index(row - 1, column));
    QTest::mouseClick(g->viewport(), button, {}, cell.center());
  }
  QString Cell(int column, int row) const { return QString::fromStdString(Form14->Table.Cell(column, row)); }

  void RunFromButton() {
    QTest::mouseClick(Form14->SpeedButton1, Qt::LeftButton);
    QVERIFY(Form14->Running());
    QVERIFY(RunMainLoopUntil([] { return !Form14->Running(); }, kRunTimeoutMs));
  }

  // What every way out of a run gives back.
  void CheckRestored(bool frame, bool text, bool texture) {
    QVERIFY(!rt::Form1.Busy);
    QVERIFY(rt::Form1.EraseBackground);
    QVERIFY(rt::Form4.EraseBkCheckBox.Checked);
    QCOMPARE(rt::Form4.CheckBox1.Checked, frame);
    QCOMPARE(rt::Form4.CheckBox4.Checked, text);
    QCOMPARE(rt::Form4.CheckBox3.Checked, texture);
    QCOMPARE(Form4->CheckBox1->isChecked(), frame);
    QCOMPARE(Form14->windowOpacity(), 1.0);
    QCOMPARE(Form4->windowOpacity(), 1.0);
    QVERIFY(Form4->isVisible());
    QVERIFY(Form14->isVisible());
    QVERIFY(!Form15->isVisible());
    QVERIFY(Form1->Savecurrentimage1->isEnabled());
    QVERIFY(Form1->Image6->isHidden());
    QVERIFY(!Form1->Image6->Animated());
    QVERIFY(BitmapsEqual(rt::Form1.Image1, start_));
    QCOMPARE(Form1->Model.SourceWidth, start_.Width());
    QCOMPARE(Form14->Timer2.Interval(), 0);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    started_ = std::make_unique<Started>();
    RunMainLoopFor(50);
    OpenPicture();
  }
  void cleanup() {
    started_.reset();
    dir_.reset();
  }

  // ---- Editing ----

  // A new window saves the standard layout; Add current effect fills the
  // selected row with the shown sliders' values and moves down.
  void newScriptAndAddCurrentEffect() {
    ShowScriptWindow();
    const QString path = dir_->filePath("new.qls");
    Dialogs().file_answers.push_back(path);
    Form14->Savescript1->trigger();
    QVERIFY(Form14->isVisible());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.count("\r\n"), 352);
    QVERIFY(bytes.startsWith("7\r\n50\r\nAction\r\n\r\n"));
    QCOMPARE(bytes, QByteArray::fromStdString(ScriptFileText(ScriptTable())));

    // Pen and ink 1 (effect 3) leaves its third slider hidden.
    ListBox1Click(Form4->Params, RowOfEffect(3));
    rt::Form4.TrackBar1.SetPosition(77);
    ClickCell(1, 0);
    QVERIFY(Form14->PopupMenu1->isVisible());
    Form14->Addcurrenteffect1->trigger();
    Form14->PopupMenu1->close();
    QCOMPARE(Cell(0, 1), QString::fromStdString(Form4->Params.RowTexts[static_cast<size_t>(RowOfEffect(3))]));
    QCOMPARE(Cell(6, 1), QString("3"));
    QCOMPARE(Cell(1, 1), QString("77"));
    int empty = 0;
    for (int c = 1; c <= 5; ++c) {
      const bool shown = SlotShown(3, c - 1);
      QCOMPARE(Cell(c, 1).isEmpty(), !shown);
      empty += shown ? 0 : 1;
    }
    QVERIFY(empty > 0);
    QCOMPARE(Form14->SelectedRow(), 2);
    QCOMPARE(Form14->StringGrid1->item(0, 0)->text(), Cell(0, 1));

    // On row 49 it writes row 49 and stays there.
    Form14->SelectCell(49, 0);
    Form14->Addcurrenteffect1Click();
    QCOMPARE(Cell(6, 49), QString("3"));
    QCOMPARE(Form14->SelectedRow(), 49);
  }

  // The resize items ask width and height and take them only when both are
  // whole numbers above 0; the text goes in as typed.
  void resizeItemsAskTheSize() {
    ShowScriptWindow();
    QAction* resize = Form14->PopupMenu1->findChild<QAction*>("Resizesourceimage1");
    QVERIFY(resize);
    struct Case {
      QString width, height;
      bool written;
    };
    const Case cases[] = {
        {QString(), "10", false},  // the first box cancelled
        {"10", QString(), false},  // the second one
        {"0", "10", false},
        {"10", "abc", false},
        {"-5", "10", false},
        {"640", "480", true},
    };
    for (const Case& c : cases) {
      Dialogs().input_answers = {c.width, c.height};
      Dialogs().input_prompts.clear();
      Form14->SelectCell(3, 0);
      resize->trigger();
      QCOMPARE(Dialogs().input_prompts.value(0), QString("x = |60"));
      QCOMPARE(Cell(6, 3).isEmpty(), !c.written);
    }
    QCOMPARE(Dialogs().input_prompts.value(1), QString("y = |40"));
    QCOMPARE(Cell(1, 3), QString("640"));
    QCOMPARE(Cell(2, 3), QString("480"));
    QCOMPARE(Cell(3, 3), QString());
    QCOMPARE(Cell(6, 3), QString("101"));
    QCOMPARE(Cell(0, 3), resize->text());
    // A command item: its caption and its code, the values emptied.
    Form14->SelectCell(3, 0);
    Form14->PopupMenu1->findChild<QAction*>("Invertcolors1")->trigger();
    QCOMPARE(Cell(6, 3), QString("112"));
    QCOMPARE(Cell(1, 3), QString());
    QCOMPARE(Cell(0, 3), QString("Invert colors"));
  }

  // A click on a value cell edits it in an input box and shows the row's
  // effect with its values in the parameters window; a right click on the
  // label column does nothing; clicks during the guard are ignored.
  void cellClicks() {
    SetScript({Row{"Sepia", "120", "", "abc", "", "", "19"}, Row{"Resize", "300", "9999", "", "", "", "101"}});
    Form1->findChild<QAction*>("Scripting1")->trigger();
    Form14->Timer1.SetInterval(kScriptGuardMs);
    ClickCell(1, 1);
    QVERIFY(Dialogs().input_prompts.isEmpty());
    QVERIFY(!Form14->PopupMenu1->isVisible());
    QVERIFY(RunMainLoopUntil([] { return Form14->Timer1.Interval() == 0; }, 5000));

    Dialogs().input_answers = {"135"};
    ClickCell(1, 1);
    QCOMPARE(Dialogs().input_prompts, QStringList{"# = |120"});
    QCOMPARE(Cell(1, 1), QString("135"));
    QCOMPARE(rt::Form4.EffectIndex, 19);
    QCOMPARE(Form4->Params.ListItemIndex, RowOfEffect(19));
    QCOMPARE(rt::Form4.TrackBar1.Position(), 135);
    // "abc" counts as 0: the slider at its minimum.
    QCOMPARE(rt::Form4.TrackBar5.Position(), std::max(0, rt::Form4.TrackBar5.Min()));
    QCOMPARE(Form14->SelectedColumn(), 0);
    QCOMPARE(Form14->SelectedRow(), 1);

    // A resize row: its values on the first two sliders (clamped), the
    // effect chosen before kept; Cancel keeps the cell.
    Dialogs().input_answers = {QString()};
    ClickCell(2, 2);
    QCOMPARE(Cell(2, 2), QString("9999"));
    QCOMPARE(rt::Form4.EffectIndex, 19);
    QCOMPARE(rt::Form4.TrackBar1.Position(), std::min(300, rt::Form4.TrackBar1.Max()));
    QCOMPARE(rt::Form4.TrackBar2.Position(), rt::Form4.TrackBar2.Max());

    const ScriptTable before = Form14->Table;
    Dialogs().input_prompts.clear();
    ClickCell(1, 0, Qt::RightButton);
    QVERIFY(!Form14->PopupMenu1->isVisible());
    QVERIFY(Dialogs().input_prompts.isEmpty());
    QVERIFY(Form14->Table == before);
  }

  // Insert and delete from the pop-up menu; New script asks first; a script
  // file that is not whole is refused with a message and the grid stays.
  void linesAndFiles() {
    ShowScriptWindow();
    SetScript({Row{"a", "", "", "", "", "", "110"}, Row{"b", "", "", "", "", "", "112"}});
    Form14->SelectCell(1, 0);
    Form14->Insertline1->trigger();
    Form14->SelectCell(1, 0);
    Form14->Insertline1->trigger();
    QCOMPARE(Form14->Table.RowCount(), 52);
    QCOMPARE(Form14->StringGrid1->rowCount(), 51);
    QCOMPARE(Cell(6, 3), QString("110"));
    const QString path = dir_->filePath("two more.qls");
    Dialogs().file_answers.push_back(path);
    Form14->Savescript1->trigger();
    const ScriptTable saved = Form14->Table;

    Dialogs().confirm_answers = {false};
    Form14->Newscript1->trigger();
    QCOMPARE(Cell(6, 3), QString("110"));
    Dialogs().confirm_answers = {true};
    Form14->Newscript1->trigger();
    QCOMPARE(Dialogs().questions.last(), Form14->NewScriptMsg);
    QCOMPARE(Cell(6, 3), QString());
    QCOMPARE(Cell(0, 0), QString("Action"));

    Form14->SelectCell(3, 0);
    Form14->Deleteline1->trigger();
    QCOMPARE(Form14->Table.RowCount(), 52);

    // Broken files change nothing and name themselves.
    const ScriptTable current = Form14->Table;
    QFile broken(dir_->filePath("broken.qls"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("7\r\n50\r\nAction\r\nhalf a script\r\n");
    broken.close();
    for (const QString& name : {broken.fileName(), dir_->filePath("missing.qls")}) {
      Dialogs().file_answers.push_back(name);
      Dialogs().messages.clear();
      Form14->Loadscript1->trigger();
      QCOMPARE(Dialogs().messages.size(), 1);
      QVERIFY2(Dialogs().messages[0].contains(name), qPrintable(Dialogs().messages[0]));
      QVERIFY(Form14->Table == current);
      QVERIFY(Form14->isVisible());
      QCOMPARE(Form14->Timer1.Interval(), kScriptLoadGuardMs);
    }
    Dialogs().file_answers.push_back(path);
    Form14->Loadscript1->trigger();
    QVERIFY(Form14->Table == saved);
    QCOMPARE(Form14->StringGrid1->rowCount(), 51);
    QCOMPARE(Form14->StringGrid1->item(2, 0)->text(), QString("a"));
  }

  // The script button of the parameters window shows the script window on
  // that window's left; moving the script window takes the parameters
  // window along on its right.
  void dockedOnTheParametersWindow() {
    Form1->findChild<QAction*>("Dessin1")->trigger();
    QVERIFY(Form4->isVisible());
    Form4->move(600, 200);
    QTest::mouseClick(Form4->Image10, Qt::LeftButton);
    QVERIFY(Form14->isVisible());
    QVERIFY(Form14->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTRY_COMPARE(Form14->frameGeometry().right() + 1, Form4->frameGeometry().left());
    QCOMPARE(Form14->frameGeometry().top(), Form4->frameGeometry().top());
    Form14->activateWindow();
    QTRY_VERIFY(Form14->isActiveWindow());
    Form14->move(100, 150);
    QTRY_COMPARE(Form4->frameGeometry().topLeft(), QPoint(Form14->frameGeometry().right() + 1, 150));
  }

  // Esc closes the window, from its grid or the Run button; during a run
  // it does not.
  void escapeClosesTheWindow() {
    SetScript({Row{"Stub", "20", "", "", "", "", "3"}});
    ShowScriptWindow();
    QTest::keyClick(Form14->StringGrid1, Qt::Key_Escape);
    QVERIFY(!Form14->isVisible());
    ShowScriptWindow();
    QTest::keyClick(Form14->SpeedButton1, Qt::Key_Escape);
    QVERIFY(!Form14->isVisible());

    StubEffect stub;
    ShowScriptWindow();
    bool shownAfterEscape = false;
    stub.onPump = [&](int pump) {
      if (pump != 1) return;
      QTest::keyClick(Form14->StringGrid1, Qt::Key_Escape);
      shownAfterEscape = Form14->isVisible();
    };
    RunFromButton();
    QVERIFY(shownAfterEscape);
    QVERIFY(Form14->isVisible());
  }

  // The window's texts follow the language, and a command row takes the
  // caption of the language it was made in.
  void textsFollowTheLanguage() {
    Form1->LanguageCommand("French");
    const TextTable english = TextTable::Embedded("English");
    TextTable french = TextTable::Embedded("French");
    french.SetFallback(&english);
    QCOMPARE(Form14->windowTitle(), french.Line(208));
    QCOMPARE(Form14->SpeedButton1->text(), french.Line(227));
    QCOMPARE(Form14->Loadscript1->text(), french.Line(210));
    QCOMPARE(Form14->Insertline1->text(), french.Line(224));
    QCOMPARE(Form14->PopupMenu1->findChild<QAction*>("Automaticcontrast1")->text(), french.Line(17));
    QCOMPARE(Form14->PopupMenu1->findChild<QAction*>("NoBlankDest")->text(), french.Line(241));
    QCOMPARE(Form14->StringGrid1->horizontalHeaderItem(0)->text(), french.Line(226));
    QCOMPARE(Cell(0, 0), french.Line(226));
    QCOMPARE(Form14->NewScriptMsg, french.Line(225));
    QCOMPARE(Form4->Image10->toolTip(), french.Line(208));
    Form14->SelectCell(1, 0);
    Form14->PopupMenu1->findChild<QAction*>("Swapleftandrightimages1")->trigger();
    QCOMPARE(Cell(0, 1), french.Line(217).remove('&'));
    QVERIFY(french.Line(217) != english.Line(217));
  }

  // ---- Running ----

  // Five steps of effects and picture commands, each step's result looked
  // at when the runner selects the next row; the end puts the start
  // picture back on the left.
  void fiveStepsThroughTheDispatcher() {
    StubEffect stub;
    SetScript({Row{"Store left", "", "", "", "", "", "105"},
               Row{"Sepia", "", "", "", "", "", "19"},
               Row{"Swap", "", "", "", "", "", "110"},
               Row{"Stub", "90", "", "33", "", "", "3"},
               Row{"Retrieve right", "", "", "", "", "", "108"}});
    ShowScriptWindow();
    const Bitmap drawing0 = rt::Form1.Image2;
    struct Snapshot {
      int row;
      Bitmap source, drawing, expectedSepia;
    };
    std::vector<Snapshot> snaps;
    connect(Form14->StringGrid1, &QTableWidget::currentCellChanged, this, [&](int row, int, int, int) {
      if (!Form14->Running()) return;
      Snapshot s{row + 1, rt::Form1.Image1, rt::Form1.Image2, Bitmap()};
      if (s.row == 3) {
        // Sepia as the dispatcher draws it while the parameters window is
        // hidden: on a copy of the source, then the finishing (all off).
        Bitmap copy = snaps.back().source, page;
        ApplySepia(copy, page);
        ApplyFinishing(page, s.expectedSepia);
      }
      snaps.push_back(std::move(s));
    });
    // The runner selects each row as it comes to it.
    Form14->SelectCell(7, 0);
    const int renderings = CompletedRenderings().Count;
    const int idles = IdleHook::Instance().RunCount();
    RunFromButton();

    QCOMPARE(int(snaps.size()), 5);
    for (int i = 0; i < 5; ++i) QCOMPARE(snaps[static_cast<size_t>(i)].row, i + 1);
    // Row 1 (store) changed nothing; row 2 drew sepia of the source.
    QVERIFY(BitmapsEqual(snaps[1].source, start_));
    QVERIFY(BitmapsEqual(snaps[1].drawing, drawing0));
    QVERIFY(BitmapsEqual(snaps[2].source, start_));
    QVERIFY(!BitmapsEqual(snaps[2].drawing, start_));
    QVERIFY(BitmapsEqual(snaps[2].drawing, snaps[2].expectedSepia));
    // Row 3 swapped them.
    QVERIFY(BitmapsEqual(snaps[3].source, snaps[2].drawing));
    QVERIFY(BitmapsEqual(snaps[3].drawing, start_));
    // Row 4: the stub drew on the swapped source with the row's values on
    // slots 0 and 2, a blank page asked for, no frame; inside the pause.
    QCOMPARE(stub.calls, 1);
    QVERIFY(BitmapsEqual(stub.sources[0], snaps[2].drawing));
    QCOMPARE(stub.sliders[0][0], 90);
    QCOMPARE(stub.sliders[0][2], 33);
    QVERIFY(stub.erase[0]);
    QVERIFY(!stub.frame[0]);
    QVERIFY(stub.loopLevels[0] >= 2);
    QVERIFY(BitmapsEqual(snaps[4].drawing, Filled(60, 40, StubEffect::ColourOf(90))));
    // Row 5 put the stored source on the right; the end, the start on the left.
    QVERIFY(BitmapsEqual(rt::Form1.Image2, start_));
    QCOMPARE(CompletedRenderings().Count, renderings + 2);
    QCOMPARE(CompletedRenderings().Last, RenderingOutcome::Finished);
    QVERIFY(IdleHook::Instance().RunCount() > idles);
    QVERIFY(Dialogs().messages.isEmpty());
    CheckRestored(false, false, false);
  }

  // A row's empty value cells leave those sliders as the user set them for
  // the row's effect in the parameters window; only the filled ones move.
  void emptyCellsLeaveTheirSliders() {
    StubEffect stub;
    Form1->findChild<QAction*>("Dessin1")->trigger();
    QVERIFY(Form4->isVisible());
    if (!Form4->ListOpen()) QTest::mouseClick(Form4->Edit1, Qt::LeftButton);
    QListWidgetItem* item = Form4->ListBox1->item(RowOfEffect(kStubEffect));
    Form4->ListBox1->scrollToItem(item);
    QTest::mouseClick(Form4->ListBox1->viewport(), Qt::LeftButton, {}, Form4->ListBox1->visualItemRect(item).center());
    QCOMPARE(rt::Form4.EffectIndex, kStubEffect);
    std::array<int, rt::kSlotCount> set{};
    for (int slot = 0; slot < rt::kSlotCount; ++slot) {
      QSlider* bar = Form4->Sliders[static_cast<size_t>(slot)];
      bar->setValue(bar->value() == bar->minimum() + 1 ? bar->minimum() + 2 : bar->minimum() + 1);
      set[static_cast<size_t>(slot)] = bar->value();
    }
    QCOMPARE(rt::Form4.SliderPositions(), set);
    SetScript({Row{"Stub", "", "12", "", "", "", "3"}});
    ShowScriptWindow();
    RunFromButton();
    QCOMPARE(stub.calls, 1);
    std::array<int, rt::kSlotCount> expected = set;
    expected[1] = 12;
    QCOMPARE(stub.sliders[0], expected);
  }

  // Esc in the middle of an effect step, answered OK: the effect stops,
  // the rest of the script is not run, and everything comes back. A second
  // Run and Enter during the run are ignored.
  void escapeEndsTheRunAndRestores() {
    StubEffect stub;
    rt::Form4.CheckBox1.Checked = true;
    rt::Form4.CheckBox3.Checked = true;
    Form4->SyncFromState();
    SetScript({Row{"Stub", "20", "", "", "", "", "3"}, Row{"Invert", "", "", "", "", "", "112"},
               Row{"Stub", "30", "", "", "", "", "3"}});
    ShowScriptWindow();
    stub.onPump = [&](int pump) {
      if (pump == 1) {
        // Nearly invisible while the script runs.
        QVERIFY(Form14->windowOpacity() < 0.01);
        QVERIFY(Form4->windowOpacity() < 0.01);
        QVERIFY(!Form1->Savecurrentimage1->isEnabled());
        QVERIFY(Form1->Image6->Animated());
        QTest::mouseClick(Form14->SpeedButton1, Qt::LeftButton);
        QTest::keyClick(Form14->StringGrid1, Qt::Key_Return);
        QCOMPARE(Form14->Timer2.Interval(), 0);
      }
      if (pump == 2) QTest::keyClick(Form15, Qt::Key_Escape);
    };
    const int renderings = CompletedRenderings().Count;
    Dialogs().confirm_answers = {true};
    QTest::mouseClick(Form14->SpeedButton1, Qt::LeftButton);
    // Run pressed again before the run starts: still one run.
    QTest::mouseClick(Form14->SpeedButton1, Qt::LeftButton);
    QVERIFY(RunMainLoopUntil([] { return !Form14->Running(); }, kRunTimeoutMs));
    RunMainLoopFor(1500);

    QCOMPARE(stub.calls, 1);
    QVERIFY(stub.stopped);
    QVERIFY(Dialogs().questions.contains(QString::fromStdString(rt::Texts.StopProcessMsg)));
    // The intermediate drawing had no frame; no invert, no second effect,
    // no finishing step after the stop.
    QVERIFY(!stub.frame[0]);
    QVERIFY(BitmapsEqual(rt::Form1.Image2, Filled(60, 40, StubEffect::ColourOf(20))));
    QCOMPARE(CompletedRenderings().Count, renderings + 1);
    QCOMPARE(CompletedRenderings().Last, RenderingOutcome::Stopped);
    CheckRestored(true, false, true);
  }

  // However the run ends, the view comes back fitted to the panes, as the
  // program shows a picture after an open: a large picture is not left at
  // the 100 % the steps work at.
  void theViewIsFittedAfterARun_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("run to its end") << false;
    QTest::newRow("stopped with Esc") << true;
  }
  void theViewIsFittedAfterARun() {
    QFETCH(bool, escape);
    Form1->resize(1000, 700);
    Form1->FormResize();
    OpenPicture(1600, 1200);
    Form1->FitZoom();
    const int fitted = Form1->Zoom();
    QVERIFY(fitted < 100);
    StubEffect stub;
    SetScript({Row{"Stub", "20", "", "", "", "", "3"}, Row{"Stub", "30", "", "", "", "", "3"}});
    ShowScriptWindow();
    stub.onPump = [&](int pump) {
      if (escape && pump == 2) QTest::keyClick(Form15, Qt::Key_Escape);
    };
    Dialogs().confirm_answers = {true};
    RunFromButton();
    RunMainLoopFor(300);
    QCOMPARE(stub.calls, escape ? 1 : 2);
    QCOMPARE(Form1->Zoom(), fitted);
    CheckRestored(false, false, false);
  }

  // An effect that fails: its error is shown once, the run ends there.
  void aFailingStepEndsTheRun() {
    ReplaceProcessingMethod(kStubEffect, [](Dispatcher&) { throw std::runtime_error("The brush broke."); });
    SetScript({Row{"Invert", "", "", "", "", "", "112"}, Row{"Fails", "", "", "", "", "", "3"},
               Row{"Invert", "", "", "", "", "", "112"}, Row{"Unknown", "", "", "", "", "", "77"}});
    ShowScriptWindow();
    const Bitmap drawing0 = rt::Form1.Image2;
    RunFromButton();
    ReplaceProcessingMethod(kStubEffect, {});
    QCOMPARE(Dialogs().messages, QStringList{"The brush broke."});
    // Inverted once (the first row), not twice.
    QVERIFY(BitmapsEqual(rt::Form1.Image2, Inverted(drawing0)));
    CheckRestored(false, false, false);
  }

  // The finishing options, off for the steps, are applied once at the end
  // through "Frame, texture and text only" on the last drawing; Enter runs.
  void optionsAppliedOnceAtTheEnd() {
    StubEffect stub;
    rt::Form4.CheckBox1.Checked = true;
    Form4->SyncFromState();
    SetScript({Row{"Stub", "50", "", "", "", "", "3"}, Row{"No blank page", "", "", "", "", "", "113"},
               Row{"Stub", "60", "", "", "", "", "3"}});
    ShowScriptWindow();
    QTest::keyClick(Form14->StringGrid1, Qt::Key_Return);
    QVERIFY(Form14->Running());
    QVERIFY(RunMainLoopUntil([] { return !Form14->Running(); }, kRunTimeoutMs));
    QCOMPARE(stub.calls, 2);
    QCOMPARE(stub.frame, (std::vector<bool>{false, false}));
    // The row after 113 draws over the drawing; the next would not.
    QCOMPARE(stub.erase, (std::vector<bool>{true, false}));
    QCOMPARE(Form4->Params.ListItemIndex, kNoEffectRow);
    // The last drawing framed: its border is the frame's colour.
    const Bitmap& d = rt::Form1.Image2;
    QCOMPARE(d.Pixel(0, 0), rt::Form4.FrameFillColor);
    QCOMPARE(d.Pixel(d.Width() / 2, d.Height() / 2), StubEffect::ColourOf(60));
    CheckRestored(true, false, false);
  }

  // The batch window and the script window hand their renderings to the
  // same dispatcher: each file and each step is drawn once, by the stub.
  void batchAndScriptHandOvers() {
    StubEffect stub(19);
    QVERIFY(QDir(dir_->path()).mkpath("in"));
    QVERIFY(QDir(dir_->path()).mkpath("out"));
    QStringList files;
    for (int i = 0; i < 2; ++i) files << WritePicture(*dir_, QString("in/%1.png").arg(i), test::MakeTestPicture(30, 20, 9 + i));
    Form1->findChild<QAction*>("Batch1")->trigger();
    Dialogs().file_answers.push_back(files.join('\n'));
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    Dialogs().file_answers.push_back(dir_->filePath("out"));
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, this, [&] {
      if (!Form4->isVisible() || !Form2->ChoosingEffect()) return;
      answer.stop();
      ListBox1Click(Form4->Params, RowOfEffect(19));
      rt::Form4.TrackBar1.SetPosition(11);
      QTest::mouseClick(Form4->SpeedButton1, Qt::LeftButton);
    });
    answer.start();
    QTest::mouseClick(Form2->Button5, Qt::LeftButton);
    QVERIFY(!Form2->Running());
    QCOMPARE(stub.calls, 2);
    for (int i = 0; i < 2; ++i) {
      Bitmap out;
      std::vector<uint8_t> bytes;
      QVERIFY(ReadWholeFile(QFile::encodeName(dir_->filePath(QString("out/%1_Quillography.png").arg(i))).toStdString(),
                            bytes, nullptr));
      QVERIFY(DecodePng(bytes.data(), bytes.size(), out, nullptr));
      QCOMPARE(out.Pixel(5, 5), StubEffect::ColourOf(11));
    }
    Form2->close();
    QVERIFY(RunMainLoopUntil([] { return !rt::Form2.Visible; }, 5000));

    OpenPicture();
    SetScript({Row{"Stub", "12", "", "", "", "", "19"}, Row{"Swap", "", "", "", "", "", "110"},
               Row{"Stub", "13", "", "", "", "", "19"}});
    ShowScriptWindow();
    RunFromButton();
    QCOMPARE(stub.calls, 4);
    QVERIFY(BitmapsEqual(stub.sources[2], start_));
    QVERIFY(BitmapsEqual(stub.sources[3], Filled(60, 40, StubEffect::ColourOf(12))));
    QVERIFY(BitmapsEqual(rt::Form1.Image2, Filled(60, 40, StubEffect::ColourOf(13))));
    QVERIFY(stub.loopLevels[2] >= 2 && stub.loopLevels[3] >= 2);
    CheckRestored(false, false, false);
  }
};

QTEST_MAIN(ScriptWindowTest)
#include "script_window_test.moc"

// The script runner: the rows of the script in order on the main window's
// two pictures. An effect row chooses its effect and values in the
// parameters window and presses Draw; the invisible pause window's loop
// then lets the dispatcher draw it, and the runner goes on only once the
// dispatcher has said it is over. A command row works on the pictures
// through the picture routines. At the end the finishing options (frame,
// text, texture), kept off for the steps, are applied once to the last
// drawing, and the source goes back to what it was when the run started.
//
// A stop (Esc or Cancel while a step runs) or an error ends the whole run;
// every way out gives the windows, the options and the flags back.
#include "app/tools/script_window.h"

#include <QTableWidget>
#include <exception>
#include <new>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/main/dispatcher.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/pause_window.h"
#include "app/tools/script_main_window.h"
#include "app/tools/window_effects.h"
#include "app/windows.h"
#include "imaging/filters.h"
#include "imaging/median.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr float kScriptContrastExponent = 0.23f;
constexpr int kScriptSharpenStrength = 25;

ParameterModel& Params() { return TheParameterModel(); }

// The finishing options of the parameters window.
struct Options {
  bool frame, text, texture;
};
Options TakeOptions() {
  const rt::TForm4State& p = rt::Form4;
  return {p.CheckBox1.Checked, p.CheckBox4.Checked, p.CheckBox3.Checked};
}
void PutOptions(const Options& o) {
  rt::TForm4State& p = rt::Form4;
  p.CheckBox1.Checked = o.frame;
  p.CheckBox4.Checked = o.text;
  p.CheckBox3.Checked = o.texture;
  if (Form4) Form4->SyncFromState();
}

// The next effect paints on a blank page (the default), or over the drawing.
void EraseNextBackground(bool erase) {
  rt::Form1.EraseBackground = erase;
  rt::Form4.EraseBkCheckBox.Checked = erase;
  if (Form4) Form4->SyncFromState();
}

}  // namespace

void TForm14::SpeedButton1Click() {
  // A second Run while one is armed or going would start a run inside the
  // run; an effect or a batch already drawing would be overtaken.
  if (Running() || rt::Form1.Busy || rt::Form2.Visible || !MainWindow) return;
  run_ = RunState::Armed;
  if (Form4) Form4->hide();
  // A live preview that runs stops first.
  rt::Form2.StopRequested = true;
  ProcessMessages();
  Timer2.SetInterval(kScriptRunDelayMs);
}

void TForm14::Timer2Timer() {
  Timer2.SetInterval(0);
  if (run_ != RunState::Armed) return;
  run_ = RunState::Running;
  stop_asked_ = false;
  struct BackToIdle {
    RunState& state;
    ~BackToIdle() { state = RunState::Idle; }
  } idle{run_};
  RunScript();
}

void TForm14::RunScript() {
  rt::Form2.StopRequested = true;
  ProcessMessages();
  MainWindow->ShowScriptRun(true);
  TheWindowEffects().SetAlpha(*this, kRunningAlpha);
  if (Form4) TheWindowEffects().SetAlpha(*Form4, kRunningAlpha);
  if (Form15) Form15->OnEscape = [this] { PauseEscape(); };

  const Options options = TakeOptions();
  frame_ = options.frame;
  text_ = options.text;
  texture_ = options.texture;
  // The steps' drawings get no frame, text or texture.
  PutOptions({false, false, false});

  bool completed = false;
  Bitmap start;
  try {
    start = rt::Form1.Image1;
    start.SetPixelFormat(PixelFormat::pf24bit);
    // The script as it stands now: edits during the run wait for the next.
    const ScriptTable script = Table;
    completed = RunSteps(script, start) == StepEnd::Done;
  } catch (const std::bad_alloc&) {
    Dialogs().ShowMessage(kNotEnoughMemoryMsg);
  } catch (const std::exception& e) {
    Dialogs().ShowMessage(QString::fromUtf8(e.what()));
  }
  FinishRun(completed, start);
}

TForm14::StepEnd TForm14::RunSteps(const ScriptTable& Script, const Bitmap& Start) {
  for (int row = 0; row < Script.RowCount(); ++row) {
    const ScriptStep step = StepOfRow(Script, row);
    if (step.Kind == ScriptStepKind::None) continue;
    SelectCell(row, SelectedColumn());
    switch (step.Kind) {
      case ScriptStepKind::Effect: {
        const StepEnd end = RunEffectStep(step);
        if (end != StepEnd::Done) return end;
        break;
      }
      case ScriptStepKind::Command:
        RunCommand(step, Start);
        break;
      case ScriptStepKind::SelectUnknownRow:
        Params().ListItemIndex = kUnknownCommandRow;
        ShowParameters();
        break;
      case ScriptStepKind::None:
        break;
    }
    if (stop_asked_) return StepEnd::Stopped;
  }
  return StepEnd::Done;
}

TForm14::StepEnd TForm14::RunEffectStep(const ScriptStep& Step) {
  ParameterModel& m = Params();
  ListBox1Click(m, Step.ListRow);
  for (int slot = 0; slot < rt::kSlotCount; ++slot)
    if (Step.HasValue[slot]) rt::Form4.SliderOfSlot(slot).SetPosition(Step.Value[slot]);
  ShowParameters();
  ProcessMessages();
  const StepEnd end = DrawAndWait();
  // The next effect starts on a blank page again.
  EraseNextBackground(true);
  return end;
}

TForm14::StepEnd TForm14::DrawAndWait() {
  const int before = CompletedRenderings().Count;
  if (Form4) Form4->SpeedButton1Click();
  Pause(kScriptPauseMs);
  // The dispatcher draws inside the pause; an effect that has not started
  // by then (the idle has not cleared the stop yet) is waited for in
  // further pauses, in which the idle runs, while it is on its way.
  while (CompletedRenderings().Count == before && !stop_asked_ && MainWindow->RenderingArmed())
    Pause(kScriptWaitStepMs);
  if (stop_asked_) {
    MainWindow->CancelRendering();
    return StepEnd::Stopped;
  }
  if (CompletedRenderings().Count == before) return StepEnd::Failed;
  switch (CompletedRenderings().Last) {
    case RenderingOutcome::Finished:
      return StepEnd::Done;
    case RenderingOutcome::StoppedAtPercentage:
    case RenderingOutcome::Stopped:
      return StepEnd::Stopped;
    default:
      // The dispatcher has shown the error.
      return StepEnd::Failed;
  }
}

void TForm14::RunCommand(const ScriptStep& Step, const Bitmap& Start) {
  PictureRoutineWindow& w = MainWindow->Routines();
  rt::TForm1State& f = rt::Form1;
  switch (Step.Code) {
    case kResizeLeftCode:
      resizeleftimage(w, Step.Value[0], Step.Value[1]);
      break;
    case kAutoContrastCode: {
      f.Busy = true;
      rt::host().SetBusyCursor(true);
      struct NotBusy {
        ~NotBusy() {
          rt::Form1.Busy = false;
          rt::host().SetBusyCursor(false);
        }
      } notBusy;
      AutoContrast(f.Image1, kScriptContrastExponent);
      AdaptiveSharpen(f.Image1, f.Image1, kScriptSharpenStrength);
      w.RefreshDrawing();
    }
      w.PushHistory(1);
      break;
    case kRotateLeftCode:
      MainWindow->RotatePictures(true);
      break;
    case kRotateRightCode:
      MainWindow->RotatePictures(false);
      break;
    case kStoreLeftCode:
      Storeimage(Stored, f.Image1);
      break;
    case kStoreRightCode:
      Storeimage(Stored, f.Image2);
      break;
    case kRetrieveLeftCode:
      Retrieveimage(w, Stored, "left");
      break;
    case kRetrieveRightCode:
      Retrieveimage(w, Stored, "right");
      break;
    case kResizeRightCode:
      resizerightimage(w, Step.Value[0], Step.Value[1]);
      break;
    case kSwapCode:
      swapimages(w);
      break;
    case kRestoreSourceCode:
      RestoreSourceBitmap(w, Start);
      break;
    case kInvertCode:
      MainWindow->InvertPictures();
      w.PushHistory(1);
      w.PushHistory(2);
      break;
    case kNoBlankPageCode:
      EraseNextBackground(false);
      break;
    default:
      break;
  }
  w.SyncHistoryCommands();
  w.SyncStatusBar();
}

void TForm14::Pause(int Milliseconds) {
  if (Form15)
    Form15->Pause(Milliseconds);
  else
    Delay(Milliseconds);
}

void TForm14::PauseEscape() {
  if (rt::Form1.Busy) {
    // An effect is drawing: the main window asks whether to stop it.
    MainWindow->EscapeKey();
    if (rt::Form2.StopRequested) stop_asked_ = true;
    return;
  }
  // Between two effects the same question ends the run.
  if (rt::host().AskStopQuestion(rt::Texts.StopProcessMsg, rt::Texts.CancelOperationCaption)) {
    stop_asked_ = true;
    if (Form15) Form15->EndPause();
  }
}

void TForm14::FinishRun(bool Completed, const Bitmap& Start) {
  PictureRoutineWindow& w = MainWindow->Routines();
  PutOptions({frame_, text_, texture_});
  try {
    // The options the steps went without, once on the last drawing.
    if (Completed && (frame_ || text_ || texture_)) {
      swapimages(w);
      ListBox1Click(Params(), kNoEffectRow);
      ShowParameters();
      ProcessMessages();
      DrawAndWait();
    }
    if (!Start.Empty()) RestoreSourceBitmap(w, Start);
    // The steps work at 100 %; the user gets the pictures back whole,
    // however the run ended.
    MainWindow->FitView();
  } catch (const std::bad_alloc&) {
    Dialogs().ShowMessage(kNotEnoughMemoryMsg);
  } catch (const std::exception& e) {
    Dialogs().ShowMessage(QString::fromUtf8(e.what()));
  }
  EraseNextBackground(true);
  if (Form15) Form15->OnEscape = nullptr;
  TheWindowEffects().SetAlpha(*this, 255);
  if (Form4) TheWindowEffects().SetAlpha(*Form4, 255);
  ProcessMessages();
  if (Form4) Form4->show();
  TheWindowEffects().ShowTopMostNoActivate(*this);
  MainWindow->ShowScriptRun(false);
  MainWindow->FocusMainWindow();
  if (Form4 && Form4->CollapsedToThumbnail()) Form4->Image8MouseEnter();
  ProcessMessages();
  if (Form4) TheWindowEffects().DockOnRightOf(*Form4, *this);
  w.SyncHistoryCommands();
  w.SyncStatusBar();
}

}  // namespace quill::app

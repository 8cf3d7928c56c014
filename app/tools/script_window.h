// The script window: a grid of steps, each an effect with its five values
// or a picture command, edited cell by cell through the pop-up menu and
// input boxes, saved and loaded as .qls files (script_file.h holds the table
// and the file), and run step by step (script_runner.cpp): effect rows
// drive the parameters window as a user would and wait for the main
// window's dispatcher; command rows change the pictures through the
// picture routines. The window docks on the left of the parameters window.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"
#include "app/main/picture_routines.h"
#include "app/tools/script_file.h"

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableWidget;

namespace quill::app {

class ScriptMainWindow;
struct ScriptStep;

constexpr int kScriptClientWidth = 471;
constexpr int kScriptClientHeight = 514;
constexpr int kScriptGuardMs = 1000;
constexpr int kScriptLoadGuardMs = 500;
constexpr int kScriptRunDelayMs = 1000;
constexpr int kScriptPauseMs = 1000;
constexpr int kScriptWaitStepMs = 250;
// Opacity of the script and parameters windows while a script runs.
constexpr int kRunningAlpha = 1;

class TForm14 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm14(QWidget* parent = nullptr);
  ~TForm14() override;

  // The program's main window, set by the program; null while the script
  // window runs alone (it then runs nothing).
  static ScriptMainWindow* MainWindow;

  // Waits Milliseconds while pumping messages (the script runner's and the
  // open command's wait).
  static void Delay(int Milliseconds);

  // The script: the grid shows it.
  ScriptTable Table;
  // The picture the store commands keep.
  StoredPicture Stored;
  // The question of "New script", written by the language switch.
  QString NewScriptMsg = "Are you sure you wish to start a new script?";

  QTableWidget* StringGrid1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;  // Run
  QMenuBar* MainMenu1 = nullptr;
  QAction* Newscript1 = nullptr;
  QAction* Loadscript1 = nullptr;
  QAction* Savescript1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Addcurrenteffect1 = nullptr;
  QAction* Deleteline1 = nullptr;
  QAction* Insertline1 = nullptr;
  ArmableTimer Timer1;  // ignores stray mouse-ups while armed
  ArmableTimer Timer2;  // the runner

  // The grid's selected step row (1 .. RowCount - 1) and column.
  int SelectedRow() const;
  int SelectedColumn() const;
  void SelectCell(int Row, int Column);
  // The grid again from Table.
  void ShowTable();

  // ---- Editing ----
  // Add current effect: the parameters window's chosen effect with the
  // values of its shown sliders; the selection moves down (above row 49).
  void Addcurrenteffect1Click();
  // A command item: its caption (no accelerator marks) and its code.
  void CommandItemClick(QAction* Item, int Code);
  // The resize items: width and height asked first; nothing unless both
  // are confirmed whole numbers above 0.
  void ResizeItemClick(QAction* Item, int Code);
  void Insertline1Click();
  void Deleteline1Click();
  void Newscript1Click();
  void Loadscript1Click();
  void Savescript1Click();
  // A mouse button released over the grid (screen position of the pointer).
  void StringGrid1MouseUp(Qt::MouseButton Button, QPoint Screen);
  void Timer1Timer();

  // ---- Running (script_runner.cpp) ----
  // Run (and Enter): the run armed a second from now; nothing while a run
  // is armed or going, while an effect renders or a batch runs.
  void SpeedButton1Click();
  void Timer2Timer();
  // Armed or running.
  bool Running() const { return run_ != RunState::Idle; }

  void ApplyTexts(const TextTable& Memo);

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class RunState { Idle, Armed, Running };
  enum class StepEnd { Done, Stopped, Failed };
  void BuildWidgets();
  void BuildMenus();
  void ShowRow(int Row);
  // The runner's parts.
  void RunScript();
  StepEnd RunSteps(const ScriptTable& Script, const Bitmap& Start);
  StepEnd RunEffectStep(const ScriptStep& Step);
  // Draw pressed; waits at least the pause, then until the dispatcher has
  // drawn (or the run was stopped).
  StepEnd DrawAndWait();
  void RunCommand(const ScriptStep& Step, const Bitmap& Start);
  void Pause(int Milliseconds);
  // Esc in the pause window.
  void PauseEscape();
  void FinishRun(bool Completed, const Bitmap& Start);

  RunState run_ = RunState::Idle;
  bool stop_asked_ = false;
  // The three finishing options as they were when the run started.
  bool frame_ = false, text_ = false, texture_ = false;
};

// The parameters window shows the model again (captions, sliders, list)
// after a script changed it.
void ShowParameters();

}  // namespace quill::app

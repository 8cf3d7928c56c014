// The main window: the two panes (source and drawing), the menu bars, the
// tool-bar panel and the status panel with its two faces (status labels, or
// progress bar and percentage while an operation runs). The fields the
// effects share are the core's (rt::Form1); the window's own are in Model.
#pragma once

#include <QMainWindow>
#include <QPen>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "app/eventloop/armable_timer.h"
#include "app/main/history.h"
#include "app/main/main_model.h"

class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QScrollArea;

namespace quill::app {

class PicturePane;
class TForm1;
class DispatcherPanes;

// What the first idle asks of the parts of the program that own settings,
// languages and opening pictures; each has the behaviour of a first start
// until its owner installs its own.
struct StartupServices {
  // Reads the settings file; may change the rectangle (a width of -1 asks
  // for a maximised window), the language and the style. Default: there is
  // no settings file, everything keeps its default.
  std::function<void(TForm1&, int& left, int& top, int& width, int& height)> LoadIniFile;
  // Stores the language of the user's locale in the language name.
  std::function<void(TForm1&)> DetectDefaultLanguage;
  // Applies the language the language name holds.
  std::function<void(TForm1&)> ApplyStoredLanguage;
  // Handles the first command-line argument (not empty).
  std::function<void(TForm1&, const QString&)> LoadImageatStartup;
  // Writes the settings file when the window closes (errors ignored).
  // Default: nothing is written.
  std::function<void(TForm1&)> SaveIniFile;
};

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Args are the program's arguments without the program name (the first
  // one is what the start-up handles). Runs FormCreate.
  explicit TForm1(const QStringList& Args, QWidget* parent = nullptr);
  ~TForm1() override;

  MainWindowModel Model;
  StartupServices Services;

  // Switch for tests: FormCreate skips the splash animation.
  static bool SplashAnimationEnabled;

  // Menu bars: the normal one and the cancel bar shown while a process runs.
  QMenuBar* ActionMainMenuBar1;
  QMenuBar* ActionMainMenuBar2;
  QMenu* FileMenu;
  QMenu* EditMenu;
  QMenu* HelpMenu;
  QAction* Quitter1;   // Quit, Ctrl+Q
  QAction* Cancel1;    // Undo, Ctrl+Z
  QAction* Retablir1;  // Redo, Ctrl+Alt+Z
  QAction* RotLeft1;   // rotate left, plain L
  QAction* RotRight1;  // rotate right, plain R
  // The panes' pop-up menus (source, drawing).
  QMenu* PopupActionBar1;
  QMenu* PopupActionBar2;

  QFrame* Panel1;       // tool-bar panel
  QWidget* highlight;   // the tool bar's hover frame
  QScrollArea* ScrollBox1;
  QScrollArea* ScrollBox2;
  PicturePane* Image1;  // shows rt::Form1.Image1, the source
  PicturePane* Image2;  // shows rt::Form1.Image2, the drawing
  QPen PaintBox1Pen, PaintBox2Pen;

  QFrame* Panel2;  // status panel
  QLabel* Label1;  // picture name, size and density
  QLabel* Label3;  // progress percentage
  QLabel* Label4;  // effect name of the drawing
  QProgressBar* ProgressBar1;
  QWidget* StopCursor;    // the stop-percentage marker
  QLabel* StopPercentEdit;

  ArmableTimer Timer1;         // starts every full-size rendering
  QAction* CancelProcess1;     // the cancel command on the cancel bar
  ArmableTimer Timer2;         // full-screen cool-down, one shot
  ArmableTimer MaxForm1Timer;  // maximises the window at start-up

  // ---- Start-up and idle ----
  void FormCreate();
  void AppIdle();
  void MaxForm1TimerTimer();
  void AppMinimize();
  void FormConstrainedResize();
  void PopupActionBar1Popup();
  void Quit1Click();
  void Timer2Timer();

  // ---- Bindings to the run-time state ----
  // The status panel and the menu bars from rt::Form1 (the two faces of the
  // progress display); changes only what differs.
  void SyncStatusBar();
  // The drawing or both panes changed.
  void RefreshDrawing();
  void CenterImages();
  void ResetStopMarker();

  // ---- Rendering ----
  // The effect dispatcher (Timer1's handler).
  void Timer1Timer();
  // Esc while an effect runs: the stop question.
  void EscapeWhileBusy();
  // The stop marker: drag from the status panel's client coordinates.
  void StopCursorMouseDown();
  void StopCursorMouseMove(int panelX);
  void StopCursorMouseUp();
  // Puts the marker where the stop percentage says.
  void PlaceStopMarker();

  // Pushes the source (kind 1) or the drawing (kind 2) to the undo history.
  // The history itself is kept by the history commands.
  std::function<void(int kind)> SaveToHistory;
  // The undo history and the commands bound to it (picture_commands.h).
  PictureHistory History;

  // The status label's text for a picture.
  static QString StatusText(const std::string& name, int width, int height, int dpi);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildPanes();
  void BuildStatusPanel();
  void FirstIdle();
  void SplashAnimation();
  void ApplyMenuFont();
  void PointerChecks();
  void ApplyStyleOfSkin(int skin);

  QWidget* menu_container_ = nullptr;
  std::unique_ptr<DispatcherPanes> panes_;
  int first_idle_width_ = 0;
};

}  // namespace quill::app

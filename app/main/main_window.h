// The main window: the two panes (source and drawing), the menu bars, the
// tool-bar panel and the status panel with its two faces (status labels, or
// progress bar and percentage while an operation runs). The fields the
// effects share are the core's (rt::Form1); the window's own are in Model.
#pragma once

#include <QMainWindow>
#include <QPen>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "app/eventloop/armable_timer.h"
#include "app/main/history.h"
#include "app/main/main_model.h"
#include "app/main/pane_layout.h"
#include "app/main/picture_pane.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSlider;

namespace quill::app {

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
  // The panes, placed by hand by the layout pass: source and drawing.
  PaneBox* ScrollBox1;
  PaneBox* ScrollBox2;
  PaneBackground* PaintBox1;  // the source pane's background
  PaneBackground* PaintBox2;  // the drawing pane's background
  PicturePane* Image1;  // shows rt::Form1.Image1, the source
  PicturePane* Image2;  // shows rt::Form1.Image2, the drawing
  QPen PaintBox1Pen, PaintBox2Pen;
  QWidget* ResizeImage;  // the split bar between the panes
  // One-pixel frames: toolbar, drawing pane, source pane, status panel.
  QWidget *Shape1, *Shape2, *Shape3, *Shape4;

  // ---- Zoom ----
  // The zoom in percent (hidden slider, 5 .. 1000, 100 at start); every
  // change runs TrackBar3Change.
  QSlider* TrackBar3;
  QLabel* Label2;        // the zoom text on the toolbar ("100 %")
  QLineEdit* SkinEdit1;  // the zoom entry, hidden until Label2 is clicked
  ArmableTimer Timer3;      // continuous zoom (25 ms keys, 10 ms icons)
  ArmableTimer AccelTimer;  // pan inertia, 100 ms
  int DragStartX = 0, DragStartY = 0;        // last pointer position of a pan (screen)
  int PanVelocityX = 0, PanVelocityY = 0;    // inertia step per tick
  // The toolbar's zoom icons (out, 100 % / fit, in), made by the toolbar;
  // the layout pass places them when they exist.
  QWidget* icon15 = nullptr, *icon16 = nullptr, *icon17 = nullptr;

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
  void ResetStopMarker();

  // ---- Pane layout and painting ----
  // The layout pass of every resize (also run directly after a split change).
  void FormResize();
  // The form's paint: the split bar's colour, the zoom text.
  void FormPaint();
  // Centres both pictures in their panes, repaints the drawing's then the
  // source's background and pumps; nothing at all while the retouch brush is on.
  void CenterImages();
  // Keeps panned or zoomed pictures inside their panes (or their panes covered).
  void BoundImages();
  // Both picture controls at their bitmaps' natural size (no stretching).
  void ImagesNaturalSize();
  // The fit after opening: the wider pane's largest zoom that shows the
  // whole picture, never above 100 %.
  void FitZoom();
  // Repaints both pane backgrounds.
  void RefreshBackgrounds();
  // The split bar: drag (x relative to the bar), release, double-click.
  void ResizeImageMouseMove(int x, bool leftDown);
  void ResizeImageMouseUp(int x);
  void ResizeImageDblClick();
  // The split keys: far right, far left (with their sweep), middle.
  void SplitToFarRight();
  void SplitToFarLeft();
  void SplitToMiddle();

  // ---- Zoom, panning ----
  // The zoom slider's change: displayed sizes = stored sizes x zoom div 100,
  // each picture's centre kept (the pictures stay as they are while Busy).
  void TrackBar3Change();
  void writezoomvalue();
  void Label2Click();
  // Enter and Esc in the zoom edit; true when the key was consumed.
  bool SkinEdit1KeyPress(int key);
  void Timer3Timer();
  void FormMouseWheel(int WheelDelta);
  // The zoom icons 15, 16 and 17 pressed and released with a button.
  void ZoomIconPress(int icon, Qt::MouseButton button);
  void ZoomIconRelease(int icon, Qt::MouseButton button);
  // Panning both pictures from either pane; positions in screen pixels.
  void Image1MouseDown(Qt::MouseButton button, QPoint screen);
  void Image1MouseMove(QPoint screen);
  void Image1MouseUp(Qt::MouseButton button);
  void Image2MouseDown(Qt::MouseButton button, QPoint screen);
  void Image2MouseMove(QPoint screen);
  void Image2MouseUp(Qt::MouseButton button);
  void AccelTimerTimer();
  // The numeric keypad's zoom keys (press and hold); true when handled.
  bool FormKeyDown(int key, bool keypad);
  bool FormKeyUp(int key, bool keypad);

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

  // ---- Tool bar (toolbar.h) ----
  // Open, save, copy, paste, undo and redo; the undo and redo icons have
  // disabled twins shown while the command is not available.
  QWidget* icon1 = nullptr;
  QWidget* icon2 = nullptr;
  QWidget* icon3 = nullptr;
  QWidget* icon4 = nullptr;
  QWidget* icon5 = nullptr;
  QWidget* icon5off = nullptr;
  QWidget* icon6 = nullptr;
  QWidget* icon6off = nullptr;

  // The status label's text for a picture.
  static QString StatusText(const std::string& name, int width, int height, int dpi);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildPanes();
  void BuildStatusPanel();
  void BuildZoomControls();
  PaneBackgroundInput DescribeBackground(bool source) const;
  // Moves both pictures by (dx, dy) and bounds them.
  void PanBy(int dx, int dy);
  void PanMove(QPoint screen);
  void FirstIdle();
  void SplashAnimation();
  void ApplyMenuFont();
  void PointerChecks();
  void ApplyStyleOfSkin(int skin);

  QWidget* client_ = nullptr;  // the whole client area; everything is placed on it by hand
  QWidget* menu_container_ = nullptr;
  std::unique_ptr<DispatcherPanes> panes_;
  int first_idle_width_ = 0;
};

}  // namespace quill::app

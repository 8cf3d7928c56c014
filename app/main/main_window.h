// The main window: the two panes (source and drawing), the menu bars, the
// tool-bar panel and the status panel with its two faces (status labels, or
// progress bar and percentage while an operation runs). The fields the
// effects share are the core's (rt::Form1); the window's own are in Model.
//
// One class, implemented by concern in the files beside this one:
//   main_window.cpp      building the window, routing its events
//   main_startup.cpp     creation steps, splash, first idle, idle, closing
//   main_menus.cpp       menu bars with every command's action and shortcut,
//                        Undo and Redo states, pop-up menus, menu font,
//                        the language entries
//   main_styles.cpp      the three style commands
//   main_launchers.cpp   the commands that open the other windows, and help
//   main_picture_edits.cpp  swap, quarter turns, invert, automatic contrast,
//                        resizing both pictures, the busy covers
//   main_toolbar.cpp     the tool bar's icons, hints and clicks
//   main_layout.cpp      pane layout and painting, centring, refreshes
//   main_zoom_pan.cpp    zoom (slider, label, edit, wheel, icons), panning, inertia
//   main_split.cpp       the split bar and the split keys
//   main_keyboard.cpp    key presses and releases, Esc while busy, the style
//                        cycle
//   main_pane_mouse.cpp  the panes' mouse handlers, files dropped on the source
//   main_crop.cpp        crop mode on both panes, the full-screen preview
//   main_status.cpp      status panel and the stop-percentage marker
//   main_timers.cpp      the timers: rendering (the dispatcher), full-screen
//                        cool-down, start-up maximise
//   main_retouch.cpp     the retouch brush's strokes on the drawing, its cursor
//   main_texts.cpp       the window's texts in the active language
//   main_script.cpp      what the script runner asks of the window
#pragma once

#include <QMainWindow>
#include <QPen>
#include <QPoint>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"
#include "app/main/crop_model.h"
#include "app/main/history.h"
#include "app/main/main_model.h"
#include "app/main/pane_layout.h"
#include "app/main/picture_commands.h"
#include "app/main/picture_pane.h"
#include "app/main/picture_routines.h"
#include "app/parameters/parameters_main_window.h"
#include "app/tools/script_main_window.h"

class QActionGroup;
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
class BusyAnimation;
class BusyCover;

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

// The main window is what the picture commands, the picture routines and
// the parameters window see of it (PictureWindow, PictureRoutineWindow,
// ParametersMainWindow); they know no more of it.
class TForm1 : public QMainWindow,
               public PictureWindow,
               public PictureRoutineWindow,
               public ParametersMainWindow,
               public ScriptMainWindow {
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

  // ---- Menus (main_menus.cpp) ----
  // Menu bars: the normal one and the cancel bar shown while a process runs.
  // Every command is one QAction, named as the action of the menu table,
  // with its shortcut; the tool bar, the panes' pop-up menus and the other
  // windows reuse these actions (or call the routine an action runs), so a
  // command has one caption, one shortcut and one enabled state.
  QMenuBar* ActionMainMenuBar1 = nullptr;
  QMenuBar* ActionMainMenuBar2 = nullptr;
  QMenu* FileMenu = nullptr;
  QMenu* EditMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QMenu* Changelangage1 = nullptr;      // Help > the 25 languages
  QMenu* Changewindowstyle1 = nullptr;  // Help > the three styles
  // File
  QAction* Ouvrir = nullptr;        // Open a picture, Ctrl+O
  QAction* Savedrawing1 = nullptr;  // Save the drawing, Ctrl+S
  QAction* Impression1 = nullptr;   // Print, Ctrl+P
  QAction* Quitter1 = nullptr;      // Quit, Ctrl+Q
  // Edit
  QAction* Cancel1 = nullptr;              // Undo, Ctrl+Z
  QAction* Retablir1 = nullptr;            // Redo, Ctrl+Alt+Z
  QAction* Copierpressepapier1 = nullptr;  // Copy the drawing, Ctrl+C
  QAction* Collerpressepapier1 = nullptr;  // Paste a picture, Ctrl+V
  QAction* Intervertir1 = nullptr;         // Swap the pictures, F12
  QAction* papierpeint1 = nullptr;         // Wallpaper, Ctrl+W
  QAction* ModifySource1 = nullptr;        // Modify source picture, F9
  QAction* ResizeSource1 = nullptr;        // Resize source picture, Ctrl+R
  QAction* RotRight1 = nullptr;            // Rotate right (no shortcut)
  QAction* RotLeft1 = nullptr;             // Rotate left (no shortcut)
  QAction* AutoContrast1 = nullptr;        // Automatic contrast, Ctrl+A
  QAction* Invert1 = nullptr;              // Invert both pictures, Ctrl+I
  QAction* Dessin1 = nullptr;              // Drawing parameters, F10
  QAction* AjouterTexte1 = nullptr;        // Add text, Ctrl+T
  QAction* Batch1 = nullptr;               // Batch processing, Ctrl+B
  QAction* Scripting1 = nullptr;           // Script, F5
  // Help
  QAction* Onlinehelp1 = nullptr;    // Online help, F1
  QAction* Check4update1 = nullptr;  // Check for update, Ctrl+U
  QAction* Thx1 = nullptr;           // Credits
  QAction* Apropos1 = nullptr;       // About
  QAction* Coffee1 = nullptr;        // Donation, F2
  // The style actions, one exclusive group; the checked one is the style
  // in use (style_model.h keeps it for the settings and the panes).
  QAction* Carbon2 = nullptr;
  QAction* Slate2 = nullptr;
  QAction* Obsidian2 = nullptr;
  QActionGroup* StyleActions = nullptr;
  // The language actions in the menu's order, one exclusive group; each
  // runs LanguageCommand with its language's name (languages.h).
  std::vector<QAction*> LanguageActions;
  QActionGroup* LanguageGroup = nullptr;
  // The cancel bar: stop the running process, save the picture so far.
  QAction* CancelProcess1 = nullptr;
  QAction* Savecurrentimage1 = nullptr;
  // The panes' pop-up menus (source, drawing).
  QMenu* PopupActionBar1 = nullptr;
  QMenu* PopupActionBar2 = nullptr;

  // ---- Panes (main_layout.cpp) ----
  QFrame* Panel1 = nullptr;       // tool-bar panel
  QWidget* highlight = nullptr;   // the tool bar's hover frame
  // The panes, placed by hand by the layout pass: source and drawing.
  PaneBox* ScrollBox1 = nullptr;
  PaneBox* ScrollBox2 = nullptr;
  PaneBackground* PaintBox1 = nullptr;  // the source pane's background
  PaneBackground* PaintBox2 = nullptr;  // the drawing pane's background
  PicturePane* Image1 = nullptr;  // shows rt::Form1.Image1, the source
  PicturePane* Image2 = nullptr;  // shows rt::Form1.Image2, the drawing
  QPen PaintBox1Pen, PaintBox2Pen;
  QWidget* ResizeImage = nullptr;  // the split bar between the panes
  // One-pixel frames: toolbar, drawing pane, source pane, status panel.
  QWidget *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr;

  // ---- Zoom and panning (main_zoom_pan.cpp) ----
  // The zoom in percent (hidden slider, 5 .. 1000, 100 at start); every
  // change runs TrackBar3Change.
  QSlider* TrackBar3 = nullptr;
  QLabel* Label2 = nullptr;        // the zoom text on the toolbar ("100 %")
  QLineEdit* SkinEdit1 = nullptr;  // the zoom entry, hidden until Label2 is clicked
  ArmableTimer Timer3;      // continuous zoom (25 ms keys, 10 ms icons)
  ArmableTimer AccelTimer;  // pan inertia, 100 ms
  int DragStartX = 0, DragStartY = 0;        // last pointer position of a pan (screen)
  int PanVelocityX = 0, PanVelocityY = 0;    // inertia step per tick
  // The toolbar's zoom icons (out, 100 % / fit, in), made by the toolbar;
  // the layout pass places them when they exist.
  QWidget* icon15 = nullptr, *icon16 = nullptr, *icon17 = nullptr;

  // ---- Status panel (main_status.cpp) ----
  QFrame* Panel2 = nullptr;  // status panel
  QLabel* Label1 = nullptr;  // picture name, size and density
  QLabel* Label3 = nullptr;  // progress percentage
  QLabel* Label4 = nullptr;  // effect name of the drawing
  QProgressBar* ProgressBar1 = nullptr;
  QWidget* StopCursor = nullptr;    // the stop-percentage marker
  QLabel* StopPercentEdit = nullptr;

  // ---- Timers (main_timers.cpp) ----
  ArmableTimer Timer1;         // starts every full-size rendering
  ArmableTimer Timer2;         // full-screen cool-down, one shot
  ArmableTimer MaxForm1Timer;  // maximises the window at start-up

  // ---- Start-up, idle and closing (main_startup.cpp) ----
  void FormCreate();
  void AppIdle();
  void AppMinimize();
  void FormConstrainedResize();

  // ---- Menus (main_menus.cpp) ----
  void PopupActionBar1Popup();
  void Quit1Click();
  // A language entry: runs the language routine of that name.
  void LanguageCommand(const QString& LanguageName);

  // ---- Window styles (main_styles.cpp) ----
  // The three style commands (menu, first idle, the Insert keys): the
  // popup and the parameters window out of the way, the style applied to
  // every window with the style's pictures and pens, its item checked,
  // the panes repainted, drop targets and stay-on-top windows kept.
  void Carbon1Click();
  void Slate1Click();
  void Obsidian1Click();
  // The command of a style number (1, 2, 3; others do nothing).
  void StyleCommand(int skin);

  // ---- Window launchers and help (main_launchers.cpp) ----
  // Each does nothing while Busy is set (Sketchit1Click still clears the
  // collapsed wish), else shows its window and brings it to the front.
  void Imprimer1Click();
  void ModifySourceImage1Click();
  void Redimensionnerlimagesource1Click();
  void Sketchit1Click();
  void Ajoutdetexte1Click();
  void Batchprocessing1Click();
  void Script1Click();
  // Help: the online-help question, the update check (also while busy),
  // the credits, about and donation windows.
  void Aideenligne1Click();
  void CheckforupdateClick();
  void Remerciements1Click();
  void About2Click();
  void Unpetitcaf1Click();

  // ---- Picture edits (main_picture_edits.cpp) ----
  // Swap the pictures, turn both a quarter turn, invert both, and the
  // automatic contrast of the source; nothing while Busy is set.
  void Swap1Click();
  void Rotateleft1Click();
  void Rotateright1Click();
  void Invert1Execute();
  void NegativeImages();
  void Automaticcontrast1Click();
  // Resamples both pictures to Width x Height (the resize window's OK):
  // nothing below 2 pixels either way; the text window closes for the
  // change and comes back. Pushes nothing: the caller does.
  void resizesource(int Width, int Height);

  // ---- Busy covers (main_picture_edits.cpp) ----
  // The veil over the drawing (Image7) or the source (Image17) and the
  // turning busy animation centred on it (Image6, Image16), shown over the
  // picture while an operation works on it, and hidden again.
  BusyAnimation* Image6 = nullptr;
  BusyCover* Image7 = nullptr;
  BusyAnimation* Image16 = nullptr;
  BusyCover* Image17 = nullptr;
  void ShowBusyCover(bool source, bool shown);

  // ---- Crop and full screen (main_crop.cpp) ----
  // The crop icon: both panes take a press as the start of a selection.
  void CropStart();
  // The selection being dragged (its copies of the picture live from the
  // press to the release) and the pane it is on.
  CropSelection Crop;
  bool CropOnSource = true;
  // The double-clicks: the source or the drawing full screen.
  void Image1DblClick();
  void Image2DblClick();

  // ---- Language (main_texts.cpp) ----
  // Writes the window's lines of a language table: menus and actions (by
  // the names of their menu item and action, so a command gets its caption
  // as soon as its entry exists), tool-bar hints, pop-up menus and, by the
  // language's name, the style entries.
  void ApplyTexts(const TextTable& Memo, const QString& LanguageName);

  // ---- Timers (main_timers.cpp) ----
  // The effect dispatcher (Timer1's handler).
  void Timer1Timer();
  void Timer2Timer();
  void MaxForm1TimerTimer();

  // ---- Status panel (main_status.cpp) ----
  // The status panel and the menu bars from rt::Form1 (the two faces of the
  // progress display); changes only what differs.
  void SyncStatusBar() override;
  void ResetStopMarker();
  // The stop marker: drag from the status panel's client coordinates.
  void StopCursorMouseDown();
  void StopCursorMouseMove(int panelX);
  void StopCursorMouseUp();
  // Puts the marker where the stop percentage says.
  void PlaceStopMarker();

  // ---- Pane layout and painting (main_layout.cpp) ----
  // The drawing or both panes changed.
  void RefreshDrawing() override;
  // The layout pass of every resize (also run directly after a split change).
  void FormResize();
  // The form's paint: the split bar's colour, the zoom text.
  void FormPaint();
  // Centres both pictures in their panes, repaints the drawing's then the
  // source's background and pumps; nothing at all while the retouch brush is on.
  void CenterImages() override;
  // Keeps panned or zoomed pictures inside their panes (or their panes covered).
  void BoundImages();
  // Both picture controls at their bitmaps' natural size (no stretching).
  void ImagesNaturalSize() override;
  // Repaints both pane backgrounds.
  void RefreshBackgrounds();

  // ---- Split bar (main_split.cpp) ----
  // The split bar: drag (x relative to the bar), release, double-click.
  void ResizeImageMouseMove(int x, bool leftDown);
  void ResizeImageMouseUp(int x);
  void ResizeImageDblClick();
  // The split keys: far right, far left (with their sweep), middle.
  void SplitToFarRight();
  void SplitToFarLeft();
  void SplitToMiddle() override;

  // ---- Zoom and panning (main_zoom_pan.cpp) ----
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
  // The fit after opening: the wider pane's largest zoom that shows the
  // whole picture, never above 100 %.
  void FitZoom() override;
  // The zoom slider's position; setting it runs TrackBar3Change.
  int Zoom() const override;
  void SetZoom(int percent) override;
  void AccelTimerTimer();

  // ---- The retouch brush on the drawing (main_retouch.cpp) ----
  // The brush's branches of the drawing pane's handlers, which run first:
  // true when the press, move or release was the brush's. The press's button and the pointer's last place on the screen are kept
  // for the move (stamps while the left button is down) and the release
  // (the stroke's end point).
  bool RetouchMouseDown(Qt::MouseButton button, QPoint screen);
  bool RetouchMouseMove(QPoint screen);
  bool RetouchMouseUp();
  // The drawing moved while the brush is near the pane's edges (pane
  // coordinates), the source centred on it.
  void RetouchEdgeScroll(QPoint pane);
  bool RetouchLeftDown = false;
  QPoint RetouchPointer;
  // The retouch cursor built again for the zoom (the zoom change in
  // retouch mode).
  void RebuildRetouchCursor();
  // The ring over the drawing where the cursor is too large for a pointer
  // (made when first needed).
  QWidget* RetouchRing = nullptr;
  // What the retouch window asks of the main window.
  void DrawingPaneCursor(bool retouch) override;
  void PushDrawingToHistory() override;
  void RetouchModeEnded() override;

  // ---- The panes' mouse handlers (main_pane_mouse.cpp) ----
  // Positions in screen pixels.
  void Image1MouseDown(Qt::MouseButton button, QPoint screen);
  void Image1MouseMove(QPoint screen);
  void Image1MouseUp(Qt::MouseButton button, QPoint screen = QPoint());
  void Image2MouseDown(Qt::MouseButton button, QPoint screen);
  void Image2MouseMove(QPoint screen);
  // A pointer position on the screen in drawing pixels (the zoom undone).
  QPoint DrawingPixelAt(QPoint screen) const;
  void Image2MouseUp(Qt::MouseButton button, QPoint screen = QPoint());

  // ---- Keyboard (main_keyboard.cpp) ----
  // Key down: the numeric keypad's zoom keys (press and hold), Insert; key
  // up: the zoom keys again, the split keys, End (long file names on and
  // off). True when handled.
  bool FormKeyDown(int key, bool keypad);
  bool FormKeyUp(int key, bool keypad);
  // Esc while an effect runs: the stop question.
  void EscapeWhileBusy();
  // Insert: the next style (Charcoal, Obsidian, Slate, round again) through
  // its style command, the main window hidden meanwhile.
  void CycleStyle();

  // Pushes the source (kind 1) or the drawing (kind 2) to the undo history.
  // The history itself is kept by the history commands.
  std::function<void(int kind)> SaveToHistory;
  // The undo history and the commands bound to it (picture_commands.h).
  PictureHistory History;
  // Undo and Redo, menu items and tool-bar icons, from the history's states
  // (main_menus.cpp).
  void SyncHistoryCommands() override;

  // ---- What the picture commands and the parameters window see ----
  // The rest of PictureWindow and ParametersMainWindow (main_window.cpp;
  // ArmRendering in main_timers.cpp, SwitchStyle in main_styles.cpp).
  MainWindowModel& WindowModel() override { return Model; }
  PictureHistory& WindowHistory() override { return History; }
  QRect CoverGeometry() const override { return geometry(); }
  bool SilentStart() const override { return IsSilentStart(Model); }
  void ArmRendering(int delayMs) override;
  QPoint FrameOrigin() const override { return frameGeometry().topLeft(); }
  void ActivateMainWindow() override { activateWindow(); }
  void BringMainWindowForward() override;
  void SwitchStyle(int skinNumber) override;
  // The rest of PictureRoutineWindow (main_picture_edits.cpp).
  void ImagesStretched() override;
  void PushHistory(int kind) override {
    if (SaveToHistory) SaveToHistory(kind);
  }
  void ResetLivePreviewZoom() override;
  // The rest of ParametersMainWindow (main_window.cpp).
  bool LoadPictureFile(const std::string& path) override;
  void DrawingParametersCommand() override { Sketchit1Click(); }
  // What the script runner asks (main_script.cpp).
  PictureRoutineWindow& Routines() override { return *this; }
  void RotatePictures(bool Left) override;
  void InvertPictures() override { NegativeImages(); }
  void EscapeKey() override { EscapeWhileBusy(); }
  void ShowScriptRun(bool Running) override;
  bool RenderingArmed() const override { return Timer1.Armed(); }
  void CancelRendering() override { Timer1.SetInterval(0); }
  void FocusMainWindow() override { BringMainWindowForward(); }
  void FitView() override {
    FitZoom();
    CenterImages();
  }
  void StepBack() override;
  void PushPictureToHistory(int kind) override;

  // ---- Tool bar (main_toolbar.cpp) ----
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
  // Crop, modify source, drawing parameters, add text, print, about, help,
  // donation.
  QWidget* icon7 = nullptr;
  QWidget* icon8 = nullptr;
  QWidget* icon9 = nullptr;
  QWidget* icon10 = nullptr;
  QWidget* icon11 = nullptr;
  QWidget* icon12 = nullptr;
  QWidget* icon13 = nullptr;
  QWidget* icon14 = nullptr;
  // The number of the icon the hover frame surrounds (0: none), which a
  // press on the frame runs.
  int HighlightedIcon = 0;
  // Reflection1 ... Reflection6: the glossy strips over the tool bar, two
  // shown per style (the left group and the one over the zoom icons).
  std::array<QWidget*, 6> Reflections{};

  // The status label's text for a picture.
  static QString StatusText(const std::string& name, int width, int height, int dpi);

 protected:
  // Routed to the handlers above (main_window.cpp; closeEvent in main_startup.cpp).
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each builds its part of the window and lives with its concern.
  void BuildMenus();
  void BuildPanes();
  void BuildSplitBar();
  void ConnectPaneMouse();
  void BuildStatusPanel();
  void BuildZoomControls();
  void ConnectTimers();
  // Dropped files on the source pane (main_pane_mouse.cpp).
  // The panes' pop-up menus: open and paste on the source, save and copy on
  // the drawing (main_menus.cpp).
  void FillPanePopups();
  void AcceptDroppedFiles();
  // The menus' icons drawn in Ink (main_menus.cpp).
  void ShowMenuIcons(const QColor& Ink);
  // The style's pictures and pens on this window and the parameters
  // window (main_styles.cpp); the outline shapes' pen (main_layout.cpp).
  void ShowStylePictures(int skin);
  void SetShapePens(const QColor& Pen);
  // Rotate left (-90) or right (90) (main_picture_edits.cpp).
  void RotateBoth(int degrees);
  // The busy covers on their panes (main_picture_edits.cpp).
  void BuildBusyCovers();
  void PlaceBusyCover(bool source);
  // The crop's steps on the pane CropOnSource names (main_crop.cpp): the
  // press starts a selection, a move draws it (scrolling against the
  // pane's border), the release asks and crops; CropRestore puts the
  // picture back whole and frees the copies.
  void CropPress(bool source, QPoint screen);
  void CropMove(QPoint screen);
  void CropRelease(QPoint screen);
  void CropRestore();
  void CropTo(bool source, const CropRectangle& r);
  void ShowFullScreen(bool source);
  void ConnectFullScreenWindow();

  // Shows or hides w only when that changes something; likewise the label's text.
  static void SetShown(QWidget* w, bool visible);
  static void SetText(QLabel* label, const std::string& text);

  PaneBackgroundInput DescribeBackground(bool source) const;
  // Moves both pictures by (dx, dy) and bounds them.
  void PanBy(int dx, int dy);
  // A press's screen position becomes the drag start, the pan's speed 0.
  void TakeDragStart(QPoint screen);
  void PanMove(QPoint screen);
  void FirstIdle();
  void SplashAnimation();
  void ApplyMenuFont();
  void PointerChecks();
  // The key presses and releases of every widget of this window (zoom keys,
  // split keys, Esc while busy); true when the event was used.
  bool FilterKeys(QObject* watched, QEvent* event);

  QWidget* client_ = nullptr;  // the whole client area; everything is placed on it by hand
  QWidget* menu_container_ = nullptr;
  std::unique_ptr<DispatcherPanes> panes_;
  int first_idle_width_ = 0;
};

// ---- Tool bar (main_toolbar.cpp) ----

// Builds the icons 1 to 17 (with the twins of 5 and 6) at their places on
// Panel1, with their hints, and the hover frame in place of the window's
// plain one. Call after the menus are built (the hints copy their
// captions). Both twins start shown.
void BuildToolbar(TForm1& form);

// ShowIconHint: the frame over Icon and the icon's hint shown at once at
// the pointer. HideIconHint: frame hidden, tool-bar hint off.
void ShowIconHint(TForm1& form, QWidget* Icon);
void HideIconHint(TForm1& form);

// Press and release of the hover frame at X (main window client
// coordinates). Nothing while Busy. The press is for the icon the frame
// surrounds (HighlightedIcon; X counts only before the frame was ever
// shown). A press runs icons 1 to 14 with any button (Undo and Redo only
// while their icon, not its twin, is shown) and starts the zoom icons; a
// release ends continuous zoom and applies the zoom icons' steps.
void highlightMouseDown(TForm1& form, int X, Qt::MouseButton Button);
void highlightMouseUp(TForm1& form, int X, Qt::MouseButton Button);

// Undo and Redo icons from the history's states: the icon shown and its
// twin hidden while the command is available, the other way round while
// not. Nothing before the tool bar is built.
void SyncHistoryIcons(TForm1& form);

}  // namespace quill::app

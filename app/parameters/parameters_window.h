// The drawing-parameters window. Its state (visibility, the chosen effect,
// the five sliders, the options, the live preview) lives in the core as
// rt::Form4; this window shows it and keeps it current: visibility on every
// show and hide, widgets bound through StateBinding, the effect table through
// ParameterModel and the live preview through PreviewModel. It reaches the
// main window only through ParametersMainWindow.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_main_window.h"
#include "app/parameters/preview_model.h"
#include "app/parameters/state_binding.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolButton;
class QMenuBar;
class QGridLayout;
class QBoxLayout;

namespace quill::app {

// The window's client width for an effect: room for the user-brush buttons
// beside the sliders for the effects that have them, else the narrow form.
int ClientWidthOfEffect(int effect);
// The texture caption for a tile (0..9): the word, a space, the tile's
// number counted from 1 and two spaces.
QString TextureCaption(int tile);

class TForm4 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* parent = nullptr, TimerClock* clock = nullptr);

  // The program's main window, set by the program when it makes it and
  // cleared when that window goes; null while the parameters window runs
  // alone.
  static ParametersMainWindow* MainWindow;
  // The script window, set by the program when it makes it; it docks on
  // the left of this window and closes with it.
  static QPointer<QWidget> ScriptWindow;

  // Binds a widget to the run-time state; the window owns the binding.
  void Bind(StateBinding* binding);
  // Writes the run-time state into every bound widget where they differ.
  void SyncFromState();

  // The preview timer (renders when it fires), the slider debounce and the
  // deferred close.
  ArmableTimer Timer1;
  ArmableTimer Timer3;
  ArmableTimer Timer2;
  // The core's slider change handlers arm the debounce timer.
  ArmableTimer& PreviewDebounceTimer = Timer3;
  void ArmPreviewTimer(int ms) { Timer3.SetInterval(ms); }

  // The program's one parameter model (the dispatcher reads it too).
  ParameterModel& Params = TheParameterModel();
  PreviewModel Preview;

  // Collapsed by the user into its thumbnail (set and cleared by the
  // collapse commands).
  bool PanelCollapsed = false;
  bool CloseDeferred = false;
  // True from creation until the first activation has made the window
  // opaque and set up the texture tile and the first detail.
  bool FirstActivation = true;
  // The texture tile 0..9 and its strength 0..2 (light, normal, strong);
  // -1 while the settings gave none.
  int TextureNumber = -1;
  int TextureStrength = -1;
  // The window shows as its thumbnail: collapsed and narrower than 100.
  bool CollapsedToThumbnail() const { return PanelCollapsed && width() < 100; }

  // Every activation: the texture controls from the tile and strength in
  // use; the first one also copies the tile, centres the detail across the
  // source, shows it, fills the paper-texture tables and makes the window
  // opaque. Then the window comes to the front.
  void FormActivate();
  // The window's keys, seen before any of its controls: the active slider
  // by one (Right, Left), the split back to the middle (Space), the next
  // window style (Insert, not while busy), the list closed (Esc) or stepped
  // (Up, Down). True when the key was used.
  bool FormKeyDown(int key);
  // Focus entering a parameter slider (slot 0..4): it becomes the one the
  // Left and Right keys move, and the keyboard goes back to the window.
  void TrackBarEnter(int slot);

  // Draw!: erase-background into the main state, stop any preview, the
  // main window's Timer1 at 400 ms, the window hidden.
  void SpeedButton1Click();
  // Collapse into the 80 x 80 thumbnail docked on the main window, and back,
  // shrinking and growing in 90 steps.
  void Image7Click();
  void Image8MouseEnter();
  // The name box or its arrow: the effect list opens (with the thumbnail
  // popup when it is used) or closes.
  void Edit1Click();
  // The mouse over row (hover highlight and its thumbnail) and leaving the
  // list.
  void ListBox1MouseMove(int row);
  void ListBox1MouseLeave();
  // The list and the thumbnail popup close; a hovered row that was not
  // clicked gives the selection back to the chosen effect's row.
  void CloseList();
  bool ListOpen() const;
  // Places the thumbnail popup beside the list at the mouse's height and
  // shows the selected row's thumbnail in it.
  void PlaceThumbnail(int mouseY);
  // The window style's pictures: the list arrow beside the name box and the
  // inner shadow framing the preview.
  void ShowStylePictures(const QImage& Arrow, const QImage& InnerShadow);
  // The texture tile (0..9) copied into the tile in use.
  void SelectTextureTile(int tile);
  // The chosen texture strength row (0..2).
  void TextureListClick(int row);

  // The window's texts from a language table: the slider captions of every
  // effect, the labels and options, the effect list's rows (in place, the
  // selection kept), the draw button and the texture strengths; then the
  // chosen effect's captions and name again from them.
  void ApplyTexts(const TextTable& Memo);

  // Widgets tests reach.
  QLabel* Label10 = nullptr;  // "Drawing style"
  QListWidget* ListBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Image5 = nullptr;       // the list arrow (its picture is the style's)
  QLabel* InnerShadow = nullptr;  // the frame over the preview
  std::array<QSlider*, rt::kSlotCount> Sliders{};
  std::array<QLabel*, rt::kSlotCount> Captions{};
  std::array<QLabel*, rt::kSlotCount> Values{};
  QSlider* TrackBar6 = nullptr;
  QLabel* Image2 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox6 = nullptr;  // "X 2" of effect 15
  QCheckBox* CheckBox8 = nullptr;  // "X 2" of effect 28
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // add a frame
  QCheckBox* CheckBox4 = nullptr;  // add text
  QPushButton* Button2 = nullptr;  // the frames window
  QPushButton* Button3 = nullptr;  // the text window
  QCheckBox* EraseBk = nullptr;
  QComboBox* TextureList = nullptr;  // the texture strength
  QSpinBox* UpDown1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* Button4 = nullptr;  // the retouch brush on and off
  QPushButton* PageColour = nullptr;
  QLabel* Image8 = nullptr;  // the collapsed thumbnail
  QToolButton* Image4 = nullptr;  // the MAX button
  QLabel* Label3 = nullptr;       // the link to the product's home page
  // The home page opens in the browser and the window closes.
  void Label3Click();
  QMenuBar* MainMenu1 = nullptr;  // load, save and reset parameters
  // The script button at the bottom-left corner: the drawing-parameters
  // command, then the script window shown on this window's left, in front
  // but not activated.
  QToolButton* Image10 = nullptr;
  void Image10Click();

  // "..." beside the frame option: the option ticked, this window steps
  // aside while the frames window is shown modally.
  void Button2Click();
  // "..." beside the text option: the option ticked and the text window
  // shown, modally (this window aside) while the batch window shows.
  void Button3Click();

  // ---- Files and user brushes (parameters_commands.cpp) ----
  // Save parameters: the values of every effect, the row, the painting-4
  // brush files and the picture names into a .qlp file.
  void Saveparameters1Click();
  // Load parameters: all of that back; with Ctrl held as it starts, the
  // stored source and result pictures too.
  void Loadparameters1Click();
  // Whether Ctrl is held (the keyboard's state when empty).
  std::function<bool()> CtrlHeld;
  // The parameter dialogs' filters, the language's once one is applied.
  QString OpenDialogFilter = "Quillography parameter files (*.qlp)|*.qlp";
  QString SaveDialogFilter = "Quillography parameter files|*.qlp";
  // The HD dialog, and the SVG export of painting 4's strokes.
  void Image12Click();
  void Image13Click();
  // Load custom brush (painting 4 through the custom-brush window, the
  // atlas of painting 11, the stamp of painting 10 and any other effect)
  // and Reset brush; the single brush of paintings 7 and 8 and its reset.
  void Button6Click();
  void Button7Click();
  void spSkinButton1Click();
  void spSkinButton2Click();
  // The painting-11 atlas from the chosen files; false, with the message
  // shown, when a file cannot be read (the atlas in use then stays).
  bool LoadCustomBrushes();
  QToolButton* Image12 = nullptr;  // HD
  QToolButton* Image13 = nullptr;  // SVG
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* spSkinButton1 = nullptr;
  QPushButton* spSkinButton2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void BuildMenuBar();
  // The HD and SVG buttons and the user-brush buttons, at the end of the
  // column, and whether each shows.
  void BuildUserCommands(QBoxLayout* column);
  void ShowUserCommands();
  bool CtrlIsHeld() const;
  // A parameter file's painting-4 brushes replace the loaded ones; false
  // when one cannot be read (the message shown, the rest of the load off).
  bool LoadParameterFileBrushes(const std::vector<std::string>& Files);
  // The custom-brush window reaches the main window, sits on this one and
  // runs the selection operation when it closes.
  void PrepareCustomBrushWindow();
  // Where the brush dialogs start: the brush folder while it exists, else
  // the picture folder.
  std::string BrushDialogFolder() const;
  // The window's least height: the client area the effect list needs and
  // the menu bar above it.
  int MinimumWindowHeight() const;
  // The MAX button beside the value of its slot, with the hand cursor on
  // that value, while the chosen effect has one.
  void ShowMaxButton();
  static int IndexOf(const std::array<QLabel*, rt::kSlotCount>& labels, const QObject* widget);
  // The slot of one of the five parameter sliders; -1 for any other widget.
  int SlotOfSlider(const QObject* widget) const;
  void FillList();
  // The text a list row shows: category rows as they are, effect rows
  // indented behind a marker.
  QString RowDisplayText(int row) const;
  void ShowModel();
  void AddToTimer1(int ms, int cap);
  // The window's own first place: centred on the desktop, unless the
  // program was started silently.
  void PlaceAtCreation();
  // The source detail at the preview corner shown plainly in the preview.
  void ShowSourceDetail();
  // The main window comes forward and takes the focus, as a show of this
  // window hands the keyboard back to the pictures.
  void BringMainForward();
  // The client width of the chosen effect, while not collapsed.
  void FitWidthToEffect();
  void OpenList();
  void StepList(int key);
  // Frameless (the thumbnail) or with its border, without running the
  // show and hide handlers for the window's re-creation.
  void SetFrameless(bool frameless);
  // One step of the shrinking or growing: side 5 d, placed between the
  // dock and the saved place by a, c.
  void AnimationStep(int d, double a, double c, int opacity);
  QPoint MainOrigin() const;

  QGridLayout* Grid = nullptr;  // captions, sliders, values and the MAX button
  std::vector<StateBinding*> bindings_;
  QRect saved_bounds_;
  QImage snapshot_;
  QImage shown_preview_;  // the preview picture Image2 shows
  bool restyling_ = false;
  // The deferred close fires: it closes even while a rendering still runs.
  bool closing_now_ = false;
};

}  // namespace quill::app

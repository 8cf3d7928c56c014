// The run-time state the effects share with the windows, and the host through
// which they reach a window. The state is plain data under the names the
// windows give it, grouped by the window that owns it (Form1 the main window,
// Form2 the batch window, Form4 the drawing-parameters window, ...), so that
// an effect reads like its description. The Qt windows keep it current in
// both directions; the core never includes Qt.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace quill {
namespace rt {

// ---- Plain stand-ins for the few control properties the effects touch ----

struct Label {
  std::string Caption;
  bool Visible = true;
};

struct ProgressBar {
  int Min = 0;
  int Max = 100;
  bool Visible = false;
  // The bar keeps its position within Min..Max; the position read back is
  // what the percentage label shows.
  void SetPosition(int p) { position_ = p < Min ? Min : (p > Max ? Max : p); }
  int Position() const { return position_; }

 private:
  int position_ = 0;
};

struct Control {
  bool Visible = true;
};

struct CheckBox {
  bool Checked = false;
  bool Visible = true;
  std::string Caption;
};

struct ListBox {
  int ItemIndex = -1;
  std::vector<std::string> Items;
};

// An up-down, scroll bar or plain track bar: a position kept inside its
// range, with no change handler (the window that owns it reacts).
struct RangeControl {
  int Min = 0;
  int Max = 100;
  int Position = 0;
  bool Visible = true;
  void SetPosition(int p) { Position = p < Min ? Min : (p > Max ? Max : p); }
  // A new range keeps the position inside it.
  void SetRange(int min, int max) {
    Min = min;
    Max = max < min ? min : max;
    SetPosition(Position);
  }
};

// A font as the text window and the drawing's canvas hold it.
struct TextFont {
  std::string Name = "DejaVu Sans";
  int Size = 8;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikeout = false;
  TColor Color = clBlack;
};

// A parameter slider with the platform's track-bar behaviour: setting the
// position it already has does nothing; a change runs OnChange, whether it
// came from the user or from code.
class TrackBar {
 public:
  TrackBar(int slot, int min, int max) : Slot(slot), min_(min), max_(max), position_(min) {}

  const int Slot;
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Clamps to the range; runs OnChange when the position changes.
  void SetPosition(int value);
  // Writes the position without running OnChange: for the effects that
  // correct their own sliders, and for loading stored values.
  void SetPositionSilently(int value);
  // A new range clamps the position silently.
  void SetRange(int min, int max);

  std::function<void(TrackBar&)> OnChange;

 private:
  int min_;
  int max_;
  int position_;
};

constexpr int kEffectCount = 31;
constexpr int kSlotCount = 5;
using EffectParams = std::array<std::array<int, kSlotCount>, kEffectCount>;

// ---- The main window (Form1) ----
struct TForm1State {
  bool Busy = false;
  bool SuppressProgress = false;
  bool ManualBrushMode = false;
  bool EraseBackground = true;
  bool PlgBltRotationOK = false;
  int64_t AverageRed = 116;
  int64_t AverageGreen = 149;
  int64_t AverageBlue = 69;
  int ImageDPI = 300;
  int DrawingWidth = 0;
  int DrawingHeight = 0;
  // There is no taskbar progress interface on this platform.
  bool TaskbarProgressAvailable = false;
  bool Visible = false;
  // The frame type in use (a row of the frames window's list); that window
  // shows it again whenever it is activated.
  int FrameStyle = 1;

  Bitmap Image1;              // the source
  Bitmap Image2;              // the drawing
  bool Image2Visible = true;
  Bitmap Image3;              // pencil strip, 512 x 166
  Bitmap Image4;              // paper-texture tile in use, 256 x 256
  Bitmap PencilImage;         // 500 x 500 pencil shading patch
  Bitmap BrushImage;          // work area for brush pictures
  Bitmap Watercolor_Texture;  // 1024 x 768 greyscale
  Bitmap impasto_texture;     // 1024 x 768 greyscale
  std::vector<std::string> SVGMemo;
  // The custom frame picture, 32-bit with alpha: the built-in one (painted
  // on first use) until the user picks a picture for the rest of the run.
  Bitmap TransparentFrame;

  // Status bar: the status face and the progress face.
  Label Label1;                    // picture name, size and resolution
  Label Label3{"", false};         // progress percentage ("42%")
  Label Label4;                    // effect name of the drawing
  ProgressBar ProgressBar1;
  Control StopCursor;
  Label StopPercentEdit{"100", true};
  Control ActionMainMenuBar1{true};
  Control ActionMainMenuBar2{false};
  // The main window has a classic form menu assigned (never, in practice:
  // the cancel command removes it).
  bool MenuAssigned = false;
  bool PercentTimerEnabled = false;
  // The run was stopped by the stop-percentage marker, as the user asked,
  // rather than cancelled: its drawing is the one wanted.
  bool StoppedAtPercentage = false;
};

// ---- The batch window (Form2), owner of the program-wide stop flag ----
struct TForm2State {
  bool StopRequested = false;
  bool BatchCancelled = false;
  bool Visible = false;
};

// ---- The drawing-parameters window (Form4) ----
struct TForm4State {
  TForm4State();

  bool Visible = false;
  int EffectIndex = 0;
  int PreviewBusyEffect = 0;

  // Slots 0..4 in this order: TrackBar1, TrackBar2, TrackBar5, TrackBar3, TrackBar4.
  TrackBar TrackBar1{0, 0, 255};
  TrackBar TrackBar2{1, 0, 255};
  TrackBar TrackBar5{2, 0, 100};
  TrackBar TrackBar3{3, 0, 255};
  TrackBar TrackBar4{4, 0, 255};
  TrackBar& SliderOfSlot(int slot);
  // The five positions in slot order.
  std::array<int, kSlotCount> SliderPositions() const;
  // Sets the five sliders to the stored values of an effect, as every caller
  // of an effect does first. Change handlers run for positions that change.
  void LoadSliders(int effect);
  // An effect's own correction of one of its sliders (a minimum above its
  // maximum): the position and its value label change, and nothing else:
  // no change handler, so no stop flag and no preview re-arm, or the run
  // would stop itself on a blank page.
  void CorrectSliderSilently(TrackBar& bar, int value);

  // Value labels of the five slots; Label6 is slot 1's and Label7 slot 2's
  // (they may read "MAX").
  std::array<Label, kSlotCount> ValueLabels;
  Label& Label6 = ValueLabels[1];
  Label& Label7 = ValueLabels[2];

  EffectParams Params{};
  EffectParams DefaultParams{};

  CheckBox CheckBox2;  // soften
  CheckBox CheckBox3;  // paper texture
  ListBox TextureList{1, {"Light texture", "Normal texture", "Heavy texture"}};
  CheckBox CheckBox5{false, false, ""};    // the user's custom brush is in use
  CheckBox CheckBox6{false, false, "X 2"};
  CheckBox CheckBox8{false, false, "X 2"};
  CheckBox EraseBkCheckBox{true, true, "Erase Background"};
  TColor ColorDialog1Color = clWhite;  // page colour
  TColor FrameFillColor = clBlack;  // the frame's first colour
  TColor FrameLineColor = clWhite;  // its second colour (the lined frame's line)
  CheckBox CheckBox1{false, true, "Add a frame"};
  CheckBox CheckBox4{false, true, "Add text"};
  bool UseCustomBrushes = false;
  bool UseCustomBrushAtlas = false;
  int CustomBrushAtlasCount = 0;

  Bitmap Image2;  // the 220 x 220 live preview
  Control Image12{false};  // HD button
  Control Image13{false};  // SVG export button
  Bitmap PreviewResult;
  int PreviewLeft = 0;
  int PreviewTop = 0;
  int PreviewCropWidth = 220;
  int PreviewCropHeight = 220;
  int PreviewZoom = 100;

  TForm4State(const TForm4State&) = delete;
  TForm4State& operator=(const TForm4State&) = delete;
};

// ---- The frames window (Form5) ----

// The frame types, in the order of the frames window's list.
enum FrameType {
  kSolidFrame = 0,
  kLinedFrame = 1,
  kRealisticFrame = 2,
  kColoredFrame = 3,
  kTriptychFrame = 4,
  kBrushstrokeFrame = 5,
  kCustomFrame = 6,
};
constexpr int kFrameTypeCount = 7;

struct TForm5State {
  bool Visible = false;
  // Set when the window is closed, cleared when it is shown: a brushstroke
  // preview in progress stops at its next check.
  bool WindowClosed = false;
  // The frame types; the row is the frame type.
  ListBox ListOfFrames{1, {"Simple frame ", "Lined frame ", "Realistic frame ", "Colored frame",
                           "Horizontal triptych ", "Brushstrokes", "Custom frame"}};
  RangeControl UpDown1{0, 5000, 150};                // margin in pixels (also the triptych's)
  RangeControl UpDown2{1, 12, 1};                    // realistic frame number
  RangeControl UpDown3{1, 5, 1, false};              // coloured frame number
  RangeControl UpDown4{1, 5, 1, false};              // never shown; kept in the settings
  RangeControl UpDown5{0, 500, 75, false};           // triptych panel distance
  RangeControl TrackBar1{-255, 255, 0, false};       // red shift of the coloured frame
  RangeControl TrackBar2{-255, 255, 0, false};       // green shift
  RangeControl TrackBar3{-255, 255, 0, false};       // blue shift
  TColor Shape1Color = clBlack;                      // fill colour swatch
  TColor Shape2Color = clWhite;                      // line colour swatch
  CheckBox AutoFitCheckBox{true, false, "Autofit"};  // search the custom picture's window
  std::string Edit1 = "150";                         // margin text
  std::string Edit2 = "75";                          // panel distance text
  Bitmap Image1;                                     // the 200 x 200 preview

  // The built-in frame pictures, 24-bit, painted on first use
  // (effects/frames/frame_renderers.h). They survive ResetRuntimeState.
  Bitmap Frame1, Frame2, Frame3, Frame4, Frame5, Frame6, Frame7, Frame8, Frame9, Frame10, Frame11;
  Bitmap frame12, frame13, frame14;
};

// ---- The add-text window (Form9) ----
struct TForm9State {
  bool Visible = false;
  std::string Edit1 = "Quillography";  // the text
  // The placement presets; row 0 is a position of the user's own.
  ListBox ComboBox1{-1, {"User defined position", "Top left", "Top middle", "Top right", "Middle left", "Center",
                         "Middle right", "Bottom left", "Bottom middle", "Bottom right"}};
  TextFont FontDialog1Font;              // the text's font, size, style and colour
  TextFont DrawingFont;                  // the font the drawing's canvas holds
  TColor ColorDialog1Color = clBlack;    // the colour dialog's colour
  CheckBox CheckBox1{true, true, "Add shadow to text"};
  RangeControl TrackBar1{0, 255, 255};   // opacity, 255 opaque
  RangeControl ScrollBar1{0, 100, 0};    // x of the text
  RangeControl ScrollBar2{0, 100, 0};    // y of the text
  std::string Edit2 = "0", Edit3 = "0";  // the two positions as text
  // The drawing under the previewed text, saved before the text is drawn.
  Bitmap BackgroundPatch;
  // What the preview left on the drawing in the patch's rectangle: erasing
  // puts the patch back only while the drawing still holds it there, so a
  // drawing replaced meanwhile (an undo, a new rendering) never receives a
  // patch of the old one.
  Bitmap ShownPatch;
  bool TextPreviewShown = false;
  bool ActivatedOnce = false;
  int TextLeft = 0, TextTop = 0;
  // -1 while not set: white, preset 9 and 12 points are used.
  int TextColor = -1;
  int TextPlacement = -1;
  int TextFontSize = -1;
  // The last scroll bar positions (from the settings, then from every
  // move); -1 when there are none.
  int StoredTextX = -1;
  int StoredTextY = -1;
};

struct TLoaderFormState {
  Bitmap Image13;  // 111 x 111 busy picture, 32-bit premultiplied
};

struct TCustBrushFormState {
  std::vector<Bitmap> CustomBrushes;  // 512 x 256, 32-bit
  std::vector<std::string> Memo1;     // their files, in the same order
};

struct TForm17State {  // the HD window
  TrackBar TrackBar1{0, 100, 1000};
  std::string Caption;
  bool Visible = false;
  TForm17State() { TrackBar1.SetPositionSilently(200); }
};

// The hidden repository of built-in pictures read by the effects.
struct TRepositoryState {
  Bitmap Form1ImageList1;           // ink tiles, 300 x 600
  Bitmap Form1ImageList2;           // 40 brush strokes, 1250 x 2000
  Bitmap Form4ImageList1;           // ten paper and canvas texture tiles, 1280 x 512
  Bitmap CustomBrush;               // 64 x 64, dark brush on white
  Bitmap PencilStroke;              // 100 x 100
  Bitmap PencilStroke2;             // 100 x 100
  Bitmap RepositoryPencilImageList; // 1280 x 410
  Bitmap Image1;                    // old paper, 1452 x 1032
  Bitmap PaintBrushSim;             // 80 x 80 RGBA
  Bitmap PaintBrushSim2;            // 54 x 56 RGBA
  Bitmap PaintBrushSim3;            // 38 x 39 RGBA
  Bitmap PaintBrush3D;              // 94 x 95 RGBA
  Bitmap StandardPaintBrush3D;      // 94 x 95 RGBA
  Bitmap Painting4Brush;            // 507 x 239 RGBA scratch
  Bitmap Painting4Brush1;           // 255 x 180 RGBA
  Bitmap Painting4Brush2;           // 354 x 114 RGBA
  Bitmap Painting4Brush3;           // 300 x 126 RGBA
  Bitmap Painting4Brush4;           // 223 x 115 RGBA
  Bitmap Default_Brushes;           // 2048 x 1536 RGBA
  Bitmap Crosshatch_brushes;        // 2048 x 1024 RGBA
  Bitmap Pastel_Brushes;            // 2048 x 512 RGBA
  Bitmap Painting11Custom_brushes;  // user atlas; 750 x 664 before any
  Bitmap BrushImage;                // 256 x 256 work cell
};

// Language texts the core reads (the active language fills them).
struct MessageTexts {
  std::string StopProcessMsg = "Do you really wish to stop the process?";
  std::string CancelOperationCaption = "Cancel operation";
};

extern TForm1State Form1;
extern TForm2State Form2;
extern TForm4State Form4;
extern TForm5State Form5;
extern TForm9State Form9;
extern TLoaderFormState LoaderForm;
extern TCustBrushFormState CustBrushForm;
extern TForm17State Form17;
extern TRepositoryState Repository;
extern MessageTexts Texts;

// SobelAngleTable[gx + 255][gy + 255]: ArcTan(gy / gx) + 1.5707, and 3.14159
// where gx = 0. Filled once by FillSobelAngleTable.
constexpr int kSobelTableSide = 511;
extern std::vector<double> SobelAngleTableData;
inline double SobelAngle(int gx, int gy) {
  return SobelAngleTableData[static_cast<size_t>(gx + 255) * kSobelTableSide + static_cast<size_t>(gy + 255)];
}
void FillSobelAngleTable();

// The start-up steps of the run-time services: Sobel table, whatever the
// later library steps add (the built-in pictures are painted on first need:
// Builtin in imaging/builtin_pictures.h), and
// last the blit self-test into Form1.PlgBltRotationOK (run once per process;
// every call leaves the same answer and the same generator state). Idempotent.
void InitialiseRuntime();

// Puts every field above back to its start-up value (for tests).
void ResetRuntimeState();

// ---- The host: what needs a window ----
class Host {
 public:
  virtual ~Host() = default;
  // Application.ProcessMessages: let pending events run.
  virtual void ProcessMessages() {}
  // The drawing (Form1.Image2) changed: repaint it.
  virtual void RefreshDrawing() {}
  // The live preview (Form4.Image2) changed: repaint it.
  virtual void RefreshPreview() {}
  // The status bar faces, labels or menu bars changed.
  virtual void StatusChanged() {}
  // Form4's show operation.
  virtual void ShowParametersWindow() { Form4.Visible = true; }
  // Arms the preview debounce timer at the given interval.
  virtual void ArmPreviewTimer(int /*ms*/) {}
  // The stop question (OK/Cancel); true for OK.
  virtual bool AskStopQuestion(const std::string& /*text*/, const std::string& /*caption*/) { return true; }
  // A message box.
  virtual void ShowMessage(const std::string& /*text*/) {}
  // Hourglass cursor on or off.
  virtual void SetBusyCursor(bool /*busy*/) {}
  // The stop marker goes back to the right end of the status bar.
  virtual void ResetStopMarker() {}
  // TForm1.CenterImages.
  virtual void CenterImages() {}
  // Milliseconds of a monotonic stopwatch (painting 11's time reports).
  virtual int64_t StopwatchMilliseconds();
  // Milliseconds part of the time of day (seeds).
  virtual int ClockMilliseconds();
};

// The installed host; a headless one until the program installs its own.
Host& host();
// Installs a host (nullptr restores the headless one). Not owned.
void SetHost(Host* h);

// The message of an effect that ran out of memory and ends without its
// picture, counted: the dispatcher names no effect that did not run.
void ReportNotEnoughMemory();
int NotEnoughMemoryReports();

// ---- The run-time random generator ----
extern uint32_t RandomSeed;
// Advances the seed; returns a number in 0..N-1 (0 for N = 0).
int Random(int n);
// Advances the seed; returns a Double in [0, 1).
double RandomFloat();
// The generator's step: seed -> seed * kRandomMultiplier + 1 (mod 2^32).
constexpr uint32_t kRandomMultiplier = 134775813u;
// The draw Random(n) would make from state `seed`, made on the caller's
// seed, which it advances; RandomSeed is not touched (for draws worked out
// ahead, or held in a register through a loop).
inline int RandomOn(uint32_t& seed, int n) {
  seed = seed * kRandomMultiplier + 1u;
  return static_cast<int>(static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * seed) >> 32));
}
// n advances of the seed composed into one map: seed -> seed * A + C (mod 2^32).
struct RandomJump {
  uint32_t A = 1;
  uint32_t C = 0;
  constexpr uint32_t Apply(uint32_t seed) const { return seed * A + C; }
};
// The maps of 1 .. N advances, made at compile time: Step[k - 1].Apply(s) is
// the state k draws after s, so a run of draws can be taken from one state
// without a chain of steps between them.
template <int N>
struct RandomJumpTable {
  RandomJump Step[N];
  constexpr RandomJumpTable() : Step() {
    uint32_t a = 1, c = 0;
    for (int k = 0; k < N; ++k) {
      a = a * kRandomMultiplier;
      c = c * kRandomMultiplier + 1u;
      Step[k] = RandomJump{a, c};
    }
  }
};
RandomJump RandomJumpOf(uint64_t n);
// Advances the seed n times at once, as n draws whose values are not used would.
void SkipRandom(uint64_t n);

// The three ways an effect is called, told apart only by these two flags.
inline bool IsPreviewRun() { return Form4.Visible; }
inline bool IsRetouchRun() { return Form1.ManualBrushMode; }

}  // namespace rt
}  // namespace quill

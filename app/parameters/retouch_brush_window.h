// The retouch-brush settings window (TForm13, "Retouch brush"): a small
// stay-on-top window with the brush size, its strength, "X 2" and a display
// of the brush at size and strength. It keeps Retouch().Settings current,
// builds the round retouch cursor the drawing pane shows, and switches
// retouch mode on and off with the parameters window's retouch button. The
// strokes themselves are the main window's drawing pane's (its mouse
// handlers); the model is retouch_brush.h.
#pragma once

#include <QCursor>
#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QSlider;

namespace quill::app {

class ParametersMainWindow;

// A cursor side above this is drawn by the drawing pane as a ring over the
// picture (with a small cross cursor at its centre): window systems refuse
// or clip pointer pictures that large.
constexpr int kLargestScreenCursor = 256;

class TForm13 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm13(QWidget* parent = nullptr);

  // The program's main window (zoom, place, the drawing pane's cursor, the
  // history), set with the parameters window's; null while the window runs
  // alone.
  static ParametersMainWindow* MainWindow;

  QSlider* TrackBar1 = nullptr;  // brush size, 5..199
  QSlider* TrackBar2 = nullptr;  // strength in percent, 5..100
  QCheckBox* CheckBox1 = nullptr;  // "X 2"
  QLabel* Image1 = nullptr;  // the brush at size and strength, 200 x 200
  // The window has been shown once.
  bool FirstRun = false;

  // The retouch cursor of the current settings at the main window's zoom
  // (TForm4.CreateCursor): the rings and the cross as an ARGB picture with
  // its hotspot at the centre. Valid until DestroyCursor.
  void CreateCursor();
  void DestroyCursor();
  bool HasCursor() const { return has_cursor_; }
  // The cursor the drawing pane shows in retouch mode: the round cursor, or
  // a small cross while the ring is too large for a pointer picture.
  QCursor RetouchCursor() const;
  // The ring picture and whether the pane draws it itself.
  const QImage& CursorPicture() const { return cursor_picture_; }
  bool RingOnPane() const { return has_cursor_ && cursor_picture_.width() > kLargestScreenCursor; }

  // Either slider moved: the settings, the cursor and the display follow.
  void TrackBar1Change();
  // "X 2" clicked.
  void CheckBox1Click();
  // The wheel over the window (and over the drawing in retouch mode):
  // away from the user the brush 5 smaller, towards the user 5 larger.
  void FormMouseWheel(int WheelDelta);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void ShowBrush();
  // The drawing pane shows the retouch cursor (on) or the hand.
  static void PaneCursor(bool retouch);

  bool has_cursor_ = false;
  QImage cursor_picture_;
};

// The parameters window's retouch button (TForm4.Button4Click): switches
// retouch mode on (stop flag, the window shown, the cursor built and shown
// on the drawing, the mask sized to the drawing, the drawing pushed onto the
// history as the picture every stroke starts from) or off (the mask freed,
// the cursor destroyed, the window closed, the hand on the drawing).
void RetouchButtonClick();

// Ends retouch mode as the window's close does: the mode flag cleared, the
// stop flag raised, no stroke in progress and no brush, the hand on the
// drawing. The mask stays for the next idle to free.
void EndRetouchMode();

}  // namespace quill::app

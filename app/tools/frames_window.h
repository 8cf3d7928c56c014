// The frames window: the frame the final composition puts around every
// finished drawing while the add-a-frame option is ticked (type, fill and
// line colours, margin, and the settings of the chosen type), with a
// 200 x 200 preview redrawn by a one-shot timer that every change re-arms.
// Its values live in the core as rt::Form5 (and the colours in rt::Form4),
// where the composition and the renderers read them; the preview is
// frame_preview.h's.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>
#include <string_view>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quill::app {

class DropDownList;
class UpDown;

// A colour swatch: a bordered square of one colour, with the hand cursor;
// a press runs OnPress.
class ColourSwatch : public QLabel {
 public:
  explicit ColourSwatch(QWidget* parent);
  void SetColour(unsigned colour);  // 0x00BBGGRR
  unsigned Colour() const { return colour_; }
  std::function<void()> OnPress;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  unsigned colour_ = 0;
};

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr, TimerClock* clock = nullptr);

  // Digits only (the empty text too); the text, resize and zoom edits use it.
  static bool IsNumber(std::string_view text);

  // The list shows rt::Form1.FrameStyle (row 0 when negative) and the
  // window applies that type; hints appear at once. Run by every
  // activation and by the main window before it writes the settings.
  void FormActivate();
  // The one-shot preview (interval back to 0, swatches repainted, the
  // preview drawn and shown).
  void Timer1Timer();
  // Shows and hides the type's controls, keeps rt::Form1.FrameStyle and
  // re-arms the preview (the frame-type edit's change).
  void FrameTypeEditChange();
  // The swatches: the colour dialog preset to the colour; accepted, it
  // becomes the fill (or line) colour.
  void Shape1MouseDown();
  void Shape2MouseDown();
  // Fill and line colours exchanged.
  void Image2Click();
  // The custom frame's picture: the PNG dialog opens above the window; a
  // picture read becomes the custom frame for the rest of the run, one
  // that cannot be read leaves it and says why. The window has the
  // keyboard back, its preview re-armed.
  void CustomFramePictoClick();
  // The window's values written into its widgets (after the settings were
  // read, or a test set them).
  void SyncFromState();
  void ApplyTexts(const TextTable& Memo, const QString& LanguageName);

  ArmableTimer Timer1;

  // Widgets tests reach.
  DropDownList* FrameType = nullptr;  // FrameTypeEdit, DownArrow, ListOfFrames
  QLabel* Image1 = nullptr;           // the preview
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  ColourSwatch *Shape1 = nullptr, *Shape2 = nullptr;
  QLabel* Image2 = nullptr;  // exchanges the colours
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
  UpDown *UpDown1 = nullptr, *UpDown2 = nullptr, *UpDown3 = nullptr, *UpDown4 = nullptr, *UpDown5 = nullptr;
  QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr, *TrackBar3 = nullptr;
  QLabel *Shape3 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr;
  QPushButton* CustomFramePicto = nullptr;
  QCheckBox* AutoFitCheckBox = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void Arm(int ms) { Timer1.SetInterval(ms); }
  // The preview bitmap into Image1.
  void ShowPreview();
  // An up-down's release: the realistic or coloured item renamed after the
  // number and shown again.
  void NumberReleased(int type);
  void SetVisibleByType(int row);
  bool syncing_ = false;
};

}  // namespace quill::app

// The window that modifies the source picture before an effect draws it:
// simplification (a median), luminosity, contrast, saturation, and blur or
// sharpening, each on a slider, previewed on a 150 x 150 detail of the
// source that the user drags about; OK gives the whole source the same
// adjustments and pushes it to the history, Cancel drops what was only
// previewed. The vibrancy button changes the whole source at once. What
// the adjustments do is modify_source_model.h's.
#pragma once

#include <QDialog>
#include <functional>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"
#include "app/tools/modify_source_model.h"
#include "imaging/bitmap.h"

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace quill::app {

class TForm11 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm11(QWidget* parent = nullptr);

  // The main window's busy display over the source pane (its veil and
  // animation shown or hidden), set by the program; nothing while unset.
  static std::function<void(bool shown)> ShowSourceBusy;

  // Renders the preview, or gives the source the adjustments when OK asks
  // for it (CheckBox1) and a slider changed since the window showed or last
  // applied.
  void Proceed();
  void Button1Click();  // Cancel
  void Button2Click();  // OK
  void Button3Click();  // Reset values
  void VibranceClick();
  // The five sliders' positions.
  SourceAdjustments Settings() const;

  QLabel *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
  QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr, *TrackBar3 = nullptr, *TrackBar4 = nullptr,
          *TrackBar5 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  QLabel* Image1 = nullptr;  // the preview
  QToolButton* Vibrance = nullptr;
  QPushButton *Button3 = nullptr, *Button1 = nullptr, *Button2 = nullptr;
  ArmableTimer Timer1;  // the render delay: runs Proceed once
  ArmableTimer Timer2;  // waits for the mouse button's release

  // Ticked only while OK applies.
  bool CheckBox1 = false;
  // -1 after showing and after an apply; 1 .. 5: the slider changed last.
  int ChangedSlider = -1;
  bool PreviewDragging = false;
  int DragStartX = 0, DragStartY = 0;
  // The preview detail's top-left corner in source pixels.
  int CropLeft = kModifyPreviewStartLeft, CropTop = kModifyPreviewStartTop;
  // What the preview shows.
  Bitmap PreviewPicture;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void FormShow();
  void FormActivate();
  void FormClose();
  void TrackBarChange(int number, int position);
  void Timer1Timer();
  void Timer2Timer();
  void Image1MouseDown(int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp();
  // The detail of the source as it is, framed, into the preview.
  void ShowRawDetail();
  void ShowPreview();
  void ApplyTexts(const TextTable& Memo);

  bool proceeding_ = false;
  bool closing_ = false;
  QSlider* sliders_[5] = {};
  QLabel* values_[5] = {};
};

}  // namespace quill::app

// The HD re-render dialog: an enlargement from 100 % to 1000 % chosen on a
// slider (neither side over 20000 pixels), then painting 4's recorded
// strokes replayed at that scale into a new drawing that goes onto the
// history. Its visibility and caption are part of the run-time state
// (rt::Form17), which the re-rendering writes.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace quill::app {

class ParametersMainWindow;

class TForm17 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm17(QWidget* parent = nullptr);

  // The main window the rendering's result goes to, and the parameters
  // window that is made almost transparent while the dialog is open; set by
  // the parameters window before it shows the dialog.
  ParametersMainWindow* Main = nullptr;
  QPointer<QWidget> ParametersWindow;

  QSlider* TrackBar1 = nullptr;
  QLabel* Label1 = nullptr;  // the scale and "%"
  QLabel* Label2 = nullptr;  // the enlarged width
  QLabel* Label3 = nullptr;  // the enlarged height
  QPushButton* Button1 = nullptr;  // OK
  QPushButton* Button2 = nullptr;  // Cancel
  QLabel* Image1 = nullptr;

  void FormShow();
  // The labels from the source's size, the slider lowered to the cap.
  void TrackBar1Change();
  // OK: renders, names the HD drawing in the status label, pushes it onto
  // the history and closes. A cancel during the rendering keeps what was
  // drawn and still does the rest.
  void Button1Click();
  // Cancel: asks a running rendering to stop, closes the dialog.
  void Button2Click();
  // Right and Left move the scale by one, Esc cancels. True when used.
  bool FormKeyDown(int key);
  // True while the rendering runs.
  bool Rendering() const { return rendering_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  // Shows the slider again and the parameters window opaque again.
  void FormClose();
  QTimer* caption_timer_ = nullptr;
  bool rendering_ = false;
  bool in_change_ = false;
};

}  // namespace quill::app

// The custom-brush window of painting 4: a borderless window with a preview
// of the brush in work and a progress label. It loads transparent PNG files
// as the painting's user brushes (rt::CustBrushForm.CustomBrushes, their
// file names in Memo1) and optimises them on request, showing every trial;
// it always closes itself through its timer, 250 ms after the work. The
// brushes' file names are rt::CustBrushForm.Memo1 (parameter files keep them).
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "app/eventloop/armable_timer.h"
#include "imaging/bitmap.h"

class QLabel;
class QPushButton;

namespace quill::app {

class ParametersMainWindow;

constexpr int kCustomBrushCloseMs = 250;

class TCustBrushForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCustBrushForm(QWidget* parent = nullptr, TimerClock* clock = nullptr);

  // The brush folders are the main window's; the parameters window places
  // this one, and runs OnClosed (its selection operation and preview) when
  // it closes. Set by the parameters window before it shows this one.
  ParametersMainWindow* Main = nullptr;
  QPointer<QWidget> ParametersWindow;
  std::function<void()> OnClosed;

  // The folder the brush dialog starts in.
  std::string BrushDir;
  // Esc: the optimiser stops after the brush it is working on.
  bool Cancel = false;
  // Shown by the parameter-file loader to optimise the brushes it read:
  // the activation then loads nothing.
  bool OptimiseOnly = false;

  QLabel* CustBrushPreview = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;  // "Load brushes", hidden
  QPushButton* Button2 = nullptr;  // "Optimize brushes", hidden
  ArmableTimer Timer1;

  // Placed below the parameters window's top and centred on it; unless shown
  // to optimise only, the load starts.
  void FormActivate();
  // Load: the chosen PNG files become the brushes, then the optimise
  // question. A file that cannot be read ends the load with a message; the
  // brushes read before it stay.
  void Button1Click();
  // Optimise every brush in order (Esc stops after the current one).
  void Button2Click();
  // Adds one brush read from a file: its name to Memo1, the brush to the
  // list, shown in the preview. False, with a message naming the file, when
  // the file cannot be read as a PNG.
  bool AddBrushFile(const std::string& path, std::string* error);
  // Empties the brush list and Memo1.
  void ClearBrushes();
  // The window closes 250 ms later.
  void StartClose() { Timer1.SetInterval(kCustomBrushCloseMs); }
  void Timer1Timer();
  // Shows a 512 x 256 brush (32-bit) over the preview's colour.
  void ShowInPreview(const Bitmap& Brush);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quill::app

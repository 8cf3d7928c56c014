// The about window: the rotating cylinder with the program's banner, the
// web site's name as a link and the link to the legal notice. While the
// cylinder turns a close request only stops it; the window closes 300 ms
// later (or at once on a second request).
#pragma once

#include <QDialog>
#include <QImage>

#include "app/eventloop/armable_timer.h"
#include "imaging/bitmap.h"

class QLabel;

namespace quill::app {

class TextTable;

// The unrolled banner, 1140 x 110: black, the named emblem (the splash
// window's Image4) at (250, 5), the version text in red at (535, 82) and
// the author line in grey at (640, 40).
QImage PaintBanner(const QImage& NamedEmblem, const QString& VersionText);

// Shows a bitmap at its own size, its rows wrapped without a copy.
class BitmapView : public QWidget {
  Q_OBJECT

 public:
  explicit BitmapView(QWidget* parent = nullptr) : QWidget(parent) {}
  Bitmap Picture;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  // clock: nullptr for the real clock (tests pass a fake one to draw frames
  // and let the close timer fall due by hand).
  explicit TForm3(QWidget* parent = nullptr, TimerClock* clock = nullptr);

  QWidget* Panel1;     // black, holds the cylinder view
  BitmapView* Image2;  // the cylinder view, 235 x 110 at (-5, 0)
  QLabel* Label1;      // the web site's name: opens its home page
  QLabel* Label2;      // the English notice link
  QLabel* Label3;      // the French notice link
  ArmableTimer Timer1;  // closes the window once the cylinder has stopped

  // Asks the cylinder to stop and lets the next close request through.
  bool StopRotation = false;
  // The unrolled banner.
  Bitmap Banner;

  // The banner column the next frame starts at, and whether the cylinder
  // turns.
  int StartColumn() const { return start_column_; }
  bool Rotating() const { return frames_.Armed(); }

  void FormActivate();
  void Timer1Timer();
  void Label1Click();
  void Label3Click();

  // The window's lines of a language table and its notice link.
  void ApplyTexts(const TextTable& Memo, const QString& LanguageName);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc is a close request like the close box.
  void reject() override;

 private:
  void FormCreate();
  void DrawFrame();
  // The cylinder stops (StopRotation set) and Timer1 is armed.
  void EndRotation();
  // The close box, Alt+F4 and Esc: the first request stops the cylinder,
  // the next one closes.
  bool CloseRequestCloses();

  // One frame per firing: a frame timer instead of a loop that pumps.
  ArmableTimer frames_;
  int start_column_ = 0;
};

}  // namespace quill::app

// The effect thumbnail popup beside the open effect list: a borderless
// black 201 x 201 window with a white 3-pixel frame around a 195 x 195
// picture of the effect under the mouse, fading in 750 ms after it shows.
// The parameters window places it and picks the picture.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/eventloop/armable_timer.h"

namespace quill::app {

constexpr int kThumbnailSide = 195;
constexpr int kThumbnailWindowSide = 201;
constexpr int kThumbnailFadeDelayMs = 750;
constexpr int kThumbnailFadeStepMs = 30;
constexpr int kThumbnailFadeStep = 5;
constexpr int kThumbnailFullOpacity = 225;

// The 31 effect thumbnails (195 x 195, effect-row order) the program
// carries; empty when they were not built in.
std::vector<QImage> LoadEffectThumbnails();

class TForm16 : public QWidget {
  Q_OBJECT

 public:
  // clock: nullptr for the real clock (tests pass a fake one).
  explicit TForm16(QWidget* parent = nullptr, TimerClock* clock = nullptr);

  // The popup is used at all (the settings file may turn it off).
  bool ShowPreview = true;
  // The thumbnails, 195 x 195 each, in effect-row order.
  std::vector<QImage> ImageList1;
  // The fade timer: off, 750 ms, until the popup shows.
  ArmableTimer Timer1;
  // Where Up and Down go: the parameters window that opened the popup.
  QPointer<QWidget> KeyTarget;

  // Opacity of 255 (0 when hidden, 225 once faded in).
  int AlphaBlendValue() const { return alpha_; }
  // Shows thumbnail k (0..30) and repaints; other k shows nothing.
  void ShowThumbnail(int k);
  int Thumbnail() const { return shown_; }

  // The fade step: +5 every 30 ms up to 225, then the timer goes off.
  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetAlpha(int alpha);
  void FocusBack();

  int alpha_ = 0;
  int shown_ = -1;
};

}  // namespace quill::app

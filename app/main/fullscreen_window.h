// The full-screen window: a borderless, stay-on-top white window over the
// primary screen that shows one picture (Image1) for the full-screen view;
// also laid translucent over the main window as a cover while a picture
// loads, with its animated loading strip (Image2). What closing it means to
// the main window (the cool-down before the panes take presses again) is
// the main window's, through OnClose and FullScreenShown.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace quill::app {

constexpr int kLoadingStripWidth = 220;
constexpr int kLoadingStripHeight = 15;
// Where a hidden loading strip waits, out of sight above the window.
constexpr int kHiddenStripTop = -100;

// The animated loading strip: a band of slanted stripes that moves along.
class LoadingStrip : public QWidget {
  Q_OBJECT

 public:
  explicit LoadingStrip(QWidget* parent);
  // Starts (looping) or stops the animation.
  void SetAnimated(bool on);
  bool Animated() const { return timer_.isActive(); }
  // The strip's picture at one frame (frames repeat every 16).
  static QImage Frame(int n);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer timer_;
  int frame_ = 0;
};

// The picture shown full screen, stretched over the widget; a click on it
// runs OnClick.
class FullScreenPicture : public QWidget {
  Q_OBJECT

 public:
  explicit FullScreenPicture(QWidget* parent);
  void SetPicture(QImage picture);
  const QImage& Picture() const { return picture_; }
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  QImage picture_;
};

class TForm7 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm7(QWidget* parent = nullptr);

  FullScreenPicture* Image1;  // the full-screen picture, hidden at first
  LoadingStrip* Image2;       // the loading strip, hidden at first

  // Set by the main window: whether the full-screen view is open (a click
  // on the window or a key closes it only then), and what closing the
  // window does there.
  std::function<bool()> FullScreenShown;
  std::function<void()> OnClose;

  // The strip centred and animated when it is visible, else out of sight
  // above the window; the window repaints at once. Runs whenever the
  // window is shown or activated.
  void FormActivate();
  void FormClick();
  void FormKeyDown();
  void Image1Click();
  // Hides the loading strip, then tells the main window.
  void FormClose();

 protected:
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void closeEvent(QCloseEvent*) override;
};

}  // namespace quill::app

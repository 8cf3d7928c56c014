// The splash window shown while the program starts: the product emblem on
// dark grey, a busy strip of ten dots and the start-up percentage. Its
// pictures are painted here, deterministically.
#pragma once

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace quill::app {

class TSplashForm;

// A picture control: shows a QImage at its own size.
class PictureControl : public QWidget {
  Q_OBJECT

 public:
  explicit PictureControl(QWidget* parent = nullptr) : QWidget(parent) {}
  QImage Picture;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The busy strip: ten dots with a travelling highlight while animating.
class BusyStrip : public QWidget {
  Q_OBJECT

 public:
  explicit BusyStrip(QWidget* parent = nullptr);
  void SetAnimate(bool on);
  bool Animating() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer timer_;
  int phase_ = 0;
};

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  PictureControl* Image2;  // 327 x 315: the emblem and the product name
  BusyStrip* Image1;       // 176 x 22 at (80, 290)
  QLabel* Label1;          // the version text, hidden at first
  QLabel* Label2;          // the start-up percentage at (80, 236)
  QImage Image3;           // 124 x 124: the coloured emblem
  QImage Image4;           // 380 x 105: the coloured emblem with the name, on black

  // Draws the coloured emblem over the splash picture at (97, 40) with
  // opacity 5 of 255; repeated, the emblem fades in.
  void DrawLogoStep();

  // The version text in the window layout.
  static const char* const kVersionText;
};

// The coloured emblem at a given side length (the about window uses it too).
QImage PaintEmblem(int side, bool coloured);

}  // namespace quill::app

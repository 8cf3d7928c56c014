// The splash window shown while the program starts: the product emblem on
// dark grey, a busy strip of ten dots and the start-up percentage. Its
// pictures are painted here, deterministically.
#pragma once

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <string>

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
// The sizes the emblem is painted at as the program's icon: the windows'
// icon and the icons installed for the desktop.
constexpr int kEmblemIconSides[] = {16, 24, 32, 48, 64, 128, 256};
// The coloured emblem at each of those sizes.
QIcon EmblemIcon();
// The splash window's Image4: the coloured emblem with the product name
// lettered beside it, 380 x 105 on black (the about window's banner).
QImage PaintNamedEmblem();

// The splash window's drop shadow: asked for on the platform versions that
// did not draw one themselves. WindowsVersionCode gives the code of a
// version report (platform id 1: the old consumer family, 2: the NT
// family); GetWindowsVersion the code of this platform, which has no such
// report (0, as for a failed query); SplashDropShadow is true for codes 7
// and 8.
struct PlatformVersion {
  int PlatformId = 0;
  int Major = 0;
  int Minor = 0;
  std::string ServicePack;
};
int WindowsVersionCode(const PlatformVersion& Version);
int GetWindowsVersion();
bool SplashDropShadow(int VersionCode);

}  // namespace quill::app

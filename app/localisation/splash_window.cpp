/*
 * Paints the start-up pictures from vector paths and assembles the window around them. One feather
 * in a unit square is scaled to whatever side is wanted, and the icon, the banner and the window's
 * own pictures all come from it. The constructor draws the pale emblem and the name into Image2's
 * bitmap; DrawLogoStep then blends the coloured emblem over the same spot, so the fade builds up
 * in that bitmap. The strip of dots runs on its own timer and moves only while events are
 * processed. The version functions are separate look-ups on plain numbers.
 */
#include "app/localisation/splash_window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quill::app {

namespace {
constexpr QRgb kSplashBackground = 0xFF232323;
constexpr int kWindowAlpha = 240;
constexpr QRgb kPercentColour = 0xFFB4B4B4;

// A quill feather laid across a square of side 1, tip at the lower left.
QPainterPath FeatherPath() {
  QPainterPath p;
  p.moveTo(0.16, 0.86);
  p.cubicTo(0.30, 0.62, 0.52, 0.30, 0.86, 0.10);
  p.cubicTo(0.80, 0.34, 0.64, 0.58, 0.36, 0.74);
  p.cubicTo(0.30, 0.77, 0.24, 0.81, 0.16, 0.86);
  p.closeSubpath();
  return p;
}

// Maps the unit square onto r, so pen widths scale too: on the 109 pixel square of a 124 pixel
// emblem the 0.018 shaft is about 2 pixels wide. The save and restore pair gives the caller its
// transform, pen and brush back.
void PaintFeather(QPainter& g, const QRectF& r, const QBrush& fill, const QColor& rib) {
  g.save();
  g.translate(r.topLeft());
  g.scale(r.width(), r.height());
  g.setPen(Qt::NoPen);
  g.setBrush(fill);
  g.drawPath(FeatherPath());
  // The barbs: thin cuts across the vane.
  QPen cut(QColor(0, 0, 0, 90), 0.012);
  g.setPen(cut);
  for (int i = 1; i < 9; ++i) {
    // t runs from 1/9 to 8/9, which leaves both ends of the vane uncut; at i = 3 the cut starts at
    // about (0.39, 0.61).
    const double t = i / 9.0;
    const QPointF a(0.16 + 0.70 * t, 0.86 - 0.76 * t);
    g.drawLine(a, a + QPointF(0.10 - 0.04 * t, 0.04 + 0.03 * t));
  }
  QPen shaft(rib, 0.018, Qt::SolidLine, Qt::RoundCap);
  g.setPen(shaft);
  QPainterPath spine;
  spine.moveTo(0.10, 0.93);
  spine.cubicTo(0.32, 0.64, 0.54, 0.34, 0.86, 0.10);
  // drawPath also fills an open path, so without this the curve of the shaft would be filled with
  // the vane's brush.
  g.setBrush(Qt::NoBrush);
  g.drawPath(spine);
  g.restore();
}
}  // namespace

const char* const TSplashForm::kVersionText = "Version 2.40 ";

QImage PaintEmblem(int side, bool coloured) {
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r(side * 0.06, side * 0.06, side * 0.88, side * 0.88);
  if (coloured) {
    QLinearGradient grad(r.bottomLeft(), r.topRight());
    grad.setColorAt(0.0, QColor(0xE0, 0x8A, 0x3C));
    grad.setColorAt(0.55, QColor(0xD9, 0xC2, 0x6A));
    grad.setColorAt(1.0, QColor(0x4F, 0xA3, 0xB8));
    PaintFeather(g, r, grad, QColor(0xFA, 0xF3, 0xE0));
  } else {
    PaintFeather(g, r, QColor(0xF2, 0xF2, 0xF2), QColor(0xFF, 0xFF, 0xFF));
  }
  return img;
}

QIcon EmblemIcon() {
  QIcon icon;
  // Painted afresh at each size instead of scaled down from a large one, so the edges are smoothed
  // for the size shown.
  for (const int side : kEmblemIconSides) icon.addPixmap(QPixmap::fromImage(PaintEmblem(side, true)));
  return icon;
}

QImage PaintNamedEmblem() {
  QImage img(380, 105, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.drawImage(8, 4, PaintEmblem(96, true));
  g.setFont(QFont("DejaVu Sans", 26));
  g.setPen(QColor(0xF0, 0xF0, 0xF0));
  g.drawText(QRect(112, 0, 268, 105), Qt::AlignVCenter | Qt::AlignLeft, "Quillography");
  return img;
}

int WindowsVersionCode(const PlatformVersion& v) {
  if (v.PlatformId == 1) {
    if (v.Major == 4 && v.Minor == 0) return 1;
    // The second character of the service pack text decides: " A" gives 3, while "A" alone is too
    // short and gives 2.
    if (v.Major == 4 && v.Minor == 10) return v.ServicePack.size() > 1 && v.ServicePack[1] == 'A' ? 3 : 2;
    if (v.Major == 4 && v.Minor == 90) return 5;
    return 0;
  }
  if (v.PlatformId == 2) {
    if (v.Major <= 4) return 4;
    if (v.Major == 5 && v.Minor == 0) return 6;
    if (v.Major == 5 && v.Minor == 1) return 7;
    // Version 5 with a minor number above 1 matches no case here and falls through to 0.
    if (v.Major >= 6) return 8;
  }
  return 0;
}

int GetWindowsVersion() {
  // This platform has no such version query: the answer of a failed one.
  return 0;
}

bool SplashDropShadow(int VersionCode) { return VersionCode == 7 || VersionCode == 8; }

void PictureControl::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, Picture);
}

BusyStrip::BusyStrip(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(90);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Ten ticks of 90 ms make one round, 0.9 seconds.
    phase_ = (phase_ + 1) % 10;
    update();
  });
}

void BusyStrip::SetAnimate(bool on) {
  if (on) timer_.start(); else timer_.stop();
  update();
}

void BusyStrip::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  const double step = width() / 10.0;
  for (int i = 0; i < 10; ++i) {
    // Adding 10 keeps the remainder from going negative: with phase 9, dot 0 is at distance 1.
    // Distances 0, 1 and 2 give greys 0xF0, 0xC0 and 0x90, and from 3 on the grey stays at 0x60.
    const int distance = (i - phase_ + 10) % 10;
    const int grey = Animating() ? 0x60 + std::max(0, 0x90 - distance * 0x30) : 0x80;
    g.setBrush(QColor(grey, grey, grey));
    const double radius = Animating() && distance == 0 ? 3.5 : 2.5;
    g.drawEllipse(QPointF(step * (i + 0.5), height() / 2.0), radius, radius);
  }
}

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent) {
  setObjectName("SplashForm");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(328, 324);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(kSplashBackground));
  setPalette(pal);
  setWindowOpacity(kWindowAlpha / 255.0);
  // No drop shadow is asked for here (SplashDropShadow(GetWindowsVersion())
  // is false): the desktop's compositor draws window shadows itself.

  Image2 = new PictureControl(this);
  Image2->setGeometry(0, 0, 327, 315);
  Image2->Picture = QImage(327, 315, QImage::Format_RGB32);
  Image2->Picture.fill(kSplashBackground);
  {
    QPainter g(&Image2->Picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.drawImage(97, 40, PaintEmblem(124, false));
    QFont f("DejaVu Sans", 20);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    g.setFont(f);
    g.setPen(QColor(0xF0, 0xF0, 0xF0));
    g.drawText(QRect(0, 178, 327, 40), Qt::AlignHCenter | Qt::AlignVCenter, "Quillography");
  }
  Image3 = PaintEmblem(124, true);
  Image4 = PaintNamedEmblem();

  Image1 = new BusyStrip(this);
  Image1->setGeometry(80, 290, 176, 22);

  Label1 = new QLabel(kVersionText, this);
  Label1->setGeometry(127, 262, 120, 18);
  Label1->setVisible(false);

  Label2 = new QLabel("0 %        ", this);
  QFont pf("DejaVu Sans", 9);
  pf.setItalic(true);
  Label2->setFont(pf);
  // The mask drops the alpha byte, leaving the six digits b4b4b4; the zero padding would keep six
  // digits for a darker colour too.
  Label2->setStyleSheet(QString("color: #%1; background: transparent;").arg(kPercentColour & 0xFFFFFF, 6, 16, QChar('0')));
  Label2->setGeometry(80, 236, 176, 20);
  Image1->SetAnimate(true);
}

void TSplashForm::DrawLogoStep() {
  QPainter g(&Image2->Picture);
  // Each call keeps 250/255 of what is there, so after about 35 calls the two emblems weigh
  // roughly the same. The position must match the pale emblem's in the constructor.
  g.setOpacity(5.0 / 255.0);
  g.drawImage(97, 40, Image3);
  g.end();
  // This only queues a repaint; the step becomes visible once events are processed.
  Image2->update();
}

}  // namespace quill::app

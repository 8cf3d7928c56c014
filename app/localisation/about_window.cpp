#include "app/localisation/about_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <cstring>

#include "app/eventloop/pump.h"
#include "app/localisation/cylinder.h"
#include "app/localisation/languages.h"
#include "app/localisation/notice_window.h"
#include "app/localisation/splash_window.h"
#include "app/localisation/text_table.h"
#include "app/main/qt_bitmap.h"
#include "app/main/web_site.h"
#include "app/windows.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 233, kClientHeight = 193;
constexpr int kCloseDelayMs = 300;
// The cylinder turns one banner column per frame: a round of 1140 frames
// takes about eleven seconds.
constexpr int kFrameIntervalMs = 10;
constexpr int kHostLine = 40, kHostHintLine = 41;

const char* const kAuthorLine = "- the author of Quillography - 2026 -";
const char* const kEnglishNoticeLink = "LEGAL NOTICE AND DISCLAIMER";
const char* const kFrenchNoticeLink = "MENTIONS LÉGALES ET AVERTISSEMENT";

QLabel* Link(QWidget* parent, const char* name, const QString& text, const QString& sheet) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setStyleSheet(sheet);
  l->setCursor(Qt::PointingHandCursor);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

QImage PaintBanner(const QImage& NamedEmblem, const QString& VersionText) {
  QImage banner(kBannerWidth, kBannerHeight, QImage::Format_RGB32);
  banner.fill(Qt::black);
  QPainter g(&banner);
  g.setRenderHint(QPainter::TextAntialiasing);
  g.drawImage(250, 5, NamedEmblem);
  // Pixel sizes: the banner looks the same on every screen.
  QFont version("Arial");
  version.setPixelSize(15);
  g.setFont(version);
  g.setPen(QColor(255, 0, 0));
  g.drawText(QRect(535, 82, 300, 24), Qt::AlignLeft | Qt::AlignTop, VersionText);
  QFont author("Arial");
  author.setPixelSize(20);
  g.setFont(author);
  g.setPen(QColor(0x80, 0x80, 0x80));
  g.drawText(QRect(640, 40, kBannerWidth - 640, 30), Qt::AlignLeft | Qt::AlignTop, kAuthorLine);
  return banner;
}

void BitmapView::paintEvent(QPaintEvent*) {
  if (Picture.Empty()) return;
  QPainter g(this);
  const QImage rows(Picture.Bits(), Picture.Width(), Picture.Height(), static_cast<qsizetype>(Picture.Stride()),
                    QImage::Format_BGR888);
  g.drawImage(0, 0, rows);
}

TForm3::TForm3(QWidget* parent, TimerClock* clock) : QDialog(parent), Timer1(this, clock), frames_(this, clock) {
  setObjectName("Form3");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  // The about window keeps its own light card in every window style.
  setStyleSheet("QDialog#Form3 { background: #e0e0e0; }");

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(3, 6, 230, 110);
  Panel1->setAutoFillBackground(true);
  Panel1->setStyleSheet("background: black;");
  Image2 = new BitmapView(Panel1);
  Image2->setObjectName("Image2");
  Image2->setGeometry(-5, 0, 234, 110);

  Label1 = Link(this, "Label1", QString(kWebSiteHost),
                "color: #323232; background: transparent; font-family: 'Arial'; font-size: 15px; font-style: italic;");
  Label1->setGeometry(0, 124, kClientWidth, 24);
  const QString notice = "color: #800000; background: transparent; font-family: 'Arial'; font-size: 10px;";
  Label2 = Link(this, "Label2", kEnglishNoticeLink, notice);
  Label3 = Link(this, "Label3", QString::fromUtf8(kFrenchNoticeLink), notice);
  Label2->setGeometry(0, 160, kClientWidth, 20);
  Label3->setGeometry(0, 160, kClientWidth, 20);
  Label3->hide();
  for (QLabel* l : {Label1, Label2, Label3}) l->installEventFilter(this);

  Timer1.OnTimer = [this] { Timer1Timer(); };
  frames_.OnTimer = [this] { DrawFrame(); };
  FormCreate();
  RegisterWindowTexts(this, TextStep::About,
                      [this](const TextTable& t, const QString& language) { ApplyTexts(t, language); });
}

void TForm3::FormCreate() {
  // The splash window is still up while the windows are made; the banner
  // takes its named emblem and version text.
  const QImage emblem = SplashForm ? SplashForm->Image4 : PaintNamedEmblem();
  const QString version = SplashForm ? SplashForm->Label1->text() : QString(TSplashForm::kVersionText);
  Banner = BitmapFromImage(PaintBanner(emblem, version));
  StopRotation = false;
}

void TForm3::ApplyTexts(const TextTable& Memo, const QString& LanguageName) {
  Label1->setText(Memo.Line(kHostLine));
  Label1->setToolTip(Memo.Line(kHostHintLine));
  const bool french = LanguageName == QLatin1String("French");
  Label2->setVisible(!french);
  Label3->setVisible(french);
}

bool TForm3::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TForm3::FormActivate() {
  // Each activation turns the cylinder afresh from the banner's first
  // column, except while the window is closing: the activation that
  // follows the notice, or a click on the window just after the close box,
  // would otherwise keep it open for good.
  if (Timer1.Armed()) return;
  StopRotation = false;
  Timer1.SetInterval(0);
  Image2->Picture = Bitmap(kCylinderViewWidth, kCylinderViewHeight);
  std::memset(Image2->Picture.Bits(), 0, Image2->Picture.Stride() * static_cast<size_t>(kCylinderViewHeight));
  Image2->show();
  start_column_ = 0;
  DrawFrame();
  frames_.SetInterval(kFrameIntervalMs);
}

void TForm3::DrawFrame() {
  if (StopRotation) {
    EndRotation();
    return;
  }
  DrawCylinderFrame(Banner, start_column_, Image2->Picture);
  Image2->update();
  start_column_ = (start_column_ + 1) % kBannerWidth;
}

void TForm3::EndRotation() {
  StopRotation = true;
  frames_.SetInterval(0);
  Timer1.SetInterval(kCloseDelayMs);
}

void TForm3::Timer1Timer() {
  Timer1.SetInterval(0);
  setResult(QDialog::Accepted);
  close();
  ProcessMessages();
}

bool TForm3::CloseRequestCloses() {
  if (StopRotation) return true;
  EndRotation();
  return false;
}

void TForm3::closeEvent(QCloseEvent* e) {
  // The program's own closes (the timer, the main window's end) go through;
  // the close box first stops the cylinder. (Not the dialog's own handler:
  // it would turn every close into a rejection.)
  if (e->spontaneous() && !CloseRequestCloses()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TForm3::reject() {
  if (CloseRequestCloses()) QDialog::reject();
}

void TForm3::hideEvent(QHideEvent* e) {
  frames_.SetInterval(0);
  Timer1.SetInterval(0);
  QDialog::hideEvent(e);
}

bool TForm3::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (watched == Label1) {
      Label1Click();
      return true;
    }
    if (watched == Label2 || watched == Label3) {
      Label3Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TForm3::Label1Click() {
  OpenInBrowser(WebSiteAddress(kHomePath));
  EndRotation();
}

void TForm3::Label3Click() {
  // The about window steps aside (invisible) while the notice is open and
  // the cylinder waits; it closes 300 ms after the notice.
  frames_.SetInterval(0);
  setWindowOpacity(0.0);
  {
    TCopyright notice(this);
    notice.exec();
  }
  setWindowOpacity(1.0);
  EndRotation();
  update();
}

}  // namespace quill::app

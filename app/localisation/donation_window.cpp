/*
 * Shows the donation text with a painted donate button, and opens the donation page in the browser
 * when that button is clicked. The constructor creates the controls, fills the short texts from
 * the embedded English table and registers ApplyTexts for later tables. The long text and the
 * choice between the two button pictures wait for showEvent, which reads LanguageName() on each
 * show. A left-button release on either picture goes through eventFilter to Image1Click, which
 * opens the page and then closes the window.
 */
#include "app/localisation/donation_window.h"

#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "app/eventloop/pump.h"
#include "app/localisation/languages.h"
#include "app/localisation/repository.h"
#include "app/localisation/text_table.h"
#include "app/main/web_site.h"
#include "app/windows.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 489, kClientHeight = 333;
constexpr int kButtonWidth = 136, kButtonHeight = 60;
constexpr int kButtonLeft = (kClientWidth - kButtonWidth) / 2, kButtonTop = 254;
constexpr double kBlankLinePoints = 4.0;
// Line numbers in the language table; the amounts take seven lines in a row, 183 to 189.
constexpr int kCaptionLine = 136, kCancelLine = 137, kFirstAmountLine = 183, kAmounts = 7;

// A coffee cup with its steam, in a box of side 1.
void PaintCup(QPainter& g, const QRectF& r) {
  g.save();
  g.translate(r.topLeft());
  g.scale(r.width(), r.height());
  // The pen is scaled along with the box: 0.07 in a box of 28 by 30 gives strokes about 2 pixels
  // thick.
  g.setPen(QPen(QColor(255, 255, 255), 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  QPainterPath cup;
  cup.moveTo(0.12, 0.42);
  cup.lineTo(0.72, 0.42);
  cup.cubicTo(0.72, 0.80, 0.60, 0.92, 0.42, 0.92);
  cup.cubicTo(0.24, 0.92, 0.12, 0.80, 0.12, 0.42);
  g.setBrush(QColor(255, 255, 255, 70));
  g.drawPath(cup);
  g.setBrush(Qt::NoBrush);
  // The handle: Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
  // o'clock, so this runs from the bottom through the right side to the top.
  g.drawArc(QRectF(0.62, 0.48, 0.26, 0.24), -90 * 16, 180 * 16);
  for (const double x : {0.30, 0.50}) {
    QPainterPath steam;
    steam.moveTo(x, 0.32);
    steam.cubicTo(x - 0.08, 0.22, x + 0.08, 0.16, x, 0.06);
    g.drawPath(steam);
  }
  g.restore();
}

// A payment card: a small rounded card with a stripe of its own colour.
void PaintCard(QPainter& g, const QRectF& r, const QColor& colour) {
  // Pen and brush are left changed for the caller. That does no harm in PaintDonateButton, where
  // the cards are drawn last and each sets its own.
  g.setPen(QPen(QColor(120, 60, 0, 150), 0.8));
  g.setBrush(QColor(255, 255, 255));
  g.drawRoundedRect(r, 1.5, 1.5);
  g.setPen(Qt::NoPen);
  g.setBrush(colour);
  g.drawRect(QRectF(r.left() + 1.5, r.top() + r.height() * 0.55, r.width() - 3, r.height() * 0.25));
}

}  // namespace

QImage PaintDonateButton(bool French) {
  QImage img(kButtonWidth, kButtonHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF face(2, 2, kButtonWidth - 4, 38);
  QLinearGradient orange(face.topLeft(), face.bottomLeft());
  orange.setColorAt(0.0, QColor(0xFF, 0xC2, 0x5A));
  orange.setColorAt(0.5, QColor(0xF7, 0x9A, 0x1E));
  orange.setColorAt(1.0, QColor(0xE0, 0x7A, 0x0A));
  g.setPen(QPen(QColor(0xB8, 0x5E, 0x00), 1.2));
  g.setBrush(orange);
  g.drawRoundedRect(face, 17, 17);
  // The light along the top edge.
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(255, 255, 255, 60));
  g.drawRoundedRect(QRectF(face.left() + 8, face.top() + 2, face.width() - 16, 12), 6, 6);
  PaintCup(g, QRectF(10, 6, 28, 30));
  QFont f("DejaVu Sans");
  // The French lettering is longer and has to fit the same area, which starts right of the cup at
  // 40 and is 134 - 44 = 90 pixels wide.
  f.setPixelSize(French ? 13 : 16);
  f.setBold(true);
  g.setFont(f);
  g.setPen(QColor(0x3A, 0x1E, 0x00));
  g.drawText(QRectF(40, 2, face.right() - 44, 38), Qt::AlignCenter, French ? "Faire un don" : "Donate");
  const QColor cards[] = {QColor(0x1A, 0x4F, 0xA0), QColor(0xD0, 0x2B, 0x2B), QColor(0xF0, 0xA8, 0x00),
                          QColor(0x2E, 0x8B, 0x57), QColor(0x55, 0x55, 0x55)};
  // Five cards 14 wide at steps of 17: the first starts at 28 and the last ends at 28 + 4 * 17 +
  // 14 = 110, inside the picture's 136.
  for (int i = 0; i < 5; ++i) PaintCard(g, QRectF(28 + i * 17, 44, 14, 10), cards[i]);
  return img;
}

// The name is compared exactly, so "french" would get the English text. With a Repository the
// member pointer picks the table from it; while Repository is null the table is read from a
// resource instead, for example ":/donation/Polish.txt".
TextTable DonationMemo(const QString& n) {
  const TRepository* r = Repository;
  const auto memo = [r](const TextTable TRepository::*member, const char* language) {
    return r ? r->*member : TextTable::FromResource(QString(":/donation/%1.txt").arg(language));
  };
  if (n == "French") return memo(&TRepository::FrenchMemo, "French");
  if (n == "Polish") return memo(&TRepository::PolishMemo, "Polish");
  if (n == "Italian") return memo(&TRepository::ItalianMemo, "Italian");
  if (n == "Spanish") return memo(&TRepository::SpanishMemo, "Spanish");
  if (n == "Hungarian") return memo(&TRepository::HungarianMemo, "Hungarian");
  if (n == "Japanese") return memo(&TRepository::JapaneseMemo, "Japanese");
  if (n == "Hangul") return memo(&TRepository::HangulMemo, "Hangul");
  return memo(&TRepository::EnglishMemo, "English");
}

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
  setObjectName("Form8");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  // The donation card keeps its own light look in every window style.
  setStyleSheet(
      "QDialog#Form8 { background: #e9e9e9; }"
      "QPlainTextEdit { background: #eeeeee; color: #202020; border: 1px solid #c8c8c8; font-size: 11px; }"
      "QScrollBar:vertical { background: #e4e4e4; width: 12px; margin: 0; }"
      "QScrollBar::handle { background: #b8b8b8; border-radius: 4px; min-height: 24px; margin: 2px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
      "QPushButton { background: #f7f7f7; color: #202020; border: 1px solid #aaaaaa; border-radius: 3px;"
      " padding: 4px 14px; }"
      "QPushButton:hover { border-color: #e07a0a; }"
      "QToolTip { color: #202020; background: #ededed; border: 1px solid #a0a0a0; }");

  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setGeometry(8, 8, 466, 233);
  Memo2->setReadOnly(true);
  // No caret: the text box never takes the focus.
  Memo2->setFocusPolicy(Qt::NoFocus);
  Memo2->setTextInteractionFlags(Qt::NoTextInteraction);

  Shape1 = new QWidget(this);
  Shape1->setObjectName("Shape1");
  // Created before the button labels, so it lies behind them, and 4 pixels larger on each side so
  // that it shows as a frame.
  Shape1->setGeometry(kButtonLeft - 4, kButtonTop - 4, kButtonWidth + 8, kButtonHeight + 8);
  Shape1->setStyleSheet("background: #c0c0c0; border: 3px solid white; border-radius: 4px;");
  Shape1->setAttribute(Qt::WA_StyledBackground);

  // A QLabel has no clicked signal, so both buttons depend on the event filter installed here.
  // They share one rectangle, which is why only one of them may be visible at a time.
  const auto button = [this](const char* name, bool french, const char* hint) {
    auto* b = new QLabel(this);
    b->setObjectName(name);
    b->setPixmap(QPixmap::fromImage(PaintDonateButton(french)));
    b->setGeometry(kButtonLeft, kButtonTop, kButtonWidth, kButtonHeight);
    b->setToolTip(QString::fromUtf8(hint));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("background: transparent;");
    b->installEventFilter(this);
    return b;
  };
  Image1 = button("Image1", false, "Thank you!");
  Image2 = button("Image2", true, "Merci !");
  Image2->hide();

  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(kClientWidth - 112, kClientHeight - 40, 100, 28);
  connect(Button1, &QPushButton::clicked, this, &QDialog::close);

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->hide();
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName("ListBox2");
  ListBox2->hide();
  // ApplyTexts writes into existing items, so the empty rows must be there before it first runs.
  for (int i = 0; i < kAmounts; ++i) ListBox2->addItem(QString());

  ApplyTexts(TextTable::Embedded("English"));
  ListBox2->setCurrentRow(1);
  RegisterWindowTexts(this, TextStep::Donation, [this](const TextTable& t, const QString&) { ApplyTexts(t); });
}

void TForm8::ApplyTexts(const TextTable& Memo) {
  Label1->setText(Memo.Line(kCaptionLine));
  Button1->setText(Memo.Line(kCancelLine));
  for (int i = 0; i < kAmounts; ++i) ListBox2->item(i)->setText(Memo.Line(kFirstAmountLine + i));
}

void TForm8::showEvent(QShowEvent* e) {
  const QString language = LanguageName();
  // Setting the text replaces the document's content and formats, so the blank lines have to be
  // shrunk again on each show.
  Memo2->setPlainText(DonationMemo(language).Lines().join('\n'));
  // The blank lines part the paragraphs at less than a line's height, so
  // the whole text fits the box.
  QTextCursor cursor(Memo2->document());
  QTextCharFormat blank;
  blank.setFontPointSize(kBlankLinePoints);
  for (QTextBlock b = Memo2->document()->begin(); b.isValid(); b = b.next())
    if (b.text().isEmpty()) {
      cursor.setPosition(b.position());
      // An empty block has no characters to format; its height follows the block's own character
      // format, so that is the one to set.
      cursor.setBlockCharFormat(blank);
    }
  const bool french = language == QLatin1String("French");
  Image1->setVisible(!french);
  Image2->setVisible(french);
  QDialog::showEvent(e);
}

bool TForm8::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (watched == Image1) {
      Image1Click();
      return true;
    }
    if (watched == Image2) {
      Image2Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TForm8::Image1Click() {
  OpenInBrowser(WebSiteAddress(kDonatePath));
  ProcessMessages();
  close();
}

// Both buttons lead to the same page; the French one differs only in its picture and hint.
void TForm8::Image2Click() { Image1Click(); }

}  // namespace quill::app

/*
 * Builds the credits dialog: a column of translation labels, a thanks line with a mail address,
 * and an OK button. The constructor creates the labels first, fills them through ApplyTexts with
 * the embedded English table, and last registers a callback that runs ApplyTexts again with
 * whichever table it is handed. ApplyTexts ends in LayOutLabels, because a new text can change a
 * label's height. Clicks arrive through eventFilter, which turns the label back into its number
 * and asks CreditLinkOfLabel for the page.
 */
#include "app/localisation/credits_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/localisation/text_table.h"
#include "app/main/web_site.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 507, kClientHeight = 596;
constexpr int kLabelLeft = 24, kLabelTop = 16, kLabelGap = 3;
constexpr int kLabelWidth = kClientWidth - 2 * kLabelLeft;

struct CreditLink {
  int label;
  const char* language;  // the page's language code
  bool handCursor;       // Spanish opens its page without showing it
};
// Label numbers count from 1 and follow the order of kCredits in interface_texts.cpp, so an entry
// inserted there shifts the numbers here.
const CreditLink kLinks[] = {{5, "it", true}, {6, "pl", true}, {8, "ro", true}, {9, "es", false}, {15, "hu", true}};

const char* const kSecurityThanks = "Thanks for the advice on web security to the security team:";

}  // namespace

QUrl CreditLinkOfLabel(int label) {
  for (const CreditLink& l : kLinks)
    if (l.label == label) return WebSiteAddress(QString(kTranslationsPath) + l.language + "/");
  return {};
}

TForm12::TForm12(QWidget* parent) : QDialog(parent) {
  setObjectName("Form12");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  const TextTable english = TextTable::Embedded("English");
  // Labels has 23 places, so kCreditLabels must not grow beyond that without it.
  for (int i = 0; i < kCreditLabels; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QString("Label%1").arg(i + 1));
    // A line with the translator's address takes two rows where one is
    // too narrow.
    l->setWordWrap(true);
    Labels[static_cast<size_t>(i)] = l;
  }
  // Only the linked labels get the filter, so a click on another translation label does not reach
  // eventFilter and no empty address is opened.
  for (const CreditLink& link : kLinks) {
    QLabel* l = Labels[static_cast<size_t>(link.label - 1)];
    if (link.handCursor) {
      l->setCursor(Qt::PointingHandCursor);
      l->setToolTip(CreditLinkOfLabel(link.label).toString());
    }
    l->installEventFilter(this);
  }
  Label24 = new QLabel(kSecurityThanks, this);
  Label24->setObjectName("Label24");
  Label25 = new QLabel(MailAddress(kSecurityMailbox).path(), this);
  Label25->setObjectName("Label25");
  Label25->setStyleSheet("color: #ff8c00; background: transparent;");
  Label25->setCursor(Qt::PointingHandCursor);
  Label25->installEventFilter(this);

  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry((kClientWidth - 90) / 2, kClientHeight - 44, 90, 28);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::close);

  ApplyTexts(english);
  RegisterWindowTexts(this, TextStep::Credits, [this](const TextTable& t, const QString&) { ApplyTexts(t); });
}

void TForm12::ApplyTexts(const TextTable& Memo) {
  for (int i = 0; i < kCreditLabels; ++i) Labels[static_cast<size_t>(i)]->setText(CreditLabelText(Memo, i + 1));
  LayOutLabels();
}

void TForm12::LayOutLabels() {
  // One under the other, each as tall as its text needs at the window's
  // width; the thanks and the e-mail address after a gap.
  int y = kLabelTop;
  for (QLabel* l : Labels) {
    // The height of a word-wrapped label depends on its width, so it is asked for the same 507 - 2
    // * 24 = 459 pixels that setGeometry then gives it.
    const int h = l->heightForWidth(kLabelWidth);
    l->setGeometry(kLabelLeft, y, kLabelWidth, h);
    y += h + kLabelGap;
  }
  y += 10;
  for (QLabel* l : {Label24, Label25}) {
    const int h = l->sizeHint().height();
    l->setGeometry(kLabelLeft, y, kLabelWidth, h);
    y += h + kLabelGap;
  }
}

bool TForm12::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (watched == Label25) {
      OpenInBrowser(MailAddress(kSecurityMailbox));
      return true;
    }
    for (int i = 0; i < kCreditLabels; ++i)
      if (watched == Labels[static_cast<size_t>(i)]) {
        OpenInBrowser(CreditLinkOfLabel(i + 1));
        return true;
      }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace quill::app

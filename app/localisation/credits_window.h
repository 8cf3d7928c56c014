// The credits window: one line per translation with whom it is credited
// to (five of them open the translation's page on the web site), the thanks
// for advice on web security with its e-mail link, and OK.
#pragma once

#include <QDialog>
#include <QUrl>
#include <array>

class QLabel;
class QPushButton;

namespace quill::app {

class TextTable;

// The page a credit label opens when clicked (labels 5, 6, 8, 9 and 15);
// an empty address for the others.
QUrl CreditLinkOfLabel(int label);

class TForm12 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm12(QWidget* parent = nullptr);

  // Label1 ... Label23, the translations (index 0 is Label1).
  std::array<QLabel*, 23> Labels{};
  QLabel* Label24;  // thanks for the web-security advice
  QLabel* Label25;  // the e-mail address: starts a new e-mail
  QPushButton* Button1;  // OK

  void ApplyTexts(const TextTable& Memo);
  void LayOutLabels();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quill::app

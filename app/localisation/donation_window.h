// The donation window: the donation text in the interface's language (the
// languages that have one; English for the others), the donate button with
// its English or French lettering, which opens the donation page, and
// Cancel.
#pragma once

#include <QDialog>
#include <QImage>

#include "app/localisation/text_table.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quill::app {

// The donate button's picture, 136 x 60 with alpha: an orange rounded
// button with a coffee cup, the lettering and a row of payment cards.
QImage PaintDonateButton(bool French);

// The donation text of a language: French, Polish, Italian, Spanish,
// Hungarian, Japanese and Hangul have their own, every other language the
// English one.
TextTable DonationMemo(const QString& LanguageName);

class TForm8 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm8(QWidget* parent = nullptr);

  QPlainTextEdit* Memo2;  // the donation text, read-only
  QLabel* Image1;         // the English donate button
  QLabel* Image2;         // the French donate button
  QWidget* Shape1;        // the frame behind the buttons
  QPushButton* Button1;   // Cancel
  QLabel* Label1;         // hidden: "Choose the amount ..."
  QListWidget* ListBox2;  // hidden: the seven amounts

  void Image1Click();
  void Image2Click();
  void ApplyTexts(const TextTable& Memo);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quill::app

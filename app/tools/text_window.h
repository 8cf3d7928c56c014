// The window that adds a text to the drawing.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm9 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm9(QWidget* parent = nullptr);

  // Prepares font, colour and place and shows the first preview.
  void FormActivate();
  // Writes the text onto the drawing for good and closes the window.
  void Button1Click();
};

// The text step of the final composition and of the main window's close,
// as plain functions of the window (nothing happens while it does not
// exist): its activation, its OK, its closing.
void TextWindowFormActivate();
void TextWindowButton1Click();
void TextWindowClose();

}  // namespace quill::app

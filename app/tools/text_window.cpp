#include "app/tools/text_window.h"

#include "app/windows.h"

namespace quill::app {

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
  setObjectName("Form9");
}

void TForm9::FormActivate() {}

void TForm9::Button1Click() {}

void TextWindowFormActivate() {
  if (Form9) Form9->FormActivate();
}

void TextWindowButton1Click() {
  if (Form9) Form9->Button1Click();
}

void TextWindowClose() {
  if (Form9) Form9->close();
}

}  // namespace quill::app

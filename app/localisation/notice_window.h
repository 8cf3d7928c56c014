// The legal notice window the about window opens: the program's terms of
// use and its disclaimer, in French for the French interface and in English
// for every other. Made, shown modally and freed on every request.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace quill::app {

class TCopyright : public QDialog {
  Q_OBJECT

 public:
  explicit TCopyright(QWidget* parent = nullptr);

  QPlainTextEdit* Memo2;  // the English notice
  QPlainTextEdit* Memo1;  // the French notice, hidden unless French

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace quill::app

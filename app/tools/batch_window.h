// The batch-processing window. Its visibility is part of the run-time state
// (rt::Form2.Visible), which the effects and the idle handler read.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

}  // namespace quill::app

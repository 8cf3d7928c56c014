// The HD re-render dialog. Its visibility and caption are part of the
// run-time state (rt::Form17), which the re-rendering writes.
#pragma once

#include <QDialog>

namespace quill::app {

class TForm17 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm17(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

}  // namespace quill::app

// The script window.
#pragma once

#include <QWidget>

namespace quill::app {

class TForm14 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm14(QWidget* parent = nullptr);

  // Waits Milliseconds while pumping messages (the script runner's and the
  // open command's wait).
  static void Delay(int Milliseconds);
};

}  // namespace quill::app

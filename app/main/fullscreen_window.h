// The full-screen preview window; also laid over the main window as a
// translucent cover while a picture loads.
#pragma once

#include <QWidget>

namespace quill::app {

class TForm7 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm7(QWidget* parent = nullptr);
};

}  // namespace quill::app

// The effect thumbnail pop-up beside the effect list.
#pragma once

#include <QWidget>

namespace quill::app {

class TForm16 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm16(QWidget* parent = nullptr);
};

}  // namespace quill::app

// The busy indicator.
#pragma once

#include <QWidget>

namespace quill::app {

class TLoaderForm : public QWidget {
  Q_OBJECT

 public:
  explicit TLoaderForm(QWidget* parent = nullptr);
};

}  // namespace quill::app

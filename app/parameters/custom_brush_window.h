// The custom-brush window.
#pragma once

#include <QWidget>

namespace quill::app {

class TCustBrushForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCustBrushForm(QWidget* parent = nullptr);
};

}  // namespace quill::app

// A horizontal up-down: two arrow buttons that step a position through a
// range, one at a time (held down, they repeat). The frames window's
// margin, distance and frame numbers.
#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace quill::app {

class UpDown : public QWidget {
 public:
  UpDown(QWidget* parent, int min, int max, int position);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // From code: no handler runs.
  void SetRange(int min, int max);
  void SetPosition(int position);

  QToolButton* Down = nullptr;  // the left arrow
  QToolButton* Up = nullptr;    // the right arrow
  // A step changed the position (the up-down's "changing").
  std::function<void(int position)> OnChanging;
  // An arrow was released.
  std::function<void()> OnMouseUp;

 private:
  void Step(int by);
  int min_, max_, position_;
};

}  // namespace quill::app

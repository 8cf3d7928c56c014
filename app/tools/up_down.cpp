/*
 * Two auto-repeating arrows feed Step, which clamps the position to the range and reports real
 * changes through OnChanging, while SetRange and SetPosition clamp silently.
 */
#include "app/tools/up_down.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace quill::app {

// Members are initialised in declared order, so position_ can use min_ and max_. A maximum below
// the minimum is raised to it.
UpDown::UpDown(QWidget* parent, int min, int max, int position)
    : QWidget(parent), min_(min), max_(std::max(min, max)), position_(std::clamp(position, min_, max_)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  Down = new QToolButton(this);
  Down->setArrowType(Qt::LeftArrow);
  Up = new QToolButton(this);
  Up->setArrowType(Qt::RightArrow);
  for (QToolButton* b : {Down, Up}) {
    b->setAutoRepeat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(b);
    // The mouse's release, not the repeats' of a held arrow.
    connect(b, &QToolButton::released, this, [this, b] {
      // While an arrow is held, each repeat also emits released, but with the button still down.
      if (!b->isDown() && OnMouseUp) OnMouseUp();
    });
  }
  // A press steps at once, as every repeat while the arrow is held.
  connect(Down, &QToolButton::pressed, this, [this] { Step(-1); });
  connect(Up, &QToolButton::pressed, this, [this] { Step(1); });
}

void UpDown::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
}

void UpDown::SetPosition(int position) { position_ = std::clamp(position, min_, max_); }

void UpDown::Step(int by) {
  const int p = std::clamp(position_ + by, min_, max_);
  // At the end of the range, say 10 of 0 to 10, a further step up reports nothing.
  if (p == position_) return;
  position_ = p;
  if (OnChanging) OnChanging(p);
}

}  // namespace quill::app

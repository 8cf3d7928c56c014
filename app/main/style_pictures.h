// The pictures that change with the window style, painted by the program
// itself (deterministic, nothing loaded): the list arrows of the drop-down
// boxes, the inner shadows framing the live preview and the glossy
// reflections laid over the toolbar.
#pragma once

#include <QImage>

#include "app/main/style_model.h"

namespace quill::app {

constexpr int kArrowWidth = 17;
constexpr int kArrowHeight = 19;
constexpr int kInnerShadowSide = 220;  // the live preview's side
// The reflections: the left one spans the toolbar's command icons, the
// right one its three zoom icons.
constexpr int kLeftReflectionWidth = 536;
constexpr int kRightReflectionWidth = 118;
constexpr int kReflectionHeight = 22;

// A 17 x 19 arrow button pointing down, transparent around its face.
QImage StyleArrowImage(ArrowPicture which);

// A 220 x 220 frame laid over the preview: clear in the middle, a shadow
// falling inwards from the top and left edges, deepest for the dark style.
QImage InnerShadowImage(InnerShadowPicture which);

// Reflection n (1 to 6; odd numbers the left group, even the right): a
// soft highlight fading downwards, in the style's own tint.
QImage ReflectionImage(int n);

}  // namespace quill::app

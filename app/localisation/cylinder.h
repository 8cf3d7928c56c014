// The about window's rotating cylinder, with no widget inside: the banner
// (1140 x 110, unrolled) wrapped around the front half of a cylinder of
// radius 114, darker towards its edges, and turned by one banner column per
// frame.
#pragma once

#include <array>

#include "imaging/bitmap.h"

namespace quill::app {

constexpr int kBannerWidth = 1140;
constexpr int kBannerHeight = 110;
// The view the cylinder is drawn into (the about window's Image2).
constexpr int kCylinderViewWidth = 235;
constexpr int kCylinderViewHeight = 110;
// Half a turn in half-degree steps: 361 banner columns show at once.
constexpr int kCylinderSteps = 360;
constexpr int kCylinderRadius = 114;
constexpr int kCylinderCentre = 119;

// T[k] = floor(cos(k * pi / 360) * 114), k = 0 ... 360: from 114 down to
// -114. Banner column c + (360 - k) lands on view column T[k] + 119.
const std::array<int, kCylinderSteps + 1>& CylinderTable();

// Draws the frame whose leftmost banner column is StartColumn into View
// (24-bit, at least 234 x Banner's height): for k from 360 down to 0 the
// banner column, wrapping at the banner's width, goes to view column
// T[k] + 119, each channel darkened by |T[k]| div 2 (0 in the middle, 57 at
// the edges) and clamped at 0; where several columns land on one, the last
// drawn wins. Returns the banner column after the last one drawn.
int DrawCylinderFrame(const Bitmap& Banner, int StartColumn, Bitmap& View);

}  // namespace quill::app

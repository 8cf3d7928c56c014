// The picture both panes show before any picture is opened: a quiet lake
// landscape at dusk, painted in code (deterministic, no file).
#pragma once

#include "imaging/bitmap.h"

namespace quill::app {

constexpr int kStartPictureWidth = 900;
constexpr int kStartPictureHeight = 600;

// A 24-bit bitmap of kStartPictureWidth x kStartPictureHeight.
Bitmap PaintStartPicture();

}  // namespace quill::app

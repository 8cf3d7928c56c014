// The HD re-rendering: the strokes painting 4 recorded, replayed with the same
// brush stamps at a chosen enlargement onto a fresh canvas that becomes the
// drawing.
#pragma once

#include <string>

namespace quill {

// What the HD re-rendering says when there is nothing to replay.
extern const char* const kNoRecordedStrokesMsg;

// Replays rt::RecordedStrokes at Scale (1.0 = the source's size) onto a
// canvas of the background colour of Round(source width * Scale) x
// Round(height * Scale): the first tenth at half that size, then enlarged
// bilinearly, the rest at full size; the result replaces Form1.Image2 (and
// DrawingWidth/Height). Recorded brush numbers that no longer exist are drawn
// anew. Reads slot 3's slider through the stamps. Writes Form17.Caption
// ("i/n", "100 %" at the end), clears Form1.Busy and hides the HD window at
// the normal end; a stop (Form2.StopRequested, after every stroke) keeps the
// canvas as it stands and leaves the window open. With no recorded strokes,
// or a final size over the pixel budget, it changes nothing but Form1.Busy
// (cleared) and says so through the host. RecordedStrokes is only read.
void RenderHD(double Scale);

}  // namespace quill

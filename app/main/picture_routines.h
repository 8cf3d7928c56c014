// The picture routines that a script runs between its effects and that the
// main window shares: exchange source and drawing, keep a picture aside and
// bring it back, put the source back, resample either picture, and the wait
// that keeps the windows responsive (Delay of the event loop, pump.h). Swap
// is the main window's Swap command; the wait is also the Open command's.
//
// No widget here: the routines work on the run-time pictures (rt::Form1) and
// the main window's fields, and reach the window's view only through
// PictureRoutineWindow. Each picture change is wrapped the same way: the
// zoom at 100 % with both pictures at their natural size, the change, both
// pictures back to the stretched view, the pictures centred, then the
// history push of the picture that changed.
#pragma once

#include <string>

#include "app/eventloop/pump.h"  // Delay, the routines' wait
#include "app/main/main_model.h"
#include "imaging/bitmap.h"

namespace quill::app {

// What the picture routines need of the main window.
class PictureRoutineWindow {
 public:
  virtual ~PictureRoutineWindow() = default;
  // The window's own fields.
  virtual MainWindowModel& WindowModel() = 0;
  // The Undo and Redo commands (menu items and tool-bar icons) show the
  // history's states.
  virtual void SyncHistoryCommands() = 0;
  // The status panel from rt::Form1; the panes after a picture changed.
  virtual void SyncStatusBar() = 0;
  virtual void RefreshDrawing() = 0;
  // Both pictures centred in their panes.
  virtual void CenterImages() = 0;
  // Both picture controls at their bitmaps' natural size; back to the
  // stretched view at the size they have then.
  virtual void ImagesNaturalSize() = 0;
  virtual void ImagesStretched() = 0;
  // The main zoom in percent; setting it runs the window's zoom change.
  virtual int Zoom() const = 0;
  virtual void SetZoom(int percent) = 0;
  // Pushes the source (kind 1) or the drawing (kind 2) to the undo history.
  virtual void PushHistory(int kind) = 0;
  // The live preview back at 100 % (its zoom slider at 25) with its drag
  // origin at 0; the corner is the caller's.
  virtual void ResetLivePreviewZoom() = 0;
};

// The picture a script keeps aside (store and retrieve); empty until the
// first store. Owned by whoever runs the routines (the script window).
struct StoredPicture {
  Bitmap StoredBitmap;
};

// The source becomes a copy of Picture (a 24-bit one): sizes and status
// label follow, history kind 1.
void RestoreSourceBitmap(PictureRoutineWindow& window, const Bitmap& Picture);

// Exchanges source and drawing with their sizes; the status label shows the
// new source, the drawing counts as unprocessed (no effect name), both
// pictures are pushed (kind 1, then kind 2), the zoom goes back to what it
// was and the live preview starts again at 100 % from its corner (0, 0).
// Nothing while Busy is set.
void swapimages(PictureRoutineWindow& window);

// Keeps a 24-bit copy of Picture aside, replacing the one kept before.
void Storeimage(StoredPicture& store, const Bitmap& Picture);

// Side "left" (any case) makes the source a copy of the kept picture
// (history kind 1), "right" the drawing (kind 2); the picture's size fields
// and, for the source, the status label follow. Nothing when no picture is
// kept or for any other side.
void Retrieveimage(PictureRoutineWindow& window, const StoredPicture& store, const std::string& Side);

// Resamples the source (left) or the drawing (right) to Width x Height
// bilinearly, with the zoom at 100 %. A width or height under 2 changes no
// picture and leaves both at their natural size. The source's resize moves
// the live preview's corner (to the middle of the width, the top) and
// writes the status label with the opened file's path when there is one;
// history kind 1 or 2.
void resizeleftimage(PictureRoutineWindow& window, int Width, int Height);
void resizerightimage(PictureRoutineWindow& window, int Width, int Height);

// The painting-4 strokes and their SVG lines describe a source of another
// size: when the source is no longer OldWidth x OldHeight they are
// forgotten and the HD and SVG buttons hidden.
void ForgetStrokesIfSourceResized(int OldWidth, int OldHeight);
// The same whatever the source's size (a quarter turn of a square source
// keeps its size but not its strokes' places).
void ForgetRecordedStrokes();

// The live preview's corner on a source of Width x Height: 0 along a side
// of at most Limit pixels, else the side div 2 - 100 (a 200-pixel detail
// around the middle).
int PreviewCornerOf(int Side, int Limit);
constexpr int kPreviewCornerLimit = 200;

}  // namespace quill::app

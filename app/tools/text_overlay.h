// The text overlay's drawing, without a widget: the text measured and
// written with 2 x supersampling, the ten placement presets, the removable
// preview on the drawing (the patch of drawing saved under it, erased and
// redrawn on every change) and the text written for good. The state is the
// add-text window's (rt::Form9) and the drawing's (rt::Form1.Image2); the
// window (text_window.h) binds its widgets to that state and calls these.
// Fonts are Qt's, sized as a 96-dpi canvas sizes them, whatever the screen.
#pragma once

#include <string>

#include "imaging/bitmap.h"
#include "imaging/runtime.h"

class QFont;

namespace quill::app {

// The font a canvas writes with: the family, the size in points at 96
// pixels per inch (twice the size for the supersampled text), the styles.
QFont CanvasQFont(const rt::TextFont& font, int sizeFactor = 1);
// The text's advance width and the font's line height, in pixels.
int TextWidth(const rt::TextFont& font, const std::string& text);
int TextHeight(const rt::TextFont& font, const std::string& text);

// Each byte of Small at (j, i) := the sum of the four bytes at (2j, 2i),
// (2j + 1, 2i), (2j, 2i + 1), (2j + 1, 2i + 1) of Big, shifted right by 2.
// Big is 24-bit and at least twice Small's size.
void HalveBySumOfFour(const Bitmap& Big, Bitmap& Small);

// Writes Text onto Canvas at (X, Y) in the font and its colour, 2 x
// supersampled: the box (X, Y)-(X + width + 10, Y + height) is copied,
// doubled, the text written over it at twice the size at (-2, 0) and the
// box halved back. Parts of the box outside Canvas are left alone.
void WriteAntiAlias(Bitmap& Canvas, const rt::TextFont& font, int X, int Y, const std::string& Text);

// Where a placement preset (1..9) puts the text, for a drawing DW x DH
// framed around a source SW x SH (frame: the add-a-frame option, whose
// insets the corners keep), a text tw x th and, for the right column, tr
// (the width with a trailing space for an italic text, else tw). Preset 0
// and others give `current`.
struct TextPosition {
  int x = 0, y = 0;
};
TextPosition PresetPosition(int preset, int DW, int DH, int SW, int SH, bool frame, int tw, int th, int tr,
                            TextPosition current);

// Blends the patch rectangle at (left, top) of the drawing back towards the
// patch: each byte := (alpha x drawn + (255 - alpha) x saved) div 255, for
// the pixels inside the drawing. Alpha 255 leaves the drawing as it is.
void BlendTextPatch(Bitmap& drawing, const Bitmap& patch, int left, int top, int alpha);

// ---- The preview on the drawing, on rt::Form9 and rt::Form1.Image2 ----

// The text window's activation: font colour and size, preset, scroll ranges
// and (for the user-defined place) the stored positions, the patch saved,
// then the first preview. Called by the window's activation, by the final
// composition and by the main window before it writes the settings.
// Returns true when it only redrew a preview already shown.
bool ActivateTextOverlay();
// The preview redrawn after a change (nothing before the first
// activation): the drawing's font from the dialog font, the scroll minima,
// the preset's place, the old preview erased and the new one written.
void RedrawTextOverlay();
// Puts the scroll positions where the selected preset says (preset 0
// leaves them), keeping them in range; the edits and the stored positions
// follow.
void SetTextPosition();
// Removes the preview: the saved patch goes back, but only while the drawing
// still holds the preview there. A drawing replaced since (a new rendering,
// an undo, a picture opened) keeps what it has.
void EraseTextOverlay();
// Writes the preview at the scroll positions, saving the patch under it.
void WriteTextOverlay();
// OK: the preview erased and the text written for good with its shadow and
// opacity; the preview is gone. The caller pushes the drawing to the
// history and closes the window.
void ApplyTextOverlay();
// A scroll bar moved (by the user, a drag or an edit): the edit and the
// stored position follow.
void TextScrollBarMoved(int bar);

}  // namespace quill::app

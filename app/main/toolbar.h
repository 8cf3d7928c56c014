// The main window's tool bar: a row of 32 x 32 icons on Panel1, drawn by
// the program itself, and one 48 x 48 hover frame (highlight) that jumps
// over the icon under the pointer and takes the clicks, which are mapped
// back to an icon number from the pointer's x position. Undo and Redo have
// disabled twins shown while the command is not available.
#pragma once

#include <QWidget>
#include <functional>

namespace quill::app {

class TForm1;

constexpr int kToolbarIconSize = 32;
constexpr int kHighlightSize = 48;
constexpr int kToolbarIconPitch = 38;  // icon numbers step every 38 pixels
constexpr int kFirstIconLeft = 5;
constexpr int kHighlightInset = 8;     // the frame's left is the icon's left - 8
constexpr int kHighlightTop = -2;
constexpr int kToolbarIconTop = 4;
constexpr int kFirstZoomIcon = 15;
constexpr int kLastToolbarIcon = 17;

enum class IconGlyph { Open, Save, Copy, Paste, Undo, Redo, ZoomOut, Zoom100, ZoomIn };

// One icon: its glyph in the window's text colour, or faded for a disabled
// twin. Entering it shows the hover frame over it (OnMouseEnter).
class ToolbarIcon : public QWidget {
  Q_OBJECT

 public:
  ToolbarIcon(IconGlyph Glyph, bool DisabledLook, QWidget* parent);
  IconGlyph Glyph() const { return glyph_; }
  std::function<void(ToolbarIcon*)> OnMouseEnter;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  IconGlyph glyph_;
  bool disabled_look_;
};

// The hover frame; its press, release and leave events go to the routines
// below with the pointer's x in the main window's client coordinates.
class HoverFrame : public QWidget {
  Q_OBJECT

 public:
  HoverFrame(TForm1& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TForm1& form_;
};

// Builds the icons whose commands exist (1 to 6 with the twins of 5 and 6,
// and the zoom icons 15 to 17 when the window has their members) at their
// places on Panel1, with their hints, and the hover frame in place of the
// window's plain one. Call after the picture commands are installed (the
// hints copy their captions). Both twins start shown.
void BuildToolbar(TForm1& form);

// The icon number under a pointer at X in the main window's client
// coordinates, with Icon15Left the zoom-out icon's left on the tool bar:
// (X - Icon15Left) div 38 + 15 right of that icon, else (X - 5) div 38 + 1;
// div truncates toward zero. Numbers outside 1..17 name no icon.
int IconAtPointer(int X, int Icon15Left);

// ShowIconHint: the frame over Icon and the icon's hint shown at once at
// the pointer. HideIconHint: frame hidden, tool-bar hint off.
void ShowIconHint(TForm1& form, QWidget* Icon);
void HideIconHint(TForm1& form);

// Press and release of the hover frame at X (main window client
// coordinates). Nothing while Busy. A press runs icons 1 to 6 with any
// button (Undo and Redo only while their icon, not its twin, is shown) and
// starts the zoom icons; a release ends continuous zoom and applies the
// zoom icons' steps.
void highlightMouseDown(TForm1& form, int X, Qt::MouseButton Button);
void highlightMouseUp(TForm1& form, int X, Qt::MouseButton Button);

// Undo and Redo icons from the history's states: the icon shown and its
// twin hidden while the command is available, the other way round while
// not. Nothing before the tool bar is built.
void SyncHistoryIcons(TForm1& form);

}  // namespace quill::app

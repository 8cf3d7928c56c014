// The widgets of the main window's tool bar: a row of 32 x 32 icons on
// Panel1, drawn by the program itself, and one 48 x 48 hover frame
// (highlight) that jumps over the icon under the pointer and takes the
// clicks, which are mapped back to an icon number from the pointer's x
// position. Undo and Redo have disabled twins shown while the command is not
// available. The main window places and binds them (main_toolbar.cpp).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <functional>

namespace quill::app {

constexpr int kToolbarIconSize = 32;
constexpr int kHighlightSize = 48;
constexpr int kToolbarIconPitch = 38;  // icon numbers step every 38 pixels
constexpr int kFirstIconLeft = 5;
constexpr int kHighlightInset = 8;     // the frame's left is the icon's left - 8
constexpr int kHighlightTop = -2;
constexpr int kToolbarIconTop = 4;
constexpr int kFirstZoomIcon = 15;
constexpr int kLastToolbarIcon = 17;

enum class IconGlyph {
  Open, Save, Copy, Paste, Undo, Redo,
  Crop, ModifySource, Parameters, Text, Print, About, Help, Donation,
  ZoomOut, Zoom100, ZoomIn
};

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

// The hover frame; its press and release (with the pointer's global
// position) and its leave event go to the handlers set here.
class HoverFrame : public QWidget {
  Q_OBJECT

 public:
  explicit HoverFrame(QWidget* parent);
  std::function<void(QPoint global, Qt::MouseButton)> OnMouseDown, OnMouseUp;
  std::function<void()> OnMouseLeave;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// A glyph as a menu icon (16 and 32 pixels) in Ink, on a clear ground.
QIcon GlyphIcon(IconGlyph Glyph, const QColor& Ink);

// The icon number under a pointer at X in the main window's client
// coordinates, with Icon15Left the zoom-out icon's left on the tool bar:
// (X - Icon15Left) div 38 + 15 right of that icon, else (X - 5) div 38 + 1;
// div truncates toward zero. Numbers outside 1..17 name no icon.
int IconAtPointer(int X, int Icon15Left);

}  // namespace quill::app

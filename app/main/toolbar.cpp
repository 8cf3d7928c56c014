/*
 * Draws the tool bar's glyphs as vector strokes and passes the pointer's moves and clicks on to
 * callbacks. DrawGlyph is the one drawing core: ToolbarIcon::paintEvent calls it at full size with
 * palette colours, and GlyphIcon calls it on scaled pixmaps, so a changed glyph changes in both
 * places. HoverFrame paints a translucent frame and hands its press, release and leave events to
 * the handlers set on it. IconAtPointer is plain arithmetic on the layout constants and looks at
 * no widget, so the icons must be placed to match it.
 */
#include "app/main/toolbar.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quill::app {

namespace {

// Out of 255, so a disabled glyph is drawn at about 31 percent opacity.
constexpr int kDisabledAlpha = 80;

// ---- Glyphs, drawn on a 32 x 32 grid ----

void DrawMagnifier(QPainter& g) {
  g.drawEllipse(QPointF(13, 13), 8.5, 8.5);
  QPen handle = g.pen();
  handle.setWidthF(4);
  // The thick pen is for the handle only; restore brings back the 2.2 pen with which DrawGlyph
  // then draws the signs inside the lens.
  g.save();
  g.setPen(handle);
  g.drawLine(QPointF(20, 20), QPointF(27, 27));
  g.restore();
}

// The curved arrow of Undo; Redo draws it mirrored.
void DrawTurnArrow(QPainter& g) {
  QPainterPath arc;
  arc.moveTo(26, 24);
  arc.cubicTo(26, 13, 19, 9, 14, 9);
  arc.lineTo(10, 9);
  g.drawPath(arc);
  QPainterPath head;
  head.moveTo(4, 9);
  head.lineTo(11, 3);
  head.lineTo(11, 15);
  head.closeSubpath();
  // fillPath takes its own brush and strokes no outline, so the head is solid although DrawGlyph
  // has set Qt::NoBrush.
  g.fillPath(head, g.pen().color());
}

// Expects a painter whose units are the 32 x 32 grid. Pen, brush and, for some glyphs, font or
// transform are left changed, so callers give it a painter made for one glyph. Shapes filled with
// paper hide the lines under them; a transparent paper hides nothing. The switch has no default,
// so a new IconGlyph draws nothing until it gets a case.
void DrawGlyph(QPainter& g, IconGlyph glyph, const QColor& ink, const QColor& paper) {
  QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  g.setPen(pen);
  g.setBrush(Qt::NoBrush);
  switch (glyph) {
    case IconGlyph::Open: {
      const QPointF back[] = {{4, 8}, {12, 8}, {15, 11}, {26, 11}, {26, 15}};
      g.drawPolyline(back, 5);
      g.drawLine(QPointF(4, 8), QPointF(4, 26));
      const QPointF front[] = {{4, 26}, {8, 15}, {30, 15}, {25, 26}};
      g.setBrush(ink);
      g.drawPolygon(front, 4);
      break;
    }
    case IconGlyph::Save: {
      const QPointF tray[] = {{5, 19}, {5, 27}, {27, 27}, {27, 19}};
      g.drawPolyline(tray, 4);
      g.drawLine(QPointF(16, 4), QPointF(16, 20));
      const QPointF head[] = {{10, 14}, {16, 20}, {22, 14}};
      g.drawPolyline(head, 3);
      break;
    }
    case IconGlyph::Copy:
      g.drawRoundedRect(QRectF(5, 4, 14, 18), 2, 2);
      // The front sheet overlaps the back one from (13, 10) to (19, 22); the paper fill covers the
      // back sheet's lines there.
      g.setBrush(paper);
      g.drawRoundedRect(QRectF(13, 10, 14, 18), 2, 2);
      break;
    case IconGlyph::Paste:
      g.drawRoundedRect(QRectF(7, 6, 18, 22), 2, 2);
      g.setBrush(ink);
      g.drawRoundedRect(QRectF(12, 3, 8, 6), 1.5, 1.5);
      g.drawLine(QPointF(11, 15), QPointF(21, 15));
      g.drawLine(QPointF(11, 20), QPointF(21, 20));
      break;
    case IconGlyph::Undo:
      DrawTurnArrow(g);
      break;
    case IconGlyph::Redo:
      // Together the two calls map x to 32 - x, so the arrow's tip at 4 lands on 28. In the other
      // order the glyph would fall outside the grid.
      g.translate(32, 0);
      g.scale(-1, 1);
      DrawTurnArrow(g);
      break;
    case IconGlyph::Crop: {
      // Two crop marks crossing at the corners of the kept rectangle.
      const QPointF first[] = {{9, 3}, {9, 23}, {29, 23}};
      const QPointF second[] = {{3, 9}, {23, 9}, {23, 29}};
      g.drawPolyline(first, 3);
      g.drawPolyline(second, 3);
      break;
    }
    case IconGlyph::ModifySource: {
      // Three sliders at different settings.
      const double knobs[] = {11, 21, 15};
      for (int i = 0; i < 3; ++i) {
        const double y = 8 + 8 * i;
        g.drawLine(QPointF(4, y), QPointF(28, y));
        // The knob is filled so that the track drawn just before does not run through it.
        g.setBrush(paper);
        g.drawEllipse(QPointF(knobs[i], y), 3.2, 3.2);
        g.setBrush(Qt::NoBrush);
      }
      break;
    }
    case IconGlyph::Parameters: {
      // A pencil drawn at a slant, its point at the lower left.
      const QPointF body[] = {{21, 4}, {28, 11}, {12, 27}, {5, 20}};
      g.drawPolygon(body, 4);
      const QPointF point[] = {{5, 20}, {12, 27}, {3, 29}};
      g.setBrush(ink);
      g.drawPolygon(point, 3);
      g.setBrush(Qt::NoBrush);
      g.drawLine(QPointF(18, 7), QPointF(25, 14));
      break;
    }
    case IconGlyph::Text: {
      // A serif capital T over a base line.
      g.drawLine(QPointF(7, 6), QPointF(25, 6));
      g.drawLine(QPointF(7, 6), QPointF(7, 9));
      g.drawLine(QPointF(25, 6), QPointF(25, 9));
      g.drawLine(QPointF(16, 6), QPointF(16, 24));
      g.drawLine(QPointF(12, 24), QPointF(20, 24));
      g.drawLine(QPointF(4, 28), QPointF(28, 28));
      break;
    }
    case IconGlyph::Print: {
      // A printer with its sheet coming out.
      g.drawRect(QRectF(10, 4, 12, 7));
      g.drawRoundedRect(QRectF(4, 11, 24, 11), 2, 2);
      // The sheet starts at y 18, inside the body that ends at 22, so it has to be drawn after the
      // body to cover part of its lower edge.
      g.setBrush(paper);
      g.drawRect(QRectF(9, 18, 14, 10));
      g.setBrush(Qt::NoBrush);
      g.drawLine(QPointF(12, 22), QPointF(20, 22));
      g.drawLine(QPointF(12, 25), QPointF(18, 25));
      break;
    }
    case IconGlyph::About: {
      g.drawEllipse(QPointF(16, 16), 12, 12);
      g.setBrush(ink);
      g.drawEllipse(QPointF(16, 9.5), 1.4, 1.4);
      g.setBrush(Qt::NoBrush);
      g.drawLine(QPointF(16, 14), QPointF(16, 23));
      break;
    }
    case IconGlyph::Help: {
      g.drawEllipse(QPointF(16, 16), 12, 12);
      QPainterPath hook;
      hook.moveTo(12, 12.5);
      hook.cubicTo(12, 8, 20, 8, 20, 12.5);
      hook.cubicTo(20, 15.5, 16, 15.5, 16, 19);
      g.drawPath(hook);
      g.setBrush(ink);
      g.drawEllipse(QPointF(16, 23), 1.4, 1.4);
      break;
    }
    case IconGlyph::Donation: {
      // A cup of coffee with its steam.
      QPainterPath cup;
      cup.moveTo(5, 15);
      cup.lineTo(23, 15);
      cup.lineTo(21, 26);
      cup.cubicTo(20, 28, 8, 28, 7, 26);
      cup.closeSubpath();
      g.drawPath(cup);
      g.drawEllipse(QPointF(25, 19), 3.5, 3);
      g.drawLine(QPointF(4, 29), QPointF(24, 29));
      for (double x : {10.0, 16.0}) {
        QPainterPath steam;
        steam.moveTo(x, 12);
        steam.cubicTo(x - 3, 9, x + 3, 7, x, 3);
        g.drawPath(steam);
      }
      break;
    }
    case IconGlyph::ZoomOut:
      DrawMagnifier(g);
      g.drawLine(QPointF(9, 13), QPointF(17, 13));
      break;
    case IconGlyph::ZoomIn:
      DrawMagnifier(g);
      g.drawLine(QPointF(9, 13), QPointF(17, 13));
      g.drawLine(QPointF(13, 9), QPointF(13, 17));
      break;
    case IconGlyph::Zoom100: {
      DrawMagnifier(g);
      QFont f = g.font();
      f.setPixelSize(8);
      f.setBold(true);
      g.setFont(f);
      g.drawText(QRectF(4, 4, 18, 18), Qt::AlignCenter, "1:1");
      break;
    }
  }
}

}  // namespace

ToolbarIcon::ToolbarIcon(IconGlyph Glyph, bool DisabledLook, QWidget* parent)
    : QWidget(parent), glyph_(Glyph), disabled_look_(DisabledLook) {
  // The widget is exactly as large as the glyph grid, so paintEvent needs no scaling.
  setFixedSize(kToolbarIconSize, kToolbarIconSize);
}

void ToolbarIcon::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (OnMouseEnter) OnMouseEnter(this);
}

void ToolbarIcon::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  // The palette is read at each paint, so a repaint after a style change picks up the new colours.
  QColor ink = palette().color(QPalette::WindowText);
  if (disabled_look_) ink.setAlpha(kDisabledAlpha);
  DrawGlyph(g, glyph_, ink, palette().color(QPalette::Window));
}

HoverFrame::HoverFrame(QWidget* parent) : QWidget(parent) {
  setFixedSize(kHighlightSize, kHighlightSize);
}

void HoverFrame::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  QColor edge = palette().color(QPalette::Highlight);
  QColor fill = edge;
  fill.setAlpha(40);
  g.setPen(QPen(edge, 1.5));
  g.setBrush(fill);
  // The 1.5 wide pen reaches 0.75 outside the rectangle, so the inset keeps the edge from being
  // clipped by the widget.
  g.drawRoundedRect(QRectF(1.5, 1.5, kHighlightSize - 3, kHighlightSize - 3), 6, 6);
}

void HoverFrame::mousePressEvent(QMouseEvent* event) {
  // QWidget's own handler is not called: it would ignore the press and let it travel on to the
  // parent.
  if (OnMouseDown) OnMouseDown(event->globalPosition().toPoint(), event->button());
}

void HoverFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->globalPosition().toPoint(), event->button());
}

void HoverFrame::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (OnMouseLeave) OnMouseLeave();
}

QIcon GlyphIcon(IconGlyph Glyph, const QColor& Ink) {
  QIcon icon;
  for (int side : {16, 32}) {
    QPixmap pixmap(side, side);
    // A new pixmap has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter g(&pixmap);
    g.setRenderHint(QPainter::Antialiasing);
    // The factor is 0.5 for the 16 pixel icon, where the 2.2 pen becomes 1.1 wide, and 1 for the
    // 32 pixel one.
    g.scale(side / double(kToolbarIconSize), side / double(kToolbarIconSize));
    DrawGlyph(g, Glyph, Ink, Qt::transparent);
    g.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// With Icon15Left at 600, X = 640 gives 40 / 38 + 15 = 16. On the left side X = 42 gives 1 and X =
// 43 gives 2; truncation makes X from -32 to 4 give 1 as well.
int IconAtPointer(int X, int Icon15Left) {
  if (X > Icon15Left) return (X - Icon15Left) / kToolbarIconPitch + kFirstZoomIcon;
  return (X - kFirstIconLeft) / kToolbarIconPitch + 1;
}

}  // namespace quill::app

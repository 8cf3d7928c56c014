#include "app/main/toolbar.h"

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <climits>

#include "app/localisation/text_table.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kDisabledAlpha = 80;
constexpr int kZoomOutHintLine = 30;  // "zoom -", "zoom 100%", "zoom +"

// The icons of the commands that exist, at their places on the tool bar.
struct IconPlace {
  QWidget* TForm1::*member;
  IconGlyph glyph;
  bool disabledLook;
  int left;
  const char* command;  // the action whose caption is the hint
};

const IconPlace kIconPlaces[] = {
    {&TForm1::icon1, IconGlyph::Open, false, 5, "Openpicture1"},
    {&TForm1::icon2, IconGlyph::Save, false, 43, "Savepicture1"},
    {&TForm1::icon3, IconGlyph::Copy, false, 81, "Copierledessindanslepressepapier1"},
    {&TForm1::icon4, IconGlyph::Paste, false, 119, "Colleruneimagedepuislepressepapier1"},
    {&TForm1::icon5, IconGlyph::Undo, false, 155, "Cancel1"},
    {&TForm1::icon5off, IconGlyph::Undo, true, 155, "Cancel1"},
    {&TForm1::icon6, IconGlyph::Redo, false, 193, "Retablir1"},
    {&TForm1::icon6off, IconGlyph::Redo, true, 193, "Retablir1"},
};

bool IconShown(const QWidget* icon) { return icon && !icon->isHidden(); }

// The pointer's x in the main window's client coordinates.
int ClientX(TForm1& form, const QMouseEvent* event) {
  return form.mapFromGlobal(event->globalPosition().toPoint()).x();
}

int Icon15Left(const TForm1& form) { return form.icon15 ? form.icon15->x() : INT_MAX; }

// ---- Glyphs, drawn on a 32 x 32 grid ----

void DrawMagnifier(QPainter& g) {
  g.drawEllipse(QPointF(13, 13), 8.5, 8.5);
  QPen handle = g.pen();
  handle.setWidthF(4);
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
  g.fillPath(head, g.pen().color());
}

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
      g.translate(32, 0);
      g.scale(-1, 1);
      DrawTurnArrow(g);
      break;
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

ToolbarIcon* MakeIcon(TForm1& form, IconGlyph glyph, bool disabledLook, int left, const QString& hint) {
  auto* icon = new ToolbarIcon(glyph, disabledLook, form.Panel1);
  icon->move(left, kToolbarIconTop);
  icon->setProperty("hint", hint);
  icon->OnMouseEnter = [&form](ToolbarIcon* entered) { ShowIconHint(form, entered); };
  return icon;
}

}  // namespace

ToolbarIcon::ToolbarIcon(IconGlyph Glyph, bool DisabledLook, QWidget* parent)
    : QWidget(parent), glyph_(Glyph), disabled_look_(DisabledLook) {
  setFixedSize(kToolbarIconSize, kToolbarIconSize);
}

void ToolbarIcon::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (OnMouseEnter) OnMouseEnter(this);
}

void ToolbarIcon::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  QColor ink = palette().color(QPalette::WindowText);
  if (disabled_look_) ink.setAlpha(kDisabledAlpha);
  DrawGlyph(g, glyph_, ink, palette().color(QPalette::Window));
}

HoverFrame::HoverFrame(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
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
  g.drawRoundedRect(QRectF(1.5, 1.5, kHighlightSize - 3, kHighlightSize - 3), 6, 6);
}

void HoverFrame::mousePressEvent(QMouseEvent* event) { highlightMouseDown(form_, ClientX(form_, event), event->button()); }

void HoverFrame::mouseReleaseEvent(QMouseEvent* event) {
  highlightMouseUp(form_, ClientX(form_, event), event->button());
}

void HoverFrame::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  HideIconHint(form_);
}

void BuildToolbar(TForm1& form) {
  for (const IconPlace& p : kIconPlaces) {
    const auto* action = form.findChild<QAction*>(p.command);
    const QString hint = action ? action->text() : QString();
    form.*p.member = MakeIcon(form, p.glyph, p.disabledLook, p.left, hint);
  }
  SyncHistoryIcons(form);
  // The zoom icons' hints are language lines; the layout pass places them.
  const TextTable english = TextTable::Embedded("English");
  const IconGlyph zoomGlyphs[] = {IconGlyph::ZoomOut, IconGlyph::Zoom100, IconGlyph::ZoomIn};
  QWidget** zoomIcons[] = {&form.icon15, &form.icon16, &form.icon17};
  for (int i = 0; i < 3; ++i)
    *zoomIcons[i] = MakeIcon(form, zoomGlyphs[i], false, 0, english.Line(kZoomOutHintLine + i));

  delete form.highlight;
  form.highlight = new HoverFrame(form, form.Panel1);
  form.highlight->setObjectName("highlight");
  form.highlight->hide();
}

int IconAtPointer(int X, int Icon15Left) {
  if (X > Icon15Left) return (X - Icon15Left) / kToolbarIconPitch + kFirstZoomIcon;
  return (X - kFirstIconLeft) / kToolbarIconPitch + 1;
}

void ShowIconHint(TForm1& form, QWidget* Icon) {
  const QString hint = Icon->property("hint").toString();
  form.highlight->move(Icon->x() - kHighlightInset, kHighlightTop);
  form.highlight->show();
  form.highlight->raise();
  form.Panel1->setToolTip(hint);
  if (!hint.isEmpty()) QToolTip::showText(QCursor::pos(), hint, form.Panel1);
}

void HideIconHint(TForm1& form) {
  form.highlight->hide();
  form.Panel1->setToolTip(QString());
  QToolTip::hideText();
}

void highlightMouseDown(TForm1& form, int X, Qt::MouseButton Button) {
  if (rt::Form1.Busy) return;
  const int icon = IconAtPointer(X, Icon15Left(form));
  switch (icon) {
    case 1: Openpicture1Click(form); break;
    case 2: Savepicture1Click(form); break;
    case 3: Copierledessindanslepressepapier1Click(form); break;
    case 4: Colleruneimagedepuislepressepapier1Click(form); break;
    case 5:
      if (IconShown(form.icon5)) Annuler1Click(form);
      break;
    case 6:
      if (IconShown(form.icon6)) Rtablir1Click(form);
      break;
    case 15:
    case 16:
    case 17: form.ZoomIconPress(icon, Button); break;
    default: break;
  }
}

void highlightMouseUp(TForm1& form, int X, Qt::MouseButton Button) {
  if (rt::Form1.Busy) return;
  // Every release ends continuous zoom; the zoom icons apply their steps.
  form.ZoomIconRelease(IconAtPointer(X, Icon15Left(form)), Button);
}

void SyncHistoryIcons(TForm1& form) {
  if (!form.icon5 || !form.icon6) return;
  const bool undo = form.History.UndoEnabled;
  const bool redo = form.History.RedoEnabled;
  form.icon5->setHidden(!undo);
  form.icon5off->setHidden(undo);
  form.icon6->setHidden(!redo);
  form.icon6off->setHidden(redo);
}

}  // namespace quill::app

/*
 * Turns a style name into the look of the whole application. ColoursOf finds the colour set, and
 * from it come a palette, which QuillStyle paints with, and a style sheet for the widgets that Qt
 * draws by rules. SetApplicationStyle applies both and then records the name that ActiveStyleName
 * returns. Since the two are built from the same set, a colour changed there reaches both the
 * sheet and the painted marks.
 */
#include "app/main/styles.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "app/eventloop/dialogs.h"

namespace quill::app {

namespace {

// The three sets below fill these fields by position, and all of them are plain strings. A field
// added or moved here needs the same change in each set, because two swapped colours would still
// compile.
struct StyleColours {
  const char* window;      // window background
  const char* panel;       // raised panels, menu bar, status bar, menus
  const char* base;        // edits, lists, the panes' surround
  const char* text;
  const char* dimText;     // disabled and secondary text
  const char* accent;      // selection, progress, checked marks
  const char* accentText;  // text on the accent
  const char* border;      // frames of controls
  const char* button;
  const char* buttonHover;
  const char* focus;       // focus frames and hovered borders
  const char* groove;      // slider and progress grooves
};

// Charcoal: dark grey charcoal, slate-blue accent.
constexpr StyleColours kCharcoal{"#2b2c2f", "#333539", "#202124", "#dcdcdc", "#8e9197", "#5b7d9f",
                                 "#ffffff", "#4b4f56", "#3a3d42", "#44484e", "#8fb3d9", "#4b4f56"};
// Emerald light slate: light blue-grey slate, emerald accent.
constexpr StyleColours kEmerald{"#e3e7ea", "#d5dbe0", "#f8fafb", "#1f2a30", "#66737b", "#2f8f6b",
                                "#ffffff", "#a9b4bc", "#eef1f3", "#f9fbfc", "#23775a", "#b9c3ca"};
// Obsidian: volcanic glass, near black with a cool blue sheen.
constexpr StyleColours kObsidian{"#1d1f23", "#25282d", "#141619", "#d8dbe0", "#80868f", "#3f6ea8",
                                 "#ffffff", "#3d424a", "#2c3036", "#363b42", "#6d9de0", "#3d424a"};

// The hints keep one light face in every style.
constexpr QRgb kHintBack = 0xEDEDED;
// Written as 0xRRGGBB without alpha. QColor ignores the alpha of a QRgb and makes the colour
// opaque, so the sheet and the palette show the same hint colours.
constexpr QRgb kHintText = 0x202020;
constexpr QRgb kHintBorder = 0xA0A0A0;

// Builds the sheet by replacing each %name% mark with a colour. The closing percent sign is part
// of the mark, so %accent% does not match inside %accentText% and the order of the replacements is
// free. A new mark in the text needs its own replace call, or it stays in the sheet as it is.
QString StyleSheetFor(const StyleColours& c) {
  // The default button has a thicker border but less padding, so it keeps the size of the others:
  // 1 + 14 pixels at each side against 2 + 13, and 1 + 4 above and below against 2 + 3.
  QString s = R"(
QWidget { color: %text%; }
QMainWindow, QDialog, QMessageBox { background: %window%; }
QMenuBar { background: %panel%; border-bottom: 1px solid %border%; padding: 2px 4px; }
QMenuBar::item { background: transparent; padding: 4px 12px; border-radius: 3px; }
QMenuBar::item:selected { background: %accent%; color: %accentText%; }
QMenuBar::item:pressed { background: %accent%; color: %accentText%; }
QMenu { background: %panel%; border: 1px solid %border%; padding: 4px 0; }
QMenu::item { padding: 5px 32px 5px 28px; background: transparent; }
QMenu::item:selected { background: %accent%; color: %accentText%; }
QMenu::item:disabled { color: %dimText%; }
QMenu::separator { height: 1px; background: %border%; margin: 4px 10px; }
QMenu::indicator { width: 14px; height: 14px; margin-left: 8px; }
QMenu::icon { padding-left: 8px; }
QMenu::right-arrow { width: 8px; height: 8px; margin-right: 8px; }
QToolTip { color: %hintText%; background: %hintBack%; border: 1px solid %hintBorder%; padding: 3px; }
QStatusBar, QFrame#Panel2 { background: %panel%; border-top: 1px solid %border%; }
QFrame#Panel1 { background: %panel%; border-bottom: 1px solid %border%; }
QLabel { background: transparent; }
QProgressBar { background: %base%; border: 1px solid %border%; border-radius: 3px; text-align: center; height: 12px; }
QProgressBar::chunk { background: %accent%; border-radius: 2px; }
QPushButton { background: %button%; border: 1px solid %border%; border-radius: 3px; padding: 4px 14px; min-height: 16px; }
QPushButton:hover { background: %buttonHover%; border-color: %focus%; }
QPushButton:focus { border-color: %focus%; }
QPushButton:default { border: 2px solid %accent%; padding: 3px 13px; }
QPushButton:pressed { background: %accent%; color: %accentText%; border-color: %accent%; }
QPushButton:disabled { color: %dimText%; background: %window%; }
QLineEdit, QPlainTextEdit, QTextEdit {
  background: %base%; border: 1px solid %border%; border-radius: 2px; padding: 0 2px;
  selection-background-color: %accent%; selection-color: %accentText%; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %focus%; }
QLineEdit:disabled { color: %dimText%; }
QAbstractSpinBox > QLineEdit, QComboBox > QLineEdit { border: none; background: transparent; padding: 0; }
QSpinBox, QComboBox { selection-background-color: %accent%; selection-color: %accentText%; }
QComboBox QAbstractItemView { background: %base%; border: 1px solid %border%; selection-background-color: %accent%; selection-color: %accentText%; outline: 0; }
QListWidget, QListView, QTreeView, QTableWidget, QTableView {
  background: %base%; border: 1px solid %border%; border-radius: 2px;
  selection-background-color: %accent%; selection-color: %accentText%; }
QListWidget:focus, QListView:focus, QTableWidget:focus, QTableView:focus { border-color: %focus%; }
QHeaderView::section { background: %panel%; border: none; border-right: 1px solid %border%; border-bottom: 1px solid %border%; padding: 3px 6px; }
QTableCornerButton::section { background: %panel%; border: none; }
QScrollArea { background: %base%; border: none; }
QScrollBar:vertical { background: %base%; width: 12px; margin: 0; }
QScrollBar:horizontal { background: %base%; height: 12px; margin: 0; }
QScrollBar::handle { background: %border%; border-radius: 4px; min-height: 24px; min-width: 24px; margin: 2px; }
QScrollBar::handle:hover { background: %dimText%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider { min-height: 18px; }
QSlider::groove:horizontal { height: 4px; background: %groove%; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %accent%; border-radius: 2px; }
QSlider::handle:horizontal { background: %accent%; border: 2px solid %base%; width: 10px; margin: -6px 0; border-radius: 7px; }
QSlider::groove:vertical { width: 4px; background: %groove%; border-radius: 2px; }
QSlider::add-page:vertical { background: %accent%; border-radius: 2px; }
QSlider::handle:vertical { background: %accent%; border: 2px solid %base%; height: 10px; margin: 0 -6px; border-radius: 7px; }
QSlider::handle:hover { background: %focus%; }
QSlider::handle:focus { border-color: %focus%; }
QSlider::handle:disabled { background: %dimText%; }
QCheckBox, QRadioButton { spacing: 6px; background: transparent; }
QCheckBox:disabled, QRadioButton:disabled { color: %dimText%; }
QGroupBox { border: 1px solid %border%; border-radius: 3px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }
)";
  s.replace("%window%", c.window).replace("%panel%", c.panel).replace("%base%", c.base);
  s.replace("%text%", c.text).replace("%dimText%", c.dimText).replace("%accentText%", c.accentText);
  s.replace("%accent%", c.accent).replace("%border%", c.border).replace("%buttonHover%", c.buttonHover);
  s.replace("%button%", c.button).replace("%focus%", c.focus).replace("%groove%", c.groove);
  s.replace("%hintBack%", QColor(kHintBack).name()).replace("%hintText%", QColor(kHintText).name());
  s.replace("%hintBorder%", QColor(kHintBorder).name());
  return s;
}

// The palette the program's own style draws from. Mid is the controls'
// frame, Highlight the accent, Link the focus colour.
QPalette PaletteFor(const StyleColours& c) {
  // Setting a role without a group sets it for the active, inactive and disabled groups alike. The
  // disabled colours therefore have to be set after the general ones, at the end, or they would be
  // overwritten.
  QPalette p;
  const QColor window(c.window), text(c.text), dim(c.dimText), border(c.border);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(c.base));
  p.setColor(QPalette::AlternateBase, QColor(c.panel));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::BrightText, QColor(c.accentText));
  p.setColor(QPalette::Button, QColor(c.button));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Light, QColor(c.buttonHover));
  p.setColor(QPalette::Midlight, QColor(c.buttonHover));
  p.setColor(QPalette::Mid, border);
  // A factor of 130 divides the brightness by 1.3: a border with a value of 86 comes out at about
  // 66.
  p.setColor(QPalette::Dark, border.darker(130));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  p.setColor(QPalette::Highlight, QColor(c.accent));
  p.setColor(QPalette::HighlightedText, QColor(c.accentText));
  p.setColor(QPalette::Link, QColor(c.focus));
  p.setColor(QPalette::LinkVisited, QColor(c.focus));
  p.setColor(QPalette::ToolTipBase, QColor(kHintBack));
  p.setColor(QPalette::ToolTipText, QColor(kHintText));
  // MarkFrame also reads this role, as the outline of empty check boxes and radio marks on the
  // dark styles.
  p.setColor(QPalette::PlaceholderText, dim);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dim);
  // A checked box or radio mark that is disabled is drawn in this colour, so it loses the accent
  // but still shows its state.
  p.setColor(QPalette::Disabled, QPalette::Highlight, border);
  return p;
}

// Gives the colour set of an exact, case-sensitive name, or null for any other. The sets are
// constants, so the pointer stays valid for the whole run.
const StyleColours* ColoursOf(const QString& name) {
  if (name == kStyleCharcoal) return &kCharcoal;
  if (name == kStyleEmerald) return &kEmerald;
  if (name == kStyleObsidian) return &kObsidian;
  return nullptr;
}

// The name of the last style applied. It is empty until SetApplicationStyle first succeeds, and a
// failed call leaves it alone.
QString g_active;

// Fusion with the program's hint timing and its own marks: check boxes,
// radio marks, arrows and focus frames in the palette's frame, accent and
// focus colours, which Fusion would shade from the window colour and so
// lose against a dark background.
class QuillStyle : public QProxyStyle {
 public:
  // The proxy takes ownership of the Fusion style and passes on to it whatever the overrides below
  // do not handle.
  QuillStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // The cases that return replace Fusion's drawing completely. Any other element leaves the
    // switch and goes to the base style.
    switch (element) {
      case PE_IndicatorCheckBox:
      case PE_IndicatorItemViewItemCheck:
        DrawCheckBox(option, painter);
        return;
      case PE_IndicatorRadioButton:
        DrawRadio(option, painter);
        return;
      case PE_IndicatorMenuCheckMark:
        DrawMenuCheck(option, painter);
        return;
      case PE_FrameFocusRect:
        DrawFocus(option, painter);
        return;
      case PE_IndicatorArrowDown:
      case PE_IndicatorArrowUp:
      case PE_IndicatorArrowLeft:
      case PE_IndicatorArrowRight:
      // The plus and minus symbols of a spin box are drawn as chevrons too, plus pointing up and
      // minus pointing down.
      case PE_IndicatorSpinUp:
      case PE_IndicatorSpinDown:
      case PE_IndicatorSpinPlus:
      case PE_IndicatorSpinMinus:
        DrawArrow(element, option, painter);
        return;
      default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  // Spin boxes and drop-down boxes as flat fields: the field colour, the
  // control frame (the focus colour while focused or hovered), and a button
  // strip with its chevrons behind a thin rule.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control == CC_SpinBox) {
      // The cast gives null when the option is of another type, and the control then falls through
      // to the base style at the end.
      if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
        DrawField(option, painter, spin->frame);
        if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
          // The base style decides where the buttons lie. Only the painting is changed here, so
          // clicks and drawing keep to the same rectangles.
          const QRect up = subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget);
          const QRect down = subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
          // Both buttons share one strip, highlighted as a whole when either is active. The field
          // has to be drawn before it, as its fill would cover the strip.
          DrawButtonStrip(option, painter, up.united(down), spin->activeSubControls & (SC_SpinBoxUp | SC_SpinBoxDown));
          painter->setPen(option->palette.color(QPalette::Mid));
          painter->drawLine(down.left() + 2, down.top(), down.right() - 2, down.top());
          // Copies only the common part of the option, with its palette, state and rectangle,
          // which is all that DrawArrow reads.
          QStyleOption arrow(*option);
          arrow.state = option->state;
          if (!(spin->stepEnabled & QAbstractSpinBox::StepUpEnabled)) arrow.state &= ~State_Enabled;
          arrow.rect = up;
          DrawArrow(PE_IndicatorArrowUp, &arrow, painter);
          // The state is taken afresh because the up arrow may have cleared the enabled flag. At
          // the maximum value, for example, the up chevron is dimmed while the down chevron keeps
          // its full colour.
          arrow.state = option->state;
          if (!(spin->stepEnabled & QAbstractSpinBox::StepDownEnabled)) arrow.state &= ~State_Enabled;
          arrow.rect = down;
          DrawArrow(PE_IndicatorArrowDown, &arrow, painter);
        }
        return;
      }
    }
    if (control == CC_ComboBox) {
      if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
        DrawField(option, painter, combo->frame);
        const QRect button = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
        DrawButtonStrip(option, painter, button, combo->activeSubControls & SC_ComboBoxArrow);
        // Here the state is passed on unchanged: a drop-down box has a single arrow, which is
        // dimmed only together with the whole control.
        QStyleOption arrow(*option);
        arrow.rect = button;
        DrawArrow(PE_IndicatorArrowDown, &arrow, painter);
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  // The message boxes' icons: a round badge with its sign, in the accent
  // colour for questions and information, amber for warnings, red for errors.
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    switch (icon) {
      case SP_MessageBoxQuestion:
      case SP_MessageBoxInformation:
      case SP_MessageBoxWarning:
      case SP_MessageBoxCritical: return BadgeIcon(icon);
      default: return QProxyStyle::standardIcon(icon, option, widget);
    }
  }

  static constexpr int kHintPauseMs = 500;

 private:
  // Paints the badge separately at four sizes, so that the icon has a sharp picture near the size
  // asked for. The accent is read from the application palette at the time of the call, so an icon
  // already handed out keeps its old colour after a style change.
  static QIcon BadgeIcon(StandardPixmap kind) {
    QIcon icon;
    for (int side : {16, 32, 48, 64}) {
      QPixmap pixmap(side, side);
      pixmap.fill(Qt::transparent);
      QPainter g(&pixmap);
      g.setRenderHint(QPainter::Antialiasing);
      QColor fill = QApplication::palette().color(QPalette::Highlight);
      // The question mark and the accent are the starting values. Information changes only the
      // sign, while warnings and errors change both sign and colour.
      QString sign = "?";
      if (kind == SP_MessageBoxInformation) sign = "i";
      if (kind == SP_MessageBoxWarning) {
        fill = QColor(0xD9, 0x8E, 0x1A);
        sign = "!";
      }
      if (kind == SP_MessageBoxCritical) {
        fill = QColor(0xC6, 0x3B, 0x3B);
        sign = QChar(0x00D7);  // the multiplication sign
      }
      // The margin leaves room for the shadow below. At 32 pixels the disc spans 1.92 to 30.08,
      // and the shadow, moved down by 0.96, ends at 31.04, still inside the pixmap.
      const QRectF disc(side * 0.06, side * 0.06, side * 0.88, side * 0.88);
      g.setPen(Qt::NoPen);
      // The darker disc is painted first, so that only a thin crescent of it shows under the lower
      // edge.
      g.setBrush(fill.darker(125));
      g.drawEllipse(disc.translated(0, side * 0.03));
      g.setBrush(fill);
      g.drawEllipse(disc);
      QFont f("DejaVu Sans");
      // Sized in pixels and not in points, so the sign keeps its proportion to the badge whatever
      // the screen resolution: 32 * 0.62 rounds to 20.
      f.setPixelSize(qRound(side * 0.62));
      f.setBold(true);
      g.setFont(f);
      g.setPen(Qt::white);
      g.drawText(disc, Qt::AlignCenter, sign);
      // Painting has to end before the pixmap is handed to the icon.
      g.end();
      icon.addPixmap(pixmap);
    }
    return icon;
  }

  // Paints the background of a spin box or drop-down box. Without a frame only the base colour is
  // filled in. The painter's state is saved and restored, so the pen, brush and smoothing set here
  // do not leak into later drawing.
  static void DrawField(const QStyleOption* o, QPainter* g, bool framed) {
    const QPalette& p = o->palette;
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    // A disabled field keeps the plain frame even with the mouse over it.
    const bool hot = Enabled(o) && (o->state & (State_HasFocus | State_MouseOver));
    g->setPen(framed ? QPen(hot ? p.color(QPalette::Link) : p.color(QPalette::Mid), 1.0) : QPen(Qt::NoPen));
    g->setBrush(p.color(QPalette::Base));
    // The half-pixel inset puts the one-pixel pen on pixel centres. For a field 100 wide the
    // outline runs from 0.5 to 99.5 and covers the first and last pixel columns without blurring.
    g->drawRoundedRect(QRectF(o->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    g->restore();
  }

  // Paints the area behind the chevrons. The callers derive the pressed flag from the active
  // sub-controls; apart from that, the mouse anywhere over an enabled control lights the strip.
  // The fill stays one pixel short of the top, right and bottom, which leaves the field's frame
  // visible.
  static void DrawButtonStrip(const QStyleOption* o, QPainter* g, const QRect& strip, bool pressed) {
    const QPalette& p = o->palette;
    g->save();
    if (pressed || (Enabled(o) && (o->state & State_MouseOver)))
      g->fillRect(strip.adjusted(0, 1, -1, -1), p.color(QPalette::Light));
    g->setPen(p.color(QPalette::Mid));
    // The dividing rule stops three pixels short at each end, so it does not touch the frame.
    g->drawLine(strip.left(), strip.top() + 3, strip.left(), strip.bottom() - 3);
    g->restore();
  }

  static bool Enabled(const QStyleOption* o) { return (o->state & State_Enabled) != 0; }
  // Does not look at the enabled flag; the callers test that as well before they use the focus
  // colour.
  static bool Hot(const QStyleOption* o) { return (o->state & (State_MouseOver | State_HasFocus)) != 0; }

  // The frame of an empty check box or radio mark: a step away from the
  // field's colour, lighter on the dark styles and darker on the light one
  // (told by the text, which the style sheets leave alone where they make a
  // control's background transparent).
  static QColor MarkFrame(const QPalette& p) {
    // Text lightness tells the styles apart: it is 220 for both dark styles and about 39 for the
    // light one, well to either side of 128.
    const QColor mid = p.color(QPalette::Mid);
    // On the dark styles the frame takes the secondary text's grey: the
    // control frame's own colour is too close to the window to be seen.
    return p.color(QPalette::Text).lightness() > 128 ? p.color(QPalette::PlaceholderText) : mid.darker(150);
  }

  // Centres a square of at most the given side in the rectangle and shrinks it where there is less
  // room. The half pixel and the side less one keep a thin outline on whole pixels. For a 20 x 18
  // rectangle at the origin and a side of 14, the result starts at (3.5, 2.5) and is 13 wide.
  static QRectF Square(const QRect& r, int side) {
    const int s = std::min({side, r.width(), r.height()});
    return QRectF(r.x() + (r.width() - s) / 2 + 0.5, r.y() + (r.height() - s) / 2 + 0.5, s - 1, s - 1);
  }

  // Draws the box in three states: empty, ticked, or partly checked with a dash. The filled states
  // use the accent for both frame and face, and the mark goes on top in the colour meant for text
  // on the accent.
  static void DrawCheckBox(const QStyleOption* o, QPainter* g) {
    const QPalette& p = o->palette;
    const QRectF box = Square(o->rect, 14);
    const bool on = (o->state & State_On) != 0, partly = (o->state & State_NoChange) != 0;
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    // The disabled group is named outright, so the result does not depend on which group the
    // palette has as its current one.
    const QColor accent = Enabled(o) ? p.color(QPalette::Highlight) : p.color(QPalette::Disabled, QPalette::Highlight);
    QColor frame = Hot(o) && Enabled(o) ? p.color(QPalette::Link) : MarkFrame(p);
    // Comes after the hover choice on purpose: a filled box keeps its accent frame, and hover or
    // focus shows only on an empty one.
    if (on || partly) frame = accent;
    g->setPen(QPen(frame, 1.2));
    g->setBrush(on || partly ? accent : p.color(QPalette::Base));
    g->drawRoundedRect(box, 2.5, 2.5);
    QPen mark(p.color(QPalette::HighlightedText), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    g->setPen(mark);
    g->setBrush(Qt::NoBrush);
    const qreal x = box.x(), y = box.y(), w = box.width();
    if (on) {
      // Points are fractions of the box, with y growing downwards. In a box 13 wide the tick
      // starts at (2.86, 6.76), drops to (5.59, 9.36) and rises to (10.14, 3.9).
      const QPointF tick[] = {{x + w * 0.22, y + w * 0.52}, {x + w * 0.43, y + w * 0.72}, {x + w * 0.78, y + w * 0.30}};
      g->drawPolyline(tick, 3);
    } else if (partly) {
      g->drawLine(QPointF(x + w * 0.25, y + w * 0.5), QPointF(x + w * 0.75, y + w * 0.5));
    }
    g->restore();
  }

  // Works like DrawCheckBox, but the face keeps the field colour when chosen and only the ring and
  // the dot take the accent. There is no partly checked state.
  static void DrawRadio(const QStyleOption* o, QPainter* g) {
    const QPalette& p = o->palette;
    const QRectF box = Square(o->rect, 14);
    const bool on = (o->state & State_On) != 0;
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    const QColor accent = Enabled(o) ? p.color(QPalette::Highlight) : p.color(QPalette::Disabled, QPalette::Highlight);
    g->setPen(QPen(on ? accent : (Hot(o) && Enabled(o) ? p.color(QPalette::Link) : MarkFrame(p)), 1.2));
    g->setBrush(p.color(QPalette::Base));
    g->drawEllipse(box);
    if (on) {
      g->setPen(Qt::NoPen);
      g->setBrush(accent);
      // The two sizes are radii: 0.27 of a 13 pixel box is 3.51, a dot about 7 pixels across.
      g->drawEllipse(box.center(), box.width() * 0.27, box.height() * 0.27);
    }
    g->restore();
  }

  // The check of a checkable menu entry: a tick for check items, a dot for
  // the entries of an exclusive group; nothing while unchecked.
  static void DrawMenuCheck(const QStyleOption* o, QPainter* g) {
    // If the option is not a menu item, the general on flag decides, and the mark is then drawn as
    // a tick.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
    const bool on = item ? item->checked : (o->state & State_On) != 0;
    if (!on) return;
    const bool selected = (o->state & State_Selected) != 0;
    // A selected entry lies on the accent colour, so its mark has to switch to the matching text
    // colour to stay readable.
    const QColor ink = selected ? o->palette.color(QPalette::HighlightedText) : o->palette.color(QPalette::Text);
    const QRectF box = Square(o->rect, 12);
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    if (item && item->checkType == QStyleOptionMenuItem::Exclusive) {
      g->setPen(Qt::NoPen);
      g->setBrush(ink);
      g->drawEllipse(box.center(), 3.2, 3.2);
    } else {
      g->setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const qreal x = box.x(), y = box.y(), w = box.width();
      const QPointF tick[] = {{x + w * 0.15, y + w * 0.52}, {x + w * 0.40, y + w * 0.76}, {x + w * 0.85, y + w * 0.24}};
      g->drawPolyline(tick, 3);
    }
    g->restore();
  }

  // Draws a dotted rounded outline in the focus colour and leaves the inside untouched, so it can
  // be laid over a finished control.
  static void DrawFocus(const QStyleOption* o, QPainter* g) {
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    g->setPen(QPen(o->palette.color(QPalette::Link), 1.0, Qt::DotLine));
    g->setBrush(Qt::NoBrush);
    g->drawRoundedRect(QRectF(o->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    g->restore();
  }

  // Draws an open chevron through three points around the centre of the rectangle, with the middle
  // point as its tip. It serves both the single arrow elements and the spin and drop-down boxes
  // above.
  static void DrawArrow(PrimitiveElement e, const QStyleOption* o, QPainter* g) {
    const QRectF r = o->rect;
    // The chevron is two sides wide and one side deep. A 20 x 20 button gives a side of 5.6; a 16
    // x 10 one would give 2.8 and is raised to the minimum of 3.
    const qreal side = std::max<qreal>(3.0, std::min(r.width(), r.height()) * 0.28);
    const QPointF c = r.center();
    QPointF pts[3];
    switch (e) {
      case PE_IndicatorArrowUp:
      case PE_IndicatorSpinUp:
      case PE_IndicatorSpinPlus:
        pts[0] = {c.x() - side, c.y() + side / 2};
        pts[1] = {c.x(), c.y() - side / 2};
        pts[2] = {c.x() + side, c.y() + side / 2};
        break;
      case PE_IndicatorArrowLeft:
        pts[0] = {c.x() + side / 2, c.y() - side};
        pts[1] = {c.x() - side / 2, c.y()};
        pts[2] = {c.x() + side / 2, c.y() + side};
        break;
      case PE_IndicatorArrowRight:
        pts[0] = {c.x() - side / 2, c.y() - side};
        pts[1] = {c.x() + side / 2, c.y()};
        pts[2] = {c.x() - side / 2, c.y() + side};
        break;
      // The down arrow, the spin-down and the minus symbol end up here.
      default:
        pts[0] = {c.x() - side, c.y() - side / 2};
        pts[1] = {c.x(), c.y() + side / 2};
        pts[2] = {c.x() + side, c.y() - side / 2};
        break;
    }
    QColor ink = Enabled(o) ? o->palette.color(QPalette::ButtonText) : o->palette.color(QPalette::Disabled, QPalette::ButtonText);
    // Tested last, so on a selected row the highlighted text colour wins even over the dimmed
    // colour of a disabled arrow.
    if (o->state & State_Selected) ink = o->palette.color(QPalette::HighlightedText);
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    g->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g->setBrush(Qt::NoBrush);
    g->drawPolyline(pts, 3);
    g->restore();
  }
};

}  // namespace

// Each name listed here is one that ColoursOf knows, so a name picked from this list is found by
// SetApplicationStyle.
QStringList StyleNames() { return {kStyleCharcoal, kStyleEmerald, kStyleObsidian}; }

// An unknown name gives a default palette and no message. Nothing is applied to the application.
QPalette StylePalette(const QString& Name) {
  const StyleColours* c = ColoursOf(Name);
  return c ? PaletteFor(*c) : QPalette();
}

// An unknown name gives an empty string, which as a style sheet sets no rules.
QString StyleSheet(const QString& Name) {
  const StyleColours* c = ColoursOf(Name);
  return c ? StyleSheetFor(*c) : QString();
}

// Looks the name up before changing anything, so an unknown one shows a message and leaves the
// current look as it is. It also returns false, without a message, when no QApplication exists. On
// success the palette and the sheet are set from the same colours.
bool SetApplicationStyle(const QString& Name) {
  const StyleColours* c = ColoursOf(Name);
  if (!c) {
    Dialogs().ShowMessage(QString("Style '%1' not found").arg(Name));
    return false;
  }
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  if (!dynamic_cast<QuillStyle*>(QApplication::style())) QApplication::setStyle(new QuillStyle);
  // BadgeIcon reads its accent from this palette, so message box icons made from now on follow the
  // new style.
  QApplication::setPalette(PaletteFor(*c));
  app->setStyleSheet(StyleSheetFor(*c));
  // Recorded last, so that the name changes only once the look has been applied.
  g_active = Name;
  return true;
}

QString ActiveStyleName() { return g_active; }

// Sets nine-point DejaVu Sans for the application. The style hint asks Qt for another sans-serif
// face where that family is not installed.
void SetApplicationFont() {
  QFont f("DejaVu Sans", 9);
  f.setStyleHint(QFont::SansSerif);
  QApplication::setFont(f);
}

}  // namespace quill::app

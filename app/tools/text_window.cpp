/*
 * Keeps the widgets and the shared state rt::Form9 equal in both directions. A user's change is
 * written to the state first, then Redraw has the overlay redraw its preview and SyncFromState
 * copies the state, with whatever the overlay adjusted, back into the widgets. While syncing_ is
 * up, handlers that would answer such a copy return at once, so it does not start another redraw.
 * Showing or activating the window runs FormActivate; closing it or pressing Esc goes through
 * Closing, which takes the preview off the drawing and gives the main window its keys back.
 */
#include "app/tools/text_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSet>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/eventloop/pump.h"
#include "app/localisation/interface_texts.h"
#include "app/localisation/languages.h"
#include "app/tools/drop_down_list.h"
#include "app/tools/number_text.h"
#include "app/tools/text_overlay.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

// Empty until the program sets it; calling an empty std::function throws, so Button1Click tests it
// first.
std::function<void()> TForm9::PushDrawingToHistory;

namespace {

constexpr int kClientWidth = 502;
constexpr int kClientHeight = 228;
constexpr int kEditFontPoints = 11;
constexpr int kOpaque = 255;
constexpr int kUserDefined = 0;

// A colour number holds red in its low byte, then green, then blue: 0x804020 gives red 32, green
// 64, blue 128. ColourOf packs them in the same order; alpha is dropped.
QColor QColourOf(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
unsigned ColourOf(const QColor& q) {
  return static_cast<unsigned>(q.red()) | static_cast<unsigned>(q.green()) << 8 | static_cast<unsigned>(q.blue()) << 16;
}

// The font dialog's font as Qt's, in points.
QFont DialogFont(const rt::TextFont& f) {
  QFont q(QString::fromStdString(f.Name));
  // Qt rejects point sizes of zero or less, so such a stored size opens the dialog at 1.
  q.setPointSize(std::max(1, f.Size));
  q.setBold(f.Bold);
  q.setItalic(f.Italic);
  q.setUnderline(f.Underline);
  q.setStrikeOut(f.Strikeout);
  return q;
}
void TakeDialogFont(rt::TextFont& f, const QFont& q) {
  f.Name = q.family().toStdString();
  // pointSize is -1 for a font sized in pixels; the former size is kept then. The colour stays
  // too, since a QFont carries none.
  if (q.pointSize() > 0) f.Size = q.pointSize();
  f.Bold = q.bold();
  f.Italic = q.italic();
  f.Underline = q.underline();
  f.Strikeout = q.strikeOut();
}

// The opacity bar's picture: a checkerboard fading into solid grey.
QPixmap TransparencyPicture() {
  QPixmap pm(100, 15);
  QPainter p(&pm);
  // Squares of 5 pixels: (0, 0) gives 0 and is white, (5, 0) gives 1 and is grey, (5, 5) gives 2
  // and is white again.
  for (int y = 0; y < 15; y += 5)
    for (int x = 0; x < 100; x += 5) p.fillRect(x, y, 5, 5, ((x + y) / 5) % 2 ? QColor(204, 204, 204) : Qt::white);
  QLinearGradient g(0, 0, 100, 0);
  g.setColorAt(0, QColor(80, 80, 80, 0));
  g.setColorAt(1, QColor(80, 80, 80, 255));
  p.fillRect(0, 0, 100, 15, g);
  return pm;
}

// The main window's commands whose keys the text takes while the window
// shows: paste, copy, rotate left and right.
const QSet<QString>& SwitchedCommands() {
  static const QSet<QString> names = {"Colleruneimagedepuislepressepapier1", "Collerpressepapier1",
                                      "Copierledessindanslepressepapier1",   "Copierpressepapier1",
                                      "Rotateleft1",                         "RotLeft1",
                                      "Rotateright1",                        "RotRight1"};
  return names;
}

}  // namespace

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
  setObjectName("Form9");
  setWindowTitle("Add text");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  // The widgets must exist before SyncFromState, which uses them without a null test, and before
  // the text callback that writes into them.
  BuildWidgets();
  SyncFromState();
  RegisterWindowTexts(this, TextStep::AddText, [this](const TextTable& t, const QString& n) { ApplyTexts(t, n); });
}

void TForm9::BuildWidgets() {
  Label1 = new QLabel("Enter text:", this);
  Label1->move(8, 8);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(8, 27, 481, 22);
  QFont ef("DejaVu Sans");
  ef.setPointSize(kEditFontPoints);
  Edit1->setFont(ef);
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (syncing_) return;
    rt::Form9.Edit1 = t.toStdString();
    Redraw();
  });

  BitBtn1 = new QPushButton("  Font  ", this);
  BitBtn1->setGeometry(8, 56, 130, 27);
  BitBtn1->setCursor(Qt::PointingHandCursor);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn1Click(); }); });
  BitBtn2 = new QPushButton(" Colour", this);
  BitBtn2->setGeometry(144, 56, 90, 27);
  BitBtn2->setCursor(Qt::PointingHandCursor);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn2Click(); }); });

  TransparencyImage = new QLabel(this);
  TransparencyImage->setPixmap(TransparencyPicture());
  TransparencyImage->setGeometry(8, 96, 100, 15);
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setRange(0, kOpaque);
  TrackBar1->setValue(kOpaque);
  TrackBar1->setGeometry(4, 113, 108, 22);
  TrackBar1->setCursor(Qt::PointingHandCursor);
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) {
    if (syncing_) return;
    rt::Form9.TrackBar1.SetPosition(v);
    Edit1->setFocus();
    Edit1->setCursorPosition(Edit1->text().size());
    ProcessMessages();
    Redraw();
  });
  CheckBox1 = new QCheckBox("Add shadow", this);
  CheckBox1->setGeometry(8, 144, 300, 20);
  // clicked comes from the user only, so SyncFromState's setChecked does not reach this handler
  // and it needs no syncing_ test.
  connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
    rt::Form9.CheckBox1.Checked = on;
    Redraw();
  });

  Label2 = new QLabel("x =", this);
  Label2->move(200, 100);
  Edit2 = new QLineEdit("0", this);
  Edit2->setGeometry(224, 96, 50, 21);
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  // Starts at 280, 6 pixels after the edit ends at 274, and ends at 489, level with the right edge
  // of Edit1.
  ScrollBar1->setGeometry(264 + 16, 98, 209, 17);
  Label3 = new QLabel("y =", this);
  Label3->move(200, 126);
  Edit3 = new QLineEdit("0", this);
  Edit3->setGeometry(224, 122, 50, 21);
  ScrollBar2 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar2->setGeometry(264 + 16, 124, 209, 17);
  for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Edit3, ScrollBar1, ScrollBar2}) w->installEventFilter(this);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    rt::Form9.ScrollBar1.SetPosition(v);
    ScrollBarChanged(1);
  });
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    rt::Form9.ScrollBar2.SetPosition(v);
    ScrollBarChanged(2);
  });
  // textEdited is sent for typing and not for setText, so putting a number into the edit from code
  // does not come back here.
  connect(Edit2, &QLineEdit::textEdited, this, [this] { PositionEdited(1); });
  connect(Edit3, &QLineEdit::textEdited, this, [this] { PositionEdited(2); });

  Button1 = new QPushButton("OK", this);
  Button1->setGeometry(327, 168, 162, 49);
  Button1->setCursor(Qt::PointingHandCursor);
  connect(Button1, &QPushButton::clicked, this, [this] { GuardedCall([this] { Button1Click(); }); });
  Button3 = new QPushButton("Cancel", this);
  Button3->setGeometry(220, 180, 95, 30);
  Button3->setCursor(Qt::PointingHandCursor);
  connect(Button3, &QPushButton::clicked, this, [this] { close(); });
  Button2 = new QPushButton("Cancel", this);
  Button2->setGeometry(kClientWidth + 20, kClientHeight + 20, 75, 25);
  Button2->hide();
  connect(Button2, &QPushButton::clicked, this, [this] { close(); });

  // Built last so that its open list lies over the controls below it.
  TextLoc = new DropDownList(this, 200, 56, 273, 289, 135);
  QStringList rows;
  for (const std::string& s : rt::Form9.ComboBox1.Items) rows << QString::fromStdString(s);
  TextLoc->SetItems(rows);
  TextLoc->OnEditChanged = [this] {
    if (syncing_) return;
    GuardedCall([this] {
      // The state must hold the new row before SetTextPosition, which reads the preset from it;
      // SyncFromState then shows the resulting positions.
      rt::Form9.ComboBox1.ItemIndex = TextLoc->Row();
      rt::Form9.TextPlacement = TextLoc->Row();
      SetTextPosition();
      SyncFromState();
      if (isVisible()) Redraw();
    });
  };
}

void TForm9::SyncFromState() {
  syncing_ = true;
  const rt::TForm9State& f = rt::Form9;
  // setText moves the cursor to the end, so an equal text is left alone; otherwise typing in the
  // middle of the line would jump to its end after each letter.
  if (Edit1->text().toStdString() != f.Edit1) Edit1->setText(QString::fromStdString(f.Edit1));
  TrackBar1->setValue(f.TrackBar1.Position);
  CheckBox1->setChecked(f.CheckBox1.Checked);
  // The range goes first because a scroll bar clamps its value to the range it has: with an old
  // maximum of 100, a position of 300 set before the new maximum of 500 would stop at 100.
  ScrollBar1->setRange(f.ScrollBar1.Min, f.ScrollBar1.Max);
  ScrollBar1->setValue(f.ScrollBar1.Position);
  ScrollBar2->setRange(f.ScrollBar2.Min, f.ScrollBar2.Max);
  ScrollBar2->setValue(f.ScrollBar2.Position);
  Edit2->setText(QString::fromStdString(f.Edit2));
  Edit3->setText(QString::fromStdString(f.Edit3));
  TextLoc->SetRow(f.ComboBox1.ItemIndex);
  // The flag is lowered, not restored, so a caller that still needs it up after this must raise it
  // again, as FormActivate does.
  syncing_ = false;
}

void TForm9::Redraw() {
  GuardedCall([this] {
    RedrawTextOverlay();
    // Comes after the overlay's redraw, which may have changed the scroll minima and positions
    // that the widgets have to show.
    SyncFromState();
  });
}

void TForm9::FormActivate() {
  ActivateTextOverlay();
  SyncFromState();
  syncing_ = true;
  const int row = rt::Form9.ComboBox1.ItemIndex;
  // A row of -1 or one past the list leaves the edit as it is. The flag is up because the preset's
  // handler would otherwise place the text and redraw again.
  if (row >= 0 && row < TextLoc->List->count()) TextLoc->Edit->setText(TextLoc->List->item(row)->text());
  syncing_ = false;
  TextLoc->List->raise();
}

void TForm9::Button1Click() {
  // The order matters: the history has to receive the drawing with the final text on it, and the
  // preview must be gone before close, so that Closing has nothing left to erase.
  ApplyTextOverlay();
  if (PushDrawingToHistory) PushDrawingToHistory();
  close();
}

void TForm9::BitBtn1Click() {
  // hide does not pass through Closing, so the preview stays on the drawing and the main window's
  // keys stay off while the dialog is open. The show below runs FormActivate again.
  hide();
  ProcessMessages();
  rt::TForm9State& f = rt::Form9;
  QFont font = DialogFont(f.FontDialog1Font);
  if (Dialogs().GetFont(font)) {
    TakeDialogFont(f.FontDialog1Font, font);
    // The dialog font replaces family, size and styles of the drawing's font, which keeps its own
    // colour.
    const TColor colour = f.DrawingFont.Color;
    f.DrawingFont = f.FontDialog1Font;
    f.DrawingFont.Color = colour;
  }
  // Runs after a cancelled dialog too; the colour dialog's start colour and the stored settings
  // then simply follow the unchanged font.
  f.ColorDialog1Color = f.FontDialog1Font.Color;
  f.TextColor = static_cast<int>(f.FontDialog1Font.Color);
  f.TextFontSize = f.FontDialog1Font.Size;
  show();
  Redraw();
}

void TForm9::BitBtn2Click() {
  hide();
  ProcessMessages();
  rt::TForm9State& f = rt::Form9;
  QColor c = QColourOf(f.ColorDialog1Color);
  if (Dialogs().GetColor(c)) {
    f.ColorDialog1Color = ColourOf(c);
    // The dialog font must get the colour as well: BitBtn1Click copies the colour back from it,
    // and would otherwise bring the old one back on the next visit.
    f.FontDialog1Font.Color = f.DrawingFont.Color = f.ColorDialog1Color;
    f.TextColor = static_cast<int>(f.ColorDialog1Color);
  }
  show();
  Redraw();
}

// Changes the preset only; the scroll positions stay, so the text keeps its place and no redraw is
// needed here.
void TForm9::UserDefinedPlace() {
  rt::Form9.ComboBox1.ItemIndex = kUserDefined;
  rt::Form9.TextPlacement = kUserDefined;
  TextLoc->SetRow(kUserDefined);
}

// The caller has already put the new position into rt::Form9. Redraw ends with a sync of its own,
// so a hidden window needs only the sync.
void TForm9::ScrollBarChanged(int bar) {
  TextScrollBarMoved(bar);
  if (isVisible()) Redraw();
  else SyncFromState();
}

void TForm9::PositionEdited(int bar) {
  QLineEdit* edit = bar == 1 ? Edit2 : Edit3;
  rt::RangeControl& scroll = bar == 1 ? rt::Form9.ScrollBar1 : rt::Form9.ScrollBar2;
  const std::string text = edit->text().toStdString();
  // -1 lies outside the accepted range, so text that yields it is put back. With a maximum of 300
  // and the bar at 120, typing 45 moves the bar to 45, while 4500 turns the edit back to 120.
  const int value = NumberValue(text, -1);
  if (value >= 0 && value <= scroll.Max) {
    (bar == 1 ? rt::Form9.Edit2 : rt::Form9.Edit3) = text;
    // A number equal to the position, such as 045 for 45, only stores the text and causes no
    // redraw.
    if (scroll.Position != value) {
      scroll.SetPosition(value);
      ScrollBarChanged(bar);
    }
    return;
  }
  syncing_ = true;
  edit->setText(QString::number(scroll.Position));
  syncing_ = false;
  (bar == 1 ? rt::Form9.Edit2 : rt::Form9.Edit3) = std::to_string(scroll.Position);
}

bool TForm9::StartTextDrag(int x, int y) {
  const rt::TForm9State& f = rt::Form9;
  if (!isVisible()) return false;
  const int tw = TextWidth(f.DrawingFont, f.Edit1), th = TextHeight(f.DrawingFont, f.Edit1);
  // The text's box counts its edges on all four sides, in drawing pixels.
  if (x < f.TextLeft || x > f.TextLeft + tw || y < f.TextTop || y > f.TextTop + th) return false;
  UserDefinedPlace();
  syncing_ = true;
  TextLoc->Edit->setText(TextLoc->List->item(kUserDefined)->text());
  syncing_ = false;
  // The press point's distance from the bars' positions is kept for the whole drag: pressed at x =
  // 130 with the bar at 100 gives 30, and a move to 150 then asks for position 120.
  drag_dx_ = x - f.ScrollBar1.Position;
  drag_dy_ = y - f.ScrollBar2.Position;
  return true;
}

void TForm9::DragTextTo(int x, int y) {
  rt::TForm9State& f = rt::Form9;
  const int ox = f.ScrollBar1.Position, oy = f.ScrollBar2.Position;
  f.ScrollBar1.SetPosition(x - drag_dx_);
  f.ScrollBar2.SetPosition(y - drag_dy_);
  // Compares the positions read back from the bars, not those asked for, so a move that changes
  // neither costs no redraw.
  if (f.ScrollBar1.Position == ox && f.ScrollBar2.Position == oy) return;
  // Both bars are reported before the one Redraw; going through ScrollBarChanged would redraw
  // twice for each move.
  TextScrollBarMoved(1);
  TextScrollBarMoved(2);
  Redraw();
}

void TForm9::SwitchMainShortcuts(bool on) {
  if (on) {
    for (auto& [action, keys] : switched_off_)
      if (action) action->setShortcut(keys);
    switched_off_.clear();
    return;
  }
  // A window shown again after the font or colour dialog comes here with the keys still saved, and
  // keeps that list until Closing puts them back.
  if (!switched_off_.empty()) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != QLatin1String("Form1")) continue;
    for (QAction* a : w->findChildren<QAction*>())
      if (SwitchedCommands().contains(a->objectName()) && !a->shortcut().isEmpty()) {
        switched_off_.emplace_back(a, a->shortcut());
        a->setShortcut(QKeySequence());
      }
  }
}

// A normal close comes here twice, because QDialog::closeEvent calls reject on a visible dialog.
// The second pass finds the preview flag down and no saved keys, so it changes nothing; closing_
// stops a call that arrives while the first is still working.
void TForm9::Closing() {
  if (closing_) return;
  closing_ = true;
  if (rt::Form9.TextPreviewShown) {
    EraseTextOverlay();
    rt::host().RefreshDrawing();
  }
  rt::Form9.TextPreviewShown = false;
  SwitchMainShortcuts(true);
  closing_ = false;
}

void TForm9::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  rt::Form9.Visible = true;
  SwitchMainShortcuts(false);
  GuardedCall([this] { FormActivate(); });
}

void TForm9::closeEvent(QCloseEvent* event) {
  Closing();
  QDialog::closeEvent(event);
}

void TForm9::reject() {
  // A dialog's Esc only hides it; the preview would stay on the drawing for
  // good, with no history entry, and be saved with it.
  Closing();
  QDialog::reject();
}

void TForm9::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  rt::Form9.Visible = false;
}

void TForm9::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Qt sends ActivationChange on losing activation as well as on gaining it; isActiveWindow picks
  // out the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
    GuardedCall([this] { FormActivate(); });
}

bool TForm9::eventFilter(QObject* watched, QEvent* event) {
  const bool enterBar = event->type() == QEvent::Enter && (watched == ScrollBar1 || watched == ScrollBar2);
  const bool enterEdit = event->type() == QEvent::FocusIn && (watched == Edit2 || watched == Edit3);
  // The preset is dropped before the bar or edit can change, since a redraw with a preset still
  // selected would pull the text back to the preset's place. The event itself goes on to its
  // widget.
  if (enterBar || enterEdit) UserDefinedPlace();
  return QDialog::eventFilter(watched, event);
}

void TForm9::ApplyTexts(const TextTable& Memo, const QString& LanguageName) {
  Button1->setText(OkButtonText(LanguageName));
  setWindowTitle(Memo.Line(138));
  Label1->setText(Memo.Line(139));
  Label1->adjustSize();
  BitBtn1->setText(Memo.Line(140));
  BitBtn2->setText(Memo.Line(141));
  for (int row = 0; row < 10; ++row) {
    rt::Form9.ComboBox1.Items[static_cast<size_t>(row)] = Memo.Line(142 + row).toStdString();
    TextLoc->SetItemText(row, Memo.Line(142 + row));
  }
  CheckBox1->setText(Memo.Line(152));
  Button3->setText(Memo.Line(137));
  Button2->setText(Memo.Line(137));
  // The preset's edit shows its row in the new language.
  syncing_ = true;
  // With no preset selected (-1) row 0 is shown; an empty list gives null and leaves the edit
  // alone.
  if (QListWidgetItem* item = TextLoc->List->item(std::max(0, rt::Form9.ComboBox1.ItemIndex)))
    TextLoc->Edit->setText(item->text());
  syncing_ = false;
}

// Form9 is the window pointer here, whereas rt::Form9 is the state, which exists without a window.
void TextWindowFormActivate() {
  if (Form9) Form9->FormActivate();
}

void TextWindowButton1Click() {
  if (Form9) Form9->Button1Click();
}

void TextWindowClose() {
  if (Form9) Form9->close();
}

}  // namespace quill::app

/*
 * Shows a script in a grid and lets the user build, edit, load and save it. The table holds the
 * data and the grid is a copy of it, so edits write cells first and then redraw with ShowRow or
 * ShowTable. The table's header row is the grid's header, which makes table row n grid row n - 1;
 * SelectedRow and SelectCell translate between the two. A left click in the label column opens the
 * menu that fills the row, while a click in a value column asks for the value and then shows the
 * row in the parameters window. The Run button and Enter both go through SpeedButton1Click, which
 * arms Timer2 to start the run.
 */
#include "app/tools/script_window.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/localisation/languages.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/script_main_window.h"
#include "app/tools/window_effects.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// The language lines of the window's texts.
enum Line {
  // These numbers are passed to TextTable::Line and must stay in step with the lines of the
  // language table.
  kAutomaticContrastLine = 17,
  kNewScriptLine = 209,
  kLoadScriptLine = 210,
  kSaveScriptLine = 211,
  kAddCurrentEffectLine = 212,
  kStoreLeftLine = 213,
  kStoreRightLine = 214,
  kRetrieveLeftLine = 215,
  kRetrieveRightLine = 216,
  kSwapLine = 217,
  kRestoreSourceLine = 218,
  kResizeLeftLine = 219,
  kResizeRightLine = 220,
  kDeleteLineLine = 223,
  kInsertLineLine = 224,
  kNewScriptMsgLine = 225,
  kActionLine = 226,
  kRunScriptLine = 227,
  kInvertLine = 236,
  kNoBlankDestLine = 241,
};

// The command items of the pop-up menu, in its order.
struct CommandItem {
  // Becomes the action's object name, by which ApplyTexts finds the item again, so it must be
  // unique in the menu.
  const char* name;
  int line;
  // Goes into the row's code cell when the item is chosen; the runner goes by this and not by the
  // label.
  int code;
};
// BuildMenus makes one action for each entry and ApplyTexts gives it its text, so a new command
// needs an entry here and a case in the runner's RunCommand.
constexpr CommandItem kCommandItems[] = {
    {"Storeleftpanelimage1", kStoreLeftLine, kStoreLeftCode},
    {"Storerightpanelimage1", kStoreRightLine, kStoreRightCode},
    {"Retrievestoredimagetoleftpanel1", kRetrieveLeftLine, kRetrieveLeftCode},
    {"Retrievestoredimagetorightpanel1", kRetrieveRightLine, kRetrieveRightCode},
    {"Swapleftandrightimages1", kSwapLine, kSwapCode},
    {"Restoresourceimage1", kRestoreSourceLine, kRestoreSourceCode},
    {"Resizesourceimage1", kResizeLeftLine, kResizeLeftCode},
    {"Resizerightpanelimage1", kResizeRightLine, kResizeRightCode},
    {"Automaticcontrast1", kAutomaticContrastLine, kAutoContrastCode},
    {"Invertcolors1", kInvertLine, kInvertCode},
    {"NoBlankDest", kNoBlankDestLine, kNoBlankPageCode},
};

const char* const kResizeCaption = "Resize image";
const char* const kWidthPrompt = "x = ";
const char* const kHeightPrompt = "y = ";
const char* const kCellPrompt = "# = ";
constexpr int kGridLeft = 8, kGridTop = 8, kGridWidth = 447, kGridHeight = 449;
constexpr int kGridRowHeight = 19;
constexpr int kActionColumnLetters = 40;
constexpr int kValueColumnLetters = 4;

QString Text(const std::string& s) { return QString::fromStdString(s); }
std::string Bytes(const QString& s) { return s.toStdString(); }
// File names take the encoding Qt uses for paths, while Text and Bytes above convert cells and
// messages as UTF-8.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A menu caption without its accelerator marks ("&&" stays one "&").
QString WithoutAccelerators(const QString& caption) {
  QString out;
  for (int i = 0; i < caption.size(); ++i) {
    // A single mark is dropped, also at the very end, and a pair is taken as one step: "&Swap &&
    // go" becomes "Swap & go".
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

ParameterModel& Params() { return TheParameterModel(); }

}  // namespace

// To be called after the parameter model or the slider state was changed in code, so that the
// parameters window follows. Both the hook and the window may be absent. The runner uses it for
// its steps too.
void ShowParameters() {
  if (Params().Hooks.Changed) Params().Hooks.Changed();
  if (Form4) Form4->SyncFromState();
}

// Null until the program sets it. Meanwhile SpeedButton1Click refuses to run and ResizeItemClick
// takes its size from the source bitmap.
ScriptMainWindow* TForm14::MainWindow = nullptr;

TForm14::TForm14(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setObjectName("Form14");
  setWindowTitle("Script");
  // The order matters: BuildWidgets hands the menu bar to the layout, ShowTable fills the grid
  // made there, and SelectCell needs the grid's rows.
  BuildMenus();
  BuildWidgets();
  ShowTable();
  SelectCell(1, 0);
  // Placed at the main window's centre.
  if (parent) {
    const QRect p = parent->frameGeometry();
    move(p.center() - QPoint(width() / 2, height() / 2));
  }
  Timer1.OnTimer = [this] { Timer1Timer(); };
  // While this timer runs, StringGrid1MouseUp ignores clicks. Timer2 gets only its handler here;
  // SpeedButton1Click gives it the interval that starts it.
  Timer1.SetInterval(kScriptGuardMs);
  Timer2.OnTimer = [this] { Timer2Timer(); };
  // Registered after the widgets are built, because ApplyTexts writes to the menus, the grid's
  // header and the Run button without testing for them.
  RegisterWindowTexts(this, TextStep::Script, [this](const TextTable& t, const QString&) { ApplyTexts(t); });
}

TForm14::~TForm14() = default;

void TForm14::Delay(int Milliseconds) { app::Delay(Milliseconds); }

void TForm14::BuildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  // Keeps the menu bar inside the window on platforms that would otherwise move it to the system's
  // own menu bar.
  MainMenu1->setNativeMenuBar(false);
  const auto item = [this](QMenuBar* bar, const char* name, const char* caption, void (TForm14::*handler)()) {
    QAction* a = bar->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  Newscript1 = item(MainMenu1, "Newscript1", "New script", &TForm14::Newscript1Click);
  Loadscript1 = item(MainMenu1, "Loadscript1", "Load script", &TForm14::Loadscript1Click);
  Savescript1 = item(MainMenu1, "Savescript1", "Save script", &TForm14::Savescript1Click);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  Addcurrenteffect1 = PopupMenu1->addAction("Add current effect");
  Addcurrenteffect1->setObjectName("Addcurrenteffect1");
  connect(Addcurrenteffect1, &QAction::triggered, this, [this] { Addcurrenteffect1Click(); });
  const TextTable english = TextTable::Embedded("English");
  for (const CommandItem& c : kCommandItems) {
    QAction* a = PopupMenu1->addAction(english.Line(c.line));
    a->setObjectName(c.name);
    const int code = c.code;
    // The two resize commands must ask for a size before they can fill a row; the others need only
    // their label and code. The action is captured so that the label is taken from its caption at
    // the time of the click.
    const bool resize = code == kResizeLeftCode || code == kResizeRightCode;
    connect(a, &QAction::triggered, this, [this, a, code, resize] {
      if (resize)
        ResizeItemClick(a, code);
      else
        CommandItemClick(a, code);
    });
  }
  PopupMenu1->addSeparator();
  Deleteline1 = PopupMenu1->addAction("Delete line");
  Deleteline1->setObjectName("Deleteline1");
  connect(Deleteline1, &QAction::triggered, this, [this] { Deleteline1Click(); });
  Insertline1 = PopupMenu1->addAction("Insert line");
  Insertline1->setObjectName("Insertline1");
  connect(Insertline1, &QAction::triggered, this, [this] { Insertline1Click(); });
}

void TForm14::BuildWidgets() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->setMenuBar(MainMenu1);
  auto* client = new QWidget(this);
  client->setFixedSize(kScriptClientWidth, kScriptClientHeight);
  root->addWidget(client);

  StringGrid1 = new QTableWidget(client);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setGeometry(kGridLeft, kGridTop, kGridWidth, kGridHeight);
  StringGrid1->setColumnCount(kScriptColumns);
  // Editing in place would change only the grid's copy. Cells are changed through the prompt in
  // StringGrid1MouseUp, which writes the table first.
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  StringGrid1->horizontalHeader()->setSectionsClickable(false);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  StringGrid1->horizontalHeader()->setFixedHeight(kGridRowHeight + 2);
  // With this policy the right button arrives as ordinary mouse events and no context menu is
  // requested from a parent. The pop-up menu is opened by StringGrid1MouseUp instead.
  StringGrid1->setContextMenuPolicy(Qt::PreventContextMenu);
  // Widths in letters of the window's font; where the font is wider than
  // the grid was drawn for, the label column gives way so that the five
  // values stay in sight.
  const int letter = fontMetrics().horizontalAdvance('A');
  const int valueWidth = kValueColumnLetters * letter;
  // With a letter of 10 pixels, a frame of 1 and a scroll bar of 17 this is 447 - 2 - 17 - 200 =
  // 228, so the label column gets 228 pixels and not 400.
  const int room = kGridWidth - 2 * StringGrid1->frameWidth() - StringGrid1->verticalScrollBar()->sizeHint().width() -
                   (kLastValueColumn - kFirstValueColumn + 1) * valueWidth;
  StringGrid1->setColumnWidth(0, std::min(kActionColumnLetters * letter, room));
  for (int c = kFirstValueColumn; c <= kLastValueColumn; ++c) StringGrid1->setColumnWidth(c, valueWidth);
  // The codes are never shown.
  StringGrid1->setColumnHidden(kCodeColumn, true);
  // Both filters are needed: mouse events reach the viewport, while key presses go to the grid
  // itself.
  StringGrid1->viewport()->installEventFilter(this);
  StringGrid1->installEventFilter(this);

  SpeedButton1 = new QPushButton("Run", client);
  SpeedButton1->setObjectName("SpeedButton1");
  // The 24 are three gaps of 8 pixels: above the grid, between grid and button, and below the
  // button.
  SpeedButton1->setGeometry(kGridLeft, kGridTop + kGridHeight + 8, kGridWidth, kScriptClientHeight - kGridHeight - 24);
  SpeedButton1->setCursor(Qt::PointingHandCursor);
  SpeedButton1->setAutoDefault(false);
  QFont bold = SpeedButton1->font();
  bold.setBold(true);
  SpeedButton1->setFont(bold);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  // Ties the window to the layout's size hint, so that the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm14::ApplyTexts(const TextTable& Memo) {
  // Items are matched by object name, so the ones without an entry in the table are set by hand
  // below. Labels already written into step rows keep their old language, which does not affect a
  // run because steps are known by their codes.
  for (QAction* a : PopupMenu1->actions())
    for (const CommandItem& c : kCommandItems)
      if (a->objectName() == c.name) a->setText(Memo.Line(c.line));
  Addcurrenteffect1->setText(Memo.Line(kAddCurrentEffectLine));
  Deleteline1->setText(Memo.Line(kDeleteLineLine));
  Insertline1->setText(Memo.Line(kInsertLineLine));
  Newscript1->setText(Memo.Line(kNewScriptLine));
  Loadscript1->setText(Memo.Line(kLoadScriptLine));
  Savescript1->setText(Memo.Line(kSaveScriptLine));
  // The header word lives in the table and is therefore saved with the script. Loading a script
  // brings in the header from its file.
  Table.SetCell(0, 0, Bytes(Memo.Line(kActionLine)));
  ShowRow(0);
  SpeedButton1->setText(Memo.Line(kRunScriptLine));
  NewScriptMsg = Memo.Line(kNewScriptMsgLine);
}

// ---- The grid ----

void TForm14::ShowRow(int Row) {
  if (Row == 0) {
    QStringList headers;
    for (int c = 0; c < Table.ColCount(); ++c) headers << Text(Table.Cell(c, 0));
    StringGrid1->setHorizontalHeaderLabels(headers);
    return;
  }
  for (int c = 0; c < Table.ColCount(); ++c) {
    QTableWidgetItem* item = StringGrid1->item(Row - 1, c);
    const QString text = Text(Table.Cell(c, Row));
    // Cells get their item the first time they are shown, and the grid owns it from setItem on.
    // The flags leave out editing, and a text that has not changed is not set again.
    if (!item) {
      item = new QTableWidgetItem(text);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      StringGrid1->setItem(Row - 1, c, item);
    } else if (item->text() != text) {
      item->setText(text);
    }
  }
}

void TForm14::ShowTable() {
  // One row fewer than the table, as the header is not a grid row: 50 table rows make 49.
  // Shrinking the count also removes the items of the dropped rows.
  StringGrid1->setRowCount(Table.RowCount() - 1);
  for (int r = 0; r < Table.RowCount(); ++r) ShowRow(r);
}

// Without a current cell Qt reports -1, which becomes table row 1. The result is therefore never
// the header, and the editing commands cannot overwrite it.
int TForm14::SelectedRow() const { return std::max(StringGrid1->currentRow(), 0) + 1; }
int TForm14::SelectedColumn() const { return std::max(StringGrid1->currentColumn(), 0); }

// The header and rows past the end are ignored, so callers may pass a row without checking it
// first.
void TForm14::SelectCell(int Row, int Column) {
  if (Row < 1 || Row >= Table.RowCount()) return;
  StringGrid1->setCurrentCell(Row - 1, Column);
}

// ---- Editing ----

void TForm14::Addcurrenteffect1Click() {
  const int row = SelectedRow();
  const ParameterModel& m = Params();
  const int listRow = m.ListItemIndex;
  // Without a valid list selection the text of the model's Edit1 serves as the label.
  Table.SetCell(0, row, listRow >= 0 && listRow < kListRowCount ? m.RowTexts[static_cast<size_t>(listRow)] : m.Edit1);
  for (int slot = 0; slot < rt::kSlotCount; ++slot) {
    // A hidden slider leaves its cell empty, which a run reads as leaving that slider alone.
    // Writing every slot also removes the values of the step that stood here before.
    const bool shown = m.SlotVisible[static_cast<size_t>(slot)];
    Table.SetCell(kFirstValueColumn + slot, row,
                  shown ? std::to_string(rt::Form4.SliderOfSlot(slot).Position()) : std::string());
  }
  // This is the effect's code and not its list row; StepOfRow finds the row again through
  // getitemnumber.
  Table.SetCell(kCodeColumn, row, std::to_string(rt::Form4.EffectIndex));
  ShowRow(row);
  // From row 48 the selection moves to 49 and stays there, so the next effect added at row 49
  // overwrites that row.
  SelectCell(row < kLastAutoAdvanceRow ? row + 1 : row, SelectedColumn());
}

void TForm14::CommandItemClick(QAction* Item, int Code) {
  const int row = SelectedRow();
  // Clearing first removes the values of an earlier effect, which would otherwise stay beside the
  // command. The selection does not move on afterwards.
  Table.ClearRow(row);
  Table.SetCell(0, row, Bytes(WithoutAccelerators(Item->text())));
  Table.SetCell(kCodeColumn, row, std::to_string(Code));
  ShowRow(row);
}

void TForm14::ResizeItemClick(QAction* Item, int Code) {
  const MainWindowModel* m = MainWindow ? &MainWindow->Routines().WindowModel() : nullptr;
  QString width = QString::number(m ? m->SourceWidth : rt::Form1.Image1.Width());
  QString height = QString::number(m ? m->SourceHeight : rt::Form1.Image1.Height());
  // Cancelling either prompt leaves the row as it was, since nothing is written until both numbers
  // have passed the test below.
  if (!Dialogs().InputQuery(kResizeCaption, kWidthPrompt, width)) return;
  if (!Dialogs().InputQuery(kResizeCaption, kHeightPrompt, height)) return;
  // Text that is no number counts as 0, so "abc" is refused here together with zero and negative
  // sizes.
  if (ScriptCellValue(Bytes(width)) <= 0 || ScriptCellValue(Bytes(height)) <= 0) return;
  const int row = SelectedRow();
  // Must come before the two values, because it clears the whole row. The runner reads columns 1
  // and 2 as Value[0] and Value[1], the width and the height.
  CommandItemClick(Item, Code);
  Table.SetCell(1, row, Bytes(width));
  Table.SetCell(2, row, Bytes(height));
  ShowRow(row);
}

void TForm14::Insertline1Click() {
  // Read before the table is redrawn, so that the selection can be put back on the same row, which
  // is now the empty one.
  const int row = SelectedRow(), column = SelectedColumn();
  Table.InsertLine(row);
  // Every row below has moved and there is one more, so the whole grid is redrawn.
  ShowTable();
  SelectCell(row, column);
}

void TForm14::Deleteline1Click() {
  const int row = SelectedRow(), column = SelectedColumn();
  Table.DeleteLine(row);
  // The row count stays the same, but the rows below have moved up, so one ShowRow would not be
  // enough.
  ShowTable();
  SelectCell(row, column);
}

void TForm14::Newscript1Click() {
  if (!Dialogs().Confirm(NewScriptMsg, QString(), MessageIcon::Question)) return;
  Table.ClearSteps();
  ShowTable();
  SelectCell(1, 0);
}

void TForm14::Savescript1Click() {
  // This window stays on top of others and could cover the file dialog. Processing messages lets
  // it disappear before the dialog opens.
  hide();
  ProcessMessages();
  int filter = 1;
  const QString name = Dialogs().GetSaveFileNameAndFilter(QString(), QString(), kScriptFileFilter, "qls", filter);
  if (!name.isEmpty()) {
    std::string error;
    if (!SaveScriptFile(PathBytes(name), Table, &error)) Dialogs().ShowMessage(Text(error));
  }
  // Reached after a save, a failure and a cancelled dialog alike; without it the window would
  // remain hidden.
  TheWindowEffects().ShowTopMostNoActivate(*this);
}

void TForm14::Loadscript1Click() {
  hide();
  ProcessMessages();
  const QString name = Dialogs().GetOpenFileName(QString(), QString(), kScriptFileFilter);
  if (!name.isEmpty()) {
    // Read into a table of its own: the grid changes only for a whole script.
    ScriptTable loaded;
    std::string error;
    if (LoadScriptFile(PathBytes(name), loaded, &error)) {
      // The whole table is replaced, row count included, so ShowTable has to set the grid's count
      // anew.
      Table = std::move(loaded);
      ShowTable();
      SelectCell(1, 0);
    } else {
      Dialogs().ShowMessage(Text(error));
    }
  }
  // The release of a double-click in the dialog reaches the grid.
  Timer1.SetInterval(kScriptLoadGuardMs);
  TheWindowEffects().ShowTopMostNoActivate(*this);
}

// Interval 0 stops the timer, which makes it fire once and opens the grid to clicks again.
void TForm14::Timer1Timer() { Timer1.SetInterval(0); }

void TForm14::StringGrid1MouseUp(Qt::MouseButton Button, QPoint Screen) {
  // An interval above 0 means the guard is still on. Clicks during a run are dropped too, since
  // the runner moves the selection itself.
  if (Timer1.Interval() > 0 || Running()) return;
  // The press before this release has already made the clicked cell current, so the selection
  // tells which cell was meant.
  const int row = SelectedRow(), column = SelectedColumn();
  if (column == 0 && Button == Qt::LeftButton) {
    PopupMenu1->popup(Screen);
    return;
  }
  if (column >= kFirstValueColumn && column <= kCodeColumn) {
    QString cell = Text(Table.Cell(column, row));
    // Cancelling keeps the old text, but the parameters window is brought to this row all the
    // same.
    if (Dialogs().InputQuery(QString(), kCellPrompt, cell)) {
      Table.SetCell(column, row, Bytes(cell));
      ShowRow(row);
    }
    // The parameters window shows the row's effect with the row's values.
    ParameterModel& m = Params();
    const int code = ScriptCellValue(Table.Cell(kCodeColumn, row));
    // A command code, or an effect code no list row shows, leaves the list selection where it was.
    if (code < 100) {
      const int listRow = getitemnumber(code);
      if (listRow >= 0) m.ListItemIndex = listRow;
    }
    // The effect is chosen first and its values set afterwards, in the same order as
    // RunEffectStep. Empty cells leave their sliders as the choice of the effect left them.
    ListBox1Click(m, m.ListItemIndex);
    for (int slot = 0; slot < rt::kSlotCount; ++slot) {
      const std::string& value = Table.Cell(kFirstValueColumn + slot, row);
      if (!value.empty()) rt::Form4.SliderOfSlot(slot).SetPosition(ScriptCellValue(value));
    }
    ShowParameters();
  }
  // Returns to the label column after a value was edited, and after a click there with a button
  // other than the left.
  SelectCell(row, 0);
}

// ---- Window events ----

void TForm14::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Puts the window back on top when the flag was lost; with the flag set there is nothing to do.
  // changeEvent makes the same test on activation.
  if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) TheWindowEffects().ShowTopMostNoActivate(*this);
}

void TForm14::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The parameters window docks on the right of this one while it is moved.
  if (Form4 && isActiveWindow()) TheWindowEffects().DockOnRightOf(*Form4, *this);
}

void TForm14::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
      !windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    TheWindowEffects().ShowTopMostNoActivate(*this);
}

void TForm14::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Needs no test for a run in progress, because SpeedButton1Click refuses a second one itself.
    SpeedButton1Click();
    return;
  }
  // Esc closes the window, as it does the program's other windows; during a
  // run it belongs to the stop question.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (!Running()) close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TForm14::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(event);
    StringGrid1MouseUp(e->button(), e->globalPosition().toPoint());
    // False lets the grid finish its own handling of the release. By then StringGrid1MouseUp has
    // returned, including any prompt it showed.
    return false;
  }
  if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SpeedButton1Click();
      // True ends the key here. Passed on, it could travel up to keyPressEvent and ask for a run a
      // second time.
      return true;
    }
    // A cell being edited has its own editor, which takes its Esc to end
    // the edit; one that reaches the grid closes the window.
    if (key == Qt::Key_Escape) {
      // Goes through the window's own handler so that its tests for modifiers and for a run in
      // progress apply here as well.
      keyPressEvent(static_cast<QKeyEvent*>(event));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quill::app

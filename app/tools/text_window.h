// The window that adds a text to the drawing: the text, its font, colour,
// shadow and opacity, and its place (ten presets, two scroll bars, or a
// drag on the drawing). While it is open the text lies on the drawing as a
// removable preview that follows every change; OK writes it for good and
// pushes the drawing to the history, Cancel or closing removes it. Its
// values live in the core as rt::Form9; the drawing is text_overlay.h's.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <functional>
#include <utility>
#include <vector>

#include "app/localisation/text_table.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;

namespace quill::app {

class DropDownList;

class TForm9 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm9(QWidget* parent = nullptr);

  // The main window's push of the drawing to the history (kind 2), set by
  // the program; nothing while unset.
  static std::function<void()> PushDrawingToHistory;

  // Prepares font, colour and place and shows the first preview.
  void FormActivate();
  // Writes the text onto the drawing for good, pushes it to the history and
  // closes the window.
  void Button1Click();
  // The font and colour dialogs (the window steps aside for them).
  void BitBtn1Click();
  void BitBtn2Click();
  // The widgets from rt::Form9.
  void SyncFromState();
  void ApplyTexts(const TextTable& Memo, const QString& LanguageName);

  // The drawing pane's text drag: a press at drawing pixel (x, y) on the
  // text starts one (true); moves put the text's corner where the press
  // point's offset says.
  bool StartTextDrag(int x, int y);
  void DragTextTo(int x, int y);

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  DropDownList* TextLoc = nullptr;  // TextLocEdit, DownArrow, ComboBox1
  QLabel* TransparencyImage = nullptr;
  QSlider* TrackBar1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel *Label2 = nullptr, *Label3 = nullptr;
  QLineEdit *Edit2 = nullptr, *Edit3 = nullptr;
  QScrollBar *ScrollBar1 = nullptr, *ScrollBar2 = nullptr;
  QPushButton *Button1 = nullptr, *Button3 = nullptr, *Button2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc: the same way out as Cancel, so the preview goes with the window.
  void reject() override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void Redraw();
  // The place becomes the user's own (the preset list to row 0).
  void UserDefinedPlace();
  // An x or y edit typed: a number in range moves its scroll bar, anything
  // else is put back to the bar's position.
  void PositionEdited(int bar);
  void ScrollBarChanged(int bar);
  // The main window's Ctrl+V, Ctrl+C, L and R off while the window shows,
  // so that typing reaches the text; back on when it closes.
  void SwitchMainShortcuts(bool on);
  // Erases a shown preview and puts the shortcuts back (every way out).
  void Closing();

  bool syncing_ = false;
  bool closing_ = false;
  int drag_dx_ = 0, drag_dy_ = 0;
  std::vector<std::pair<QAction*, QKeySequence>> switched_off_;
};

// The text step of the final composition and of the main window's close,
// as plain functions of the window (nothing happens while it does not
// exist): its activation, its OK, its closing.
void TextWindowFormActivate();
void TextWindowButton1Click();
void TextWindowClose();

}  // namespace quill::app

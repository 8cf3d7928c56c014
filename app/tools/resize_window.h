// The window that gives the source picture a new size: in pixels or in
// percent of the current size, with the aspect ratio kept or not, or the
// desktop's size. OK resizes the source and the drawing, starts the live
// preview again on the new picture and pushes both to the history; nothing
// else here changes a picture. The arithmetic is resize_model.h's.
#pragma once

#include <QDialog>
#include <QSize>
#include <functional>

#include "app/localisation/text_table.h"
#include "app/tools/resize_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace quill::app {

class TForm10 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm10(QWidget* parent = nullptr);

  // The main window's resize of both pictures, set by the program; nothing
  // while unset.
  static std::function<void(int Width, int Height)> ResizeSource;
  // The whole virtual desktop's size (tests give another).
  static std::function<QSize()> DesktopSize;

  // Reads the size, resizes both pictures, restarts the live preview,
  // writes the status label and pushes source and drawing.
  void Button1Click();
  void Button2Click();  // Cancel
  void CheckBox1Click();
  void CheckBox2Click();

  QLabel* logo = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
  QScrollBar *ScrollBar1 = nullptr, *ScrollBar2 = nullptr;
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;

  // The caption while the window is hidden.
  QString SavedCaption;
  ResizeModel Model;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void FormActivate();
  // The edits' texts into the model; the model's fields onto the widgets.
  void TakeEdits();
  void ShowFields();
  void Edited(QLineEdit* edit);
  void ApplyTexts(const TextTable& Memo, const QString& LanguageName);

  bool syncing_ = false;
};

}  // namespace quill::app

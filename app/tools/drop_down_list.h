// The drop-down lists of the frames and text windows: a read-only edit
// showing the chosen row, an arrow beside it, and a list under them that
// opens on a press on the edit or a click on the arrow, selects the row
// under the mouse as it moves, copies the clicked row into the edit and
// closes when clicked or left. Rows are painted in the colours of the
// window style in use.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QLineEdit;
class QListWidget;
class QToolButton;
class QWidget;

namespace quill::app {

class DropDownList : public QObject {
 public:
  // The three widgets on `parent`: the edit at (x, y) of editWidth x 19,
  // the arrow right of it, the list of listWidth x listHeight under it.
  DropDownList(QWidget* parent, int x, int y, int editWidth, int listWidth, int listHeight);

  void SetItems(const QStringList& items);
  QStringList Items() const;
  // The row a pick or code selected; the edit shows its text only once
  // PickRow or a click copies it.
  int Row() const;
  void SetRow(int row);
  // Selects the row and puts its text into the edit (its change runs
  // OnEditChanged when the text differs).
  void PickRow(int row);
  void SetItemText(int row, const QString& text);
  void Open();
  void Close();
  bool IsOpen() const;

  QLineEdit* Edit = nullptr;
  QToolButton* Arrow = nullptr;
  QListWidget* List = nullptr;
  // The edit's text changed (after a pick, or from code).
  std::function<void()> OnEditChanged;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quill::app

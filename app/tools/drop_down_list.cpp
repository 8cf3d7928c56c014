/*
 * Builds a drop-down from a read-only line edit, an arrow button and a list that are all children
 * of the same parent widget. A press on the edit or a click on the arrow shows the list; the event
 * filter on the list's viewport then moves the highlight with the mouse, copies the chosen text
 * into the edit on release and hides the list. Code outside learns of a choice through the edit's
 * textChanged signal, which calls OnEditChanged if it is set. The list's current row and the
 * edit's text are separate state, and only some methods change both.
 */
#include "app/tools/drop_down_list.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "app/main/styles.h"

namespace quill::app {

namespace {

constexpr int kEditHeight = 19;
constexpr int kArrowWidth = 17;
constexpr int kRowHeight = 13;
constexpr int kRowTextPixels = 11;

// Rows in the colours of the style in use, each text at its row's corner.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The highlight follows the list's current row, not the selection state in option, so hovering
    // recolours rows by moving the current row.
    const bool selected = index.row() == list_->currentRow();
    const QString style = ActiveStyleName();
    const bool light = style == kStyleEmerald || style == kStyleObsidian;
    QColor back, text;
    if (light) {
      back = selected ? QColor(0xFF, 0xE9, 0x96) : QColor(0xFF, 0xF9, 0xFF);
      text = Qt::black;
    } else {
      back = selected ? QColor(0x5F, 0x5F, 0x5F) : QColor(0x23, 0x23, 0x23);
      text = selected ? QColor(Qt::white) : QColor(192, 192, 192);
    }
    p->save();
    p->fillRect(option.rect, back);
    QFont f = option.font;
    f.setPixelSize(kRowTextPixels);
    p->setFont(f);
    p->setPen(text);
    p->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(list_->width(), kRowHeight);
  }

 private:
  QListWidget* list_;
};

}  // namespace

DropDownList::DropDownList(QWidget* parent, int x, int y, int editWidth, int listWidth, int listHeight)
    : QObject(parent) {
  Edit = new QLineEdit(parent);
  Edit->setReadOnly(true);
  Edit->setCursor(Qt::PointingHandCursor);
  Edit->setGeometry(x, y, editWidth, kEditHeight);
  Edit->setFocusPolicy(Qt::NoFocus);
  Edit->installEventFilter(this);
  Arrow = new QToolButton(parent);
  Arrow->setArrowType(Qt::DownArrow);
  Arrow->setCursor(Qt::PointingHandCursor);
  // The arrow overlaps the edit by one pixel: with x = 10 and editWidth = 100 it starts at 109, on
  // the edit's last column.
  Arrow->setGeometry(x + editWidth - 1, y, kArrowWidth, kEditHeight);
  Arrow->setFocusPolicy(Qt::NoFocus);
  List = new QListWidget(parent);
  List->setGeometry(x, y + kEditHeight - 2, listWidth, listHeight);
  List->setItemDelegate(new RowDelegate(List));
  // Without tracking, moves would arrive only while a button is held, and the highlight would not
  // follow a plain hover.
  List->setMouseTracking(true);
  List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse events of an item view go to its viewport, so the filter has to sit there.
  List->viewport()->installEventFilter(this);
  List->hide();
  connect(Arrow, &QToolButton::clicked, this, [this] { Open(); });
  // The signal also fires for setText from code, so PickRow reaches OnEditChanged too, but not
  // when the text stays the same.
  connect(Edit, &QLineEdit::textChanged, this, [this] {
    if (OnEditChanged) OnEditChanged();
  });
}

void DropDownList::SetItems(const QStringList& items) {
  // Read before clear(), which loses the current row. Row 4 is not restored when only 3 items come
  // in, and the edit's text is untouched either way.
  const int row = Row();
  List->clear();
  List->addItems(items);
  if (row >= 0 && row < items.size()) List->setCurrentRow(row);
}

QStringList DropDownList::Items() const {
  QStringList items;
  for (int i = 0; i < List->count(); ++i) items << List->item(i)->text();
  return items;
}

int DropDownList::Row() const { return List->currentRow(); }

void DropDownList::SetRow(int row) { List->setCurrentRow(row); }

void DropDownList::PickRow(int row) {
  SetRow(row);
  if (QListWidgetItem* item = List->item(row)) Edit->setText(item->text());
}

void DropDownList::SetItemText(int row, const QString& text) {
  // Only the list entry changes; the edit keeps its text even when this row is the current one.
  if (QListWidgetItem* item = List->item(row)) item->setText(text);
}

void DropDownList::Open() {
  List->show();
  // The list is a sibling of the parent's other widgets, so it must be raised to cover those
  // stacked above it.
  List->raise();
}

void DropDownList::Close() { List->hide(); }

bool DropDownList::IsOpen() const { return List->isVisible(); }

bool DropDownList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit && event->type() == QEvent::MouseButtonPress) {
    Open();
    return true;
  }
  if (watched == List->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Hovering highlights only once some row is current; with none, the list stays unmarked
        // until a release picks one.
        if (List->currentRow() >= 0)
          if (QListWidgetItem* item = List->itemAt(p)) {
            List->setCurrentItem(item);
            List->viewport()->update();
          }
        return false;
      }
      case QEvent::MouseButtonRelease: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QListWidgetItem* item = List->itemAt(p)) List->setCurrentItem(item);
        // A release on blank space still takes the current row, and with no current row the edit
        // stays as it was. The text is set before Close(), so OnEditChanged runs while the list is
        // still open.
        if (QListWidgetItem* item = List->currentItem()) Edit->setText(item->text());
        Close();
        return true;
      }
      case QEvent::Leave:
        // Leaving hides the list without touching the edit, while the current row stays where
        // hovering put it.
        Close();
        return false;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quill::app

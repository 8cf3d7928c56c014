/*
 * Builds the notice dialog with the English and the French text in two read-only boxes at the same
 * place, and decides at each showing which of them is visible. The texts are read once, in the
 * constructor, while the language is asked for in showEvent.
 */
#include "app/localisation/notice_window.h"

#include <QPlainTextEdit>

#include "app/localisation/languages.h"
#include "app/localisation/repository.h"
#include "app/windows.h"

namespace quill::app {

namespace {

constexpr int kClientWidth = 650, kClientHeight = 211;

// Takes the repository's copy when there is one and the embedded resource otherwise, so the window
// also works without a repository.
QString NoticeText(bool french) {
  const TextTable embedded = TextTable::FromResource(french ? ":/notice/French.txt" : ":/notice/English.txt");
  const TextTable& t = Repository ? (french ? Repository->FrenchNotice : Repository->EnglishNotice) : embedded;
  return t.Lines().join('\n');
}

QPlainTextEdit* NoticeMemo(QWidget* parent, bool french) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(french ? "Memo1" : "Memo2");
  // Ends at x 633 and y 201, inside the client area of 650 by 211.
  memo->setGeometry(8, 8, 625, 193);
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFocusPolicy(Qt::NoFocus);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setPlainText(NoticeText(french));
  return memo;
}

}  // namespace

TCopyright::TCopyright(QWidget* parent) : QDialog(parent) {
  setObjectName("Copyright");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  // The notice keeps its own quiet look in every window style.
  setStyleSheet("QDialog { background: #f0f0f0; }"
                "QPlainTextEdit { background: #f0f0f0; color: #606060; border: none;"
                " font-family: 'Arial'; font-size: 12px; }");
  Memo2 = NoticeMemo(this, false);
  Memo1 = NoticeMemo(this, true);
  Memo1->hide();
}

void TCopyright::showEvent(QShowEvent* event) {
  // Any name but exactly "French", "void" included, shows the English box.
  const bool french = LanguageName() == QLatin1String("French");
  Memo1->setVisible(french);
  Memo2->setVisible(!french);
  // No control takes the focus, so no caret shows.
  if (QWidget* f = focusWidget()) f->clearFocus();
  QDialog::showEvent(event);
}

}  // namespace quill::app

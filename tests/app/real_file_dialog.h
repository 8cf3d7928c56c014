// The program's own file dialog answered as the user answers it: once the
// dialog is up, a name typed into its file-name field and Enter pressed.
// For tests that run the real dialog service where most tests script it.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace quill::app {

constexpr int kSettleMs = 400;

// What the dialog showed when it came up.
struct FileDialogSeen {
  bool shown = false;
  QString folder;    // the folder it opened in
  QString typed;     // the file-name field's text as offered
  bool saving = false;
};

// Waits (looking every 20 ms, up to TimeoutMs) for a modal file dialog,
// records what it offers in *Seen, then puts Name in the file-name field
// (an empty Name keeps the offered text) and presses Enter there. A dialog
// that does not come up is left to the test's own checks.
inline void AnswerNextFileDialog(const QString& Name, FileDialogSeen* Seen, int TimeoutMs = 5000) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, waited, Name, Seen, TimeoutMs] {
    *waited += poll->interval();
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      if (*waited > TimeoutMs) poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    // As a user takes a moment: the dialog lists its folder after it shows
    // and selects the offered file there, which rewrites the file-name
    // field; a name typed at once would be lost.
    QPointer<QFileDialog> shown = dialog;
    QTimer::singleShot(kSettleMs, [shown, Name, Seen] {
      if (!shown) return;
      auto* edit = shown->findChild<QLineEdit*>("fileNameEdit");
      if (Seen) {
        Seen->shown = true;
        Seen->folder = shown->directory().absolutePath();
        Seen->typed = edit ? edit->text() : QString();
        Seen->saving = shown->acceptMode() == QFileDialog::AcceptSave;
      }
      if (!edit) {
        shown->reject();
        return;
      }
      // Set rather than typed key by key: the field's completer would take
      // the Enter as the pick of a completion.
      if (!Name.isEmpty()) edit->setText(Name);
      QTest::keyClick(edit, Qt::Key_Return);
    });
  });
  poll->start();
}

}  // namespace quill::app

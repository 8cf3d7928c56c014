// Every dialog the program shows goes through one service, so tests can
// answer them: message boxes, confirmations, open/save file, colour, font,
// printer setup and folder selection. The program installs the Qt service;
// tests install a ScriptedDialogs.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QDialog;
class QWidget;
class QPrinter;

namespace quill::app {

enum class MessageIcon { None, Information, Question, Warning, Error };

class DialogService {
 public:
  virtual ~DialogService() = default;
  // A message box with an OK button (ShowMessage).
  virtual void ShowMessage(const QString& text) = 0;
  // An OK/Cancel confirmation, top-most, modal, brought to the front; true
  // for OK.
  virtual bool Confirm(const QString& text, const QString& caption, MessageIcon icon) = 0;
  // A Yes/No question, top-most, modal, brought to the front; true for
  // Yes. The base asks it as a confirmation.
  virtual bool AskYesNo(const QString& text, const QString& caption);
  // An input box (caption, prompt, a text field prefilled with Value), OK
  // and Cancel, top-most and in front; true for OK with Value the text
  // typed. The base answers Cancel.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& Value);
  // File dialogs; the filter is the platform's "Name (*.ext)|*.ext" list
  // as the texts give it. An empty result means cancelled.
  virtual QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
  virtual QStringList GetOpenFileNames(const QString& caption, const QString& folder, const QString& filter) = 0;
  virtual QString GetSaveFileName(const QString& caption, const QString& suggested, const QString& filter) = 0;
  // The save dialog that reports its filter: FilterIndex (1 for the first
  // filter) is the one offered and, on OK, the one chosen; DefaultExtension
  // (without the dot) is added to a name typed without an extension. The
  // dialog asks no overwrite question of its own. The base runs the plain
  // save dialog and leaves FilterIndex as offered.
  virtual QString GetSaveFileNameAndFilter(const QString& caption, const QString& suggested, const QString& filter,
                                           const QString& DefaultExtension, int& FilterIndex);
  virtual QString GetExistingDirectory(const QString& caption, const QString& folder) = 0;
  // false means cancelled; the value is changed only on OK.
  virtual bool GetColor(QColor& colour) = 0;
  virtual bool GetFont(QFont& font) = 0;
  // The printer's choice, then its page set-up; false when either was
  // cancelled (what the first one chose stays).
  virtual bool SetupPrinter(QPrinter& printer) = 0;
};

// The installed service (the Qt one in the program).
DialogService& Dialogs();
// Installs a service; nullptr restores the Qt one. Not owned.
void SetDialogService(DialogService* service);

// Runs Dialog modally above every window of the program, the stay-on-top
// tool windows too, with the keyboard, and gives the keyboard back to the
// window that had it; returns the dialog's result. Every dialog of the
// service opens this way, and so do the program's own modal windows that
// a tool window opens.
int ExecAbove(QDialog& dialog);

// Converts "Name (*.a;*.b)|*.a;*.b|Other|*.c" into Qt's ";;" filter list.
QString QtFilterFromPlatformFilter(const QString& filter);

// The Qt dialogs. Each is modal, stays on top, opens over the tool window
// that shows (the active window when no tool window does), comes to the
// front with the keyboard, and hands the keyboard back to the window that
// had it when it closes.
class QtDialogService : public DialogService {
 public:
  void ShowMessage(const QString& text) override;
  bool Confirm(const QString& text, const QString& caption, MessageIcon icon) override;
  bool AskYesNo(const QString& text, const QString& caption) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& Value) override;
  QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
  QStringList GetOpenFileNames(const QString& caption, const QString& folder, const QString& filter) override;
  QString GetSaveFileName(const QString& caption, const QString& suggested, const QString& filter) override;
  QString GetSaveFileNameAndFilter(const QString& caption, const QString& suggested, const QString& filter,
                                   const QString& DefaultExtension, int& FilterIndex) override;
  QString GetExistingDirectory(const QString& caption, const QString& folder) override;
  bool GetColor(QColor& colour) override;
  bool GetFont(QFont& font) override;
  bool SetupPrinter(QPrinter& printer) override;
};

// A service for tests: records every dialog and answers from queues
// (confirmations default to OK, file dialogs to cancelled).
class ScriptedDialogs : public DialogService {
 public:
  ScriptedDialogs() { SetDialogService(this); }
  ~ScriptedDialogs() override { SetDialogService(nullptr); }

  void ShowMessage(const QString& text) override {
    messages.push_back(text);
    if (on_message) on_message(text);
  }
  bool Confirm(const QString& text, const QString& caption, MessageIcon icon) override;
  // Answers from input_answers: a null QString is Cancel, as is an empty
  // queue; the prompt and the prefilled text are recorded.
  bool InputQuery(const QString& caption, const QString& prompt, QString& Value) override;
  QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
  QStringList GetOpenFileNames(const QString& caption, const QString& folder, const QString& filter) override;
  QString GetSaveFileName(const QString& caption, const QString& suggested, const QString& filter) override;
  // Answers the name from file_answers and the filter from filter_answers
  // (the offered filter when that queue is empty, or when cancelled).
  QString GetSaveFileNameAndFilter(const QString& caption, const QString& suggested, const QString& filter,
                                   const QString& DefaultExtension, int& FilterIndex) override;
  QString GetExistingDirectory(const QString& caption, const QString& folder) override;
  bool GetColor(QColor& colour) override;
  bool GetFont(QFont& font) override;
  bool SetupPrinter(QPrinter& printer) override;

  QStringList messages;       // every ShowMessage text, in order
  QStringList questions;      // every Confirm text, in order
  std::deque<bool> confirm_answers;
  std::deque<QString> input_answers;
  QStringList input_prompts;  // "prompt|prefilled" of every input box
  std::deque<QString> file_answers;  // open, save and folder dialogs
  std::deque<int> filter_answers;    // the filter chosen in a save dialog
  QList<int> filters_offered;        // the filter each save dialog offered
  QStringList save_suggestions;      // the name each save dialog suggested
  std::deque<QColor> colour_answers;
  std::deque<QFont> font_answers;
  bool printer_answer = false;
  // Runs when a message is shown (to act from inside a dialog).
  std::function<void(const QString&)> on_message;
};

}  // namespace quill::app

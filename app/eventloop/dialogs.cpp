/*
 * Opens the program's dialogs through the installed service, or answers them from queues when that
 * is the scripted one. The Qt methods share one path: DialogParent() picks the owner, the dialog
 * is built on it, ExecAbove() runs it in front of the tool windows, and results are read after
 * acceptance. The scripted methods pop the next answer from their queues, so answers must be
 * queued in the order the dialogs open.
 */
#include "app/eventloop/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace quill::app {

namespace {
QtDialogService g_qt_dialogs;
// Never null, because SetDialogService() turns nullptr into the Qt service. The pointer does not
// own its target, so a service must be uninstalled before it is destroyed, as the ScriptedDialogs
// destructor does.
DialogService* g_dialogs = &g_qt_dialogs;

// The program's tool windows stay on top of every ordinary window, so a
// dialog parented to the main window would open under them and the program
// would look frozen. A dialog is parented to a tool window that shows (the
// active one when it is one), stays on top itself, and is raised and
// focused once it shows; the window manager keeps a window's dialogs above
// it. The window that was active gets the keyboard back afterwards.
bool IsToolOnTop(const QWidget* w) {
  if (!w || !w->isWindow() || !w->isVisible() || w->isMinimized()) return false;
  const Qt::WindowFlags flags = w->windowFlags();
  if (!flags.testFlag(Qt::WindowStaysOnTopHint) || flags.testFlag(Qt::WindowDoesNotAcceptFocus)) return false;
  // Pop-ups, hints and splash-like covers never own a dialog.
  const Qt::WindowType type = w->windowType();
  // The type is compared whole. Qt::Popup, Qt::ToolTip and Qt::SplashScreen contain the Qt::Window
  // bit, so testing that flag alone would let them through.
  return type == Qt::Window || type == Qt::Tool || type == Qt::Dialog;
}

// A hidden window that was active last (the full-screen window shown once at
// start-up) is no parent: the dialog would centre on nothing the user sees.
QWidget* DialogParent() {
  QWidget* active = QApplication::activeWindow();
  // This skips the type checks of IsToolOnTop(), so an active on-top dialog can own the next one
  // and nested dialogs stack in order. The loop below leaves dialogs out and takes the first tool
  // window it meets.
  if (active && active->isVisible() && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return active;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (IsToolOnTop(w) && !qobject_cast<QDialog*>(w)) return w;
  }
  return active && active->isVisible() ? active : nullptr;
}

}  // namespace

int ExecAbove(QDialog& dialog) {
  // Read before exec(), since the dialog then takes over as the active window. The QPointer turns
  // null if that window is deleted while the dialog runs, and the check below then skips it.
  const QPointer<QWidget> before = QApplication::activeWindow();
  // Flag and modality must be set before the dialog shows: changing window flags hides a shown
  // window, and a new modality takes effect only at the next show.
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setWindowModality(Qt::ApplicationModal);
  // Once the dialog is up (exec shows it), it comes to the front with the
  // keyboard, as the window manager may have placed it behind.
  QTimer::singleShot(0, &dialog, [&dialog] {
    // exec() blocks until the dialog closes, so this runs from the loop inside it. With the dialog
    // as context object, the call is dropped if the dialog is gone first.
    dialog.raise();
    dialog.activateWindow();
  });
  const int result = dialog.exec();
  if (before && before->isVisible() && before != &dialog) {
    before->raise();
    before->activateWindow();
  }
  return result;
}

namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QString Take(std::deque<QString>& q) {
  if (q.empty()) return {};
  QString s = q.front();
  q.pop_front();
  return s;
}
}  // namespace

DialogService& Dialogs() { return *g_dialogs; }
void SetDialogService(DialogService* service) { g_dialogs = service ? service : &g_qt_dialogs; }

// Walks the list two parts at a time, name then patterns; a last part without a partner is
// dropped. "Images (*.a;*.b)|*.a;*.b|Other|*.c" becomes "Images (*.a *.b);;Other (*.c)": the first
// name's bracket is rebuilt from the patterns, and the second name gains one.
QString QtFilterFromPlatformFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // Qt reads the patterns from the last bracket of the name.
    if (!name.contains('(')) name += " (" + patterns + ")";
    else name = name.left(name.lastIndexOf('(')).trimmed() + " (" + patterns + ")";
    out << name;
  }
  // Text without a bar forms no pair and is passed on as it stands.
  if (out.isEmpty() && !filter.isEmpty()) out << filter;
  return out.join(";;");
}

void QtDialogService::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, DialogParent());
  ExecAbove(box);
}

bool QtDialogService::Confirm(const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, DialogParent());
  return ExecAbove(box) == QMessageBox::Ok;
}

bool DialogService::AskYesNo(const QString& text, const QString& caption) {
  return Confirm(text, caption, MessageIcon::Question);
}

bool DialogService::InputQuery(const QString&, const QString&, QString&) { return false; }

bool QtDialogService::InputQuery(const QString& caption, const QString& prompt, QString& Value) {
  QInputDialog box(DialogParent());
  box.setWindowTitle(caption);
  box.setLabelText(prompt);
  box.setTextValue(Value);
  if (ExecAbove(box) != QDialog::Accepted) return false;
  Value = box.textValue();
  return true;
}

bool QtDialogService::AskYesNo(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, DialogParent());
  return ExecAbove(box) == QMessageBox::Yes;
}

QString QtDialogService::GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) {
  QFileDialog dialog(DialogParent(), caption, folder, QtFilterFromPlatformFilter(filter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (ExecAbove(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QStringList QtDialogService::GetOpenFileNames(const QString& caption, const QString& folder, const QString& filter) {
  QFileDialog dialog(DialogParent(), caption, folder, QtFilterFromPlatformFilter(filter));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (ExecAbove(dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString QtDialogService::GetSaveFileName(const QString& caption, const QString& suggested, const QString& filter) {
  QFileDialog dialog(DialogParent(), caption, suggested, QtFilterFromPlatformFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (ExecAbove(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString DialogService::GetSaveFileNameAndFilter(const QString& caption, const QString& suggested,
                                                const QString& filter, const QString&, int&) {
  return GetSaveFileName(caption, suggested, filter);
}

QString QtDialogService::GetSaveFileNameAndFilter(const QString& caption, const QString& suggested,
                                                  const QString& filter, const QString& DefaultExtension,
                                                  int& FilterIndex) {
  QFileDialog dialog(DialogParent(), caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // With Qt's own question off, an existing file's name comes back like any other, and the caller
  // has to decide about overwriting.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = QtFilterFromPlatformFilter(filter).split(";;");
  dialog.setNameFilters(filters);
  // A name typed without an extension takes the chosen filter's, as the
  // platform's save dialogs do; the default extension until one is chosen.
  const auto extensionOf = [&](const QString& name) {
    // Takes the first pattern's extension: "Images (*.png *.jpg)" gives png. "All (*.*)" has no
    // word character after the dot, so it falls back to DefaultExtension.
    const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(name);
    return m.hasMatch() ? m.captured(1) : DefaultExtension;
  };
  dialog.setDefaultSuffix(DefaultExtension);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&](const QString& name) { dialog.setDefaultSuffix(extensionOf(name)); });
  // An index outside the list selects nothing here and keeps the default extension. Index 2
  // selects filters[1] and takes its extension, while index 1 keeps DefaultExtension even if its
  // pattern names another.
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
    dialog.setDefaultSuffix(FilterIndex == 1 ? DefaultExtension : extensionOf(filters[FilterIndex - 1]));
  }
  const QFileInfo info(suggested);
  // QFileInfo::path() is "." for a bare name such as "a.png", and the dialog then keeps its own
  // folder. For "/tmp/a.png" the folder is set first, and then the name is selected in it.
  if (info.path() != ".") dialog.setDirectory(info.path());
  dialog.selectFile(info.fileName());
  if (ExecAbove(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0) FilterIndex = chosen + 1;
  return dialog.selectedFiles().first();
}

QString QtDialogService::GetExistingDirectory(const QString& caption, const QString& folder) {
  QFileDialog dialog(DialogParent(), caption, folder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (ExecAbove(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool QtDialogService::GetColor(QColor& colour) {
  QColorDialog dialog(colour, DialogParent());
  if (ExecAbove(dialog) != QDialog::Accepted || !dialog.selectedColor().isValid()) return false;
  colour = dialog.selectedColor();
  return true;
}

bool QtDialogService::GetFont(QFont& font) {
  QFontDialog dialog(font, DialogParent());
  if (ExecAbove(dialog) != QDialog::Accepted) return false;
  font = dialog.selectedFont();
  return true;
}

bool QtDialogService::SetupPrinter(QPrinter& printer) {
  // The printer first, then its paper and orientation.
  QPrintDialog choice(&printer, DialogParent());
  if (ExecAbove(choice) != QDialog::Accepted) return false;
  QPageSetupDialog page(&printer, DialogParent());
  return ExecAbove(page) == QDialog::Accepted;
}

bool ScriptedDialogs::Confirm(const QString& text, const QString&, MessageIcon) {
  // AskYesNo() is not overridden in this class, so its base version lands here too: Yes/No
  // questions are logged and use up confirm_answers along with the OK/Cancel ones.
  questions.push_back(text);
  if (confirm_answers.empty()) return true;
  const bool answer = confirm_answers.front();
  confirm_answers.pop_front();
  return answer;
}

bool ScriptedDialogs::InputQuery(const QString&, const QString& prompt, QString& Value) {
  input_prompts << prompt + "|" + Value;
  if (input_answers.empty()) return false;
  const QString answer = input_answers.front();
  input_answers.pop_front();
  // Null and empty differ here: QString() cancels, while QString("") is accepted and clears the
  // text.
  if (answer.isNull()) return false;
  Value = answer;
  return true;
}

QString ScriptedDialogs::GetOpenFileName(const QString&, const QString&, const QString&) { return Take(file_answers); }

QStringList ScriptedDialogs::GetOpenFileNames(const QString&, const QString&, const QString&) {
  const QString s = Take(file_answers);
  // One queued string holds several names, split at line breaks: "a\nb" gives two. The empty case
  // is handled apart because split() would return a list with one empty name.
  return s.isEmpty() ? QStringList{} : s.split('\n');
}

QString ScriptedDialogs::GetSaveFileName(const QString&, const QString&, const QString&) { return Take(file_answers); }
QString ScriptedDialogs::GetSaveFileNameAndFilter(const QString&, const QString& suggested, const QString&,
                                                  const QString&, int& FilterIndex) {
  filters_offered.push_back(FilterIndex);
  save_suggestions.push_back(suggested);
  const QString name = Take(file_answers);
  // A cancelled dialog leaves filter_answers alone, so the next filter answer still belongs to the
  // next save that gets a name.
  if (!name.isEmpty() && !filter_answers.empty()) {
    FilterIndex = filter_answers.front();
    filter_answers.pop_front();
  }
  return name;
}

QString ScriptedDialogs::GetExistingDirectory(const QString&, const QString&) { return Take(file_answers); }

bool ScriptedDialogs::GetColor(QColor& colour) {
  if (colour_answers.empty()) return false;
  colour = colour_answers.front();
  colour_answers.pop_front();
  return true;
}

bool ScriptedDialogs::GetFont(QFont& font) {
  if (font_answers.empty()) return false;
  font = font_answers.front();
  font_answers.pop_front();
  return true;
}

// A fixed answer rather than a queue; the printer is left as it came.
bool ScriptedDialogs::SetupPrinter(QPrinter&) { return printer_answer; }

}  // namespace quill::app

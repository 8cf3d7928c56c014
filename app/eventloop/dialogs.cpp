#include "app/eventloop/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace quill::app {

namespace {
QtDialogService g_qt_dialogs;
DialogService* g_dialogs = &g_qt_dialogs;

// A hidden window that was active last (the full-screen window shown once at
// start-up) is no parent: the dialog would centre on nothing the user sees.
QWidget* DialogParent() {
  QWidget* active = QApplication::activeWindow();
  return active && active->isVisible() ? active : nullptr;
}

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
  if (out.isEmpty() && !filter.isEmpty()) out << filter;
  return out.join(";;");
}

void QtDialogService::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, DialogParent());
  box.exec();
}

bool QtDialogService::Confirm(const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, DialogParent());
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  box.raise();
  box.activateWindow();
  return box.exec() == QMessageBox::Ok;
}

bool DialogService::AskYesNo(const QString& text, const QString& caption) {
  return Confirm(text, caption, MessageIcon::Question);
}

bool QtDialogService::AskYesNo(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, DialogParent());
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  box.raise();
  box.activateWindow();
  return box.exec() == QMessageBox::Yes;
}

QString QtDialogService::GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(DialogParent(), caption, folder, QtFilterFromPlatformFilter(filter));
}

QStringList QtDialogService::GetOpenFileNames(const QString& caption, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileNames(DialogParent(), caption, folder, QtFilterFromPlatformFilter(filter));
}

QString QtDialogService::GetSaveFileName(const QString& caption, const QString& suggested, const QString& filter) {
  return QFileDialog::getSaveFileName(DialogParent(), caption, suggested, QtFilterFromPlatformFilter(filter));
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
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = QtFilterFromPlatformFilter(filter).split(";;");
  dialog.setNameFilters(filters);
  // A name typed without an extension takes the chosen filter's, as the
  // platform's save dialogs do; the default extension until one is chosen.
  const auto extensionOf = [&](const QString& name) {
    const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(name);
    return m.hasMatch() ? m.captured(1) : DefaultExtension;
  };
  dialog.setDefaultSuffix(DefaultExtension);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&](const QString& name) { dialog.setDefaultSuffix(extensionOf(name)); });
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
    dialog.setDefaultSuffix(FilterIndex == 1 ? DefaultExtension : extensionOf(filters[FilterIndex - 1]));
  }
  const QFileInfo info(suggested);
  if (info.path() != ".") dialog.setDirectory(info.path());
  dialog.selectFile(info.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0) FilterIndex = chosen + 1;
  return dialog.selectedFiles().first();
}

QString QtDialogService::GetExistingDirectory(const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(DialogParent(), caption, folder);
}

bool QtDialogService::GetColor(QColor& colour) {
  const QColor c = QColorDialog::getColor(colour, DialogParent());
  if (!c.isValid()) return false;
  colour = c;
  return true;
}

bool QtDialogService::GetFont(QFont& font) {
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, font, DialogParent());
  if (ok) font = f;
  return ok;
}

bool QtDialogService::SetupPrinter(QPrinter& printer) {
  QPrintDialog dialog(&printer, DialogParent());
  return dialog.exec() == QDialog::Accepted;
}

bool ScriptedDialogs::Confirm(const QString& text, const QString&, MessageIcon) {
  questions.push_back(text);
  if (confirm_answers.empty()) return true;
  const bool answer = confirm_answers.front();
  confirm_answers.pop_front();
  return answer;
}

QString ScriptedDialogs::GetOpenFileName(const QString&, const QString&, const QString&) { return Take(file_answers); }

QStringList ScriptedDialogs::GetOpenFileNames(const QString&, const QString&, const QString&) {
  const QString s = Take(file_answers);
  return s.isEmpty() ? QStringList{} : s.split('\n');
}

QString ScriptedDialogs::GetSaveFileName(const QString&, const QString&, const QString&) { return Take(file_answers); }
QString ScriptedDialogs::GetSaveFileNameAndFilter(const QString&, const QString& suggested, const QString&,
                                                  const QString&, int& FilterIndex) {
  filters_offered.push_back(FilterIndex);
  save_suggestions.push_back(suggested);
  const QString name = Take(file_answers);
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

bool ScriptedDialogs::SetupPrinter(QPrinter&) { return printer_answer; }

}  // namespace quill::app

/*
 * Defines the global window pointers and the registry that owns the windows made at start-up.
 * DestroyAll deletes them, empties the list and then clears the pointers; the registry's
 * destructor calls it too, and finds an empty list if that was done before.
 */
#include "app/windows.h"

#include <QApplication>

namespace quill::app {

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;
TForm7* Form7 = nullptr;
TForm8* Form8 = nullptr;
TForm9* Form9 = nullptr;
TForm10* Form10 = nullptr;
TForm11* Form11 = nullptr;
TForm12* Form12 = nullptr;
TForm13* Form13 = nullptr;
TForm14* Form14 = nullptr;
TForm15* Form15 = nullptr;
TForm16* Form16 = nullptr;
TForm17* Form17 = nullptr;
TCustBrushForm* CustBrushForm = nullptr;
TLoaderForm* LoaderForm = nullptr;
TRepository* Repository = nullptr;
TSplashForm* SplashForm = nullptr;

void WindowRegistry::Add(const QString& name, QWidget* window) { entries_.push_back({name, window}); }

QStringList WindowRegistry::Names() const {
  QStringList names;
  for (const Entry& e : entries_) names << e.name;
  return names;
}

// The first entry wins if a name was added twice. A window already destroyed elsewhere gives null,
// like an unknown name.
QWidget* WindowRegistry::Find(const QString& name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return e.window;
  return nullptr;
}

void WindowRegistry::DestroyAll() {
  // Later windows may refer to earlier ones (the main window above all):
  // the reverse order lets each go while what it uses still exists.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) delete it->window.data();
  entries_.clear();
  ClearWindowInstances();
}

void ClearWindowInstances() {
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  Form4 = nullptr;
  Form5 = nullptr;
  Form6 = nullptr;
  Form7 = nullptr;
  Form8 = nullptr;
  Form9 = nullptr;
  Form10 = nullptr;
  Form11 = nullptr;
  Form12 = nullptr;
  Form13 = nullptr;
  Form14 = nullptr;
  Form15 = nullptr;
  Form16 = nullptr;
  Form17 = nullptr;
  CustBrushForm = nullptr;
  LoaderForm = nullptr;
  Repository = nullptr;
}

// Searches by object name because TForm1 is only declared here, so Form1 cannot be converted to a
// QWidget pointer.
QWidget* FindMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Form1")) return w;
  return nullptr;
}

}  // namespace quill::app

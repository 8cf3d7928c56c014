// The program's windows: one global instance each, under the names the rest
// of the program uses (Form1 the main window, Form4 the drawing parameters,
// ..., Repository). They are created once at start-up in a fixed order and
// live until the program ends; a window whose creation failed stays null.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace quill::app {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm11;
class TForm12;
class TForm13;
class TForm14;
class TForm15;
class TForm16;
class TForm17;
class TCustBrushForm;
class TLoaderForm;
class TRepository;
class TSplashForm;

extern TForm1* Form1;        // main window
extern TForm2* Form2;        // batch
extern TForm3* Form3;        // about
extern TForm4* Form4;        // drawing parameters
extern TForm5* Form5;        // frames
extern TForm6* Form6;        // print preview
extern TForm7* Form7;        // full-screen preview
extern TForm8* Form8;        // donation
extern TForm9* Form9;        // add text
extern TForm10* Form10;      // resize source
extern TForm11* Form11;      // modify source
extern TForm12* Form12;      // credits
extern TForm13* Form13;      // retouch brush settings
extern TForm14* Form14;      // script
extern TForm15* Form15;      // pause
extern TForm16* Form16;      // effect thumbnail
extern TForm17* Form17;      // HD
extern TCustBrushForm* CustBrushForm;
extern TLoaderForm* LoaderForm;  // busy indicator
extern TRepository* Repository;  // texts and built-in pictures
extern TSplashForm* SplashForm;

// One window of the start-up list: its instance name and how to make it.
// The factory stores the new window in its global instance.
struct WindowMaker {
  QString name;
  std::function<QWidget*()> create;
};

// The windows made by the application's form creation, in creation order.
// Owns them; destroys them in reverse order and clears their instances.
class WindowRegistry {
 public:
  ~WindowRegistry() { DestroyAll(); }
  void Add(const QString& name, QWidget* window);
  // Instance names in creation order.
  QStringList Names() const;
  QWidget* Find(const QString& name) const;
  void DestroyAll();

 private:
  struct Entry {
    QString name;
    QPointer<QWidget> window;
  };
  std::vector<Entry> entries_;
};

// Clears every global instance pointer (the windows themselves are not
// touched).
void ClearWindowInstances();

// The main window as a widget, for the windows that reach it through one
// of its narrow interfaces (a dynamic_cast away); null while there is none.
QWidget* FindMainWindow();

}  // namespace quill::app

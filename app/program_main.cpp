#include "app/program_main.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <csignal>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/guard.h"
#include "app/eventloop/idle_hook.h"
#include "app/eventloop/pump.h"
#include "app/localisation/about_window.h"
#include "app/localisation/credits_window.h"
#include "app/localisation/donation_window.h"
#include "app/localisation/repository.h"
#include "app/localisation/splash_window.h"
#include "app/main/fullscreen_window.h"
#include "app/main/main_window.h"
#include "app/main/picture_commands.h"
#include "app/main/startup_services.h"
#include "app/main/styles.h"
#include "app/parameters/custom_brush_window.h"
#include "app/parameters/hd_window.h"
#include "app/parameters/loader_window.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/tools/batch_window.h"
#include "app/tools/frames_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/pause_window.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/resize_window.h"
#include "app/tools/script_window.h"
#include "app/tools/text_window.h"

namespace quill::app {

namespace {

const char* const kStartStyle = kStyleCharcoal;
const char* const kApplicationTitle = "Quillography";
// The desktop entry and icon installed with the program (resources/desktop).
const char* const kDesktopEntryName = "example.quillography.Quillography";
constexpr double kHiddenOpacity = 2.0 / 255.0;

QWidget* Owner() { return Form1; }

template <class W, class G>
WindowMaker Maker(const char* name, G& global) {
  return {name, [&global] {
            auto* w = new W(Owner());
            global = w;
            return static_cast<QWidget*>(w);
          }};
}

}  // namespace

std::vector<WindowMaker> FirstWindowMakers(const QStringList& args) {
  return {
      {"Form1",
       [args] {
         auto* w = new TForm1(args);
         InstallStartupServices(*w);
         Form1 = w;
         TForm4::MainWindow = w;
         TForm13::MainWindow = w;
         TForm14::MainWindow = w;
         QObject::connect(w, &QObject::destroyed, [] {
           TForm13::MainWindow = nullptr;
           TForm14::MainWindow = nullptr;
         });
         return static_cast<QWidget*>(w);
       }},
      Maker<TForm12>("Form12", Form12),
      Maker<TForm13>("Form13", Form13),
      Maker<TForm10>("Form10", Form10),
      Maker<TForm11>("Form11", Form11),
      Maker<TForm9>("Form9", Form9),
      Maker<TForm8>("Form8", Form8),
      Maker<TForm2>("Form2", Form2),
      Maker<TForm3>("Form3", Form3),
      Maker<TForm4>("Form4", Form4),
      Maker<TForm5>("Form5", Form5),
      Maker<TForm6>("Form6", Form6),
      Maker<TForm7>("Form7", Form7),
      Maker<TForm17>("Form17", Form17),
      Maker<TCustBrushForm>("CustBrushForm", CustBrushForm),
  };
}

std::vector<WindowMaker> LastWindowMakers() {
  return {
      {"Form14",
       [] {
         auto* w = new TForm14(Owner());
         Form14 = w;
         TForm4::ScriptWindow = w;
         return static_cast<QWidget*>(w);
       }},
      Maker<TForm15>("Form15", Form15),
      Maker<TForm16>("Form16", Form16),
      Maker<TLoaderForm>("LoaderForm", LoaderForm),
      Maker<TRepository>("Repository", Repository),
  };
}

QWidget* CreateWindowGuarded(const WindowMaker& maker, WindowRegistry& registry) {
  QString className;
  QString message;
  try {
    QWidget* w = maker.create();
    registry.Add(maker.name, w);
    return w;
  } catch (const std::exception& e) {
    className = QString::fromStdString(ExceptionClassName(e));
    message = QString::fromUtf8(e.what());
  } catch (...) {
    className = "unknown exception";
    message = "";
  }
  Dialogs().ShowMessage("Error creating " + maker.name);
  Dialogs().ShowMessage("Exception class name = " + className);
  Dialogs().ShowMessage("Exception message = " + message);
  return nullptr;
}

Program::Program(ProgramOptions options) : options_(options) {}

Program::~Program() {
  registry_.DestroyAll();
  delete SplashForm;
  SplashForm = nullptr;
}

void Program::Start(const QStringList& args) {
  if (firstWindows.empty()) firstWindows = FirstWindowMakers(args);
  if (lastWindows.empty()) lastWindows = LastWindowMakers();

  // The application: our host for the core, the idle hook, the font. The
  // program ends when its main window closes (its close handler quits),
  // not when the last window closes: a message answered while the main
  // window is still hidden at start-up must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  // Under a file-size limit a write past it would end the program and lose
  // the drawing; ignored, the write fails and the save reports why.
  std::signal(SIGXFSZ, SIG_IGN);
  host_.Install();
  IdleHook::Instance().Install();
  SetApplicationFont();
  TForm1::SplashAnimationEnabled = options_.splashAnimation;

  // The splash window, outside the application's form creation.
  SplashForm = new TSplashForm();
  if (const QScreen* s = QGuiApplication::primaryScreen())
    SplashForm->move(s->geometry().center() - QPoint(SplashForm->width() / 2, SplashForm->height() / 2));
  SplashForm->show();
  ProcessMessages();

  struct FreeSplash {
    ~FreeSplash() {
      delete SplashForm;
      SplashForm = nullptr;
    }
  } freeSplash;

  // Style and title.
  SetApplicationStyle(kStartStyle);
  QApplication::setApplicationName(kApplicationTitle);
  // Every window carries the emblem, and the desktop finds the program's
  // entry (its name and icon) through the entry's name.
  QApplication::setWindowIcon(EmblemIcon());
  QGuiApplication::setDesktopFileName(kDesktopEntryName);

  // The first fifteen windows.
  for (const WindowMaker& maker : firstWindows) CreateWindowGuarded(maker, registry_);

  // The splash says 100 %.
  SplashForm->Label2->setText("100 %");
  for (int i = 0; i < 2; ++i) {
    SplashForm->Label2->repaint();
    ProcessMessages();
  }

  // The last windows; the splash goes before the repository comes.
  for (const WindowMaker& maker : lastWindows) {
    if (maker.name == "Repository") {
      SplashForm->hide();
      ProcessMessages();
    }
    CreateWindowGuarded(maker, registry_);
    ProcessMessages();
  }
  // The splash is freed on leaving (also after an error above).
}

int Program::Run() {
  // Without a main window nothing could ever close the loop: the three
  // messages have said why, and the program ends.
  if (!Form1) return 1;
  // The full-screen window takes the primary monitor's size once.
  if (Form7) {
    if (const QScreen* s = QGuiApplication::primaryScreen()) Form7->setGeometry(s->geometry());
    Form7->show();
    Form7->hide();
  }
  // The main window waits nearly transparent for the first idle event.
  if (Form1) Form1->setWindowOpacity(kHiddenOpacity);
  // The message loop.
  return QApplication::exec();
}

int ProgramMain(int argc, char** argv) {
  QuillApplication application(argc, argv);
  RememberCommandLineBytes(argc, argv);
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  Program program;
  program.Start(args);
  return program.Run();
}

}  // namespace quill::app

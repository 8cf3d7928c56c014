// The main window's menus: the menu bar and the cancel bar that replaces it
// while a process runs, the picture commands' items and the states of Undo
// and Redo, the panes' pop-up menus, the menu font, and the window styles
// the style commands choose.
#include "app/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/main/styles.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill::app {

void TForm1::BuildMenus() {
  // Everything lies on one client widget and is placed by the layout pass,
  // the menu bars included (their height enters the layout).
  client_ = new QWidget(this);
  client_->setObjectName("client");
  client_->installEventFilter(this);
  setCentralWidget(client_);
  menu_container_ = new QWidget(client_);
  auto* box = new QVBoxLayout(menu_container_);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);

  ActionMainMenuBar1 = new QMenuBar(menu_container_);
  ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
  ActionMainMenuBar1->setNativeMenuBar(false);
  FileMenu = ActionMainMenuBar1->addMenu("File");
  EditMenu = ActionMainMenuBar1->addMenu("Edit");
  HelpMenu = ActionMainMenuBar1->addMenu("Help");

  Quitter1 = new QAction("Quit", this);
  Quitter1->setObjectName("Quitter1");
  Quitter1->setShortcut(QKeySequence("Ctrl+Q"));
  connect(Quitter1, &QAction::triggered, this, [this] { Quit1Click(); });
  FileMenu->addAction(Quitter1);

  Cancel1 = new QAction("Undo", this);
  Cancel1->setObjectName("Cancel1");
  Cancel1->setShortcut(QKeySequence("Ctrl+Z"));
  Retablir1 = new QAction("Redo", this);
  Retablir1->setObjectName("Retablir1");
  Retablir1->setShortcut(QKeySequence("Ctrl+Alt+Z"));
  EditMenu->addAction(Cancel1);
  EditMenu->addAction(Retablir1);

  RotLeft1 = new QAction("Rotate left", this);
  RotLeft1->setObjectName("RotLeft1");
  RotRight1 = new QAction("Rotate right", this);
  RotRight1->setObjectName("RotRight1");

  ActionMainMenuBar2 = new QMenuBar(menu_container_);
  ActionMainMenuBar2->setObjectName("ActionMainMenuBar2");
  ActionMainMenuBar2->setNativeMenuBar(false);
  CancelProcess1 = ActionMainMenuBar2->addAction(QString::fromStdString(rt::Texts.CancelOperationCaption));
  CancelProcess1->setObjectName("CancelProcess1");
  connect(CancelProcess1, &QAction::triggered, this, [this] {
    rt::Canceloperation1Click();
    SyncStatusBar();
  });

  box->addWidget(ActionMainMenuBar1);
  box->addWidget(ActionMainMenuBar2);

  PopupActionBar1 = new QMenu(this);
  PopupActionBar1->setObjectName("PopupActionBar1");
  connect(PopupActionBar1, &QMenu::aboutToShow, this, [this] { PopupActionBar1Popup(); });
  PopupActionBar2 = new QMenu(this);
  PopupActionBar2->setObjectName("PopupActionBar2");
}

namespace {

QAction* AddCommand(TForm1& form, QMenu* menu, const char* object, const char* text, const char* keys,
                    void (*command)(PictureWindow&)) {
  auto* a = new QAction(text, &form);
  a->setObjectName(object);
  if (keys) a->setShortcut(QKeySequence(keys));
  QObject::connect(a, &QAction::triggered, &form, [&form, command] { command(form); });
  menu->addAction(a);
  form.addAction(a);
  return a;
}

}  // namespace

void TForm1::AddPictureCommands() {
  connect(Cancel1, &QAction::triggered, this, [this] { Annuler1Click(*this); });
  connect(Retablir1, &QAction::triggered, this, [this] { Rtablir1Click(*this); });

  QMenu* pictures = new QMenu(this);
  AddCommand(*this, pictures, "Openpicture1", "Open picture", "Ctrl+O", Openpicture1Click);
  AddCommand(*this, pictures, "Savepicture1", "Save picture", "Ctrl+S", Savepicture1Click);
  for (QAction* a : pictures->actions()) FileMenu->insertAction(Quitter1, a);
  AddCommand(*this, EditMenu, "Copierledessindanslepressepapier1", "Copy the drawing to the clipboard", "Ctrl+C",
             Copierledessindanslepressepapier1Click);
  AddCommand(*this, EditMenu, "Colleruneimagedepuislepressepapier1", "Paste a picture from the clipboard", "Ctrl+V",
             Colleruneimagedepuislepressepapier1Click);
  AddCommand(*this, EditMenu, "EnregistrerenfonddcranWindows1", "Set as desktop wallpaper", "Ctrl+W",
             EnregistrerenfonddcranWindows1Click);
  AddCommand(*this, ActionMainMenuBar2->addMenu("File"), "Saveinprogress1", "Save current picture", nullptr,
             Saveinprogress1Click);
  FillPanePopups();
}

void TForm1::FillPanePopups() {
  // The items run the same commands as the menu bar's.
  const auto item = [this](QMenu* menu, const char* name, const char* text, void (*command)(PictureWindow&)) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, command] { command(*this); });
  };
  item(PopupActionBar1, "Ouvriruneimage", "Open a picture", Openpicture1Click);
  item(PopupActionBar1, "Colleruneimage", "Paste image from clipboard", Colleruneimagedepuislepressepapier1Click);
  item(PopupActionBar2, "Sauvegarderdessin", "Save the drawing as\u2026", Savepicture1Click);
  item(PopupActionBar2, "Copierdanspp", "Copy drawing to clipboard", Copierledessindanslepressepapier1Click);
}

void TForm1::SyncHistoryCommands() {
  Cancel1->setEnabled(History.UndoEnabled);
  Retablir1->setEnabled(History.RedoEnabled);
  SyncHistoryIcons(*this);
}

void TForm1::ApplyMenuFont() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int dpi = s ? qRound(s->logicalDotsPerInch()) : 96;
  QFont menuFont = font();
  menuFont.setPointSize(MenuFontPoints(dpi));
  QApplication::setFont(menuFont, "QMenu");
  QApplication::setFont(menuFont, "QMenuBar");
}

void TForm1::ApplyStyleOfSkin(int skin) {
  // The window styles of the three style commands.
  switch (skin) {
    case 1: SetApplicationStyle(kStyleCharcoal); break;
    case 2: SetApplicationStyle(kStyleEmerald); break;
    case 3: SetApplicationStyle(kStyleObsidian); break;
    default: break;
  }
}

void TForm1::StyleSwitched(int skinNumber) { Model.SkinNumber = skinNumber; }

void TForm1::PopupActionBar1Popup() {
  if (rt::Form1.Busy) QTimer::singleShot(0, PopupActionBar1, &QMenu::close);
}

void TForm1::Quit1Click() { close(); }

}  // namespace quill::app

// The main window's menus: the menu bar with every command's action,
// shortcut and enabled state, the cancel bar that replaces it while a
// process runs, the language entries, the states of Undo and Redo, the
// panes' pop-up menus and the menu font.
#include "app/main/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/localisation/languages.h"
#include "app/localisation/text_table.h"
#include "app/main/style_model.h"
#include "app/main/toolbar.h"
#include "imaging/progress.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

// The language entries in the menu's order: the object name (the menu
// item's, or the action's where there is no item), the caption and the
// name the language routines store.
struct LanguageEntry {
  const char* object;
  // Captions are UTF-8 and an ampersand marks the letter that picks the entry from the keyboard.
  // They are shown as they stand here and do not come from the text table.
  const char* caption;
  // Must equal a row name of LanguageTable() exactly, since LanguageCommand finds the routine by
  // it. It is read as Latin-1, unlike the caption, so keep it plain ASCII.
  const char* name;
};

// The order here is the order of the menu and also of LanguageActions, so index i of that list
// belongs to row i of this table.
const LanguageEntry kLanguageEntries[] = {
    {"Chinese1", "中文", "Chinese"},
    {"Afrikaans1", "&Afrikaans", "Afrikaans"},
    {"Arab1", "العربية", "Arab"},
    {"esk1", "&Český", "Czech"},
    {"Danois", "&Dansk", "Danish"},
    {"Deutsch1", "&Deutsch", "German"},
    {"Greek1", "Ελληνικά", "Greek"},
    {"English1", "&English", "English"},
    {"Spanish1", "Español", "Spanish"},
    {"Franais1", "&Français", "French"},
    {"Italiano1", "&Italiano", "Italian"},
    {"Japanese1", "日本語", "Japanese"},
    {"Hangul", "한국어/조선말", "Hangul"},
    {"Latvian", "&Latviešu valoda", "Latvian"},
    {"Hungarian", "&Magyar", "Hungarian"},
    {"Hollanti1", "&Nederlands ", "Dutch"},
    {"Polska1", "&Polski", "Polish"},
    {"Portuguese1", "Português", "Portuguese"},
    {"Romn1", "Română", "Romanian"},
    {"N2", "&Русский", "Russian"},
    {"Serbian1", "Serbian", "Serbian"},
    {"Slovenian1", "Slovenian", "Slovenian"},
    {"Suomen1", "&Suomen", "Finnish"},
    {"svenska1", "Svenska", "Swedish"},
    {"Turkish", "&Türkçe", "Turkish"},
};

// The English lines of the captions (the active language rewrites them).
enum CaptionLine {
  // The values are positions in the text table, not a running count: 24 is followed by 29, then
  // 169. A new caption therefore needs its explicit number.
  kFileLine = 0,
  kOpenLine = 1,
  kSaveLine = 2,
  kWallpaperLine = 3,
  kPrintLine = 4,
  kQuitLine = 5,
  kLanguagesLine = 6,
  kEditLine = 7,
  kStylesLine = 8,
  kResizeLine = 9,
  kRotateRightLine = 10,
  kRotateLeftLine = 11,
  kUndoLine = 12,
  kRedoLine = 13,
  kCopyLine = 14,
  kPasteLine = 15,
  kModifyLine = 16,
  kAutoContrastLine = 17,
  kInterruptLine = 18,
  kBatchLine = 19,
  kParametersLine = 20,
  kAddTextLine = 21,
  kHelpLine = 22,
  kAboutLine = 23,
  kOnlineHelpLine = 24,
  kCoffeeLine = 29,
  kCreditsLine = 169,
  kUpdateLine = 180,
  kScriptLine = 208,
  kSwapLine = 217,
  kInvertLine = 236,
};

}  // namespace

// Builds the client widget, both menu bars, the actions and the panes' pop-up menus. It has to run
// before BuildPanes, which parents its widgets to client_ and raises menu_container_, and before
// anything that touches an action, such as SyncHistoryCommands or ShowMenuIcons.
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

  const TextTable english = TextTable::Embedded("English");
  // One action per command: named, captioned, with its shortcut, part of
  // the window (so the shortcut works whichever bar shows) and running its
  // routine.
  const auto command = [&](const char* name, int line, const char* keys, auto&& run) {
    auto* a = new QAction(english.Line(line), this);
    a->setObjectName(name);
    // A null key string leaves the action without a shortcut, as for the rotations and the
    // credits.
    if (keys) a->setShortcut(QKeySequence(keys));
    connect(a, &QAction::triggered, this, run);
    addAction(a);
    return a;
  };

  ActionMainMenuBar1 = new QMenuBar(menu_container_);
  ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
  // Keeps the bar a widget inside menu_container_ on every platform. A native bar would leave the
  // window on macOS, and the layout pass, which takes the menu height from the container's size
  // hint, would no longer count it.
  ActionMainMenuBar1->setNativeMenuBar(false);
  FileMenu = ActionMainMenuBar1->addMenu(english.Line(kFileLine));
  FileMenu->setObjectName("File1");
  EditMenu = ActionMainMenuBar1->addMenu(english.Line(kEditLine));
  EditMenu->setObjectName("Edit1");
  HelpMenu = ActionMainMenuBar1->addMenu(english.Line(kHelpLine));
  HelpMenu->setObjectName("About1");

  Ouvrir = command("Ouvrir", kOpenLine, "Ctrl+O", [this] { Openpicture1Click(*this); });
  Savedrawing1 = command("Savedrawing1", kSaveLine, "Ctrl+S", [this] { Savepicture1Click(*this); });
  Impression1 = command("Impression1", kPrintLine, "Ctrl+P", [this] { Imprimer1Click(); });
  Quitter1 = command("Quitter1", kQuitLine, "Ctrl+Q", [this] { Quit1Click(); });
  FileMenu->addActions({Ouvrir, Savedrawing1, Impression1, Quitter1});

  // This is Undo, enabled from the history. The command that interrupts a running process is
  // CancelProcess1, on the other bar.
  Cancel1 = command("Cancel1", kUndoLine, "Ctrl+Z", [this] { Annuler1Click(*this); });
  Retablir1 = command("Retablir1", kRedoLine, "Ctrl+Alt+Z", [this] { Rtablir1Click(*this); });
  Copierpressepapier1 = command("Copierpressepapier1", kCopyLine, "Ctrl+C",
                                [this] { Copierledessindanslepressepapier1Click(*this); });
  Collerpressepapier1 = command("Collerpressepapier1", kPasteLine, "Ctrl+V",
                                [this] { Colleruneimagedepuislepressepapier1Click(*this); });
  Intervertir1 = command("Intervertir1", kSwapLine, "F12", [this] { Swap1Click(); });
  papierpeint1 = command("papierpeint1", kWallpaperLine, "Ctrl+W",
                         [this] { EnregistrerenfonddcranWindows1Click(*this); });
  ModifySource1 = command("ModifySource1", kModifyLine, "F9", [this] { ModifySourceImage1Click(); });
  ResizeSource1 = command("ResizeSource1", kResizeLine, "Ctrl+R", [this] { Redimensionnerlimagesource1Click(); });
  // The rotations have no shortcut in effect: plain letters would turn the
  // pictures whenever one is typed.
  RotRight1 = command("RotRight1", kRotateRightLine, nullptr, [this] { Rotateright1Click(); });
  RotLeft1 = command("RotLeft1", kRotateLeftLine, nullptr, [this] { Rotateleft1Click(); });
  AutoContrast1 = command("AutoContrast1", kAutoContrastLine, "Ctrl+A", [this] { Automaticcontrast1Click(); });
  Invert1 = command("Invert1", kInvertLine, "Ctrl+I", [this] { Invert1Execute(); });
  Dessin1 = command("Dessin1", kParametersLine, "F10", [this] { Sketchit1Click(); });
  AjouterTexte1 = command("AjouterTexte1", kAddTextLine, "Ctrl+T", [this] { Ajoutdetexte1Click(); });
  Batch1 = command("Batch1", kBatchLine, "Ctrl+B", [this] { Batchprocessing1Click(); });
  Scripting1 = command("Scripting1", kScriptLine, "F5", [this] { Script1Click(); });
  // The menus hold the same action objects as the window, so disabling one greys its menu item and
  // stops its shortcut together.
  EditMenu->addActions({Cancel1, Retablir1, Copierpressepapier1, Collerpressepapier1, Intervertir1, papierpeint1});
  EditMenu->addSeparator();
  EditMenu->addActions({ModifySource1, ResizeSource1, RotRight1, RotLeft1, AutoContrast1, Invert1});
  EditMenu->addSeparator();
  EditMenu->addActions({Dessin1, AjouterTexte1});
  EditMenu->addSeparator();
  EditMenu->addActions({Batch1, Scripting1});

  Onlinehelp1 = command("Onlinehelp1", kOnlineHelpLine, "F1", [this] { Aideenligne1Click(); });
  Check4update1 = command("Check4update1", kUpdateLine, "Ctrl+U", [this] { CheckforupdateClick(); });
  Thx1 = command("Thx1", kCreditsLine, nullptr, [this] { Remerciements1Click(); });
  Apropos1 = command("Apropos1", kAboutLine, nullptr, [this] { About2Click(); });
  Coffee1 = command("Coffee1", kCoffeeLine, "F2", [this] { Unpetitcaf1Click(); });
  // Items appear in the order they are added: these two, then the language and style submenus,
  // then the three added at the end. Thx1, Apropos1 and Coffee1 already exist here but wait for
  // that last call to stand below the submenus.
  HelpMenu->addActions({Onlinehelp1, Check4update1});

  Changelangage1 = HelpMenu->addMenu(english.Line(kLanguagesLine));
  Changelangage1->setObjectName("Changelangage1");
  LanguageGroup = new QActionGroup(this);
  // Checking one entry unchecks the one before it. Nothing is checked while the menu is built, so
  // the current language has to be marked separately.
  LanguageGroup->setExclusive(true);
  for (const LanguageEntry& e : kLanguageEntries) {
    auto* a = new QAction(QString::fromUtf8(e.caption), LanguageGroup);
    a->setObjectName(e.object);
    a->setCheckable(true);
    const QString name = QString::fromLatin1(e.name);
    // The name is captured by value because the loop's local is gone by the time the entry is
    // chosen.
    connect(a, &QAction::triggered, this, [this, name] { LanguageCommand(name); });
    Changelangage1->addAction(a);
    LanguageActions.push_back(a);
  }

  Changewindowstyle1 = HelpMenu->addMenu(english.Line(kStylesLine));
  Changewindowstyle1->setObjectName("Changewindowstyle1");
  StyleActions = new QActionGroup(this);
  StyleActions->setExclusive(true);
  const auto style = [&](const char* name, int skin) {
    auto* a = new QAction(StyleOfSkin(skin).MenuCaption, StyleActions);
    a->setObjectName(name);
    a->setCheckable(true);
    // The skin number is copied into the handler, since the parameter ends with this call. The
    // outer lambda may capture by reference because it is used only while BuildMenus runs.
    connect(a, &QAction::triggered, this, [this, skin] { StyleCommand(skin); });
    Changewindowstyle1->addAction(a);
    return a;
  };
  Carbon2 = style("Carbon2", kSkinCharcoal);
  Slate2 = style("Slate2", kSkinSlate);
  Obsidian2 = style("Obsidian2", kSkinObsidian);
  HelpMenu->addActions({Thx1, Apropos1, Coffee1});

  // The cancel bar: its two commands stand on the bar itself.
  ActionMainMenuBar2 = new QMenuBar(menu_container_);
  ActionMainMenuBar2->setObjectName("ActionMainMenuBar2");
  ActionMainMenuBar2->setNativeMenuBar(false);
  // Neither action of this bar is added to the window or given a shortcut, so both are reached
  // only through the bar.
  CancelProcess1 = new QAction(english.Line(kInterruptLine), this);
  CancelProcess1->setObjectName("CancelProcess1");
  connect(CancelProcess1, &QAction::triggered, this, [this] {
    // The core handles the cancel first, so that the status bar is synchronised with the state
    // this leaves.
    rt::Canceloperation1Click();
    SyncStatusBar();
  });
  // Shares its caption line with Savedrawing1 but runs a different routine, the one for saving
  // while a process is under way.
  Savecurrentimage1 = new QAction(english.Line(kSaveLine), this);
  Savecurrentimage1->setObjectName("Savecurrentimage1");
  connect(Savecurrentimage1, &QAction::triggered, this, [this] { Saveinprogress1Click(*this); });
  ActionMainMenuBar2->addAction(CancelProcess1);
  ActionMainMenuBar2->addAction(Savecurrentimage1);

  // Both bars share one vertical layout. A hidden widget takes no room in it, so with one bar
  // hidden the container's size hint is the height of the other, and FormResize needs no case for
  // either.
  box->addWidget(ActionMainMenuBar1);
  box->addWidget(ActionMainMenuBar2);

  PopupActionBar1 = new QMenu(this);
  PopupActionBar1->setObjectName("PopupActionBar1");
  connect(PopupActionBar1, &QMenu::aboutToShow, this, [this] { PopupActionBar1Popup(); });
  PopupActionBar2 = new QMenu(this);
  PopupActionBar2->setObjectName("PopupActionBar2");
  // Comes last because it copies shortcuts and a caption from the menu bar's actions and fills the
  // two menus created just above.
  FillPanePopups();
}

// Draws the icons in the given ink and replaces earlier ones, so it can be called again when the
// colour changes. All seven actions must exist; both save commands get the same glyph.
void TForm1::ShowMenuIcons(const QColor& Ink) {
  const struct {
    QAction* action;
    IconGlyph glyph;
  } icons[] = {{Ouvrir, IconGlyph::Open},  {Savedrawing1, IconGlyph::Save},       {Savecurrentimage1, IconGlyph::Save},
               {Cancel1, IconGlyph::Undo}, {Retablir1, IconGlyph::Redo},          {Copierpressepapier1, IconGlyph::Copy},
               {Collerpressepapier1, IconGlyph::Paste}};
  for (const auto& i : icons) i.action->setIcon(GlyphIcon(i.glyph, Ink));
}

void TForm1::FillPanePopups() {
  // The items run the same commands as the menu bar's and show the same
  // shortcuts (which work in the open menu too).
  const auto item = [this](QMenu* menu, const char* name, const char* text, QAction* twin,
                           void (*command)(PictureWindow&)) {
    // A separate action owned by the pop-up, not the twin itself. It has its own fixed English
    // text, and later changes to the twin's caption, shortcut or enabled state do not reach it.
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
    a->setShortcut(twin->shortcut());
    connect(a, &QAction::triggered, this, [this, command] { command(*this); });
  };
  item(PopupActionBar1, "Ouvriruneimage", "Open a picture", Ouvrir, Openpicture1Click);
  item(PopupActionBar1, "Colleruneimage", "Paste image from clipboard", Collerpressepapier1,
       Colleruneimagedepuislepressepapier1Click);
  item(PopupActionBar2, "Sauvegarderdessin", "Save the drawing as\u2026", Savedrawing1, Savepicture1Click);
  item(PopupActionBar2, "Copierdanspp", "Copy drawing to clipboard", Copierpressepapier1,
       Copierledessindanslepressepapier1Click);
  // Built by hand because Swap1Click is a member of the window and does not fit the function
  // pointer that item takes. Its text is the one Intervertir1 has at this moment.
  QAction* swap = PopupActionBar2->addAction(Intervertir1->text());
  swap->setObjectName("SwapImages");
  swap->setShortcut(Intervertir1->shortcut());
  connect(swap, &QAction::triggered, this, [this] { Swap1Click(); });
}

// Copies the history's two flags to the actions, which also switches Ctrl+Z and Ctrl+Alt+Z on or
// off, then brings the icons in line. Call it after the flags have changed.
void TForm1::SyncHistoryCommands() {
  Cancel1->setEnabled(History.UndoEnabled);
  Retablir1->setEnabled(History.RedoEnabled);
  SyncHistoryIcons(*this);
}

// Runs the routine of the row whose name matches exactly, case included: the Deutsch1 entry passes
// "German". A name with no row does nothing.
void TForm1::LanguageCommand(const QString& LanguageName) {
  for (const LanguageRow& row : LanguageTable())
    if (LanguageName == QLatin1String(row.name)) row.routine();
}

void TForm1::ApplyMenuFont() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // Rounded to a whole number because MenuFontPoints compares for equality: 95.6 becomes 96 and
  // gives 10 points, where cutting it to 95 would give 7. Without a screen, 96 is assumed.
  const int dpi = s ? qRound(s->logicalDotsPerInch()) : 96;
  QFont menuFont = font();
  menuFont.setPointSize(MenuFontPoints(dpi));
  // Set for the widget classes, so menus created later get the font too.
  QApplication::setFont(menuFont, "QMenu");
  QApplication::setFont(menuFont, "QMenuBar");
}

void TForm1::PopupActionBar1Popup() {
  // The signal comes before the menu is on screen, when closing it would have no effect. The zero
  // timer closes it on the next turn of the event loop, and is dropped if the menu is destroyed
  // first.
  if (rt::Form1.Busy) QTimer::singleShot(0, PopupActionBar1, &QMenu::close);
}

// Goes through the window's close event, as its close button does, so whatever that event saves or
// refuses also applies here.
void TForm1::Quit1Click() { close(); }

}  // namespace quill::app

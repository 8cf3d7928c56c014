// The main window's texts in the active language: menus, actions, the
// tool-bar hints, the panes' pop-up menus and the style names.
#include "app/main/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/localisation/interface_texts.h"

namespace quill::app {
namespace {

// The entries of one line: its classic menu item and its action (either
// may be a menu of its own, the language and style submenus).
struct EntryLine {
  int line;
  const char* targets[5];
};

// In the order they are written: a later line wins where two name one entry.
const EntryLine kEntryLines[] = {
    {208, {"Script1", "Scripting1"}},
    {0, {"File1"}},
    {1, {"Openpicture1", "Ouvrir"}},
    {2, {"Savepicture1", "Savedrawing1", "Saveinprogress1", "Savecurrentimage1"}},
    {3, {"EnregistrerenfonddcranWindows1", "papierpeint1"}},
    {4, {"Imprimer1", "Impression1"}},
    {5, {"Quit1", "Quitter1"}},
    {6, {"Changelangage1"}},
    {7, {"Edit1"}},
    {8, {"Changewindowstyle1"}},
    {9, {"Redimensionnerlimagesource1", "ResizeSource1"}},
    {10, {"Rotateright1", "RotRight1"}},
    {11, {"Rotateleft1", "RotLeft1"}},
    {12, {"Annuler1", "Cancel1"}},
    {13, {"Rtablir1", "Retablir1"}},
    {14, {"Copierledessindanslepressepapier1", "Copierpressepapier1"}},
    {15, {"Colleruneimagedepuislepressepapier1", "Collerpressepapier1"}},
    {16, {"ModifySourceImage1", "ModifySource1"}},
    {17, {"Automaticcontrast1", "AutoContrast1"}},
    {18, {"Canceloperation1", "CancelProcess1"}},
    {19, {"Batchprocessing1", "Batch1"}},
    {20, {"Sketchit1", "Dessin1"}},
    {21, {"Ajoutdetexte1", "AjouterTexte1"}},
    {22, {"About1"}},
    {23, {"About2", "Apropos1"}},
    {24, {"Aideenligne1", "Onlinehelp1"}},
    {217, {"Swap1", "Intervertir1"}},
    {236, {"Invert1"}},
    {29, {"Unpetitcaf1", "Coffee1"}},
    {169, {"Remerciements1", "Thx1"}},
    {180, {"Checkforupdate", "Check4update1"}},
};

// The padding that widens the File menu (its first entry, after the
// entries are written).
constexpr int kFileEntryPadding = 30;

// The main window's own object of that name: the other windows are its
// children too, and their menus reuse some names (the script window's
// pop-up items), so their subtrees are left out; menus are windows of the
// main window's own.
template <class T>
T* FindOwn(QObject* root, const QString& name) {
  for (QObject* child : root->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
    if (auto* hit = qobject_cast<T*>(child); hit && child->objectName() == name) return hit;
    if (T* deeper = FindOwn<T>(child, name)) return deeper;
  }
  return nullptr;
}

void SetEntryText(TForm1& form, const char* name, const QString& text) {
  const QString n = QString::fromLatin1(name);
  if (auto* menu = FindOwn<QMenu>(&form, n)) menu->setTitle(text);
  if (auto* action = FindOwn<QAction>(&form, n)) action->setText(text);
}

QAction* FirstEntry(QMenu* menu) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) return a;
  return nullptr;
}

// The tool-bar icons and the line of their hint (the captions of their
// commands).
struct IconHint {
  QWidget* TForm1::*icon;
  int line;
};
const IconHint kIconHints[] = {
    {&TForm1::icon1, 1},  {&TForm1::icon2, 2},     {&TForm1::icon3, 14},     {&TForm1::icon4, 15},
    {&TForm1::icon5, 12}, {&TForm1::icon5off, 12}, {&TForm1::icon6, 13},     {&TForm1::icon6off, 13},
    {&TForm1::icon7, 28}, {&TForm1::icon8, 16},    {&TForm1::icon9, 20},     {&TForm1::icon10, 21},
    {&TForm1::icon11, 4}, {&TForm1::icon12, 23},   {&TForm1::icon13, 24},    {&TForm1::icon14, 29},
    {&TForm1::icon15, 30}, {&TForm1::icon16, 31},  {&TForm1::icon17, 32},
};

void SetPopupItem(QMenu* popup, int item, const QString& text) {
  if (!popup) return;
  const QList<QAction*> items = popup->actions();
  if (item < items.size()) items[item]->setText(text);
}

}  // namespace

void TForm1::ApplyTexts(const TextTable& Memo, const QString& LanguageName) {
  TForm1& form = *this;
  form.FileMenu->setTitle(Memo.Line(0));
  form.EditMenu->setTitle(Memo.Line(7));
  form.HelpMenu->setTitle(Memo.Line(22));
  // The cancel bar's one drop-down is its File menu (saving the picture in
  // progress).
  for (QAction* a : form.ActionMainMenuBar2->actions())
    if (a->menu()) a->menu()->setTitle(Memo.Line(0));
  for (const EntryLine& e : kEntryLines)
    for (const char* target : e.targets)
      if (target) SetEntryText(form, target, Memo.Line(e.line));
  if (QAction* open = FirstEntry(form.FileMenu)) open->setText(Memo.Line(1) + QString(kFileEntryPadding, ' '));

  for (const IconHint& h : kIconHints)
    if (QWidget* icon = form.*h.icon) icon->setProperty("hint", Memo.Line(h.line));
  form.Image2->setToolTip(Memo.Line(26));
  SetPopupItem(form.PopupActionBar1, 0, Memo.Line(1));
  SetPopupItem(form.PopupActionBar1, 1, Memo.Line(15));
  SetPopupItem(form.PopupActionBar2, 0, Memo.Line(2));
  SetPopupItem(form.PopupActionBar2, 1, Memo.Line(14));
  SetPopupItem(form.PopupActionBar2, 2, Memo.Line(217));

  // The menu bar takes the height of its new texts (the CJK fonts are
  // taller), which the layout pass reads.
  FormResize();

  const QStringList styles = StyleNames(LanguageName);
  const char* const styleEntries[3][2] = {{"Carbon1", "Carbon2"}, {"Obsidian1", "Obsidian2"}, {"Slate1", "Slate2"}};
  for (int i = 0; i < 3; ++i)
    for (const char* entry : styleEntries[i]) SetEntryText(form, entry, styles[i]);
}

}  // namespace quill::app

// The main window's tool bar: the icons of the commands that exist at their
// places on Panel1 with their hints, the hover frame that takes the clicks
// and maps them back to an icon, and the undo and redo icons following the
// history. The icons and the frame themselves are toolbar.h's widgets.
#include "app/main/main_window.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QToolTip>
#include <climits>

#include "app/localisation/text_table.h"
#include "app/main/picture_commands.h"
#include "app/main/style_pictures.h"
#include "app/main/toolbar.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

constexpr int kCropHintLine = 28;      // "Crop to selection"
constexpr int kDonationHintLine = 29;  // "How about a coffee?"
constexpr int kZoomOutHintLine = 30;   // "zoom -", "zoom 100%", "zoom +"

// The icons at their places on the tool bar.
struct IconPlace {
  QWidget* TForm1::*member;
  int number;  // what a press on the frame around it runs
  IconGlyph glyph;
  bool disabledLook;
  int left;
  const char* command;  // the action whose caption is the hint, or
  int hintLine;         // the language line of the hint when there is none
};

// The drawing-parameters icon sits two pixels higher than the others.
constexpr int kParametersIconTop = 2;

const IconPlace kIconPlaces[] = {
    {&TForm1::icon1, 1, IconGlyph::Open, false, 5, "Ouvrir", 0},
    {&TForm1::icon2, 2, IconGlyph::Save, false, 43, "Savedrawing1", 0},
    {&TForm1::icon3, 3, IconGlyph::Copy, false, 81, "Copierpressepapier1", 0},
    {&TForm1::icon4, 4, IconGlyph::Paste, false, 119, "Collerpressepapier1", 0},
    {&TForm1::icon5, 5, IconGlyph::Undo, false, 155, "Cancel1", 0},
    {&TForm1::icon5off, 5, IconGlyph::Undo, true, 155, "Cancel1", 0},
    {&TForm1::icon6, 6, IconGlyph::Redo, false, 193, "Retablir1", 0},
    {&TForm1::icon6off, 6, IconGlyph::Redo, true, 193, "Retablir1", 0},
    {&TForm1::icon7, 7, IconGlyph::Crop, false, 231, nullptr, kCropHintLine},
    {&TForm1::icon8, 8, IconGlyph::ModifySource, false, 269, "ModifySource1", 0},
    {&TForm1::icon9, 9, IconGlyph::Parameters, false, 307, "Dessin1", 0},
    {&TForm1::icon10, 10, IconGlyph::Text, false, 345, "AjouterTexte1", 0},
    {&TForm1::icon11, 11, IconGlyph::Print, false, 383, "Impression1", 0},
    {&TForm1::icon12, 12, IconGlyph::About, false, 421, "Apropos1", 0},
    {&TForm1::icon13, 13, IconGlyph::Help, false, 459, "Onlinehelp1", 0},
    {&TForm1::icon14, 14, IconGlyph::Donation, false, 497, nullptr, kDonationHintLine},
};

bool IconShown(const QWidget* icon) { return icon && !icon->isHidden(); }

// The pointer's x in the main window's client coordinates.
int ClientX(TForm1& form, QPoint global) { return form.mapFromGlobal(global).x(); }

int Icon15Left(const TForm1& form) { return form.icon15 ? form.icon15->x() : INT_MAX; }

ToolbarIcon* MakeIcon(TForm1& form, int number, IconGlyph glyph, bool disabledLook, int left, const QString& hint) {
  auto* icon = new ToolbarIcon(glyph, disabledLook, form.Panel1);
  icon->move(left, number == 9 ? kParametersIconTop : kToolbarIconTop);
  icon->setProperty("hint", hint);
  icon->setProperty("icon", number);
  icon->OnMouseEnter = [&form](ToolbarIcon* entered) { ShowIconHint(form, entered); };
  return icon;
}

int IconOfPress(const TForm1& form, int X) {
  // The frame is wider than an icon's step and lies half over each
  // neighbour: counted from the pointer, a press on its left part would run
  // the icon to the left. It runs the icon it surrounds.
  if (form.HighlightedIcon) return form.HighlightedIcon;
  return IconAtPointer(X, Icon15Left(form));
}

}  // namespace

void BuildToolbar(TForm1& form) {
  // The reflections lie under the icons; the style command shows its pair.
  for (int n = 1; n <= 6; ++n) {
    auto* r = new QLabel(form.Panel1);
    r->setObjectName(QString("Reflection%1").arg(n));
    r->setPixmap(QPixmap::fromImage(ReflectionImage(n)));
    r->setAttribute(Qt::WA_TransparentForMouseEvents);
    r->adjustSize();
    r->move(0, 0);
    r->lower();
    r->hide();
    form.Reflections[static_cast<size_t>(n - 1)] = r;
  }
  const TextTable english = TextTable::Embedded("English");
  for (const IconPlace& p : kIconPlaces) {
    const auto* action = p.command ? form.findChild<QAction*>(p.command) : nullptr;
    const QString hint = action ? action->text() : p.command ? QString() : english.Line(p.hintLine);
    form.*p.member = MakeIcon(form, p.number, p.glyph, p.disabledLook, p.left, hint);
  }
  SyncHistoryIcons(form);
  // The zoom icons' hints are language lines; the layout pass places them.
  const IconGlyph zoomGlyphs[] = {IconGlyph::ZoomOut, IconGlyph::Zoom100, IconGlyph::ZoomIn};
  QWidget** zoomIcons[] = {&form.icon15, &form.icon16, &form.icon17};
  for (int i = 0; i < 3; ++i)
    *zoomIcons[i] = MakeIcon(form, kFirstZoomIcon + i, zoomGlyphs[i], false, 0, english.Line(kZoomOutHintLine + i));

  delete form.highlight;
  auto* frame = new HoverFrame(form.Panel1);
  frame->OnMouseDown = [&form](QPoint global, Qt::MouseButton b) { highlightMouseDown(form, ClientX(form, global), b); };
  frame->OnMouseUp = [&form](QPoint global, Qt::MouseButton b) { highlightMouseUp(form, ClientX(form, global), b); };
  frame->OnMouseLeave = [&form] { HideIconHint(form); };
  form.highlight = frame;
  form.highlight->setObjectName("highlight");
  form.highlight->hide();
}

void ShowIconHint(TForm1& form, QWidget* Icon) {
  const QString hint = Icon->property("hint").toString();
  form.highlight->move(Icon->x() - kHighlightInset, kHighlightTop);
  form.HighlightedIcon = Icon->property("icon").toInt();
  form.highlight->show();
  form.highlight->raise();
  form.Panel1->setToolTip(hint);
  if (!hint.isEmpty()) QToolTip::showText(QCursor::pos(), hint, form.Panel1);
}

void HideIconHint(TForm1& form) {
  form.highlight->hide();
  form.Panel1->setToolTip(QString());
  QToolTip::hideText();
}

void highlightMouseDown(TForm1& form, int X, Qt::MouseButton Button) {
  if (rt::Form1.Busy) return;
  const int icon = IconOfPress(form, X);
  switch (icon) {
    case 1: Openpicture1Click(form); break;
    case 2: Savepicture1Click(form); break;
    case 3: Copierledessindanslepressepapier1Click(form); break;
    case 4: Colleruneimagedepuislepressepapier1Click(form); break;
    case 5:
      if (IconShown(form.icon5)) Annuler1Click(form);
      break;
    case 6:
      if (IconShown(form.icon6)) Rtablir1Click(form);
      break;
    case 7: form.CropStart(); break;
    case 8: form.ModifySourceImage1Click(); break;
    case 9: form.Sketchit1Click(); break;
    case 10: form.Ajoutdetexte1Click(); break;
    case 11: form.Imprimer1Click(); break;
    case 12: form.About2Click(); break;
    case 13: form.Aideenligne1Click(); break;
    case 14: form.Unpetitcaf1Click(); break;
    case 15:
    case 16:
    case 17: form.ZoomIconPress(icon, Button); break;
    default: break;
  }
}

void highlightMouseUp(TForm1& form, int X, Qt::MouseButton Button) {
  if (rt::Form1.Busy) return;
  // Every release ends continuous zoom; the zoom icons apply their steps.
  form.ZoomIconRelease(IconOfPress(form, X), Button);
}

void SyncHistoryIcons(TForm1& form) {
  if (!form.icon5 || !form.icon6) return;
  const bool undo = form.History.UndoEnabled;
  const bool redo = form.History.RedoEnabled;
  form.icon5->setHidden(!undo);
  form.icon5off->setHidden(undo);
  form.icon6->setHidden(!redo);
  form.icon6off->setHidden(redo);
}

}  // namespace quill::app

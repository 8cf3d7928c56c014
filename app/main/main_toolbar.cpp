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

constexpr int kZoomOutHintLine = 30;  // "zoom -", "zoom 100%", "zoom +"

// The icons of the commands that exist, at their places on the tool bar.
struct IconPlace {
  QWidget* TForm1::*member;
  IconGlyph glyph;
  bool disabledLook;
  int left;
  const char* command;  // the action whose caption is the hint
};

const IconPlace kIconPlaces[] = {
    {&TForm1::icon1, IconGlyph::Open, false, 5, "Ouvrir"},
    {&TForm1::icon2, IconGlyph::Save, false, 43, "Savedrawing1"},
    {&TForm1::icon3, IconGlyph::Copy, false, 81, "Copierpressepapier1"},
    {&TForm1::icon4, IconGlyph::Paste, false, 119, "Collerpressepapier1"},
    {&TForm1::icon5, IconGlyph::Undo, false, 155, "Cancel1"},
    {&TForm1::icon5off, IconGlyph::Undo, true, 155, "Cancel1"},
    {&TForm1::icon6, IconGlyph::Redo, false, 193, "Retablir1"},
    {&TForm1::icon6off, IconGlyph::Redo, true, 193, "Retablir1"},
};

bool IconShown(const QWidget* icon) { return icon && !icon->isHidden(); }

// The pointer's x in the main window's client coordinates.
int ClientX(TForm1& form, QPoint global) { return form.mapFromGlobal(global).x(); }

int Icon15Left(const TForm1& form) { return form.icon15 ? form.icon15->x() : INT_MAX; }

ToolbarIcon* MakeIcon(TForm1& form, IconGlyph glyph, bool disabledLook, int left, const QString& hint) {
  auto* icon = new ToolbarIcon(glyph, disabledLook, form.Panel1);
  icon->move(left, kToolbarIconTop);
  icon->setProperty("hint", hint);
  icon->OnMouseEnter = [&form](ToolbarIcon* entered) { ShowIconHint(form, entered); };
  return icon;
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
  for (const IconPlace& p : kIconPlaces) {
    const auto* action = form.findChild<QAction*>(p.command);
    const QString hint = action ? action->text() : QString();
    form.*p.member = MakeIcon(form, p.glyph, p.disabledLook, p.left, hint);
  }
  SyncHistoryIcons(form);
  // The zoom icons' hints are language lines; the layout pass places them.
  const TextTable english = TextTable::Embedded("English");
  const IconGlyph zoomGlyphs[] = {IconGlyph::ZoomOut, IconGlyph::Zoom100, IconGlyph::ZoomIn};
  QWidget** zoomIcons[] = {&form.icon15, &form.icon16, &form.icon17};
  for (int i = 0; i < 3; ++i)
    *zoomIcons[i] = MakeIcon(form, zoomGlyphs[i], false, 0, english.Line(kZoomOutHintLine + i));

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
  const int icon = IconAtPointer(X, Icon15Left(form));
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
    case 15:
    case 16:
    case 17: form.ZoomIconPress(icon, Button); break;
    default: break;
  }
}

void highlightMouseUp(TForm1& form, int X, Qt::MouseButton Button) {
  if (rt::Form1.Busy) return;
  // Every release ends continuous zoom; the zoom icons apply their steps.
  form.ZoomIconRelease(IconAtPointer(X, Icon15Left(form)), Button);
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

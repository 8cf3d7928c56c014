// The three style commands: each applies its window style to the whole
// program with the style's own pictures (menu icons, list arrow, the
// preview's inner shadow, the tool bar's reflections) and pens, checks its
// item, and keeps what a style switch must not lose (drop targets, the tool
// windows above the others).
#include "app/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "app/eventloop/pump.h"
#include "app/main/style_model.h"
#include "app/main/style_pictures.h"
#include "app/main/styles.h"
#include "app/localisation/credits_window.h"
#include "app/localisation/donation_window.h"
#include "app/parameters/parameters_window.h"
#include "app/parameters/retouch_brush_window.h"
#include "app/parameters/thumbnail_window.h"
#include "app/tools/batch_window.h"
#include "app/tools/frames_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/script_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"

namespace quill::app {

namespace {

// A tool window stays above the others; setting the flag re-creates a shown
// window, so it is shown again.
void KeepOnTop(QWidget* w) {
  if (!w || w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  const bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (shown) w->show();
}

}  // namespace

void TForm1::Carbon1Click() { StyleCommand(kSkinCharcoal); }
void TForm1::Slate1Click() { StyleCommand(kSkinSlate); }
void TForm1::Obsidian1Click() { StyleCommand(kSkinObsidian); }

void TForm1::SwitchStyle(int skinNumber) { StyleCommand(skinNumber); }

void TForm1::StyleCommand(int skin) {
  if (skin < kSkinCharcoal || skin > kSkinObsidian) return;
  const StyleRow& row = StyleOfSkin(skin);
  // The thumbnail popup and the parameters window go; each comes back by
  // its own logic.
  if (Form16) Form16->close();
  if (Form4) Form4->hide();
  Model.SkinNumber = skin;
  // An unknown style shows its error and the command goes on.
  SetApplicationStyle(row.PlatformName);
  ShowStylePictures(skin);
  if (skin != kSkinCharcoal) ProcessMessages();

  CheckStyleItem(TheStyleChecks(), skin);
  QAction* checked = skin == kSkinCharcoal ? Carbon2 : skin == kSkinSlate ? Slate2 : Obsidian2;
  checked->setChecked(true);

  PaintBox1->update();
  PaintBox2->update();
  // Files dropped on the source pane and on the batch list still arrive.
  ScrollBox1->setAcceptDrops(true);
  ScrollBox1->viewport()->setAcceptDrops(true);
  if (Form2) Form2->setAcceptDrops(true);

  QWidget* const tools[] = {Form2, Form5, Form6, Form8, Form9, Form11, Form12, Form13};
  for (QWidget* w : tools) KeepOnTop(w);
  if (row.ScriptStaysOnTop) KeepOnTop(Form14);
}

void TForm1::ShowStylePictures(int skin) {
  const StyleRow& row = StyleOfSkin(skin);
  // Light icons in the dark styles, dark ones in the light style: the
  // menus' own text colour.
  ShowMenuIcons(QApplication::palette().color(QPalette::Text));
  if (Form4) Form4->ShowStylePictures(StyleArrowImage(row.Arrow), InnerShadowImage(row.InnerShadow));
  for (int n = 1; n <= static_cast<int>(Reflections.size()); ++n) {
    QWidget* r = Reflections[static_cast<size_t>(n - 1)];
    if (r) r->setVisible(n == row.LeftReflection || n == row.RightReflection);
  }
  SetShapePens(QColor(QRgb(row.ShapePen)));
}

}  // namespace quill::app

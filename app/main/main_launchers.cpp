// The commands that open the program's other windows (print preview,
// modify and resize source, drawing parameters, text, batch, script) and
// the help commands (online help, update check, credits, about, donation).
// None of them does anything while an effect runs, except the update check
// and the drawing-parameters command's clearing of the collapsed wish.
#include "app/main/main_window.h"

#include <QLabel>

#include "app/eventloop/dialogs.h"
#include "app/eventloop/pump.h"
#include "app/localisation/about_window.h"
#include "app/localisation/credits_window.h"
#include "app/localisation/donation_window.h"
#include "app/localisation/interface_texts.h"
#include "app/main/update_check.h"
#include "app/main/web_site.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/batch_window.h"
#include "app/tools/modify_source_window.h"
#include "app/tools/print_preview_window.h"
#include "app/tools/resize_window.h"
#include "app/tools/script_window.h"
#include "app/tools/text_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"

namespace quill::app {

namespace {

void ShowInFront(QWidget* w) {
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void TForm1::Imprimer1Click() {
  if (rt::Form1.Busy) return;
  ShowInFront(Form6);
}

void TForm1::ModifySourceImage1Click() {
  if (rt::Form1.Busy) return;
  ShowInFront(Form11);
}

void TForm1::Redimensionnerlimagesource1Click() {
  if (rt::Form1.Busy) return;
  // A running live preview stops before the source may change size.
  rt::Form2.StopRequested = true;
  ProcessMessages();
  ShowInFront(Form10);
}

void TForm1::Sketchit1Click() {
  // Asking for the window ends the wish to keep it collapsed, even while
  // an effect runs.
  const bool thumbnail = Form4 && Form4->Image8 && !Form4->Image8->isHidden();
  if (Form4) Form4->PanelCollapsed = false;
  if (rt::Form1.Busy || !Form4) return;
  if (Form9 && Form9->isVisible()) Form9->close();
  if (rt::Form2.Visible) return;
  Model.ShowParamsOnNextIdle = false;
  Form4->show();
  Form4->repaint();
  if (thumbnail) {
    // The thumbnail grows back into the window.
    Form4->PanelCollapsed = true;
    Form4->Image8MouseEnter();
    Form4->PanelCollapsed = false;
  }
}

void TForm1::Ajoutdetexte1Click() {
  if (rt::Form1.Busy) return;
  ShowInFront(Form9);
}

void TForm1::Batchprocessing1Click() {
  if (rt::Form1.Busy) return;
  if (Form4 && Form4->isVisible()) Form4->close();
  ShowInFront(Form2);
}

void TForm1::Script1Click() {
  if (rt::Form1.Busy) return;
  Sketchit1Click();
  ShowInFront(Form14);
}

void TForm1::Aideenligne1Click() {
  if (rt::Form1.Busy) return;
  if (Dialogs().Confirm(Messages().OnlineHelpMsg, QString(), MessageIcon::Question))
    OpenInBrowser(WebSiteAddress(kHelpPath));
}

void TForm1::CheckforupdateClick() { Check4Update(); }

void TForm1::Remerciements1Click() {
  if (rt::Form1.Busy) return;
  ShowInFront(Form12);
}

void TForm1::About2Click() {
  if (rt::Form1.Busy) return;
  ShowInFront(Form3);
}

void TForm1::Unpetitcaf1Click() {
  if (rt::Form1.Busy) return;
  ShowInFront(Form8);
}

}  // namespace quill::app

// Starts the program on a picture, opens the parameters window and, from
// its script button, the script window docked on its left with a script of
// effects and picture commands in the grid: saved to the file
// QUILL_SCREENSHOT names, for the screenshot under docs/. Not a test.
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "app/main/main_window.h"
#include "app/parameters/effect_table.h"
#include "app/parameters/parameters_window.h"
#include "app/tools/script_window.h"
#include "app/windows.h"
#include "imaging/runtime.h"
#include "tests/app/screenshot_program.h"

namespace {

using namespace quill;
using namespace quill::app;

void AddEffect(int effect, int row) {
  ListBox1Click(TheParameterModel(), RowOfEffect(effect));
  Form14->SelectCell(row, 0);
  Form14->Addcurrenteffect1Click();
}

void AddCommand(const char* item, int row) {
  Form14->SelectCell(row, 0);
  if (auto* a = Form14->PopupMenu1->findChild<QAction*>(item)) a->trigger();
}

void SaveAndQuit() {
  QPixmap shot = Form1->grab();
  QPainter p(&shot);
  for (QWidget* w : {static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form14)})
    p.drawPixmap(w->geometry().topLeft() - Form1->geometry().topLeft(), w->grab());
  p.end();
  const QByteArray path = qgetenv("QUILL_SCREENSHOT");
  shot.save(path.isEmpty() ? QStringLiteral("screenshot.png") : QString::fromLocal8Bit(path));
  QApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  return RunProgramAndPose(argc, argv, 1500, [] {
    if (!Form1 || !Form4 || !Form14) return;
    Form1->resize(1400, 860);
    Form1->findChild<QAction*>("Dessin1")->trigger();
    Form4->move(Form1->geometry().topLeft() + QPoint(820, 90));
    AddCommand("Storeleftpanelimage1", 1);
    AddEffect(0, 2);
    AddCommand("Swapleftandrightimages1", 3);
    AddEffect(19, 4);
    AddCommand("Invertcolors1", 5);
    AddEffect(4, 6);
    AddCommand("Retrievestoredimagetoleftpanel1", 7);
    Form14->SelectCell(8, 0);
    Form4->Image10->click();
    QTimer::singleShot(3000, SaveAndQuit);
  });
}

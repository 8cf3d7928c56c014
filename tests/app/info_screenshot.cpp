// Grabs the information windows for the screenshots under docs/:
// `info_screenshot DIR` writes about.png (the cylinder turned a while),
// credits.png, donation.png and splash.png (as start-up leaves it, at
// 100 %). Not a test.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>

#include "app/localisation/about_window.h"
#include "app/localisation/credits_window.h"
#include "app/localisation/donation_window.h"
#include "app/localisation/splash_window.h"
#include "app/main/main_window.h"
#include "app/program_main.h"
#include "app/windows.h"

int main(int argc, char** argv) {
  using namespace quill::app;
  QApplication application(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("."));
  Program program;
  program.Start({});
  QTimer::singleShot(500, [&] {
    Form1->Apropos1->trigger();
    // The name on the cylinder's front: banner column 480 in the middle.
    auto* turned = new QTimer(&application);
    turned->start(20);
    QObject::connect(turned, &QTimer::timeout, [&, turned] {
      if (Form3->StartColumn() < 300) return;
      turned->stop();
      Form3->grab().save(out.filePath("about.png"));
      Form3->close();
      Form1->Thx1->trigger();
      Form12->grab().save(out.filePath("credits.png"));
      Form12->close();
      Form1->Coffee1->trigger();
      // The text box settles its scroll bar once it has been painted.
      for (int i = 0; i < 3; ++i) {
        Form8->repaint();
        QApplication::processEvents();
      }
      Form8->grab().save(out.filePath("donation.png"));
      Form8->close();
      // The splash as the start-up animation leaves it.
      TSplashForm splash;
      splash.Label1->setVisible(true);
      splash.Label1->setStyleSheet("color: #b4b4b4; background: transparent;");
      splash.Label1->move(127 + 15750 / 250, splash.Label1->y());
      for (int i = 0; i <= 125; ++i) splash.DrawLogoStep();
      splash.Label2->setText("100 %");
      QFont bold = splash.Label2->font();
      bold.setBold(true);
      splash.Label2->setFont(bold);
      splash.Image1->SetAnimate(false);
      splash.show();
      splash.grab().save(out.filePath("splash.png"));
      QApplication::quit();
    });
  });
  return program.Run();
}

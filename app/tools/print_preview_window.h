// The print-preview window: prints the drawing on one page of the chosen
// printer. The user picks the printer, the orientation, the scale and an
// offset from the centred place, and a small picture of the page shows
// where the drawing lands. Where things go is print_layout.h's; the
// printer is reached through a PrinterPort.
#pragma once

#include <QDialog>
#include <memory>

#include "app/eventloop/armable_timer.h"
#include "app/localisation/text_table.h"
#include "app/tools/printer_port.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace quill::app {

class UpDown;

class TForm6 : public QDialog {
  Q_OBJECT

 public:
  // Port: the printer; nullptr for the system's (QtPrinterPort).
  explicit TForm6(QWidget* parent = nullptr, std::unique_ptr<PrinterPort> Port = nullptr);
  ~TForm6() override;

  // Gives the window another printer (tests): the default one is selected
  // in it as at creation.
  void SetPrinter(std::unique_ptr<PrinterPort> Port);
  PrinterPort& Printer() { return *port_; }

  // Redraws the page picture (or, without a printer, disables the main
  // window's print command).
  void FormActivate();
  void Button2Click();  // OK: print
  void Button3Click();  // Cancel
  void RadioButton1Click();  // full page
  void RadioButton2Click();  // centred
  void BitBtn1Click();       // printer set-up
  void Timer1Timer();

  // The offsets the labels hold (100 for a text that is not a number), the
  // scale of the up-down.
  int OffsetX() const;
  int OffsetY() const;
  int Scale() const;

  bool NoPrinter = false;

  QLabel* Label6 = nullptr;
  QLineEdit* Memo1 = nullptr;
  QToolButton* BitBtn1 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QRadioButton *RadioButton4 = nullptr, *RadioButton5 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
  QLabel *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr, *Label4 = nullptr, *Label1 = nullptr;
  UpDown *UpDown2 = nullptr, *UpDown3 = nullptr, *UpDown1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Image1 = nullptr;  // the page picture
  QLabel* Shape1 = nullptr;  // its shadow
  QPushButton *Button2 = nullptr, *Button3 = nullptr;
  ArmableTimer Timer1;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void SelectDefaultPrinter();
  void ShowPrinterName();
  void FormShow();
  void Orientation(bool portrait);
  void ApplyTexts(const TextTable& Memo, const QString& LanguageName);

  std::unique_ptr<PrinterPort> port_;
};

}  // namespace quill::app

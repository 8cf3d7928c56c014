// The print-preview window's way to the printer: which one, its page, its
// orientation, its set-up dialogs, and one page printed. The program uses
// QtPrinterPort over a QPrinter; tests give the window a recording one.
#pragma once

#include <QImage>
#include <QPrinter>
#include <QString>
#include <memory>

#include "app/tools/print_layout.h"
#include "imaging/types.h"

namespace quill::app {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Selects the default printer; false when there is none to be had.
  virtual bool SelectDefault() = 0;
  // The printer's name as the window shows it.
  virtual QString Name() const = 0;
  // The printable page in printer pixels, and the resolution, in the
  // orientation now set.
  virtual PrinterPage Page() const = 0;
  virtual bool Portrait() const = 0;
  virtual void SetPortrait(bool Portrait) = 0;
  // The printer set-up: the choice of printer, then its page.
  virtual void Setup() = 0;
  // One document of one page: begun, the page filled white, the drawing
  // stretched into a rectangle of printer pixels, ended. A step that fails
  // throws with the reason; EndDoc is called on every way out of a begun
  // document.
  virtual void BeginDoc() = 0;
  virtual void FillPage() = 0;
  virtual void StretchDraw(const TRect& Place, const QImage& Drawing) = 0;
  virtual void EndDoc() = 0;
};

// The real printer. With no printer installed on the system the default is
// a PDF file, Quillography.pdf in the documents folder or, without one, the
// home folder (the set-up dialog offers the system's printers and other
// files). A PDF is written beside its name first and renamed over it once
// the page is complete, so a failed print never leaves half a file.
class QtPrinterPort : public PrinterPort {
 public:
  QtPrinterPort();
  ~QtPrinterPort() override;
  bool SelectDefault() override;
  QString Name() const override;
  PrinterPage Page() const override;
  bool Portrait() const override;
  void SetPortrait(bool Portrait) override;
  void Setup() override;
  void BeginDoc() override;
  void FillPage() override;
  void StretchDraw(const TRect& Place, const QImage& Drawing) override;
  void EndDoc() override;

  // The printer itself (tests print to a PDF file of their own).
  QPrinter& Printer() { return printer_; }

 private:
  QPrinter printer_;
  std::unique_ptr<class QPainter> painter_;
  QString target_;  // the PDF's name while its temporary is written
  bool page_done_ = false;
};

}  // namespace quill::app

/*
 * Runs a print job of one page over a QPrinter, falling back to a PDF file when the system has no
 * default printer. BeginDoc opens the painter that FillPage and StretchDraw paint with, and EndDoc
 * closes it. For a PDF, target_ holds the final name between BeginDoc and EndDoc while the printer
 * writes to that name plus ".part"; page_done_ then decides whether EndDoc renames the file or
 * removes it.
 */
#include "app/tools/printer_port.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cstdio>
#include <stdexcept>

#include "app/eventloop/dialogs.h"

namespace quill::app {

namespace {

constexpr const char* kDefaultPdfName = "Quillography.pdf";

QString DefaultPdfPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return QDir(folder).filePath(kDefaultPdfName);
}

}  // namespace

QtPrinterPort::QtPrinterPort() : printer_(QPrinter::HighResolution) {}

QtPrinterPort::~QtPrinterPort() = default;

bool QtPrinterPort::SelectDefault() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull()) {
    printer_.setPrinterName(info.printerName());
    return printer_.isValid();
  }
  printer_.setOutputFormat(QPrinter::PdfFormat);
  printer_.setOutputFileName(DefaultPdfPath());
  return printer_.isValid();
}

QString QtPrinterPort::Name() const {
  if (printer_.outputFormat() == QPrinter::PdfFormat) return QDir::toNativeSeparators(printer_.outputFileName());
  return printer_.printerName();
}

PrinterPage QtPrinterPort::Page() const {
  // The layout is turned into pixels at the printer's own resolution, so a printable area of 8 by
  // 10 inches at 600 dpi gives 4800 by 6000.
  const int dpi = printer_.resolution();
  const QRect r = printer_.pageLayout().paintRectPixels(dpi);
  return PrinterPage{r.width(), r.height(), dpi, dpi};
}

bool QtPrinterPort::Portrait() const { return printer_.pageLayout().orientation() == QPageLayout::Portrait; }

void QtPrinterPort::SetPortrait(bool Portrait) {
  printer_.setPageOrientation(Portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

void QtPrinterPort::Setup() {
  Dialogs().SetupPrinter(printer_);
}

void QtPrinterPort::BeginDoc() {
  target_.clear();
  page_done_ = false;
  if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty()) {
    target_ = printer_.outputFileName();
    printer_.setOutputFileName(target_ + ".part");
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer_)) {
    painter_.reset();
    const QString name = target_.isEmpty() ? printer_.printerName() : target_;
    // The real name goes back and target_ is emptied before the throw, so Name() stays right and a
    // following EndDoc finds nothing to rename.
    if (!target_.isEmpty()) printer_.setOutputFileName(target_);
    target_.clear();
    throw std::runtime_error(("Cannot print on " + name).toStdString());
  }
}

void QtPrinterPort::FillPage() {
  if (!painter_) return;
  const PrinterPage p = Page();
  painter_->fillRect(0, 0, p.Width, p.Height, Qt::white);
}

void QtPrinterPort::StretchDraw(const TRect& Place, const QImage& Drawing) {
  if (!painter_) return;
  painter_->drawImage(QRect(Place.Left, Place.Top, Place.Width(), Place.Height()), Drawing);
  page_done_ = true;
}

void QtPrinterPort::EndDoc() {
  if (painter_) {
    // Ending the painter completes the PDF, so it has to come before the rename.
    painter_->end();
    painter_.reset();
  }
  if (target_.isEmpty()) return;
  const QString part = target_ + ".part";
  // The printer gets its final name back before any exit below, so the next job does not add a
  // second ".part".
  printer_.setOutputFileName(target_);
  const QString target = target_;
  target_.clear();
  if (!page_done_) {
    QFile::remove(part);
    return;
  }
  // rename(2) replaces an older file of the name in one step.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(part);
    throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(target)).toStdString());
  }
}

}  // namespace quill::app

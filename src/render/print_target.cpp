/*
 * Sets up drawing contexts that send their output to a PDF printer or into a recorded picture.
 * Each target owns its device, the DeviceContext over it and the render context initialised from
 * that. Drawing goes through the render context, and Finish then frees its surface and ends the
 * device context.
 */
#include "render/print_target.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>

namespace vel {

std::unique_ptr<PrintTarget> PrintTarget::ForPdf(const QString& path, int32_t dpi) {
  std::unique_ptr<PrintTarget> target(new PrintTarget());
  target->printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& printer = *target->printer_;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  // A resolution of zero or less falls back to 300 dpi.
  printer.setResolution(dpi > 0 ? dpi : 300);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setFullPage(false);
  target->dc_ = std::make_unique<DeviceContext>(&printer);
  // No painter means the printer could not be started, so the caller gets null and must check for
  // it.
  if (target->dc_->Painter() == nullptr) return nullptr;
  target->context_.target = TargetKind::kPrinter;
  InitDrawContext(&target->context_, target->dc_.get());
  target->context_.target = TargetKind::kPrinter;
  return target;
}

PrintTarget::~PrintTarget() {
  Finish();
}

void PrintTarget::FillSettings(OutputRecord* settings) const {
  if (settings == nullptr || !printer_) return;
  const QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
  // Capped before narrowing, because a 16-bit field holds at most 32767: a page 40000 pixels high
  // is stored as 30000.
  settings->pageWidth = static_cast<int16_t>(std::min(page.width(), 30000));
  settings->pageHeight = static_cast<int16_t>(std::min(page.height(), 30000));
  settings->dpi = printer_->resolution();
}

bool PrintTarget::NewPage() {
  return printer_ && printer_->newPage();
}

// The destructor calls this too, so it also runs after an explicit call. The surface goes first,
// while the device context it was set up with still exists.
void PrintTarget::Finish() {
  FreeDrawContextSurface(&context_);
  if (dc_) dc_->Finish();
}

PictureTarget::PictureTarget() {
  dc_ = std::make_unique<DeviceContext>(&picture_);
  InitDrawContext(&context_, dc_.get());
  context_.target = TargetKind::kPicture;
}

void PictureTarget::Finish() {
  FreeDrawContextSurface(&context_);
  dc_->Finish();
}

}  // namespace vel

#pragma once
// Contexts for the targets other than the view: a printer (a PDF file
// through QPrinter) and a recorded picture.
#include <QPicture>
#include <QString>
#include <memory>

#include "render/output_state.h"
#include "render/render_context.h"

class QPrinter;

namespace vel {

class PrintTarget {
 public:
  // A PDF printer writing to the path at the resolution.
  static std::unique_ptr<PrintTarget> ForPdf(const QString& path, int32_t dpi);
  ~PrintTarget();

  // Device size and resolution into the settings.
  void FillSettings(OutputRecord* settings) const;
  RenderContext* Context() { return &context_; }
  // Starts the next sheet.
  bool NewPage();
  // Ends the job; the file is complete afterwards.
  void Finish();

 private:
  PrintTarget() = default;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<DeviceContext> dc_;
  RenderContext context_;
};

// A context recording into a picture; Finish ends the recording.
class PictureTarget {
 public:
  PictureTarget();
  RenderContext* Context() { return &context_; }
  DeviceContext* Device() { return dc_.get(); }
  QPicture& Picture() { return picture_; }
  void Finish();

 private:
  QPicture picture_;
  std::unique_ptr<DeviceContext> dc_;
  RenderContext context_;
};

}  // namespace vel

/*
 * Runs print and preview jobs for the sketch a view shows. FilePrint and FilePrintPreview first
 * check that there is something to print and then lead to PrintSketchView, which turns output
 * drawing on, has PrepareSketchOutput settle the scale and page count, and draws the pages in a
 * loop. The job's settings live in the view, the active and printing flags in the current output
 * state, and the page choices in a map keyed by sketch. RestoreScreenScaling has to close the job.
 */
#include "view/view_printing.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "render/device_context.h"
#include "render/output_pages.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "view/sketch_view.h"
#include "view/view_host.h"

namespace vel {
namespace {

std::unordered_map<const Sketch*, PagePrintChoices>& ChoicesByPage() {
  static std::unordered_map<const Sketch*, PagePrintChoices> choices;
  return choices;
}

// The job's settings from the printer: defaults, the device, then the
// page's own choices.
void FillSettings(ViewHost& host, Sketch* sketch, QPrinter* printer, OutputRecord* settings) {
  // The margin is carried across Init, so a value set earlier on the view holds for this job.
  const int16_t margin = settings->margin;
  settings->Init();
  settings->margin = margin;
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  // Limited before narrowing, because a high resolution sheet can have more pixels than 16 bits
  // hold.
  settings->pageWidth = static_cast<int16_t>(std::clamp(page.width(), 0, 30000));
  settings->pageHeight = static_cast<int16_t>(std::clamp(page.height(), 0, 30000));
  settings->dpi = printer->resolution() > 0 ? printer->resolution() : 300;
  // The host writes before the page's choices, so its scale and fit-to-page values are replaced
  // below while its other settings stand.
  host.SketchPrintSettings(sketch, settings);
  const PagePrintChoices& choices = SketchPrintChoices(sketch);
  settings->scalePercent = std::clamp(choices.scalePercent, kMinPrintScale, kMaxPrintScale);
  settings->fitToPage = choices.fitToPage;
}

}  // namespace

PagePrintChoices& SketchPrintChoices(const Sketch* sketch) {
  // The first request for a sketch inserts the defaults. The reference stays good while other
  // entries are added, until this one is erased.
  return ChoicesByPage()[sketch];
}

void ForgetSketchPrintChoices(const Sketch* sketch) {
  // Entries are keyed by address, so one left behind would be picked up by a later sketch
  // allocated at the same place.
  ChoicesByPage().erase(sketch);
}

int32_t PrepareSketchOutput(SketchView* view, QPrinter* printer, bool largeFigure, int16_t* across,
                            int16_t* down) {
  // Cleared before the checks, so a caller reads zeros when there is no job.
  if (across != nullptr) *across = 0;
  if (down != nullptr) *down = 0;
  if (view == nullptr || printer == nullptr || view->ViewSketch() == nullptr) return 0;
  Sketch* sketch = view->ViewSketch();
  OutputRecord& settings = view->PrintSettings();
  FillSettings(view->Ports().Host(), sketch, printer, &settings);
  ComputeOutputExtent(sketch, settings.visibleAreaOnly);
  ComputeOutputScale(&settings, sketch);
  // One sheet: a sketch larger than the sheet at its scale is shrunk onto
  // it; the large-figure switch spreads it over several sheets instead.
  if (!largeFigure && CountOutputPages(sketch, &settings, nullptr, nullptr) > 1) {
    settings.fitToPage = 1;
    ComputeOutputScale(&settings, sketch);
  }
  // Counted again because the fit above may have changed the scale.
  return CountOutputPages(sketch, &settings, across, down);
}

bool CheckSketchHasOutput(SketchView* view) {
  if (view == nullptr || view->ViewSketch() == nullptr) return false;
  // Passing 0 tests the whole sketch, not just its visible area.
  if (ComputeOutputExtent(view->ViewSketch(), 0)) return true;
  ShowEngineMessage(kMessageNothingToPrint, 0);
  return false;
}

int32_t PrintSketchView(SketchView* view, QPrinter* printer) {
  if (view == nullptr || printer == nullptr || view->ViewSketch() == nullptr) return 0;
  Sketch* sketch = view->ViewSketch();
  OutputRecord& settings = view->PrintSettings();
  OutputState& output = CurrentOutputState();
  // While active is set, RequestViewUpdate returns at once, so drawing the job does not repaint
  // the windows.
  output.active = 1;
  output.printing = 1;
  const int32_t pages = PrepareSketchOutput(
      view, printer, SketchPrintChoices(sketch).largeFigure != 0, nullptr, nullptr);
  int32_t first = 1;
  int32_t last = pages;
  if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
    first = printer->fromPage();
    // The range is cut to the pages that exist: with 5 pages, a request for 2 to 9 prints 2 to 5,
    // and one starting at 7 prints none.
    last = std::min(pages, printer->toPage() > 0 ? printer->toPage() : pages);
  }
  int32_t printed = 0;
  {
    DeviceContext dc(printer);
    if (dc.Painter() != nullptr) {
      RenderContext context;
      InitDrawContext(&context, &dc);
      context.target = TargetKind::kPrinter;
      context.SetColorScheme(view->Ports().Host().SketchColors(sketch));
      for (int32_t page = first; page <= last; ++page) {
        // A new sheet is asked for only between pages, as the printer starts on its first one; a
        // refusal ends the job with the count so far.
        if (printed > 0 && !printer->newPage()) break;
        settings.pageNumber = page;
        DrawOutputPage(sketch, &context, &settings);
        // Drawing a page ends the output look; the next page needs it again.
        output.active = 1;
        ++printed;
      }
      // The context draws through dc, so its surface is released before dc is finished.
      FreeDrawContextSurface(&context);
    }
    dc.Finish();
  }
  output.printing = 0;
  RestoreScreenScaling(sketch);
  return printed;
}

int32_t FilePrint(SketchView* view, QPrinter* printer, const PrintDialogRunner& ask) {
  if (printer == nullptr || !CheckSketchHasOutput(view)) return 0;
  view->PrintSettings().scalePercent = 0;
  // An empty ask skips the dialog and prints directly.
  if (ask && !ask(printer)) return 0;
  return PrintSketchView(view, printer);
}

void FilePrintPreview(SketchView* view, QPrinter* printer, const PrintPreviewRunner& show) {
  if (printer == nullptr || !show || !CheckSketchHasOutput(view)) return;
  view->PrintSettings().scalePercent = 0;
  // The preview may call the painter more than once, and each call runs the whole job again on the
  // target it is given.
  show(printer, [view](QPrinter* target) { PrintSketchView(view, target); });
  // The preview drew at output scale; the window shows the screen look again.
  view->InvalidateSketchRect(nullptr, true, false);
}

void FilePrint(SketchView* view) {
  QPrinter printer(QPrinter::HighResolution);
  FilePrint(view, &printer, [view](QPrinter* target) {
    QPrintDialog dialog(target, view);
    return dialog.exec() == QDialog::Accepted;
  });
}

}  // namespace vel

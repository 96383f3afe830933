#pragma once
// Printing and print preview of the sketch a view shows, through the
// output scaling of the render library.
#include <cstdint>
#include <functional>

class QPrinter;

namespace vel {

class SketchView;
struct Sketch;

// Engine message shown when the sketch has nothing to print.
inline constexpr int32_t kMessageNothingToPrint = 454;

// Whether the view's sketch has anything to print; shows
// message 454 when not.
bool CheckSketchHasOutput(SketchView* view);

// What a page keeps of its print preview: the scale in percent, whether it
// fits the page, and whether a large figure spreads over several sheets
// (else it is shrunk onto one).
struct PagePrintChoices {
  double scalePercent = 100.0;
  int32_t fitToPage = 0;
  int32_t largeFigure = 0;
};
inline constexpr double kMinPrintScale = 1.0;
inline constexpr double kMaxPrintScale = 5000.0;
// The choices of the sketch's page (defaults until a preview sets them).
PagePrintChoices& SketchPrintChoices(const Sketch* sketch);
void ForgetSketchPrintChoices(const Sketch* sketch);

// The output settings of a job on the printer for the view's sketch with
// its page's choices, the large-figure switch as given: the view's print
// settings hold them and output scaling is on (RestoreScreenScaling ends
// it). The pages across and down; the number of pages.
int32_t PrepareSketchOutput(SketchView* view, QPrinter* printer, bool largeFigure, int16_t* across,
                            int16_t* down);

// Prints the view's sketch on the printer, page by page (the printer's page
// range when it has one); answers the number of pages printed.
int32_t PrintSketchView(SketchView* view, QPrinter* printer);

// Asks the user about a job on the printer (the platform's print dialog,
// whose outputs include a PDF file); false when cancelled.
using PrintDialogRunner = std::function<bool(QPrinter* printer)>;
// Shows a preview over a job; paint draws the job on the preview's printer.
using PrintPreviewRunner =
    std::function<void(QPrinter* printer, const std::function<void(QPrinter*)>& paint)>;

// The print command on the printer the program keeps (its page setup
// stays): the dialog, then the job. The number of pages printed; 0 when
// there was nothing to print or the user cancelled.
int32_t FilePrint(SketchView* view, QPrinter* printer, const PrintDialogRunner& ask);
// The preview command over the same job.
void FilePrintPreview(SketchView* view, QPrinter* printer, const PrintPreviewRunner& show);
// The same with a printer of its own and the platform's print dialog.
void FilePrint(SketchView* view);

}  // namespace vel

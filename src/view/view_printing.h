#pragma once
// Printing and print preview of the sketch a view shows, through the
// output scaling of the render library.
#include <cstdint>
#include <functional>

class QPrinter;

namespace vel {

class SketchView;

// Engine message shown when the sketch has nothing to print.
inline constexpr int32_t kMessageNothingToPrint = 454;

// Whether the view's sketch has anything to print; shows
// message 454 when not.
bool CheckSketchHasOutput(SketchView* view);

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
// The same with a printer of their own and the platform's dialogs.
void FilePrint(SketchView* view);
void FilePrintPreview(SketchView* view);

}  // namespace vel

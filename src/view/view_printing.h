#pragma once
// Printing and print preview of the sketch a view shows, through the
// output scaling of the render library.
#include <cstdint>

class QPrinter;

namespace vel {

class SketchView;

// Engine message shown when the sketch has nothing to print.
inline constexpr int32_t kMessageNothingToPrint = 454;

// With the view's sketch current: whether it has anything to print; shows
// message 454 when not.
bool CheckSketchHasOutput(SketchView* view);

// Prints the view's sketch on the printer, page by page (the printer's page
// range when it has one); answers the number of pages printed.
int32_t PrintSketchView(SketchView* view, QPrinter* printer);

// The print command: the print dialog, then the job.
void FilePrint(SketchView* view);
// The preview command: a preview window over the same job.
void FilePrintPreview(SketchView* view);

}  // namespace vel

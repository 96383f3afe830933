#pragma once
// The live sketch views and, per document, the active one. A view belongs
// to the document of its sketch; a sketch without a document has its own
// views only.
#include <vector>

namespace vel {

struct Sketch;
struct FrameworkDocument;
class SketchView;

void RegisterSketchView(SketchView* view);
void UnregisterSketchView(SketchView* view);

// The views that show the sketch or another page of its document, oldest first.
std::vector<SketchView*> ViewsOf(const Sketch* sketch);
// The views of the document's sketches.
std::vector<SketchView*> ViewsOfDocument(const FrameworkDocument* document);
// The document's active sketch view, or null.
SketchView* ActiveSketchView(const Sketch* sketch);
void SetActiveSketchView(SketchView* view);
// The view that stores the visible rectangle: the active view, else the
// document's first view.
SketchView* PrimaryView(const Sketch* sketch);

}  // namespace vel

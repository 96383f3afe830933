#pragma once
// The view-update request and the scroll that repaints only exposed
// strips: the engine collects changed areas in a sketch's dirty rectangle
// and asks here for the sketch's views to repaint them.
#include <cstdint>

namespace vel {

class RenderContext;
struct Sketch;
struct FrameworkDocument;

// Every view of the sketch flushes the sketch's dirty rectangle (paintNow:
// repaints it and updates the window at once; otherwise only invalidates
// it), which is then reset. Nothing without a sketch, while output drawing
// runs, when the rectangle is empty or when no view shows the sketch. The
// sketch need not be the displayed one.
void RequestViewUpdate(Sketch* sketch, bool paintNow);

// The view of the context has moved its buffer's pixels by (dx, dy): fills
// the exposed strips with the background, moves the overlays along and
// repaints the strips (a small diagonal scroll as two separate strips).
void ScrollSketchView(RenderContext* context, Sketch* sketch, int32_t dx, int32_t dy);

// Frame ticks between two trace-fade steps for the sketch's fade setting
// (1..16).
int32_t TraceFadeInterval(const Sketch* sketch);

// The active view of the sketch's document stores its client area as the
// visible rectangle; 0 without such a view.
int32_t UpdateVisibleSketchRect(const Sketch* sketch);

// What the application shell does for a document's views.
void FlushDocumentViewRedraws(FrameworkDocument* document);
void FadeDocumentViewOverlays(FrameworkDocument* document);
void DropDocumentViewBuffers(FrameworkDocument* document);

// The extent of a sketch of the document changed: half a second later
// (once the drawing has settled) every view of the document fits its scroll
// bars to the new range. Requests in between are joined.
inline constexpr int32_t kScrollRangeDelayMs = 500;
void ScheduleDocumentScrollRanges(FrameworkDocument* document);
// Every view of the document fits its scroll bars now.
void FitDocumentScrollBars(FrameworkDocument* document);

}  // namespace vel

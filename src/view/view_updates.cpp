/*
 * Turns changed areas and scrolls into repaints of the views concerned. Changes gather in a
 * sketch's dirty rectangle, and RequestViewUpdate flushes it to the views showing that sketch and
 * then empties it; ScrollSketchView adds the exposed strips to the same rectangle. The document
 * functions apply one action to each view of a document, and scroll bar fitting can be put off
 * through a shared pending set and a single timer.
 */
#include "view/view_updates.h"

#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {
namespace {

void FillStrip(RenderContext* context, const ShortRect& strip) {
  if (context->bufferDc == nullptr || strip.IsEmpty()) return;
  context->bufferDc->FillRect(strip, context->background);
  context->bufferDc->Finish();
}

}  // namespace

void RequestViewUpdate(Sketch* sketch, bool paintNow) {
  if (sketch == nullptr || CurrentOutputState().active != 0 || sketch->dirty.IsEmpty()) return;
  bool flushed = false;
  for (SketchView* view : ViewsOf(sketch)) {
    // ViewsOf covers the whole document, but the dirty rectangle is in this sketch's coordinates
    // and means nothing to a view on another page.
    if (view->ViewSketch() != sketch) continue;
    view->FlushRedraw(paintNow);
    flushed = true;
  }
  // Emptied only after the loop, so that several views of one sketch all see the area. With no
  // view it is kept for a later request.
  if (flushed) sketch->dirty = ShortRect::Empty();
}

void ScrollSketchView(RenderContext* context, Sketch* sketch, int32_t dx, int32_t dy) {
  if (context == nullptr || context->bufferDc == nullptr || (dx == 0 && dy == 0)) return;
  auto* view = static_cast<SketchView*>(context->window);
  if (view == nullptr || sketch == nullptr) return;
  const ShortRect client = view->VisibleSketchRect();
  const int32_t width = client.right - client.left;
  const int32_t height = client.bottom - client.top;
  // Small means under half the client size on both axes: in an 800 by 600 client, a scroll of (30,
  // -20) counts and (450, -20) does not.
  const bool smallDiagonal =
      dx != 0 && dy != 0 && std::abs(dx) < width / 2 && std::abs(dy) < height / 2;
  for (RenderContext::OverlaySlot& slot : context->overlays) {
    if (slot.buffer != nullptr) ScrollViewBackground(slot.buffer, -dx, -dy);
  }
  bool requested = false;
  ShortRect vertical = client;
  if (dx != 0) {
    if (dx < 0) {
      // Pixels moved left expose the right edge: with a client of 0 to 800 and dx of -30, the
      // strip runs from 770 to 800.
      vertical.left = ShortRect::Saturate(vertical.right + dx);
    } else {
      vertical.right = ShortRect::Saturate(vertical.left + dx);
    }
    FillStrip(context, vertical);
    AddDirtyRect(*sketch, vertical);
    if (smallDiagonal) {
      // Painting now empties the dirty rectangle before the horizontal strip is added; joined, the
      // two strips would span the whole client area.
      RequestViewUpdate(sketch, true);
      requested = true;
    }
  }
  if (dy != 0) {
    ShortRect horizontal = client;
    if (dy < 0) {
      horizontal.top = ShortRect::Saturate(horizontal.bottom + dy);
    } else {
      horizontal.bottom = ShortRect::Saturate(horizontal.top + dy);
    }
    if (smallDiagonal) {
      // The corner was repainted with the vertical strip.
      if (dx > 0) {
        horizontal.left = vertical.right;
      } else {
        horizontal.right = vertical.left;
      }
    }
    FillStrip(context, horizontal);
    AddDirtyRect(*sketch, horizontal);
    if (smallDiagonal) {
      RequestViewUpdate(sketch, true);
      requested = true;
    }
  }
  // Reached without a request for a straight or large scroll, where one repaint covers all that
  // was added.
  if (!requested) RequestViewUpdate(sketch, true);
}

int32_t TraceFadeInterval(const Sketch* sketch) {
  const int32_t s = sketch ? sketch->defaults.traceFade : 0;
  // Integer division shortens the interval as the setting grows: 1 gives 8, 10 gives 3, and 16
  // gives 0, which is raised to 1.
  return std::max(1, (17 - s) * 2 / 4);
}

int32_t UpdateVisibleSketchRect(const Sketch* sketch) {
  SketchView* view = ActiveSketchView(sketch);
  if (view == nullptr) return 0;
  return view->UpdateSketchVisibleRect() ? 1 : 0;
}

void FlushDocumentViewRedraws(FrameworkDocument* document) {
  // When two views show the same sketch, the first request serves both and the second finds the
  // rectangle empty.
  for (SketchView* view : ViewsOfDocument(document)) RequestViewUpdate(view->ViewSketch(), true);
}

void FadeDocumentViewOverlays(FrameworkDocument* document) {
  for (SketchView* view : ViewsOfDocument(document)) view->ResetOverlay();
}

void DropDocumentViewBuffers(FrameworkDocument* document) {
  for (SketchView* view : ViewsOfDocument(document)) view->DropLayerBuffers();
}

namespace {

// Documents are only compared, never reached through: one closed before
// the timer fires simply has no views left.
std::unordered_set<FrameworkDocument*>& PendingScrollRanges() {
  static std::unordered_set<FrameworkDocument*> pending;
  return pending;
}

}  // namespace

void FitDocumentScrollBars(FrameworkDocument* document) {
  for (SketchView* view : ViewsOfDocument(document)) {
    if (!view->InitialUpdateDone()) continue;
    view->UpdateScrollAndOrigin();
  }
}

void ScheduleDocumentScrollRanges(FrameworkDocument* document) {
  if (document == nullptr) return;
  auto& pending = PendingScrollRanges();
  // A filled set means a timer is already running, so later requests join it and do not extend its
  // delay.
  const bool armed = !pending.empty();
  pending.insert(document);
  if (armed) return;
  QTimer::singleShot(kScrollRangeDelayMs, [] {
    const std::unordered_set<FrameworkDocument*> due = std::move(PendingScrollRanges());
    // A moved-from set has no guaranteed content. It is cleared before the fitting starts, so a
    // request made meanwhile arms a new timer and is not lost.
    PendingScrollRanges().clear();
    for (FrameworkDocument* each : due) FitDocumentScrollBars(each);
  });
}

}  // namespace vel

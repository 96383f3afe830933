// Page records and the page-level questions the document asks of them.
#include "document/page.h"

#include <new>

#include "engine/services/notices.h"
#include "engine/sketch/sketch.h"

namespace vel {

DocumentPreferences SketchPreferences(const Sketch* sketch) {
  DocumentPreferences preferences = sketch != nullptr && sketch->page != nullptr
                                        ? sketch->page->preferences
                                        : AppPreferences().doc;
  if (sketch != nullptr) TakeFromSketchDefaults(sketch->defaults, &preferences);
  return preferences;
}

PageRecord* NewPage(FrameworkDocument* owner, Modules& modules) {
  auto* page = new (std::nothrow) PageRecord();
  if (page == nullptr) return nullptr;
  page->sketch = CreateSketch(page, modules);
  if (page->sketch == nullptr) {
    delete page;
    return nullptr;
  }
  page->sketch->document = owner;
  page->preferences = AppPreferences().doc;
  TakeFromSketchDefaults(page->sketch->defaults, &page->preferences);
  return page;
}

PageRecord* NewPageForSketch(Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  auto* page = new (std::nothrow) PageRecord();
  if (page == nullptr) return nullptr;
  // The sketch's own preferences so far (the application's, unless it had
  // a page before) come with it.
  page->preferences = SketchPreferences(sketch);
  page->sketch = sketch;
  sketch->page = page;
  return page;
}

void DestroyPage(PageRecord* page) {
  if (page == nullptr) return;
  Sketch* sketch = page->sketch;
  page->sketch = nullptr;
  // DestroySketch clears the engine context when this page was current or
  // displayed, so no dangling page pointer stays behind there.
  DestroySketch(sketch);
  delete page;
}

bool PageHasObjects(const PageRecord* page) {
  return page != nullptr && page->sketch != nullptr && page->sketch->firstObject > 0;
}

bool PageHasUnsavedSteps(const PageRecord* page) {
  return page != nullptr && page->sketch != nullptr &&
         page->sketch->undoCurrent != page->sketch->undoSavedMark;
}

void MarkPageSaved(PageRecord* page) {
  if (page != nullptr && page->sketch != nullptr) {
    page->sketch->undoSavedMark = page->sketch->undoCurrent;
  }
}

void StopPageActivity(Sketch* sketch) {
  if (sketch == nullptr) return;
  // Button sounds, motions (without reselection: the page is going out of
  // sight, not being edited) and popups stop.
  NotifySketch(sketch, SketchNotice::kHidden);
}

}  // namespace vel

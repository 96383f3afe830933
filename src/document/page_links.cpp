#include "document/page_links.h"

#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The action button with the id in the sketch, or null.
GObj* FindButton(const Sketch& sketch, int32_t buttonId) {
  // The walk is bounded by the table size so that a damaged list cannot
  // loop for ever.
  size_t steps = sketch.objects.size();
  for (ObjRef ref = sketch.firstObject; ref > 0 && steps-- > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    if (ClassOf(obj) == ObjectClass::ActionButton &&
        DocumentHooksIn(sketch.modules).ActionButtonId(obj) == buttonId) {
      return obj;
    }
    ref = obj->next;
  }
  return nullptr;
}

}  // namespace

Status FollowPageLink(SketchDocument* document, int32_t index, int32_t buttonId) {
  if (document == nullptr || PageAt(document, index) == nullptr) return kStatusPageLinkLost;
  SketchDocument::ShowPage(document, index);
  if (buttonId == 0) return kStatusOk;

  PageRecord* page = document->currentPage;
  if (page == nullptr || page->sketch == nullptr) return kStatusButtonLinkLost;
  // The button's action runs on the page it belongs to.
  GObj* button = FindButton(*page->sketch, buttonId);
  if (button == nullptr) return kStatusButtonLinkLost;
  DocumentHooksIn(document->modules).PerformButtonAction(*page->sketch, button);
  return kStatusOk;
}

}  // namespace vel

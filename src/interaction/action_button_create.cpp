// Making a new button over its targets.
#include <new>

#include "engine/class_table.h"
#include "engine/constraint_table.h"
#include "engine/engine_context.h"
#include "engine/gobj_create.h"
#include "engine/placement.h"
#include "engine/sketch_heap.h"
#include "interaction/action_button.h"

namespace vel {

ActionButton* CreateActionButton(int32_t type, const std::vector<GObj*>& targets,
                                 const ButtonCreateOptions& options) {
  ButtonCreation record;
  record.text = options.webAddress;
  if (type < 0 || type >= kButtonKindCount || CurrentSketch() == nullptr) {
    delete[] record.text;
    return nullptr;
  }
  const ScreenPoint at = ChooseNewObjectPosition(kClassActionButton);
  record.left = at.x;
  record.top = at.y;
  record.type = type;
  switch (type) {
    case kButtonHide:
    case kButtonShow:
      record.flags = kHideShowToggle;
      break;
    case kButtonMove:
      record.flags = 1;
      break;
    case kButtonSeries: {
      const ActionButton* last = targets.empty() ? nullptr : AsButton(targets.back());
      if (last != nullptr && last->type == kButtonPageLink) {
        record.flags = kSeriesSequential;
        record.word2 = 0;
      } else {
        record.word2 = kSeriesDefaultDelay;
      }
      break;
    }
    case kButtonPageLink:
      // A document of one page has nowhere to go: the link is to an address.
      if (options.singlePageDocument) record.type = kButtonWebLink;
      record.flags = options.linkedPageId;
      break;
    default:
      break;
  }
  HeapHandle parents = 0;
  for (GObj* t : targets) {
    if (t == nullptr || !SketchHeap::AppendPointer(&parents, static_cast<uint32_t>(t->self))) {
      SketchHeap::Free(&parents);
      delete[] record.text;
      return nullptr;
    }
  }
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(kRowActionButton, parents, 0, &record, 0, true,
                                       options.recordUndo, &status);
  if (obj == nullptr) {
    delete[] record.text;
    return nullptr;
  }
  ActionButton* b = AsButton(obj);
  if (b != nullptr && b->type == kButtonPageLink) b->state = options.linkedPageId;
  return b;
}

}  // namespace vel

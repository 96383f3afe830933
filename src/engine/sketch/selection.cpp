/*
 * Keeps a sketch's selection as a singly linked list of handles threaded through the objects, and
 * restyles the text of the objects on it. A change to the selection invalidates the objects it
 * touches, then bumps the change counter and marks the selection command state once. Unlinking
 * needs the predecessor, so the two deselect functions work as a pair: one searches for it, the
 * other verifies it and cuts the object out. Walks are bounded by the size of the object table.
 */
#include "engine/sketch/selection.h"

#include <cstddef>

#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

void NoteSelectionChange(Sketch* sketch) {
  ++sketch->changeCounter;
  MarkCommandStateBitsIfDisplayed(*sketch, kCommandStateSelection);
}

// A list longer than the object table has a cycle; walks stop there.
size_t WalkLimit(const Sketch* sketch) {
  return sketch->objects.size();
}

// Whether the object's text is one the style commands change.
bool CarriesText(const GObj* obj, const GObjClass* cls) {
  // Category 0 counts only while its label is shown. Passing this test also guarantees a category
  // from 0 to kTextCategoryCount - 1, which ApplyTextStyleToSelection relies on when it indexes
  // its arrays.
  if (cls->textCategory == 0) return obj->label.shown != 0;
  return cls->textCategory > 0 && cls->textCategory < kTextCategoryCount;
}

}  // namespace

bool ClearSelection(Sketch& sketch) {
  if (sketch.selectionHead == kNoObject) return false;
  ObjRef ref = sketch.selectionHead;
  sketch.selectionHead = kNoObject;
  for (size_t n = WalkLimit(&sketch); ref > 0 && n > 0; --n) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    // The next handle must be read before the unselected mark overwrites it.
    ref = obj->nextSelected;
    obj->nextSelected = kUnlinked;
    InvalidateObject(sketch, obj);
  }
  sketch.lastSelectedInLayer.fill(kNoObject);
  NoteSelectionChange(&sketch);
  return true;
}

void SelectObject(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || IsSelected(obj)) return;
  // Selecting 5 and then 9 leaves the head at 9, 9 pointing to 5, and 5 holding kNoObject. The
  // oldest object thus still differs from kUnlinked and counts as selected.
  obj->nextSelected = sketch.selectionHead;
  sketch.selectionHead = obj->self;
  InvalidateObject(sketch, obj);
  const int32_t layer = GObj::GetLayer(sketch, obj);
  // An object with a layer outside the array is still selected, just not recorded as its layer's
  // latest.
  if (layer >= 0 && layer < static_cast<int32_t>(sketch.lastSelectedInLayer.size())) {
    sketch.lastSelectedInLayer[layer] = obj->self;
  }
  NoteSelectionChange(&sketch);
}

void DeselectObjectAfter(Sketch& sketch, GObj* obj, GObj* predecessor) {
  if (obj == nullptr || !IsSelected(obj)) return;
  const bool linkedThere = predecessor == nullptr ? sketch.selectionHead == obj->self
                                                  : predecessor->nextSelected == obj->self;
  // A wrong predecessor would cut the list; find the right one instead.
  if (!linkedThere) {
    // The two functions cannot call each other endlessly: DeselectObject comes back only with a
    // predecessor it has just checked, or with null when the object is the head.
    DeselectObject(sketch, obj);
    return;
  }
  if (predecessor == nullptr) {
    sketch.selectionHead = obj->nextSelected;
  } else {
    predecessor->nextSelected = obj->nextSelected;
  }
  obj->nextSelected = kUnlinked;
  InvalidateObject(sketch, obj);
  NoteSelectionChange(&sketch);
}

void DeselectObject(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || !IsSelected(obj)) return;
  if (sketch.selectionHead == obj->self) {
    DeselectObjectAfter(sketch, obj, nullptr);
    return;
  }
  // The head was ruled out above, so each step tests the successor of prev; the handle that ends
  // the list yields null and stops the search.
  GObj* prev = sketch.At(sketch.selectionHead);
  for (size_t n = WalkLimit(&sketch); prev != nullptr && n > 0; --n) {
    if (prev->nextSelected == obj->self) {
      DeselectObjectAfter(sketch, obj, prev);
      return;
    }
    prev = sketch.At(prev->nextSelected);
  }
  // Marked but not in the list: only the mark is wrong.
  obj->nextSelected = kUnlinked;
  InvalidateObject(sketch, obj);
  NoteSelectionChange(&sketch);
}

void ApplyTextStyleToSelection(Sketch& sketch, const TextStyle& style, int16_t* sizeValue,
                               int32_t labelsOnly, int32_t sizeStep) {
  bool anySize = false;
  bool sizesDiffer = false;
  int16_t commonSize = -1;
  bool categoryUsed[kTextCategoryCount] = {};
  ObjRef ref = sketch.selectionHead;
  for (size_t n = WalkLimit(&sketch); ref > 0 && n > 0; --n) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    ref = obj->nextSelected;
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || !CarriesText(obj, cls)) continue;
    if (sizeStep != 0) {
      LabelSvc().ApplyTextStyleStepped(sketch, obj, style, sizeStep);
    } else {
      LabelSvc().ApplyTextStyle(sketch, obj, style);
    }
    if (labelsOnly) continue;
    const int32_t category = cls->textCategory;
    categoryUsed[category] = true;
    sketch.defaults.textStyles[category] = style;
    DocumentSvc().SetDefaultTextStyle(category, style);
    if (sizeValue == nullptr) continue;
    // The size is read from the object after the service call, not from style, because a size step
    // can leave the objects with different sizes.
    if (!anySize) {
      commonSize = obj->textStyle.size;
      anySize = true;
    } else if (obj->textStyle.size != commonSize) {
      sizesDiffer = true;
    }
  }
  // Sizes 12 and 12 report 12, while 12 and 14 report -1, as does a selection without text. With
  // labelsOnly the caller's value is left untouched.
  if (sizeValue != nullptr && !labelsOnly) {
    *sizeValue = (anySize && !sizesDiffer) ? commonSize : static_cast<int16_t>(-1);
    if (anySize && !sizesDiffer) {
      // The walk stored style whole as each category's default; here the common size replaces its
      // size, in the sketch's defaults only.
      for (int32_t c = 0; c < kTextCategoryCount; ++c) {
        if (categoryUsed[c]) sketch.defaults.textStyles[c].size = commonSize;
      }
    }
  }
  MarkCommandStateBits(kCommandStateTextStyles);
}

}  // namespace vel

#pragma once
// The class data of text objects (ObjectClass::Caption): free captions, captions that
// refer to other objects, texts merged to a point, and the coordinate and
// equation texts of plotted objects. The constructions build some of these
// texts and the text library edits and draws them, so the record lives here
// where both see it.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"
#include "engine/base/text_style.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct TextNode;

// The text of a text object and its style (the same values as the object's
// own text style). Also the creation record of the class: creating takes
// the tree over, and a creation that does not happen frees it.
struct CaptionTextRecord {
  TextNode* root = nullptr;
  TextStyle style;
  uint16_t spare = 0;
  // A record read from a document carries the text's position.
  uint16_t hasPosition = 0;
  int16_t x = 0;
  int16_t y = 0;
};

// What a text refills in place (the coordinate and equation texts): nodes
// of its tree by entry, the first form of the form group the tree was built
// for, and the angle unit it shows (-1: none). A caption that shows other
// objects keeps its reference nodes here too: its reference table names
// them by their 1-based place in `choices`, never by address.
struct CaptionNodes {
  std::vector<TextNode*> entries;
  std::vector<TextNode*> choices;
  int32_t formGroup = -1;
  int32_t angleUnit = -1;
};

struct Caption : GObj {
  // Reference entries of a caption that shows other objects (4 words
  // each, text/captions.h); 0 when it has none.
  HeapHandle references;
  int32_t selectedBlock;  // 1-based block whose selection frame is drawn; 0 none
  int32_t refreshing;     // 1 while the text is being rebuilt (breaks cycles)
  int32_t stale;          // bit 0: a hidden text skipped its refresh
  CaptionTextRecord text;
  // Coordinate and equation texts: the choice node of their forms and the
  // number nodes they refill (owned; null until built). Node pointers do
  // not fit the sketch heap's 32-bit words, so they live outside it.
  CaptionNodes* nodes;
};
static_assert(IsObjectRecord<Caption>());

inline bool HasCaptionLayout(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Caption &&
         obj->allocatedSize >= sizeof(Caption);
}
inline Caption* AsCaption(GObj* obj) {
  return static_cast<Caption*>(obj);
}
inline const Caption* AsCaption(const GObj* obj) {
  return static_cast<const Caption*>(obj);
}

}  // namespace vel

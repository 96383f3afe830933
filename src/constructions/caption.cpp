/*
 * Manages the text tree of caption objects from creation to release and keeps their screen
 * rectangle fitted to it. Init takes the tree over from a creation record, ReplaceText swaps it
 * together with the nodes that point into it, and Destroy releases both through ReplaceText.
 * ResetLayout marks the text dirty and may run the layout routine registered for the class's text
 * category; Layout measures the tree and sets the rectangle's right and bottom from its fixed top
 * left corner.
 */
#include "constructions/caption.h"

#include <algorithm>

#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/placement.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace caption {

// With a null object the record's tree is freed here, since no object will own it. When the object
// lacks the caption layout, 0 is returned and the record keeps its tree.
int32_t Init(Sketch& sketch, GObj* obj, void* record) {
  auto* given = static_cast<CaptionTextRecord*>(record);
  if (obj == nullptr) {
    if (given != nullptr && given->root != nullptr) TextNodeSvc().FreeTextNode(given->root);
    if (given != nullptr) given->root = nullptr;
    return 1;
  }
  if (!HasCaptionLayout(obj)) return 0;
  Caption* c = AsCaption(obj);
  if (given != nullptr) {
    c->text = *given;
    given->root = nullptr;  // the object owns it now
    obj->textStyle = c->text.style;
    if (given->hasPosition != 0) {
      // Only the corner is known yet; Layout later extends this empty rectangle to the right and
      // downward.
      obj->screenRect = ShortRect{given->x, given->y, given->x, given->y};
      c->text.hasPosition = 0;
    }
  } else {
    c->text = CaptionTextRecord{};
    c->text.style = obj->textStyle;
    // A text a command makes without a record (the coordinates or the
    // equation of an object) starts where new texts go, in sight; copies
    // and texts read from a file are placed by their own records.
    if (sketch.creationContext == kCreateOrdinary || sketch.creationContext == kCreateTool) {
      const ScreenPoint at = ChooseNewObjectPosition(sketch, ObjectClass::Caption);
      obj->screenRect = ShortRect{at.x, at.y, at.x, at.y};
    }
  }
  return 1;
}

void Destroy(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return;
  Caption* c = AsCaption(obj);
  // Two nulls delete the nodes and free the tree; the references live on the sketch heap and are
  // freed separately.
  ReplaceText(obj, nullptr, nullptr);
  sketch.heap.Free(&c->references);
}

void ResetLayout(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj)) return;
  if (AsCaption(obj)->text.root != nullptr)
    TextNodeSvc().MarkTextNodeDirty(AsCaption(obj)->text.root);
  // Objects whose givenIndex is not -1 are only marked dirty, not laid out here.
  if (obj->givenIndex != -1) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (TextLayoutRoutine layout = GetTextLayoutRoutine(sketch, cls->textCategory))
    layout(sketch, obj);
}

void Layout(Sketch&, GObj* obj) {
  if (!HasCaptionLayout(obj)) return;
  Caption* c = AsCaption(obj);
  int32_t width = 0;
  int32_t height = 0;
  if (c->text.root != nullptr) {
    TextNodeSvc().MarkTextNodeDirty(c->text.root);
    TextNodeSvc().LayoutTextNode(c->text.root, c->text.style, &width, &height);
  }
  // The margin counts on both sides: left 100, width 80 and margin 4 give 188. The sum is formed
  // in 32 bits and limited before it is stored in 16.
  const int32_t right = obj->screenRect.left + width + 2 * TextNodeSvc().TextMargin(0);
  const int32_t bottom = obj->screenRect.top + height + 2 * TextNodeSvc().TextMargin(1);
  obj->screenRect.right = static_cast<int16_t>(std::clamp(right, -30000, 30000));
  obj->screenRect.bottom = static_cast<int16_t>(std::clamp(bottom, -30000, 30000));
}

// The object takes over both arguments. Passing the current root keeps that tree, but nodes must
// be new or null because the old ones are deleted first.
void ReplaceText(GObj* obj, TextNode* root, CaptionNodes* nodes) {
  Caption* c = AsCaption(obj);
  // The nodes point into the old tree: they go first, with it.
  delete c->nodes;
  c->nodes = nodes;
  if (c->text.root != nullptr && c->text.root != root) TextNodeSvc().FreeTextNode(c->text.root);
  c->text.root = root;
}

}  // namespace caption

void InstallCaptionClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Caption);
  cls->instanceSize = InstanceSizeOf<Caption>();
  cls->Init = &caption::Init;
  cls->Destroy = &caption::Destroy;
  cls->ResetLayout = &caption::ResetLayout;
  modules.Hooks<TextLayoutRoutines>().Set(&TextLayoutRoutines::caption, &caption::Layout);
}

}  // namespace vel

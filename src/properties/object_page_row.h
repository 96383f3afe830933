#pragma once
// The Object page's row: the object itself, the object to switch to,
// whether it is hidden (and was when the sheet opened) and whether it can
// be selected. Outside a tool sketch a hidden object shows while its sheet
// is open.
#include <string>
#include <vector>

#include "engine/base/handles.h"
#include "properties/page_rows.h"

namespace vel {

// Fields of the Object page's block.
inline constexpr int32_t kObjectFieldSelf = 0;
inline constexpr int32_t kObjectFieldSwitchTo = 1;
inline constexpr int32_t kObjectFieldHidden = 2;
inline constexpr int32_t kObjectFieldHiddenAtOpen = 3;
inline constexpr int32_t kObjectFieldParents = 4;
inline constexpr int32_t kObjectFieldChildren = 5;
inline constexpr int32_t kObjectFieldSelectable = 6;
inline constexpr int32_t kObjectFieldDescription = 7;

struct Sketch;
struct TextNode;
struct TextReferenceLink;

// The objects of a parent or child list, each once, by handle: a repeated
// object is left out. With `neighbours` (the parents of a polygon, which
// name a vertex again to close it) only an object equal to the one before
// it is dropped, and a last one equal to the first.
std::vector<ObjRef> CopyObjectListUnique(const Sketch& sketch, HeapHandle list, bool neighbours);

// What the loaded block holds: the parents or the children (by handle;
// read them through Sketch::At, they may be gone), and the description.
// Empty when nothing is loaded.
const std::vector<ObjRef>& ObjectPageList(const DialogField* block, int32_t field);
const std::u16string& ObjectPageDescription(const DialogField* block);

// The description as formatted text, each object it names a link (pushed
// on *links, the caller's to free); null when no sentence describes the
// object.
TextNode* ObjectPageDescriptionText(Sketch& sketch, GObj* obj, TextReferenceLink** links);

PropertyPageRow ObjectPageRow();

}  // namespace vel

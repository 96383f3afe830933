#pragma once
// Text objects (ObjectClass::Caption): their record's creation and release and the
// layout of their text box, which the coordinate and equation texts need.
// Editing, references and drawing arrive with the captions themselves.
#include <cstdint>

#include "engine/objects/caption_record.h"

namespace vel {

class Modules;

inline constexpr int32_t kTextCategoryCaption = 1;

namespace caption {

// GObj::SetTextRecord, the class's Init slot. The record (a
// CaptionTextRecord, or null for an empty text in the object's style) is
// taken over; with a null object the record's tree is freed instead.
int32_t Init(Sketch& sketch, GObj* obj, void* record);
// Frees the text tree, the refilled nodes and the reference table.
void Destroy(Sketch& sketch, GObj* obj);
// Marks the tree for layout and, unless the object stands as a tool's
// given, lays it out again by its text category's routine (the class's
// ResetLayout slot).
void ResetLayout(Sketch& sketch, GObj* obj);
// The routine of text category 1: lays the text out in its style and sets
// the box's right and bottom from its size and the text margins.
void Layout(Sketch& sketch, GObj* obj);
// Installs a new text tree, freeing the previous one and the nodes that
// pointed into it.
void ReplaceText(GObj* obj, TextNode* root, CaptionNodes* nodes);

}  // namespace caption

void InstallCaptionClass(Modules& modules);

}  // namespace vel

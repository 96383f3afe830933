#pragma once
// What the caption files share among themselves.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"
#include "engine/base/text_style.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;
struct Sketch;
struct TextNode;

// The reference nodes of a text in text order (not inside alternatives).
void CollectReferenceNodes(TextNode* node, std::vector<TextNode*>* out);
// Replaces the object's parent block (the old one is freed) and registers
// it with the new parents.
void InstallCaptionParents(Sketch& sketch, GObj* obj, HeapHandle parents);
bool SetCaptionReferenceStamp(const Sketch& sketch, GObj* obj, int32_t index, int32_t stamp);
// The object entry `index` refers to (null when its parent index is out of
// the parent block).
GObj* CaptionReferenceObject(const Sketch& sketch, const GObj* obj, int32_t index);
// The text that stands for the object in a reference (owned by the caller).
TextNode* ReferenceTextFor(Sketch& sketch, GObj* target, int32_t kind);
void EvaluateReferenceCaption(Sketch& sketch, GObj* obj, GObj** parents);
void InstallCaptionUndo();
// UndoKind::CaptionWidth: the object's position and wrap width before a width drag.
bool RecordCaptionWidthUndo(Sketch& sketch, GObj* obj);
// Sets the wrap width of the caption's paragraph and lays it out again.
void SetCaptionWrapWidth(Sketch& sketch, GObj* obj, int32_t width);
// Fits the paragraph to its widest line; how far the box moves.
int32_t FitCaptionWidth(GObj* obj);
// The edge class of a laid-out text (selector 1: its left edge).
int32_t TextEdgeClass(TextNode* text, int32_t selector);
bool WidthDragActive();
// A sketch going away: a width drag or a caption handle of it is dropped.
void ForgetWidthDragOf(const Sketch* sketch);
// The pulse and the width drag let go of a sketch that goes away.
void WatchCaptionSketches(Modules& modules);

// What captions ask of the layout library (installed with the drawing).
struct CaptionLayoutHooks {
  int32_t (*edgeClass)(TextNode* text, bool left) = nullptr;
  // Fits the text's paragraph in the style; answers how far it moves.
  int32_t (*fitParagraph)(TextNode* text, const TextStyle& style) = nullptr;
};

}  // namespace vel

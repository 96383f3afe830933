#pragma once
// Text objects (ObjectClass::Caption) that the user makes: free captions, captions that
// show other objects (their names, values or texts, rebuilt when those
// change) and texts merged to a point. Portable: the object record is
// engine/objects/caption_record.h, drawing is captions_draw.h.
//
// References. A reference is a choice node (type 15) of the caption's text
// whose key holds the 1-based parent index in its low 16 bits and the kind
// in its high 16 bits. The caption's reference table (a sketch heap block,
// 4 words per entry) lists them as {u16 parent index, u16 kind, i32 kind
// word, i32 node number, i32 stamp}: the node number is 1-based into the
// caption's side table of choice nodes (CaptionNodes::choices), never a
// pointer, and every reader checks entry counts against the block's length
// and parent indexes against the parent count.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/objects/caption_record.h"

namespace vel {

class Modules;
struct Sketch;

struct TextNode;

// Genera of text objects.

// Reference kinds: the object's name, its value text, a caption's text.
inline constexpr int32_t kReferenceName = 0;
inline constexpr int32_t kReferenceValue = 1;
inline constexpr int32_t kReferenceText = 2;

inline constexpr int32_t kCaptionReferenceWords = 4;
struct CaptionReference {
  uint16_t parentIndex = 0;  // 1-based
  uint16_t kind = 0;
  int32_t kindWord = 0;
  int32_t node = 0;  // 1-based into CaptionNodes::choices
  int32_t stamp = 0;
};
static_assert(sizeof(CaptionReference) == 16);

// --- the reference table ---

// Entries of the table (count checked against the block's length: a block
// whose word count is not a multiple of 4 holds only its whole entries).
int32_t CaptionReferenceCount(const Sketch& sketch, const GObj* obj);
bool GetCaptionReference(const Sketch& sketch, const GObj* obj, int32_t index,
                         CaptionReference* out);
// The choice node of entry `index`, or null when the entry or its node is
// not there.
TextNode* CaptionReferenceNode(const Sketch& sketch, const GObj* obj, int32_t index);
// The key of a reference node.
inline constexpr int32_t ReferenceKey(int32_t parentIndex, int32_t kind) {
  return (parentIndex & 0xffff) | (kind << 16);
}

// A new choice node that refers to `target` with `kind`; `target` is
// appended to the parent block (*parents, made when 0) when it is not in
// it. The caller puts the node into the text. Null when memory ran out.
// The block lives in the sketch's heap.
TextNode* NewReferenceNode(Sketch& sketch, HeapHandle* parents, GObj* target, int32_t kind);
// After an edit: numbers the text's references against a fresh parent
// block (objects not yet in it are appended), makes the table again and
// installs both, with row HyperlinkText (Genus::ReferenceCaption) when
// there are references and row Free (Genus::Caption) when there are none; a
// text merged to a point keeps its row and its first parents. False when
// memory ran out (the object keeps a parent block without a table then).
// The caption is the sketch's.
bool RebuildReferenceTable(Sketch& sketch, GObj* obj);
// The HyperlinkText row's evaluator and the refresh itself: rebuilds the texts of the
// references whose objects changed; an undefined referenced object makes
// the caption undefined, a referenced text that is itself being refreshed
// marks the caption stale (a cycle) instead of recursing.
void RefreshReferences(Sketch& sketch, GObj* obj);
// The text that stands for `target` in a reference of `kind` becomes the
// choice's only alternative; false when it cannot be built.
bool BuildReferenceText(Sketch& sketch, GObj* target, TextNode* choice, int32_t kind);
// The referenced object under the screen point (the entry index, 0-based,
// with the object in *object), or -1.
int32_t HitTestReference(const Sketch& sketch, GObj* obj, ScreenPoint point, GObj** object);

// Whether the object's text shows names: mode 1 when a parent's name
// changed, 0 for the object's own change.
bool ShowsNames(const Sketch& sketch, GObj* obj, int32_t mode);
// Rebuilds the reference texts and recomputes the object.
void RefreshNames(Sketch& sketch, GObj* obj);
// When an edit of the caption begins: every text-bearing object that
// neither is the caption nor descends from it (class flag 0x08 excepted)
// is marked for the sketch's next update pass (engine/sketch/recompute.h).
void MarkTextsAfter(Sketch& sketch, GObj* obj);

// --- creation ---

// Where a new caption wraps: a third of the view's width, but no further
// than 20 pixels before its right edge, and never below 20 pixels.
int32_t DefaultCaptionWrapWidth(int32_t x, int32_t viewLeft, int32_t viewRight);
// A free caption with an empty paragraph wrapped at wrapWidth (0: the
// default for the current view); in-place editing then starts through the
// hook below. Null when it cannot be made (nothing is left behind).
// Null without a sketch.
GObj* CreateCaptionAtPoint(Sketch* sketch, int32_t x, int32_t y, int32_t wrapWidth,
                           int32_t editFlags);
// The same with a given text (taken over; freed when creation fails).
GObj* CreateCaptionWithText(Sketch& sketch, int32_t x, int32_t y, TextNode* text, bool recordUndo);
// A text merged to a point (row PeggedText): shows the caption's text, follows
// the point. Recorded as a creation and selected.
GObj* CreatePeggedText(Sketch& sketch, GObj* point, GObj* caption);
// The Merge Text To Point command over the sketch's two selected objects.
void MergeTextToPointCommand(Sketch* sketch);
// Releases a text merged to a point after the user's confirmation: the
// caption it was made from shows again and becomes the selection.
bool ReleaseCaptionFromPoint(Sketch& sketch, GObj* obj);
// The PeggedText row's evaluator.
void EvaluatePeggedText(Sketch& sketch, GObj* obj, GObj** parents);

// What starts in-place editing of a new caption (empty until the editor
// installs itself).
using CaptionEditStarter = void (*)(Sketch& sketch, GObj* caption, int32_t editFlags);
struct CaptionEditStarterHook {
  CaptionEditStarter start = nullptr;
};

// --- geometry ---

// The class's hit test: a caption that is not selected and wraps to more
// than one line is hit only on its lines (widened by twice the hit radius
// plus 3 pixels sideways and 1 up and down); otherwise inside its box.
int32_t HitTestCaption(Sketch& sketch, ScreenPoint point, GObj* obj);
// The baselines of two texts for the drag alignment.
void TextBaselines(GObj* first, GObj* second, int32_t* firstBaseline, int32_t* secondBaseline);
// The rectangle of text block `block` (1-based entry of the reference
// table); false when it is not there or not laid out.
bool TextBlockRect(const Sketch& sketch, int32_t block, GObj* obj, ShortRect* out);
// The wrap-width handle: the 6-pixel square at the lower right corner of a
// selected, draggable free or referring caption.
bool ShowsWidthHandle(const GObj* obj);
bool HitTestWidthHandle(GObj* obj, ScreenPoint point);
// The wrap width the handle starts from: the paragraph's, or the box
// width less the margins when the text does not wrap.
int32_t CurrentWrapWidth(GObj* obj);
// The width drag: pressing records the undo step (UndoKind::CaptionWidth) and keeps the
// grab offset, dragging sets the wrap width (at least 10 pixels), releasing
// fits the paragraph to its widest line.
// The drag keeps the sketch it began on.
bool BeginWidthDrag(Sketch& sketch, GObj* obj, ScreenPoint point);
void DragWidth(ScreenPoint point);
void EndWidthDrag();
// The class's drag-handle slot: 32 (width handle), 3 or 31 (a reference).
int32_t HitDragHandle(Sketch& sketch, GObj* obj, ScreenPoint point, void** dragCallback);

// --- the hover pulse ---

// The object named by a reference pulses while the pointer rests on the
// reference: StartReferencePulse on entering, StopReferencePulse on
// leaving (the object's hidden state, label and selection come back).
inline constexpr int32_t kPulseStepCount = 9;
// The pulse works on the sketch it was started on until it stops.
void StartReferencePulse(Sketch& sketch, GObj* target);
void StopReferencePulse();
// One step now (what the timer does); the new step, -1 without a pulse.
int32_t StepReferencePulse();
ObjRef PulsingObject();
// Where the fade level (21 - intensity x 22) of a step goes.
using PulseFadeSetter = void (*)(int32_t level);
struct PulseFadeSetterHook {
  PulseFadeSetter setFade = nullptr;
};

// --- undo ---

// Installs new text, parents and table on the caption as one undo step
// (UndoKind::CaptionEdit), keeping the old ones for the way back; xShift moves the box.
// The new text's reference keys name newParents (made with
// NewReferenceNode; 0: the caption's current parents). Both are taken over
// (freed when the step cannot be made). The caption is the sketch's.
bool RecordCaptionEdit(Sketch& sketch, GObj* obj, TextNode* newText, HeapHandle newParents,
                       int32_t xShift);

// Installs the class slots, rows HyperlinkText and PeggedText, the undo kinds and the text
// record services.
void InstallCaptions(Modules& modules);

}  // namespace vel

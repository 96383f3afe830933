#pragma once
// The Transform menu: translate, rotate, dilate and reflect the selected
// objects. Translate, rotate and dilate run a dialog on the sketch's
// TransformDialogRecord in which each amount is typed (fixed) or taken from
// a marked object; the images show as a live preview while it is open and
// the user may click objects in the sketch to mark them. The preview is
// removed by undo, so the history afterwards holds only the final creation.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/base/transform_command_kind.h"
#include "engine/base/transform_dialog_record.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;
struct SketchDefaults;
class Modules;

struct TransformRequest {
  ConstraintRow row = ConstraintRow::Free;  // TranslateByVector .. Reflect
  HeapHandle givens = 0;                    // parentCount - 1 words
  HeapHandle params = 0;                    // paramWords words
  int32_t parentCount = 0;
  int32_t paramWords = 0;
  int32_t quiet = 0;
};

// The sketch's record, reset to its defaults on first use.
TransformDialogRecord* CurrentTransformDialogRecord(Sketch& sketch);
void ResetTransformDialogRecord(const SketchDefaults& defaults, TransformDialogRecord* state);
void ConvertDialogUnits(const SketchDefaults& defaults, TransformDialogRecord* state,
                        bool toDisplay, TransformCommandKind kind);

ConstraintRow TransformDialogRow(const Sketch& sketch, const TransformDialogRecord& state);
// 1 when the request is complete (its blocks are then the caller's:
// CreateTransformImages frees them).
int32_t BuildTransformRequest(Sketch& sketch, TransformRequest* request,
                              const TransformDialogRecord& state, bool quiet);
// 1 when images were made (or existing objects reused as images).
int32_t CreateTransformImages(Sketch& sketch, TransformRequest* request);
// Removes the preview and builds it again.
int32_t UpdateTransformPreview(Sketch& sketch, TransformDialogRecord* state);
// The mark slots' notice for slots 2 to 23.
void SyncTransformDialogMark(TransformDialogRecord* state, int32_t slot, bool marked);

// Object picking while the dialog is open. The filter answers whether the
// object is pickable and its cursor id.
bool TransformPickFilter(const Sketch& sketch, GObj* obj, const TransformDialogRecord& state,
                         int32_t* cursor);
bool TransformPickAccept(Sketch& sketch, GObj* obj, GObj* through, TransformDialogRecord* state);
void MarkPickedGiven(Sketch& sketch, GObj* obj, GObj* through, TransformDialogRecord* state);
// The candidate of the pick changed: one change counted, the status text
// made again.
void TransformPickChanged();
int32_t TransformPickChangeCount();

int32_t RunTransformDialog(Sketch& sketch, TransformCommandKind kind);
// Action Transform of the command table; the argument is the kind
// (a TransformCommandKind).
void TransformCommand(Sketch* sketch, int32_t kind);

// Fills action Transform and the mark slots' dialog notice.
void InstallTransformCommands(Modules& modules);

}  // namespace vel

#pragma once
// What the in-place editing's files share.
#include <cstdint>
#include <memory>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/timers.h"
#include "text/in_place_edit.h"
#include "text/text_editor.h"

namespace vel {

struct InPlaceState {
  std::unique_ptr<TextEditor> editor;
  Sketch* sketch = nullptr;
  ObjRef object = kNoObject;
  int32_t mode = kEditNone;
  bool formatBar = false;
  bool newCaption = false;
  int32_t minHeight = 0;
  // A copy of the caption's parents: the references typed index into it.
  HeapHandle parents = 0;
  // Points made by reference picks on empty paper: one history step with
  // the edit's end, or gone when the edit is cancelled.
  HeapHandle creations = 0;
  ShortRect box;
  int32_t savedHidden = 0;
  PaintOverlay overlay;
  TimerTask timer;
};

InPlaceState& InPlace();
const InPlaceEditHooks& InPlaceHooks();
void EditBeep();
void RefreshCommands();
void ShowColorOf(const TextStyle& style);

// The reference pick and the flights (in_place_references.cpp).
void CancelReferencePick();
// The flights of the sketch being painted.
void DrawFlyingBoxes(const Sketch* sketch, RenderContext* context);
void StepFlyingBoxes();
void DropFlyingBoxes();
// Cut references of a sketch that goes away are forgotten.
void ForgetCutReferencesOf(Sketch* sketch);

}  // namespace vel

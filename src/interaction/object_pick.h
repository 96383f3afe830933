#pragma once
// Picking sketch objects while a dialog or command stays open: the one
// global pick. The caller supplies a test; the object under the pointer
// that passes it becomes the candidate, lit in the emphasized look (and,
// reached through an object reference of a caption, that reference lit
// too), changes of candidate are reported, and a click hands the candidate
// over. Points are in the pick's sketch's units.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct Sketch;

// Every callback receives the pick's mode and context. Absent callbacks
// are skipped and count as answering 0.
using ObjectPickTest = bool (*)(GObj* obj, int32_t mode, void* context);
// A click on the candidate; caption: the caption whose reference led to it.
using ObjectPickAccept = int32_t (*)(GObj* candidate, GObj* caption, int32_t mode, void* context,
                                     void* result);
using ObjectPickHighlight = int32_t (*)(GObj* previous, GObj* next, int32_t mode, void* context);
// A click on nothing acceptable; rejected: the last object under the
// pointer the test refused (or null); the second argument is always 0.
using ObjectPickNothing = int32_t (*)(GObj* rejected, int32_t zero, int32_t mode, void* context,
                                      void* result);
using ObjectPickRejectedHover = void (*)(GObj* rejected, int32_t mode, void* context);

// Starts a pick, replacing any other: mode 0, no candidate, references
// off; a highlight left by the previous candidate goes, and the new
// highlight callback hears of it.
void BeginObjectPick(ObjectPickTest test, ObjectPickAccept accept, ObjectPickHighlight highlight,
                     ObjectPickNothing nothing, void* context);
// Reported once per change of the rejected object under the pointer while
// there is no candidate.
void SetObjectPickRejectedHover(ObjectPickRejectedHover callback);
// Whether a candidate exists after hit-testing the sketch at the point.
bool ObjectPickHover(Sketch& sketch, ScreenPoint point);
// 1 when a candidate was accepted.
int32_t ObjectPickClick(Sketch& sketch, void* result, ScreenPoint point);
// The candidate is an object of `sketch` (or null).
void SetObjectPickCandidate(Sketch& sketch, GObj* obj, GObj* caption, int32_t index);
// The highlight callback's answer, 0 when there was no candidate.
int32_t ClearObjectPickCandidate();
// Clears the candidate; from now on captions' object references count as
// the objects they name.
void EnableReferencePick();
void SetObjectPickMode(int32_t mode);
// The highlights go without the highlight callback hearing of it.
void EndObjectPick();

// For callers that share the pick.
bool ObjectPickActive();
void* ObjectPickContext();
int32_t ObjectPickMode();
GObj* ObjectPickCandidate();
GObj* ObjectPickCaption();

// Subscribes the pick and the emphasis to objects and sketches going away,
// so neither keeps an object that has left; idempotent.
void InstallObjectPicking(Modules& modules);

}  // namespace vel

// Sketch creation and destruction, the object table and small queries.
#include "engine/sketch/sketch.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/runtime/timers.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/notices.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/undo_record.h"
#include "engine/sketch/whole_sketch_release.h"

namespace vel {

Sketch* CreateSketch(PageRecord* page, Modules& modules) {
  // The record must not eat into the reserve: a sketch that cannot be
  // created is reported, while the reserve keeps the user able to save.
  void* memory = AllocWithReserve(sizeof(Sketch), kAllocNoReserve);
  if (memory == nullptr) return nullptr;
  Sketch* sketch = nullptr;
  try {
    sketch = new (memory) Sketch(modules);
  } catch (const std::bad_alloc&) {
    FreeMemory(memory);
    return nullptr;
  }
  if (!sketch->heap.Init()) {
    sketch->~Sketch();
    FreeMemory(memory);
    return nullptr;
  }
  sketch->page = page;
  DocumentServices& documents = modules.Service<DocumentServices>().Get();
  sketch->defaults = documents.CurrentSketchDefaults();
  const EnginePreferences& prefs = documents.Preferences();
  const double unitFactor = prefs.distanceUnit == 0 ? 100.0 : prefs.distanceUnitFactor;
  sketch->motionDefaults.distanceFactors = {unitFactor, unitFactor};
  sketch->motionDefaults.angles = {1.5707963267949, 1.5707963267949};
  sketch->frameTimer.data = sketch;
  modules.Service<LabelServices>().Get().InitLabelCounters(sketch);
  return sketch;
}

namespace {
thread_local const Sketch* tSketchGoingWhole = nullptr;
}  // namespace

const Sketch* SketchGoingWhole() {
  return tSketchGoingWhole;
}

WholeSketchRelease::WholeSketchRelease(const Sketch* sketch) : previous_(tSketchGoingWhole) {
  tSketchGoingWhole = sketch;
}

WholeSketchRelease::~WholeSketchRelease() {
  tSketchGoingWhole = previous_;
}

namespace {
std::atomic<bool> g_programEnding{false};
}  // namespace

bool ProgramEnding() {
  return g_programEnding.load(std::memory_order_relaxed);
}

ProgramEndingScope::ProgramEndingScope()
    : previous_(g_programEnding.exchange(true, std::memory_order_relaxed)) {}

ProgramEndingScope::~ProgramEndingScope() {
  g_programEnding.store(previous_, std::memory_order_relaxed);
}

void DestroySketch(Sketch* sketch) {
  if (sketch == nullptr) return;
  const bool wasDisplayed = IsDisplayedSketch(sketch);
  // The objects are going: nothing of them is read again.
  ForgetAwaitedScreenGeometry(sketch);

  // Motions, the pointer, button sounds, popups and the in-place editor
  // let go of the sketch; the frame timer stops after them, so that none
  // of them can leave it armed.
  NotifySketch(sketch, SketchNotice::kDestroying);
  if (sketch->frameTimer.active) StopTimer(&sketch->frameTimer);

  // Before the objects, whose listeners would free the nodes one by one.
  FreeAllCustomTransforms(*sketch);
  FreeHistory(*sketch);
  ForgetUndoCaptureOf(sketch);
  if (ProgramEnding()) {
    ListenerList::Notify(kSketchEventDestroyed, &sketch->listeners, sketch);
    ListenerList::Clear(&sketch->listeners);
    if (wasDisplayed) ActivateSketch(nullptr);
    return;  // the objects, the heap and the record go with the process
  }
  // Objects go from the last to the first without unlinking one by one:
  // the whole list and the heap die with the sketch, and the notice above
  // stands for each object's own.
  sketch->heap.BeginDiscard();
  {
    const WholeSketchRelease whole(sketch);
    ObjRef ref = sketch->lastObject;
    while (ref > 0) {
      GObj* obj = sketch->At(ref);
      if (obj == nullptr) break;
      ref = obj->prev;
      GObj::Destroy(*sketch, obj, false, true);
    }
  }
  // Objects created but never linked (or held aside) must not leak either.
  for (size_t i = sketch->objects.size(); i-- > 1;) {
    if (sketch->objects[i] != nullptr) DestroyObjectStorage(*sketch, sketch->objects[i]);
  }
  sketch->firstObject = sketch->lastObject = kNoObject;

  ListenerList::Notify(kSketchEventDestroyed, &sketch->listeners, sketch);
  ListenerList::Clear(&sketch->listeners);

  sketch->heap.Release();
  if (wasDisplayed) ActivateSketch(nullptr);
  sketch->~Sketch();
  FreeMemory(sketch);
}

int32_t SketchSetName(Sketch* sketch, const char16_t* text) {
  int32_t status = 0;
  try {
    sketch->name = text ? std::u16string(text) : std::u16string();
  } catch (const std::bad_alloc&) {
    sketch->name.clear();
    status = 100;
  }
  CommandSvc().RefreshScriptSteps(sketch);
  return status;
}

ObjRef RegisterObject(Sketch& sketch, GObj* obj) {
  try {
    ObjRef ref;
    if (!sketch.freeSlots.empty()) {
      ref = sketch.freeSlots.back();
      sketch.freeSlots.pop_back();
      sketch.objects[ref] = obj;
    } else {
      if (sketch.objects.size() >= 0x7fffffff) return kNoObject;
      // Room for every handle ever given out, so that releasing one never
      // allocates; grown geometrically because reserve() gives exactly what
      // is asked and would reallocate on every new object.
      const size_t needed = sketch.objects.size() + 1;
      if (sketch.freeSlots.capacity() < needed) {
        sketch.freeSlots.reserve(std::max(needed, 2 * sketch.freeSlots.capacity()));
      }
      ref = static_cast<ObjRef>(sketch.objects.size());
      sketch.objects.push_back(obj);
    }
    obj->self = ref;
    obj->serial = ++sketch.objectSerials;
    ++sketch.structureStamp;
    return ref;
  } catch (const std::bad_alloc&) {
    return kNoObject;
  }
}

void UnregisterObject(Sketch& sketch, GObj* obj) {
  if (obj->self <= 0) return;
  auto index = static_cast<size_t>(obj->self);
  if (index < sketch.objects.size() && sketch.objects[index] == obj) {
    sketch.objects[index] = nullptr;
    ++sketch.structureStamp;
    // Capacity was reserved at registration, so this cannot throw.
    sketch.freeSlots.push_back(obj->self);
  }
  obj->self = kNoObject;
}

int32_t GetHitRadius() {
  return DocumentSvc().Preferences().basePickRadius + (PointerSvc().TouchMode() ? 4 : 0);
}

int32_t AnyVisibleObject(const Sketch& sketch) {
  for (ObjRef ref = sketch.firstObject; ref > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    if (obj->defined && obj->hidden == 0) return 1;
    ref = obj->next;
  }
  return 0;
}

}  // namespace vel

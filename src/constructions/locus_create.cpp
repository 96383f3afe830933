// Creating a locus: its row, its parents (traced object, path, driver and
// the chain of objects between driver and traced object) and the object.
#include <cstdint>

#include "constructions/locus_setup.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/walkers.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The scale a transformed picture starts with (its parameter block).
constexpr double kPictureStartScale = 0.6;

struct DriverWalk {
  const Sketch& sketch;
  uint32_t stamp;
  const GObj* driver;
  const GObj* path;
};

// A locus that samples the same driver on the same path: what depends on it
// does not move with the driver.
bool SamplesSameDriver(const GObj* obj, const DriverWalk& walk) {
  if (RowOf(*obj) != ConstraintRow::Locus && RowOf(*obj) != ConstraintRow::TransformPoint &&
      RowOf(*obj) != ConstraintRow::TransformLocus) {
    return false;
  }
  return ParentAt(walk.sketch, obj, 2) == walk.driver &&
         (walk.path == nullptr || ParentAt(walk.sketch, obj, 1) == walk.path);
}

int32_t StampDependent(GObj* obj, void* data) {
  const auto* walk = static_cast<const DriverWalk*>(data);
  // Reached before: its dependents are stamped already.
  if (obj->generation == walk->stamp) return 0;
  obj->generation = walk->stamp;
  return SamplesSameDriver(obj, *walk) ? 0 : 1;
}

struct ChainWalk {
  uint32_t dependentStamp;
  uint32_t chainStamp;
};

// Ancestors of the traced object that depend on the driver lie between the
// two; the walk stops at everything else (the driver among them).
int32_t StampChainMember(GObj* obj, void* data) {
  const auto* walk = static_cast<const ChainWalk*>(data);
  if (obj->generation != walk->dependentStamp) return 0;
  obj->generation = walk->chainStamp;
  return 1;
}

uint32_t NextStamp(Sketch& sketch) {
  return ++sketch.passCounter;
}

HeapHandle PictureScaleBlock(SketchHeap& heap) {
  HeapHandle h = 0;
  if (!heap.AllocCounted(2, &h, 2)) return 0;
  uint32_t count = 0;
  StoreParameterDouble(heap.GetBlockData(h, &count), kPictureStartScale);
  return h;
}

}  // namespace

int32_t LocusRowFor(const GObj* path, bool mapping) {
  if (!mapping)
    return path != nullptr ? ToIndex(ConstraintRow::Locus) : ToIndex(ConstraintRow::ValueLocus);
  if (path == nullptr) return -1;
  if (ClassOf(path) == ObjectClass::Picture) return ToIndex(ConstraintRow::TransformPicture);
  if (ClassOf(path) == ObjectClass::Point) return ToIndex(ConstraintRow::TransformPoint);
  return ToIndex(ConstraintRow::TransformLocus);
}

uint32_t StampLocusDriverDependents(Sketch& sketch, GObj* driver, const GObj* path) {
  const uint32_t stamp = NextStamp(sketch);
  if (driver == nullptr || stamp == 0) return stamp;
  DriverWalk walk{sketch, stamp, driver, path};
  WalkDescendants(sketch, driver, &StampDependent, &walk, false);
  return stamp;
}

bool LocusBuildDependencyPath(Sketch& sketch, int32_t row, GObj* path, GObj* driver, GObj* traced,
                              GObj** chain) {
  *chain = nullptr;
  if (driver == nullptr || traced == nullptr) return false;
  const uint32_t dependents = StampLocusDriverDependents(sketch, driver, path);
  if (row == ToIndex(ConstraintRow::Locus) && path != nullptr && path->generation == dependents)
    return false;
  // The driver traced by itself: nothing lies between them.
  if (traced == driver) return true;
  if (traced->generation != dependents) return false;

  ChainWalk walk{dependents, NextStamp(sketch)};
  WalkAncestors(sketch, traced, &StampChainMember, &walk, true);
  // The sketch list runs in dependency order: the members follow the driver
  // and the traced object comes last.
  GObj* tail = nullptr;
  for (GObj* at = sketch.At(driver->next); at != nullptr; at = sketch.At(at->next)) {
    if (at->generation != walk.chainStamp) continue;
    at->nextInChain = kNoObject;
    if (tail == nullptr) {
      *chain = at;
    } else {
      tail->nextInChain = at->self;
    }
    tail = at;
    if (at == traced) return true;
  }
  *chain = nullptr;
  return false;
}

HeapHandle LocusBuildParentList(Sketch& sketch, int32_t row, GObj* path, GObj* driver,
                                GObj* traced) {
  GObj* chain = nullptr;
  if (!LocusBuildDependencyPath(sketch, row, path, driver, traced, &chain)) return 0;
  const bool pointDriver = ClassOf(driver) == ObjectClass::Point;
  if (pointDriver && path == nullptr) return 0;
  // Handles only: appending may move the heap, never the objects.
  const ObjRef tracedRef = traced->self;
  const ObjRef pathRef = path != nullptr ? path->self : kNoObject;
  const ObjRef driverRef = driver->self;
  HeapHandle block = 0;
  SketchHeap& heap = sketch.heap;
  bool ok = heap.AppendPointer(&block, static_cast<uint32_t>(tracedRef)) != 0;
  if (ok && pointDriver) ok = heap.AppendPointer(&block, static_cast<uint32_t>(pathRef)) != 0;
  if (ok) ok = heap.AppendPointer(&block, static_cast<uint32_t>(driverRef)) != 0;
  for (GObj* at = chain; ok && at != nullptr; at = sketch.At(at->nextInChain)) {
    ok = heap.AppendPointer(&block, static_cast<uint32_t>(at->self)) != 0;
  }
  if (!ok) {
    heap.Free(&block);
    return 0;
  }
  return block;
}

GObj* CreateLocus(Sketch& sketch, GObj* path, bool mapping, GObj* traced, GObj* driver,
                  uint16_t* createStatus) {
  uint16_t localStatus = 0;
  uint16_t* status = createStatus != nullptr ? createStatus : &localStatus;
  *status = 0;
  const int32_t row = LocusRowFor(path, mapping);
  if (row < 0 || traced == nullptr || driver == nullptr) return nullptr;
  HeapHandle parents = LocusBuildParentList(sketch, row, path, driver, traced);
  if (parents == 0) return nullptr;
  HeapHandle params = 0;
  if (row == ToIndex(ConstraintRow::TransformPicture)) {
    params = PictureScaleBlock(sketch.heap);
    if (params == 0) {
      sketch.heap.Free(&parents);
      return nullptr;
    }
  }
  GObj* obj =
      CreateObjectWithDefaults(sketch, row, parents, 0, nullptr, params, true, false, status);
  if (obj == nullptr) return nullptr;
  GObj::RecomputeAndInvalidate(sketch, obj);
  if ((*status & kCreateReused) == 0 && ClassOf(obj) == ObjectClass::Point && obj->hidden == 0) {
    LabelSvc().AutoShowPointLabel(&sketch, obj);
  }
  return obj;
}

}  // namespace vel

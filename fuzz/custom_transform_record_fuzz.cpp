// Record 9009 comes from documents: any payload over a sketch with a
// rotated point, a segment and a dropped object must give a status, read
// nothing past the payload, and append only a pair whose image is built
// from a point pre-image, with a name of at most 255 characters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "constructions/install.h"
#include "constructions/point.h"
#include "constructions/transformation.h"
#include "document/custom_transform_records.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/objects/engine_init.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/install.h"

namespace {

using namespace vel;

GObj* Make(Sketch& sketch, ConstraintRow row, std::vector<GObj*> parents, HeapHandle params,
           void* init) {
  HeapHandle block = 0;
  for (GObj* parent : parents)
    sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self));
  GObj* obj =
      CreateObjectWithDefaults(sketch, ToIndex(row), block, 0, init, params, true, false, nullptr);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

GObj* FreePoint(Sketch& sketch, double x, double y) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.classIndex = ToIndex(ObjectClass::Point);
  basics.genus = 4;
  GObj* obj =
      CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  if (obj == nullptr) return nullptr;
  obj->defined = 1;
  AsPoint(obj)->x = x;
  AsPoint(obj)->y = y;
  return obj;
}

struct Setup {
  Setup() {
    InitEngine(ProgramModules());
    InstallConstructions(ProgramModules());
    InstallValues(ProgramModules());
    sketch = CreateSketch(nullptr, ProgramModules());
    GObj* centre = FreePoint(*sketch, 100, 100);
    GObj* pre = FreePoint(*sketch, 150, 120);
    const AngleBlock angle{std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
    HeapHandle params = 0;
    sketch->heap.AllocCounted(kAngleBlockWords, &params, kAngleBlockWords);
    std::memcpy(sketch->heap.GetBlockData(params, nullptr), &angle, sizeof angle);
    GObj* image = Make(*sketch, ConstraintRow::RotateFixed, {pre, centre}, params, nullptr);
    GObj* segment = Make(*sketch, ConstraintRow::Segment, {pre, centre}, 0, nullptr);
    table = {nullptr, centre, pre, image, segment, nullptr};
  }
  Sketch* sketch;
  std::vector<GObj*> table;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > (1u << 16)) return 0;
  // A copy of exactly the payload's size, so that a read past it is seen.
  std::vector<uint8_t> payload(data, data + size);
  Sketch& sketch = *setup.sketch;
  FreeAllCustomTransforms(sketch);
  DefaultTransformNamer namer;
  const Status status = ReadCustomTransform(
      sketch, payload.data(), static_cast<uint32_t>(payload.size()), setup.table, &namer);
  if (size < kCustomTransformRecordFixed && status != kStatusShortRecord) __builtin_trap();
  for (int32_t i = 0; i < CustomTransformCount(sketch); ++i) {
    const CustomTransform* node = CustomTransformAt(sketch, i);
    if (node->name.empty() || node->name.size() > kCustomTransformNameMax) __builtin_trap();
    if (ClassOf(node->preImage) != ObjectClass::Point || node->preImage == node->image) {
      __builtin_trap();
    }
  }
  return 0;
}

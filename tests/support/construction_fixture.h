#pragma once
// A sketch with the real point, straight and circle classes
// installed. The class, constraint and path tables, the engine hooks and the
// line-record sources are put back after each test (the class readers go
// with the test's modules).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "constructions/trace_kind.h"
#include "engine/base/object_class.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/result_cache.h"
#include "engine/sketch/undo_hooks.h"
#include "fakes/engine_fixture.h"
#include "placed_point.h"

namespace vel::testing {

class ConstructionFixture : public fakes::EngineFixture {
 protected:
  using EngineFixture::EngineFixture;

  void SetUp() override {
    EngineFixture::SetUp();
    InstallConstructions(ProgramModules());
    sketch->visibleRect = ShortRect{0, 0, 800, 600};
    // The values' reader stands in for the values library.
    ProgramModules().Hooks<ClassAccess>().Replace(&ClassAccess::readValue, &ReadTestValue);
    Values().clear();
  }
  void TearDown() override {
    ResetPathClasses();
    ResetTraceKinds();
    Values().clear();
    EngineFixture::TearDown();
  }

  // Fixtures that install the real values library drop the stand-in
  // value reader first: the library answers it.
  static void DropTestValueReader() {
    ProgramModules().Hooks<ClassAccess>().Replace<decltype(ClassAccess::readValue)>(
        &ClassAccess::readValue, nullptr);
  }

  // A linked, defined free point.
  GObj* Pt(double x, double y) { return Pt(*sketch, x, y); }
  // The same in another sketch.
  static GObj* Pt(Sketch& in, double x, double y) {
    GObj* obj = fakes::CreatePlacedPoint(in, x, y);
    EXPECT_NE(obj, nullptr);
    return obj;
  }

  // A parameter block holding the given doubles.
  HeapHandle Params(std::initializer_list<double> values) { return Params(*sketch, values); }
  // The same in another sketch's heap.
  static HeapHandle Params(Sketch& in, std::initializer_list<double> values) {
    HeapHandle h = 0;
    const auto words = static_cast<uint32_t>(2 * values.size());
    EXPECT_EQ(in.heap.AllocCounted(words, &h, words), 1);
    uint32_t count = 0;
    uint32_t* items = in.heap.GetBlockData(h, &count);
    int i = 0;
    for (double v : values) StoreParameterDouble(items + 2 * i++, v);
    return h;
  }

  // An object of the row on the parents, created and evaluated.
  GObj* Build(ConstraintRow row, std::initializer_list<GObj*> parents, HeapHandle params = 0) {
    return Build(*sketch, row, parents, params);
  }
  // The same in another sketch.
  static GObj* Build(Sketch& in, ConstraintRow row, std::initializer_list<GObj*> parents,
                     HeapHandle params = 0) {
    GObj* obj = CreateObjectWithDefaults(in, ToIndex(row), Block(in, parents), 0, nullptr, params,
                                         true, false, nullptr);
    EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
    if (obj != nullptr) GObj::Recompute(in, obj, nullptr, false);
    return obj;
  }

  void Eval(GObj* obj) { Eval(*sketch, obj); }
  static void Eval(Sketch& in, GObj* obj) { GObj::Recompute(in, obj, nullptr, false); }

  // Moves a free point and recomputes the given dependents in order.
  void Drag(GObj* point, double x, double y, std::initializer_list<GObj*> dependents) {
    Point::MoveTo(*sketch, point, 1, nullptr, false, x, y);
    for (GObj* d : dependents) Eval(d);
  }

  // A value object (a free calculation) whose value the test reader serves.
  GObj* Value(double v) {
    ObjectBasics basics;
    basics.row = ToIndex(ConstraintRow::Free);
    basics.classIndex = ToIndex(ObjectClass::Calculation);
    basics.genus = 43;
    GObj* obj = CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                        nullptr, true);
    EXPECT_NE(obj, nullptr);
    obj->defined = 1;
    Values()[obj] = v;
    return obj;
  }
  void SetValue(GObj* obj, double v) { Values()[obj] = v; }

  static PointD Pos(const GObj* obj) { return PointD{AsPoint(obj)->x, AsPoint(obj)->y}; }

  static std::map<const GObj*, double>& Values() {
    static std::map<const GObj*, double> values;
    return values;
  }
  static bool ReadTestValue(const GObj* obj, double* value) {
    auto it = Values().find(obj);
    if (it == Values().end()) return false;
    *value = it->second;
    return true;
  }
};

}  // namespace vel::testing

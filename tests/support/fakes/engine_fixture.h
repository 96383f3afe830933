#pragma once
// A sketch with recording services, and a test point class with
// coordinates, for tests of creation, recompute and batches. The class and
// constraint tables are restored after every test.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "engine/memory/sketch_heap.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "fakes/fake_services.h"

namespace vel::fakes {

struct TestPoint : GObj {
  double x = 0.0;
  double y = 0.0;
};

inline TestPoint* AsPoint(GObj* obj) {
  return static_cast<TestPoint*>(obj);
}

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() = default;
  // The fakes that the fixture leaves to a real library it installs
  // (FakeServices::Leave).
  explicit EngineFixture(uint32_t leave) : services(leave) {}

  void SetUp() override {
    savedClasses = ClassTable();
    savedConstraints = ConstraintTable();
    for (int32_t c = 0; c < kClassCount; ++c)
      ClassTable()[static_cast<size_t>(c)].instanceSize = InstanceSizeOf<TestPoint>();
    sketch = CreateSketch(nullptr, ProgramModules());
    sketch->canvas = ShortRect{0, 0, 800, 600};
  }
  void TearDown() override {
    DestroySketch(sketch);
    ResetCommandStateForTesting();
    ClassTable() = savedClasses;
    ConstraintTable() = savedConstraints;
  }

  // A heap block of the objects' handles, in order, in the fixture's sketch
  // (Block, FreePoint and Make without a sketch build there).
  HeapHandle Block(std::initializer_list<GObj*> objects) { return Block(*sketch, objects); }
  // The same block in another sketch's heap.
  static HeapHandle Block(Sketch& in, std::initializer_list<GObj*> objects) {
    HeapHandle h = 0;
    for (GObj* obj : objects)
      EXPECT_EQ(in.heap.AppendPointer(&h, static_cast<uint32_t>(obj->self)), 1);
    return h;
  }
  // A linked, defined free point at (x, y).
  GObj* FreePoint(double x = 0, double y = 0);
  // An object of a row on the given parents, linked, created with defaults.
  GObj* Make(ConstraintRow row, std::initializer_list<GObj*> parents, int32_t hidden = 0,
             uint16_t* status = nullptr);
  // The same in another sketch.
  static GObj* FreePoint(Sketch& in, double x, double y);
  static GObj* Make(Sketch& in, ConstraintRow row, std::initializer_list<GObj*> parents,
                    int32_t hidden = 0, uint16_t* status = nullptr);
  // The objects of the sketch list in order.
  std::vector<GObj*> ListOrder();
  // The objects of a layer ring from its head.
  std::vector<GObj*> Ring(int32_t layer);

  FakeServices services;
  Sketch* sketch = nullptr;
  std::array<GObjClass, kClassCount> savedClasses{};
  std::array<ConstraintDesc, kConstraintCount> savedConstraints{};
};

}  // namespace vel::fakes

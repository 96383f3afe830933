#pragma once
// Real points, straights and circles in a current sketch, with any drag
// ended after each test.
#include <gtest/gtest.h>

#include "construction_fixture.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"

namespace vel::testing {

class InteractionFixture : public ConstructionFixture {
 protected:
  void SetUp() override { ConstructionFixture::SetUp(); }
  void TearDown() override {
    EndDragMotion();
    ConstructionFixture::TearDown();
  }

  GObj* Segment(GObj* a, GObj* b) { return Build(ConstraintRow::Segment, {a, b}); }

  static ScreenPoint At(int x, int y) {
    return ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  }
};

}  // namespace vel::testing

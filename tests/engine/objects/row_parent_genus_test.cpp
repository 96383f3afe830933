/*
 * Checks which genus is asked of a parent for the rows whose answer depends on the object's own
 * data. IterationParentGenus and ButtonTargetGenus are plain functions, tested through tables of
 * inputs and results. GetRowParentGenus is tested apart from them, with stub hooks that show which
 * function a row is given.
 */
#include "engine/objects/row_parent_genus.h"

#include <gtest/gtest.h>

#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Iterate has the pre-images followed by one image for each pre-image and map: 2 + 2 * 2 = 6
// slots, so the chain begins at 6. IterateToDepth puts the depth value at 0, which moves the rest
// up by one and the chain to 7. A negative parent gives 0.
TEST(RowParentGenus, IterationSlotsAskPointsOrValuesAndTheChainAnything) {
  struct Case {
    int32_t row, preImages, maps, parent;
    bool point;
    int32_t expected;
  };
  // Two pre-images, two maps: slots 0..5, then the chain.
  const Case cases[] = {
      {ToIndex(ConstraintRow::Iterate), 2, 2, 0, true, ToIndex(Genus::Point)},
      {ToIndex(ConstraintRow::Iterate), 2, 2, 5, false, ToIndex(Genus::Value)},
      {ToIndex(ConstraintRow::Iterate), 2, 2, 6, true, ToIndex(Genus::Object)},
      {ToIndex(ConstraintRow::IterateToDepth), 2, 2, 0, true,
       ToIndex(Genus::Value)},  // the depth value
      {ToIndex(ConstraintRow::IterateToDepth), 2, 2, 6, true,
       ToIndex(Genus::Point)},  // the last image slot
      {ToIndex(ConstraintRow::IterateToDepth), 2, 2, 7, true, ToIndex(Genus::Object)},
      {ToIndex(ConstraintRow::Iterate), 1, 1, -1, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IterationParentGenus(c.row, c.preImages, c.maps, c.parent, c.point), c.expected)
        << c.row << " " << c.parent;
  }
}

// Hide and show take any object whatever the target is, and the two link kinds take none, which
// gives 0. For a move, indexes 1 and 3 are destinations, and pairIsPoint decides between a point
// and a value text.
TEST(RowParentGenus, ButtonTargetsFollowTheButtonKind) {
  constexpr int32_t kSegment = 14;
  struct Case {
    int32_t kind, index, target;
    bool pairIsPoint;
    int32_t expected;
  };
  const Case cases[] = {
      {kButtonHide, 3, kSegment, false, ToIndex(Genus::Object)},
      {kButtonShow, 0, ToIndex(Genus::Point), false, ToIndex(Genus::Object)},
      {kButtonAnimate, 0, kSegment, false, kSegment},
      {kButtonAnimate, 1, 10, false, ToIndex(Genus::Point)},  // a point on a path is a point
      {kButtonMove, 0, ToIndex(Genus::Point), false, ToIndex(Genus::Point)},
      {kButtonMove, 1, ToIndex(Genus::Point), true, ToIndex(Genus::Point)},
      {kButtonMove, 3, 46, false, 18},  // a value's destination is a value text
      {kButtonScroll, 0, ToIndex(Genus::Point), false, ToIndex(Genus::Point)},
      {kButtonSeries, 2, 20, false, 20},
      {kButtonSoundTwo, 1, 54, false, 54},
      {kButtonPageLink, 0, ToIndex(Genus::Point), false, 0},
      {kButtonWebLink, 0, ToIndex(Genus::Point), false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonTargetGenus(c.kind, c.index, c.target, c.pairIsPoint), c.expected)
        << c.kind << " " << c.index;
  }
}

// Each stub returns the number of its own row, so comparing the result with the row also catches
// hooks that were exchanged.
TEST(RowParentGenus, EachRowThatReadsItsOwnDataAsksItsOwnFunction) {
  RowParentGenusHooks hooks;
  hooks.iterate = [](const Sketch&, const GObj*, int32_t) { return 16; };
  hooks.iterateToDepth = [](const Sketch&, const GObj*, int32_t) { return 17; };
  hooks.actionButton = [](const Sketch&, const GObj*, int32_t) { return 70; };
  const Sketch sketch(ProgramModules());
  EXPECT_EQ(GetRowParentGenus(sketch, ToIndex(ConstraintRow::ActionButton)),
            nullptr);  // nothing installed
  // Installed after the sketch was built, so the lookup must read the hooks at the time of the
  // call.
  ProgramModules().Hooks<RowParentGenusHooks>().Install(hooks);
  for (int32_t row : {ToIndex(ConstraintRow::Iterate), ToIndex(ConstraintRow::IterateToDepth),
                      int32_t{ToIndex(ConstraintRow::ActionButton)}}) {
    ASSERT_NE(GetRowParentGenus(sketch, row), nullptr) << row;
    // The null object is fine here because the stubs ignore their arguments.
    EXPECT_EQ(GetRowParentGenus(sketch, row)(sketch, nullptr, 0), row);
  }
  // 18, 69 and 71 lie right beside the rows with hooks and would catch a range that is off by one;
  // -1 checks that a negative row is refused.
  for (int32_t row : {-1, 0, 2, 18, 69, 71})
    EXPECT_EQ(GetRowParentGenus(sketch, row), nullptr) << row;
}

}  // namespace
}  // namespace vel

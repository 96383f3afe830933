#include "interaction/tab_selection.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "free_objects.h"
#include "interaction/pointer_input.h"
#include "interaction/sketch_keyboard.h"
#include "interaction_fixture.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

constexpr int32_t kCategoryPoints = 0;
constexpr int32_t kCategoryTexts = 1;
constexpr int32_t kCategoryStraights = 2;
constexpr int32_t kCategoryAny = 6;

class TabSelectionTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    sketch->visibleRect = ShortRect{0, 0, 400, 300};
    // Selectable classes are those that can draw a selection.
    for (int32_t c : {ToIndex(ObjectClass::Point), ToIndex(ObjectClass::Straight)}) {
      ClassTable()[static_cast<size_t>(c)].DrawSelection = [](DrawContext*, GObj*) {};
    }
  }
  std::vector<GObj*> Selection() {
    std::vector<GObj*> out;
    for (GObj* o = sketch->At(sketch->selectionHead); o != nullptr;
         o = sketch->At(o->nextSelected)) {
      out.push_back(o);
    }
    return out;
  }
  void SelectOnly(GObj* obj) {
    ClearSelection(*sketch);
    SelectObject(*sketch, obj);
  }
  // An object of the genus with the screen rectangle, for the scores.
  GObj* Box(int32_t genus, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    GObj* obj = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Caption), genus);
    obj->screenRect = ShortRect{left, top, right, bottom};
    return obj;
  }
};

TEST_F(TabSelectionTest, CategoriesTakeTheFirstListThatHoldsTheGenus) {
  const struct {
    int32_t genus;
    int32_t category;
  } cases[] = {{ToIndex(Genus::Point), kCategoryPoints},
               {11, kCategoryPoints},  // midpoint
               {17, kCategoryTexts},
               {20, kCategoryTexts},  // action button
               {64, kCategoryTexts},  // parameter: a text
               {14, kCategoryStraights},
               {33, kCategoryStraights},  // axis
               {22, 3},
               {62, 4},
               {72, 4},
               {15, 5},
               {34, kCategoryAny},
               {37, kCategoryAny}};
  for (const auto& c : cases) EXPECT_EQ(TabCategoryOf(c.genus), c.category) << c.genus;
}

// Without a selection the point nearest the top-left corner of the view
// comes first, before any straight object.
TEST_F(TabSelectionTest, WithoutSelectionTheFirstCategoryWithACandidateWins) {
  Pt(200, 150);
  GObj* corner = Pt(5, 5);
  Pt(350, 20);
  Segment(corner, Pt(20, 5));
  ASSERT_TRUE(SelectNextByTab(*sketch, false));
  EXPECT_EQ(Selection(), std::vector<GObj*>{corner});

  // Only the segment is selectable: it is chosen.
  ClearSelection(*sketch);
  for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) {
    if (ClassOf(o) == ObjectClass::Point) GObj::SetHiddenState(*sketch, o, kHiddenByUser, false);
  }
  ASSERT_TRUE(SelectNextByTab(*sketch, false));
  ASSERT_EQ(Selection().size(), 1u);
  EXPECT_EQ(ClassOf(Selection().front()), ObjectClass::Straight);
}

// Points in list order a(10, 10), b(300, 250), c(60, 10): from a the
// nearest is c, then b, then back to a.
TEST_F(TabSelectionTest, TabWalksPointsNearestNextAndWraps) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(300, 250);
  GObj* c = Pt(60, 10);
  GObj* off = Pt(1000, 10);  // outside the view
  GObj* hidden = Pt(20, 10);
  GObj::SetHiddenState(*sketch, hidden, kHiddenByUser, false);
  GObj* undefined = Pt(15, 12);
  undefined->defined = 0;
  (void)off;
  const struct {
    GObj* from;
    GObj* next;
  } cases[] = {{a, c}, {c, b}, {b, a}};
  for (const auto& row : cases) {
    SelectOnly(row.from);
    ASSERT_TRUE(SelectNextByTab(*sketch, false));
    EXPECT_EQ(Selection(), std::vector<GObj*>{row.next});
  }
  // Extending keeps what was selected.
  SelectOnly(a);
  ASSERT_TRUE(SelectNextByTab(*sketch, true));
  const std::vector<GObj*> both = Selection();
  EXPECT_EQ(both.size(), 2u);
  EXPECT_TRUE(IsSelected(a));
  EXPECT_TRUE(IsSelected(c));
}

TEST_F(TabSelectionTest, ALonePointIsSelectedAgainAndOtherCategoriesStayOut) {
  GObj* p = Pt(50, 50);
  GObj* s = Segment(Pt(500, 500), Pt(600, 500));  // its ends lie outside the view
  (void)s;
  SelectOnly(p);
  ASSERT_TRUE(SelectNextByTab(*sketch, false));
  EXPECT_EQ(Selection(), std::vector<GObj*>{p});
}

// Texts and pictures are ordered by the larger edge gap, ties going to the
// higher box, then to the one further left.
TEST_F(TabSelectionTest, EdgeGapScoresAndTheirTieBreak) {
  GObj* ref = Box(17, 100, 100, 150, 120);
  const struct {
    ShortRect box;
    int32_t score;
  } cases[] = {
      {{160, 100, 200, 120}, 10},  // 10 to the right, same rows
      {{100, 150, 150, 170}, 30},  // 30 below
      {{200, 10, 260, 40}, 60},    // 50 right and 60 up: the larger
      {{120, 110, 130, 115}, 0},   // overlapping
  };
  for (const auto& c : cases) {
    GObj* box = Box(17, c.box.left, c.box.top, c.box.right, c.box.bottom);
    EXPECT_EQ(TabScore(*sketch, kCategoryTexts, ref, box), c.score)
        << c.box.left << "," << c.box.top;
  }
  GObj* high = Box(17, 300, 50, 320, 60);
  GObj* low = Box(17, 10, 80, 20, 90);
  GObj* sameLeft = Box(17, 10, 50, 20, 60);
  EXPECT_TRUE(TabPrefers(kCategoryTexts, high, low));
  EXPECT_FALSE(TabPrefers(kCategoryTexts, low, high));
  EXPECT_TRUE(TabPrefers(kCategoryTexts, sameLeft, high));
  EXPECT_FALSE(TabPrefers(kCategoryPoints, high, low));  // centres: the earlier object stays
}

// Centres far apart do not overflow into a small (or negative) score.
TEST_F(TabSelectionTest, FarCentresScoreLargestNotNegative) {
  GObj* left = Box(ToIndex(Genus::Point), -30000, -30000, -29990, -29990);
  GObj* right = Box(ToIndex(Genus::Point), 29990, 29990, 30000, 30000);
  GObj* near = Box(ToIndex(Genus::Point), -29000, -29000, -28990, -28990);
  EXPECT_EQ(TabScore(*sketch, kCategoryPoints, left, right), std::numeric_limits<int32_t>::max());
  EXPECT_LT(TabScore(*sketch, kCategoryPoints, left, near),
            TabScore(*sketch, kCategoryPoints, left, right));
  EXPECT_EQ(TabScore(*sketch, kCategoryPoints, left, near), 2 * 1000 * 1000);
}

// The sketch's key input handles Tab (Shift extends) once installed in the
// program's modules, and only there.
TEST_F(TabSelectionTest, TheSketchKeyInputTakesTab) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(40, 10);
  InstallSketchKeys(ProgramModules(), TestWorkspace());
  SelectOnly(a);
  EXPECT_TRUE(ProgramModules().Service<SketchKeyInput>().Get().HandleSketchKey(sketch, false,
                                                                               kSketchKeyTab));
  EXPECT_EQ(Selection(), std::vector<GObj*>{b});
  EXPECT_TRUE(ProgramModules().Service<SketchKeyInput>().Get().HandleSketchKey(sketch, true,
                                                                               kSketchKeyTab));
  EXPECT_EQ(Selection().size(), 2u);
  EXPECT_FALSE(ProgramModules().Service<SketchKeyInput>().Get().HandleSketchKey(sketch, false, 8));
  {
    Modules other;
    ModulesScope scope(other);
    EXPECT_FALSE(ProgramModules().Service<SketchKeyInput>().Get().HandleSketchKey(sketch, false,
                                                                                  kSketchKeyTab));
  }
  UninstallSketchKeys();
}

}  // namespace
}  // namespace vel::testing

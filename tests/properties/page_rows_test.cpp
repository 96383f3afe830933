// The page rows' own rules: the parent and child lists the Object page
// offers, the value page's name buttons and the Plot page's layout.
#include <gtest/gtest.h>

#include <vector>

#include "construction_fixture.h"
#include "engine/sketch/sketch.h"
#include "properties/object_page_row.h"
#include "properties/plot_page_row.h"
#include "properties/value_page_row.h"
#include "values/value_object.h"

namespace vel::testing {
namespace {

class PageRowsTest : public ConstructionFixture {
 protected:
  // A heap list of the objects' handles, in order.
  HeapHandle ListOf(const std::vector<GObj*>& objects) {
    HeapHandle list = 0;
    for (GObj* obj : objects) {
      EXPECT_NE(sketch->heap.AppendPointer(&list, static_cast<uint32_t>(obj->self)), 0u);
    }
    return list;
  }
  std::vector<ObjRef> Refs(const std::vector<GObj*>& objects) {
    std::vector<ObjRef> refs;
    for (GObj* obj : objects) refs.push_back(obj->self);
    return refs;
  }
};

TEST_F(PageRowsTest, ListsKeepEachObjectOnceAndAPolygonDropsOnlyNeighbours) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(1, 0);
  GObj* c = Pt(0, 1);
  const struct {
    std::vector<GObj*> list;
    bool neighbours;
    std::vector<GObj*> expected;
  } cases[] = {
      {{a, b, a, c, b}, false, {a, b, c}},
      // A polygon names a vertex again only beside itself or to close up.
      {{a, b, b, c, a}, true, {a, b, c}},
      {{a, b, a, c}, true, {a, b, a, c}},
      {{}, false, {}},
  };
  for (const auto& t : cases) {
    HeapHandle list = ListOf(t.list);
    EXPECT_EQ(CopyObjectListUnique(*sketch, list, t.neighbours), Refs(t.expected));
    sketch->heap.Free(&list);
  }
}

TEST_F(PageRowsTest, AnObjectGoneFromTheSketchIsLeftOut) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(1, 0);
  HeapHandle list = ListOf({a, b});
  // A handle the sketch no longer knows.
  EXPECT_NE(sketch->heap.AppendPointer(&list, 99999u), 0u);
  EXPECT_EQ(CopyObjectListUnique(*sketch, list, false), Refs({a, b}));
  sketch->heap.Free(&list);
}

TEST_F(PageRowsTest, TheUsersLabelIsTheThirdButtonAndTheCustomNameHasNone) {
  const std::pair<int32_t, int32_t> cases[] = {{kDisplayDescription, 0},
                                               {kDisplayValueOnly, 1},
                                               {kDisplayLabel, 2},
                                               {kDisplayCustomName, 4}};
  for (const auto& [mode, button] : cases) {
    EXPECT_EQ(DisplayModeButton(mode), button) << mode;
    EXPECT_EQ(DisplayModeOfButton(button), mode) << mode;
  }
}

TEST_F(PageRowsTest, ThePlotPageLayoutFollowsItsDomainFields) {
  DialogField block[8];
  const struct {
    int32_t domain;
    int32_t second;
    int32_t layout;
  } cases[] = {{kFieldEnabled | kFieldShown, kFieldEnabled | kFieldShown, 181},
               {kFieldEnabled | kFieldShown, 0, 283},
               {kFieldShown, kFieldEnabled | kFieldShown, 168},
               {0, 0, 168}};
  for (const auto& t : cases) {
    block[kPlotFieldDomainMin].flags = t.domain;
    block[kPlotFieldSecondParent].flags = t.second;
    EXPECT_EQ(PlotPageTemplate(block), t.layout);
  }
}

}  // namespace
}  // namespace vel::testing

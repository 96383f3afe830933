/*
 * Checks the list of paint overlays: who is called, in what order, and what happens when a
 * callback removes records. Callback turns the record back into its NamedOverlay and logs name and
 * rect.left before any removal. The list is shared by all sketches and links records owned by the
 * fixture, so TearDown unlinks them before they are destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/paint/overlays.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

std::vector<std::string> g_calls;

struct NamedOverlay {
  PaintOverlay record;  // first, so the callback can find its owner
  std::string name;
  bool removeSelf = false;
  PaintOverlay* removeOther = nullptr;
};

void Callback(PaintOverlay* overlay, const ShortRect& rect, DrawContext*) {
  auto* owner = reinterpret_cast<NamedOverlay*>(overlay);
  g_calls.push_back(owner->name + "@" + std::to_string(rect.left));
  if (owner->removeSelf) RemovePaintOverlay(overlay);
  if (owner->removeOther) RemovePaintOverlay(owner->removeOther);
}

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    mine = CreateSketch(nullptr, ProgramModules());
    theirs = CreateSketch(nullptr, ProgramModules());
  }
  void TearDown() override {
    // Removing a record that is not listed does nothing, so all four can go through here whatever
    // the test pushed.
    for (NamedOverlay* o : {&a, &b, &c, &d}) RemovePaintOverlay(&o->record);
    EXPECT_EQ(PaintOverlayList(), nullptr);
    DestroySketch(theirs);
    DestroySketch(mine);
  }
  Sketch* mine = nullptr;
  Sketch* theirs = nullptr;
  NamedOverlay a{{&Callback}, "a"};
  NamedOverlay b{{&Callback}, "b"};
  NamedOverlay c{{&Callback}, "c"};
  NamedOverlay d{{&Callback}, "d"};
};

TEST_F(OverlayTest, OldestFirstAndOnlyForThePaintedSketch) {
  // a and d are given no sketch and are painted for both.
  b.record.sketch = mine;
  c.record.sketch = theirs;
  for (NamedOverlay* o : {&a, &b, &c, &d}) PushPaintOverlay(&o->record);
  PushPaintOverlay(&a.record);  // already listed: stays where it is
  // The newest record heads the list; a second push that moved a would put it here.
  EXPECT_EQ(PaintOverlayList(), &d.record);
  PaintOverlays(mine, ShortRect{7, 0, 9, 9}, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a@7", "b@7", "d@7"}));
  // Another sketch's paint shows its own.
  g_calls.clear();
  PaintOverlays(theirs, ShortRect{3, 0, 9, 9}, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a@3", "c@3", "d@3"}));
}

TEST_F(OverlayTest, CallbacksMayRemoveRecords) {
  a.removeSelf = true;
  b.removeOther = &d.record;  // d has not been painted yet
  for (NamedOverlay* o : {&a, &b, &c, &d}) PushPaintOverlay(&o->record);
  PaintOverlays(mine, ShortRect{0, 0, 1, 1}, nullptr);
  // d was taken out by b before its turn; a is logged because it removes itself only after
  // logging.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a@0", "b@0", "c@0"}));
  g_calls.clear();
  RemovePaintOverlay(&a.record);  // not listed any more: nothing happens
  PaintOverlays(mine, ShortRect{0, 0, 1, 1}, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b@0", "c@0"}));
}

}  // namespace
}  // namespace vel

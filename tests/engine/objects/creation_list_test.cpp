/*
 * Checks the list that gathers new objects with flags saying how to take each one back. A list
 * starts as handle 0, grows through AddToCreationList, and shrinks through TruncateCreationList,
 * DropCreationEntries or RemoveCreationDuplicates. The handle returns to 0 when truncating or
 * dropping leaves it empty; a test that ends with entries left frees the list itself.
 */
#include "engine/objects/creation_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

class CreationListTest : public ::testing::Test {
 protected:
  void SetUp() override { sketch = CreateSketch(nullptr, ProgramModules()); }
  // Runs before the fixture's members are destroyed, so the fake services still exist while the
  // sketch is torn down.
  void TearDown() override { DestroySketch(sketch); }
  // Allocates bare storage and fills in only a rectangle and the defined mark, so the points have
  // no parents and each test decides how they enter a list.
  GObj* NewPoint() {
    GObj* p = AllocObjectStorage(*sketch, ToIndex(ObjectClass::Point));
    p->screenRect = ShortRect{10, 10, 20, 20};
    p->defined = 1;
    return p;
  }
  fakes::FakeServices services;
  Sketch* sketch = nullptr;
};

TEST_F(CreationListTest, EntriesKeepObjectAndFlags) {
  HeapHandle list = 0;
  GObj* a = NewPoint();
  GObj* b = NewPoint();
  GObj* existing = NewPoint();
  ASSERT_EQ(AddToCreationList(*sketch, &list, &a, kCreatedForList), 1);
  ASSERT_EQ(AddToCreationList(*sketch, &list, &existing, kExistingObject), 1);  // not recorded
  ASSERT_EQ(AddToCreationList(*sketch, &list, &b, kShownForList), 1);
  EXPECT_EQ(CreationListCount(*sketch, list), 2);
  uint32_t flags = 99;
  EXPECT_EQ(CreationListItem(*sketch, 0, &list, &flags), a);
  EXPECT_EQ(flags, kCreatedForList);
  EXPECT_EQ(CreationListItem(*sketch, 1, &list, &flags), b);
  EXPECT_EQ(flags, kShownForList);
  // Index 2 is one past the end: the existing object was accepted with result 1 but not stored.
  EXPECT_EQ(CreationListItem(*sketch, 2, &list, &flags), nullptr);
  // Two calls for three additions, matching the two recorded entries.
  EXPECT_EQ(services.Matching("AutoShowPointLabel").size(), 2u);
  sketch->heap.Free(&list);
}

TEST_F(CreationListTest, TruncateRollsBackByFlags) {
  HeapHandle list = 0;
  GObj* keep = NewPoint();
  GObj* created = NewPoint();
  GObj* shown = NewPoint();
  GObj* hiddenByUser = NewPoint();
  const ObjRef createdRef = created->self;
  ASSERT_EQ(AddToCreationList(*sketch, &list, &keep, kCreatedForList), 1);
  ASSERT_EQ(AddToCreationList(*sketch, &list, &created, kCreatedForList), 1);
  ASSERT_EQ(AddToCreationList(*sketch, &list, &shown, kShownForList), 1);
  // Set before the object is added, so it enters the list already hidden, and the rollback must
  // leave it so.
  hiddenByUser->hidden = 1;
  ASSERT_EQ(AddToCreationList(*sketch, &list, &hiddenByUser, kShownForList), 1);
  // Cleared after the additions, so that any dirty area found below comes from the rollback alone.
  sketch->dirty = ShortRect::Empty();
  TruncateCreationList(*sketch, 1, &list);
  EXPECT_EQ(CreationListCount(*sketch, list), 1);
  EXPECT_EQ(sketch->At(createdRef), nullptr);  // destroyed
  EXPECT_EQ(shown->hidden, 1);                 // hidden again
  EXPECT_EQ(hiddenByUser->hidden, 1);
  EXPECT_FALSE(sketch->dirty.IsEmpty());
  TruncateCreationList(*sketch, 0, &list);
  EXPECT_EQ(list, 0u);  // freed when empty
}

TEST_F(CreationListTest, FailedAppendDisposesTheObject) {
  HeapHandle list = 0;
  // Leave too little room in the arena for the list to keep growing.
  HeapHandle filler = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(1000, &filler, 1000), 1);  // full: compaction keeps it
  std::vector<GObj*> points;
  // Made before the allocator starts to fail, so that only the growth of the list can run out of
  // memory.
  for (int i = 0; i < 40; ++i) points.push_back(NewPoint());
  // The reserves could otherwise satisfy the list's requests and hide the failure.
  FreeReserves();
  int added = 0;
  GObj* failed = nullptr;
  ObjRef failedRef = kNoObject;
  {
    fakes::FailingAllocator fail(0);
    for (GObj* p : points) {
      GObj* entry = p;
      // The handle is read before the call, since a failed append destroys the object and sets
      // entry to null.
      ObjRef ref = p->self;
      if (AddToCreationList(*sketch, &list, &entry, kCreatedForList) == 0) {
        EXPECT_EQ(entry, nullptr);
        failed = p;
        failedRef = ref;
        break;
      }
      ++added;
    }
  }
  // Guards the test itself: if all 40 points fitted, no failure would have been tested.
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(sketch->At(failedRef), nullptr);  // destroyed, not leaked
  EXPECT_EQ(CreationListCount(*sketch, list), added);
  // Each entry takes two elements, so 3 entries would give 6. A failed append must not leave half
  // an entry behind.
  EXPECT_EQ(sketch->heap.GetBlockInfo(list).count, 2 * added);
  sketch->heap.Free(&filler);
  sketch->heap.Free(&list);
}

TEST_F(CreationListTest, DuplicatesAreRemovedKeepingTheFirstEntry) {
  HeapHandle list = 0;
  GObj* a = NewPoint();
  GObj* b = NewPoint();
  GObj* a2 = a;
  ASSERT_EQ(AddToCreationList(*sketch, &list, &a, kCreatedForList), 1);
  ASSERT_EQ(AddToCreationList(*sketch, &list, &b, kShownForList), 1);
  ASSERT_EQ(AddToCreationList(*sketch, &list, &a2, kShownForList), 1);
  RemoveCreationDuplicates(*sketch, list);
  ASSERT_EQ(CreationListCount(*sketch, list), 2);
  uint32_t flags = 0;
  EXPECT_EQ(CreationListItem(*sketch, 0, &list, &flags), a);
  // The flags of the first entry win. With those of the later one, a rollback would hide the
  // object instead of destroying it.
  EXPECT_EQ(flags, kCreatedForList);
  EXPECT_EQ(CreationListItem(*sketch, 1, &list, &flags), b);
  DropCreationEntries(*sketch, &list, 1);
  EXPECT_EQ(CreationListCount(*sketch, list), 1);
  // Asking for more entries than the one left empties the list and frees it.
  DropCreationEntries(*sketch, &list, 5);
  EXPECT_EQ(list, 0u);
}

}  // namespace
}  // namespace vel

/*
 * Checks object records from allocation to lookup: the values a new record starts with, its
 * alignment and zeroed class data, the layer it paints in and the genus it counts as. The fixture
 * gives each test its own sketch, and its Make() allocates a bare record of a class, with at most
 * one parent and no constraint applied. Layer and genus queries take the sketch because their
 * answers can depend on other data in it, namely the parent's record or the copy index.
 */
#include "engine/sketch/gobj.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

class GObjTest : public ::testing::Test {
 protected:
  void SetUp() override { sketch = CreateSketch(nullptr, ProgramModules()); }
  void TearDown() override { DestroySketch(sketch); }
  GObj* Make(ObjectClass cls, GObj* parent0 = nullptr) {
    GObj* obj = AllocObjectStorage(*sketch, ToIndex(cls));
    // Parents are stored as a block of handles on the sketch's heap, so the parent must already
    // have its own handle. Without a parent the block stays 0.
    if (parent0) sketch->heap.AppendPointer(&obj->parents, static_cast<uint32_t>(parent0->self));
    return obj;
  }
  Sketch* sketch = nullptr;
};

// Links start as kUnlinked, which marks a record as being in none of the lists yet. An index of -1
// likewise means it is not among the givens.
TEST_F(GObjTest, NewRecordsCarryTheCreationValues) {
  GObj* obj = Make(ObjectClass::Circle);
  EXPECT_EQ(ClassOf(obj), ObjectClass::Circle);
  EXPECT_EQ(obj->prev, kUnlinked);
  EXPECT_EQ(obj->next, kUnlinked);
  EXPECT_EQ(obj->nextSelected, kUnlinked);
  EXPECT_EQ(obj->ringPrev, kUnlinked);
  EXPECT_EQ(obj->ringNext, kUnlinked);
  EXPECT_EQ(obj->nextDriven, kUnlinked);
  EXPECT_EQ(obj->givenIndex, -1);
  EXPECT_EQ(obj->draggable, 1);
  EXPECT_EQ(obj->defined, 0);
  EXPECT_EQ(obj->parents, 0u);
  EXPECT_EQ(obj->labelNumber, kLabelNumberUnassigned);
}

TEST_F(GObjTest, LayersFromTheClassAndPerObject) {
  EXPECT_EQ(GObj::GetLayer(*sketch, Make(ObjectClass::Point)), 11);
  EXPECT_EQ(GObj::GetLayer(*sketch, Make(ObjectClass::Polygon)), 1);
  EXPECT_EQ(GObj::GetLayer(*sketch, Make(ObjectClass::IterationRule)), 0);
  // Iterated images paint in their source's layer; images of points just below points.
  EXPECT_EQ(GObj::GetLayer(*sketch, Make(ObjectClass::IteratedImage, Make(ObjectClass::Point))),
            10);
  EXPECT_EQ(GObj::GetLayer(*sketch, Make(ObjectClass::IteratedImage, Make(ObjectClass::Circle))),
            5);
  // The layer of a locus comes from a hook. The fixed answer 7 shows that the hook is asked, and
  // that the image of a locus gets its result as well.
  ProgramModules().Hooks<LocusLayerResolver>().Install({[](const GObj*) { return 7; }});
  GObj* locus = Make(ObjectClass::Locus);
  EXPECT_EQ(GObj::GetLayer(*sketch, locus), 7);
  EXPECT_EQ(GObj::GetLayer(*sketch, Make(ObjectClass::IteratedImage, locus)), 7);
}

TEST_F(GObjTest, EffectiveGenusComesFromTheCopyIndex) {
  GObj* given = Make(ObjectClass::Point);
  given->genus = ToIndex(Genus::IntersectionPoint);
  GObj* other = Make(ObjectClass::Point);
  other->genus = ToIndex(Genus::Midpoint);
  EXPECT_EQ(GObj::GetEffectiveGenus(*sketch, given), 40);
  // The index lists two objects but only one genus pair, so givenIndex 0 finds the replacement
  // genus 4 and givenIndex 1 runs past the table.
  sketch->copyIndex.objects = {given->self, other->self};
  sketch->copyIndex.givens = {{given->self, 4}};
  given->givenIndex = 0;
  other->givenIndex = 1;  // beyond the pair table: own genus
  EXPECT_EQ(GObj::GetEffectiveGenus(*sketch, given), 4);
  EXPECT_EQ(GObj::GetEffectiveGenus(*sketch, other), 11);
  // With -1 the pair table is not consulted, although it still holds an entry for this object.
  given->givenIndex = -1;
  EXPECT_EQ(GObj::GetEffectiveGenus(*sketch, given), 40);
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// Object records are aligned for any member, with their class data beyond
// the header zeroed, also where earlier records were freed.
TEST_F(GObjTest, RecordsAreAlignedWithTheirClassDataZeroed) {
  const ObjectClass classes[] = {ObjectClass::Point, ObjectClass::Circle, ObjectClass::Polygon,
                                 ObjectClass::Locus};
  std::vector<GObj*> live;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) {
      const ObjectClass cls = classes[i % 4];
      GObj* obj = Make(cls);
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(obj) % alignof(std::max_align_t), 0u);
      const auto* bytes = reinterpret_cast<const unsigned char*>(obj);
      size_t nonZero = 0;
      // The header is skipped because it has non-zero starting values; only the bytes from its end
      // up to the instance size of the class must be zero.
      for (size_t b = sizeof(GObj); b < GetClass(cls)->instanceSize; ++b) nonZero += bytes[b] != 0;
      EXPECT_EQ(nonZero, 0u) << "class " << ToIndex(cls);
      live.push_back(obj);
    }
    // Every other record goes; the next round takes its memory again.
    std::vector<GObj*> kept;
    for (size_t k = 0; k < live.size(); ++k) {
      // Freeing every second record leaves holes between live ones, so the next round of 200 mixes
      // reused and new memory. The list holds 100, 150 and 175 records after the three rounds.
      if (k % 2 == 0) {
        DestroyObjectStorage(*sketch, live[k]);
      } else {
        kept.push_back(live[k]);
      }
    }
    live = std::move(kept);
  }
}

}  // namespace
}  // namespace vel

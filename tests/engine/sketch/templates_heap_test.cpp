// The template check on a parent list held in a real sketch's heap.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/objects/parent_templates.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

std::vector<std::string>* g_heapLines = nullptr;
void CaptureHeapLine(const char* line) {
  g_heapLines->push_back(line);
}

class TemplatesHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sketch_ = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(sketch_, nullptr);
    g_heapLines = &lines_;
    SetDiagnosticSink(CaptureHeapLine);
  }
  void TearDown() override {
    SetDiagnosticSink(nullptr);
    g_heapLines = nullptr;
    for (HeapHandle& h : blocks_) sketch_->heap.Free(&h);
    DestroySketch(sketch_);  // frees the objects too
  }

  ObjRef MakeObject(ObjectClass objectClass, int32_t genus) {
    GObj* obj = AllocObjectStorage(*sketch_, ToIndex(objectClass));
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return kNoObject;
    obj->genus = genus;
    return obj->self;
  }

  HeapHandle ParentList(std::initializer_list<ObjRef> refs) {
    HeapHandle h = 0;
    EXPECT_EQ(sketch_->heap.Alloc(4 * static_cast<uint32_t>(refs.size()), &h, false), 1);
    for (ObjRef r : refs) EXPECT_EQ(sketch_->heap.AppendPointer(&h, static_cast<uint32_t>(r)), 1);
    blocks_.push_back(h);
    return h;
  }

  fakes::FakeServices services_;
  Sketch* sketch_ = nullptr;
  std::vector<std::string> lines_;
  std::vector<HeapHandle> blocks_;
};

TEST_F(TemplatesHeapTest, AcceptsFittingParents) {
  const ObjRef a = MakeObject(ObjectClass::Point, 4);
  const ObjRef b = MakeObject(ObjectClass::Point, 40);
  const ObjRef c = MakeObject(ObjectClass::Point, 11);
  // Row Polygon: rest: 4.
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({a, b, c}), 8), 1);
  // Rows Segment and Free (no check).
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({a, b}), 2), 1);
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, 0, 0), 1);
  EXPECT_TRUE(lines_.empty());
}

// The parents are looked up in the sketch given; the fixture's sketch holds
// objects of other genera under the same handles and its heap other blocks.
TEST_F(TemplatesHeapTest, ParentsAreReadInTheSketchGivenBesideAnother) {
  const ObjRef herePoint = MakeObject(ObjectClass::Point, 4);
  const ObjRef hereLine = MakeObject(ObjectClass::Straight, 12);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* line = AllocObjectStorage(*other, ToIndex(ObjectClass::Straight));
  GObj* point = AllocObjectStorage(*other, ToIndex(ObjectClass::Point));
  ASSERT_EQ(line->self, herePoint);
  ASSERT_EQ(point->self, hereLine);
  line->genus = ToIndex(Genus::Line);
  point->genus = ToIndex(Genus::Point);
  HeapHandle parents = 0;
  ASSERT_EQ(other->heap.AppendPointer(&parents, static_cast<uint32_t>(point->self)), 1);
  ASSERT_EQ(other->heap.AppendPointer(&parents, static_cast<uint32_t>(line->self)), 1);
  // Row Perpendicular: 4, 7 — a fit there, a mismatch read here.
  EXPECT_EQ(CheckParentGenusTemplate(*other, parents, 5), 1);
  EXPECT_TRUE(lines_.empty());
  other->heap.Free(&parents);
  DestroySketch(other);
}

TEST_F(TemplatesHeapTest, MismatchWritesDiagnostic) {
  const ObjRef point = MakeObject(ObjectClass::Point, 4);
  const ObjRef line = MakeObject(ObjectClass::Straight, 12);
  // Row Perpendicular: 4, 7; the parents are the wrong way round.
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({line, point}), 5), 0);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0],
            "Constrained GObj (constraint=5) mismatches parent genera template. Template "
            "expected 4, found 12, in (1-based) parent position 1.\n");
}

TEST_F(TemplatesHeapTest, UsesStoredGenusNotEffectiveGenus) {
  const ObjRef point = MakeObject(ObjectClass::Point, 4);
  const ObjRef circle = MakeObject(ObjectClass::Circle, 22);
  GObj* obj = sketch_->At(circle);
  ASSERT_NE(obj, nullptr);
  // Row CircleInterior: 22. A given index does not change the check.
  obj->givenIndex = 0;
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({circle}), 10), 1);
  obj->givenIndex = -1;
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({point}), 10), 0);
}

TEST_F(TemplatesHeapTest, TooFewParentsDiagnostic) {
  const ObjRef center = MakeObject(ObjectClass::Point, 4);
  // Row CircleCenterRadius: 4, 77 with only the center.
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({center}), 4), 0);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0],
            "Constrained GObj (constraint=4) mismatches parent genera template. Template "
            "expected 77, found 0, in (1-based) parent position 2.\n");
  // An empty list (handle 0) for a row that needs parents.
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, 0, 1), 0);
}

TEST_F(TemplatesHeapTest, StaleParentHandleIsRejected) {
  // Handle 999 names no object: only an "any" position could accept it.
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({999}), 8), 0);
  EXPECT_EQ(CheckParentGenusTemplate(*sketch_, ParentList({999}), 18), 1);  // rest: any
}

}  // namespace
}  // namespace vel

// Loci in documents: a locus on a path read with a page takes its domain
// and end behaviour from its path again, whatever the file stored; a tool
// keeps the stored ones until it is applied.
#include <gtest/gtest.h>

#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "document_test_support.h"
#include "engine/base/object_class.h"
#include "engine/sketch/path_class.h"

namespace vel::testing {
namespace {

constexpr double kTwoPi = 6.2831853071796;

class LocusDocumentTest : public DocumentFixture {
 protected:
  // The midpoint of a point riding a circle and a fixed point, and its locus.
  static void BuildLocus(Sketch& in) {
    GObj* path = Build(in, ConstraintRow::CircleCenterPoint, {Pt(in, 100, 100), Pt(in, 150, 100)});
    GObj* driver = Build(in, ConstraintRow::PointOnPath, {path}, Params(in, {1.0, 0.0}));
    GObj* traced = Build(in, ConstraintRow::Midpoint, {driver, Pt(in, 0, 0)});
    uint16_t created = 0;
    ASSERT_NE(CreateLocus(in, path, false, traced, driver, &created), nullptr);
  }
  static const Locus* FirstLocus(Sketch* target) {
    for (ObjRef ref = target->firstObject; ref > 0;) {
      const GObj* obj = target->objects[static_cast<size_t>(ref)];
      if (IsLocus(obj)) return AsLocus(obj);
      ref = obj->next;
    }
    return nullptr;
  }
};

TEST_F(LocusDocumentTest, APageLocusTakesItsDomainFromItsPathAgainAndAToolKeepsTheStoredOne) {
  BuildLocus(*sketch);
  SketchDocument* document = AsDocument();
  AddToolWith(document, [](Sketch& tool) { BuildLocus(tool); });
  Status status = 0;
  std::vector<uint8_t> bytes = Save(document, 2, &status);
  ASSERT_EQ(status, kStatusOk);
  // Both loci stored over [0, 1], bounded at both ends.
  const std::vector<Record> blocks = WithTag(
      Records(bytes), kTagClassDataBase + static_cast<uint32_t>(ToIndex(ObjectClass::Locus)));
  ASSERT_EQ(blocks.size(), 2u);
  for (const Record& r : blocks) {
    le::PutDouble(bytes.data() + r.Body(), 0.0);
    le::PutDouble(bytes.data() + r.Body() + 8, 1.0);
    le::Put16(bytes.data() + r.Body() + 22, kDomainBounded);
  }

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  ASSERT_NE(page, nullptr);
  const Locus* onPage = FirstLocus(page);
  ASSERT_NE(onPage, nullptr);
  EXPECT_DOUBLE_EQ(onPage->domainMin, 0.0);
  EXPECT_NEAR(onPage->domainMax, kTwoPi, 1e-9);
  EXPECT_EQ(onPage->domainMode, kDomainClosed);

  ASSERT_EQ(FakeToolHooks::Count(loaded.get()), 1u);
  const Locus* inTool = FirstLocus(FakeToolHooks::Of(loaded.get())->sketches[0]);
  ASSERT_NE(inTool, nullptr);
  EXPECT_DOUBLE_EQ(inTool->domainMax, 1.0);
  EXPECT_EQ(inTool->domainMode, kDomainBounded);
}

}  // namespace
}  // namespace vel::testing

// Images whose transformation keeps fixed amounts in a parameter block come
// back from a document with the same block and the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "constructions/point.h"
#include "constructions/transformation.h"
#include "document_test_support.h"
#include "engine/base/constants.h"
#include "engine/memory/sketch_heap.h"

namespace vel::testing {
namespace {

using TransformationRecordTest = DocumentFixture;

// The heap counts in four-byte words, so `bytes` has to be a multiple of four: the division drops
// a remainder, while the copy writes the full byte count.
HeapHandle ParamBlock(Sketch& sketch, const void* data, size_t bytes) {
  HeapHandle h = 0;
  const auto words = static_cast<uint32_t>(bytes / 4);
  EXPECT_EQ(sketch.heap.AllocCounted(words, &h, words), 1);
  std::memcpy(sketch.heap.GetBlockData(h, nullptr), data, bytes);
  return h;
}

TEST_F(TransformationRecordTest, ImagesWithParameterBlocksComeBack) {
  GObj* centre = Pt(100, 100);
  GObj* p = Pt(150, 120);
  const AngleBlock angle{-std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
  GObj* rotated =
      Build(ConstraintRow::RotateFixed, {p, centre}, ParamBlock(*sketch, &angle, sizeof angle));
  // The first entry moves x and the second y, and y is subtracted: from (150, 120) the image lands
  // at 150 + 40 = 190 and 120 - (-25) = 145.
  DistanceBlock shifts[2] = {{40.0, 40.0, 0, 0}, {-25.0, -25.0, 0, 0}};
  GObj* moved =
      Build(ConstraintRow::TranslateRectFixed, {p}, ParamBlock(*sketch, shifts, sizeof shifts));
  ASSERT_TRUE(rotated->defined);
  ASSERT_TRUE(moved->defined);
  const PointD rotatedAt{AsPoint(rotated)->x, AsPoint(rotated)->y};
  const std::vector<uint8_t> first = SaveSketch();

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(first, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  int32_t images = 0;
  for (GObj* obj = page->At(page->firstObject); obj != nullptr; obj = page->At(obj->next)) {
    if (RowOf(*obj) == ConstraintRow::RotateFixed) {
      ++images;
      uint32_t count = 0;
      const uint32_t* words = page->heap.GetBlockData(obj->params, &count);
      ASSERT_EQ(count, 8u);
      AngleBlock back;
      // Copying the words into a real AngleBlock avoids reading doubles through a pointer to
      // 32-bit words.
      std::memcpy(static_cast<void*>(&back), words, sizeof back);
      EXPECT_EQ(back.sine, angle.sine);
      EXPECT_EQ(back.cosine, angle.cosine);
      EXPECT_EQ(back.angle, 0.5);
      // The position is worked out anew before it is compared, so a damaged block would show up as
      // a wrong point.
      GObj::Recompute(*page, obj, nullptr, false);
      EXPECT_DOUBLE_EQ(AsPoint(obj)->x, rotatedAt.x);
      EXPECT_DOUBLE_EQ(AsPoint(obj)->y, rotatedAt.y);
    } else if (RowOf(*obj) == ConstraintRow::TranslateRectFixed) {
      ++images;
      GObj::Recompute(*page, obj, nullptr, false);
      EXPECT_DOUBLE_EQ(AsPoint(obj)->x, 190.0);
      EXPECT_DOUBLE_EQ(AsPoint(obj)->y, 145.0);
    }
  }
  // Without this count, a document that lost both images would pass, since the checks above run
  // only for rows that are found.
  EXPECT_EQ(images, 2);
  Status status = 0;
  // Saving after the recomputations must still give the first bytes, so neither loading nor
  // recomputing may alter what is stored.
  EXPECT_EQ(Save(loaded.get(), 2, &status), first);
  EXPECT_EQ(status, kStatusOk);
}

}  // namespace
}  // namespace vel::testing

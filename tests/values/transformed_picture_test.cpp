// Transformed pictures: the grid, the mapped lattice and its cells (corner
// order, colours, tolerance, the screen range), colour refresh only when
// the image or the sample count changes, equal cells for any number of
// workers, and the hit tests and wireframe over the cells.
#include "constructions/transformed_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "constructions/picture.h"
#include "constructions/picture_sampling.h"
#include "constructions/picture_store.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/draw_services.h"
#include "engine/services/modules.h"
#include "fake_picture_images.h"
#include "locus_test_support.h"
#include "values/transformed_picture_eval.h"

namespace vel::testing {
namespace {

// Nearest-pixel sampling of the fake images.
struct FakeSampler {
  const FakeImage* image;
  int32_t row;
};

PictureSamplerServices FakeSampling() {
  PictureSamplerServices s;
  s.open = [](const PictureImage* image) -> PictureSampler* {
    return reinterpret_cast<PictureSampler*>(new FakeSampler{Fake(image), 0});
  };
  s.close = [](PictureSampler* p) { delete reinterpret_cast<FakeSampler*>(p); };
  s.selectRow = [](PictureSampler* p, double v) {
    auto* f = reinterpret_cast<FakeSampler*>(p);
    f->row = std::clamp(static_cast<int32_t>(v), 0, f->image->height - 1);
  };
  s.sampleAt = [](const PictureSampler* p, double u) {
    const auto* f = reinterpret_cast<const FakeSampler*>(p);
    const int32_t x = std::clamp(static_cast<int32_t>(u), 0, f->image->width - 1);
    return f->image->pixels[static_cast<size_t>(f->row * f->image->width + x)];
  };
  return s;
}

class TransformedPictureTest : public LocusFixture {
 protected:
  void SetUp() override {
    LocusFixture::SetUp();
    ASSERT_TRUE(PictureStore::Create());
    ProgramModules().Hooks<PictureSamplerServices>().Install(FakeSampling());
  }
  void TearDown() override {
    LocusFixture::TearDown();
    PictureStore::Destroy();
  }

  // A w × h picture of `pixels` (one colour when a single one is given),
  // drawn `scale` times its size from the origin.
  Picture* MakePicture(int32_t w, int32_t h, std::vector<uint32_t> pixels, double scale) {
    if (pixels.size() == 1) pixels.assign(static_cast<size_t>(w * h), pixels[0]);
    auto* f = new FakeImage{w, h, pixels, {}};
    const int32_t id =
        PictureStore::Intern(PictureEntry{reinterpret_cast<PictureImage*>(f), w, h}, true);
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* obj =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    Picture* p = AsPicture(obj);
    p->imageId = id;
    p->placement = Affine2D{scale, 0, 0, 0, scale, 0};
    Picture::RecomputeCorners(p);
    return p;
  }

  // The picture carried through p -> midpoint of p and `anchor` (halving
  // about the anchor), with n cells at the tolerance level.
  Locus* Halved(Picture* picture, GObj* anchor, int32_t n, int32_t level = 0) {
    driver = Pt(0, 0);
    segment = Build(ConstraintRow::Segment, {driver, anchor});
    traced = Build(ConstraintRow::Midpoint, {segment});
    LocusBlock block;
    block.sampleCount = n;
    block.domainMode = kDomainBounded;
    block.domainMax = 1.0;
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TransformPicture),
                                         Block(*sketch, {traced, picture, driver, segment, traced}),
                                         0, &block, Params({0.6}), true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    EXPECT_TRUE(TransformedPicture::SetToleranceLevel(*sketch, obj, level));
    Eval(obj);
    return AsLocus(obj);
  }

  static const PictureCell& CellAt(const Locus* l, int32_t i) {
    return TransformedPicture::Cells(l)[i];
  }
  static std::vector<uint8_t> Bytes(const Locus* l) {
    const auto* p = reinterpret_cast<const uint8_t*>(l->samples);
    return {p, p + static_cast<size_t>(l->sampleCount) * sizeof(PictureCell)};
  }

  FakePictureImages images;
  GObj* driver = nullptr;
  GObj* segment = nullptr;
  GObj* traced = nullptr;
};

TEST(TransformedPictureGrid, ColumnsAndRowsFollowTheShapeAndFitTheBuffer) {
  struct Case {
    int32_t w, h, n, columns, rows;
  };
  const Case cases[] = {
      {400, 300, 1200, 40, 30},  // square cells of 10 pixels
      {10, 1000, 100, 1, 100},   // tall: one column
      {1000, 1, 10, 10, 1},      // wider than the cell count: limited to it
      {300, 300, 1000, 31, 32},
  };
  for (const Case& c : cases) {
    int32_t columns = 0;
    int32_t rows = 0;
    ASSERT_TRUE(TransformedPicture::GridFor(c.w, c.h, c.n, &columns, &rows)) << c.w;
    EXPECT_EQ(columns, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(rows, c.rows) << c.w << "x" << c.h;
    EXPECT_LE(columns * rows, c.n);
  }
  int32_t columns = 0;
  int32_t rows = 0;
  EXPECT_FALSE(TransformedPicture::GridFor(0, 10, 100, &columns, &rows));
  EXPECT_FALSE(TransformedPicture::GridFor(10, 10, 0, &columns, &rows));
}

TEST(TransformedPictureOutput, CellCornersAreOffsetScaledRoundedAndClamped) {
  PictureCell cell{1, {{5, -3}, {20000, 0}, {-20000, 7}, {0, 0}}, 0xFF000000};
  OutputTransform m;
  m.scale = 2.5;
  m.offsetX = 10;
  m.offsetY = -1;
  TransformedPicture::ScaleCellForOutput(&cell, m);
  EXPECT_EQ(cell.corners[0], (ScreenPoint{38, -10}));  // 37.5 rounds up, -10
  EXPECT_EQ(cell.corners[1], (ScreenPoint{30000, -2}));
  EXPECT_EQ(cell.corners[2], (ScreenPoint{-30000, 15}));
  EXPECT_EQ(cell.corners[3], (ScreenPoint{25, -2}));  // -2.5 rounds up to -2
  EXPECT_EQ(cell.valid, 1);
  EXPECT_EQ(cell.colour, 0xFF000000u);
}

TEST_F(TransformedPictureTest, ToleranceLevelsMapStoredValuesBack) {
  Picture* picture = MakePicture(4, 4, {0xFF000000}, 10);
  Locus* l = Halved(picture, Pt(0, 0), 16);
  ASSERT_NE(l, nullptr);
  const std::pair<double, int32_t> cases[] = {{0.0, 3},  {0.0005, 0}, {0.001, 0}, {0.1, 1},
                                              {0.25, 1}, {0.3, 2},    {0.6, 2},   {5.0, 2}};
  uint32_t words = 0;
  for (const auto& [stored, level] : cases) {
    StoreParameterDouble(sketch->heap.GetBlockData(l->params, &words), stored);
    EXPECT_EQ(TransformedPicture::GetToleranceLevel(*sketch, l), level) << stored;
  }
  for (int32_t level = 0; level < kToleranceLevels; ++level) {
    ASSERT_TRUE(TransformedPicture::SetToleranceLevel(*sketch, l, level));
    EXPECT_EQ(TransformedPicture::GetToleranceLevel(*sketch, l), level);
  }
  EXPECT_FALSE(TransformedPicture::SetToleranceLevel(*sketch, l, 4));
}

TEST_F(TransformedPictureTest, AffineMappingGivesEveryCellInRowOrderedCorners) {
  // 40 × 30 pixels drawn 4 times as large; halved: cells of 2 pixels.
  std::vector<uint32_t> pixels(40 * 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) pixels[static_cast<size_t>(y * 40 + x)] = 0xFF000000u | x;
  Picture* picture = MakePicture(40, 30, pixels, 4);
  // Halved toward (200, 100): pixel (u, v) lands on (2u + 100, 2v + 50).
  Locus* l = Halved(picture, Pt(200, 100), 1210);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->defined, 1);
  EXPECT_EQ(l->screenRect, (ShortRect{100, 50, 180, 110}));
  int32_t columns = 0;
  int32_t rows = 0;
  ASSERT_TRUE(TransformedPicture::GridSize(*sketch, l, &columns, &rows));
  ASSERT_EQ(columns, 40);
  ASSERT_EQ(rows, 30);
  for (int32_t i = 0; i < 1200; ++i) ASSERT_EQ(CellAt(l, i).valid, 1) << i;
  for (int32_t i = 1200; i < 1210; ++i) EXPECT_EQ(CellAt(l, i).valid, 0) << i;
  // Row 0 (even): upper-left, upper-right, lower-right, lower-left.
  const PictureCell& even = CellAt(l, 3);
  EXPECT_EQ(even.corners[0], (ScreenPoint{106, 50}));
  EXPECT_EQ(even.corners[1], (ScreenPoint{108, 50}));
  EXPECT_EQ(even.corners[2], (ScreenPoint{108, 52}));
  EXPECT_EQ(even.corners[3], (ScreenPoint{106, 52}));
  // Row 1 (odd): lower-left, lower-right, upper-right, upper-left.
  const PictureCell& odd = CellAt(l, 40 + 3);
  EXPECT_EQ(odd.corners[0], (ScreenPoint{106, 54}));
  EXPECT_EQ(odd.corners[3], (ScreenPoint{106, 52}));
  const CellQuad q = CellCorners(odd, 1);
  EXPECT_EQ(q.upperRight, (ScreenPoint{108, 52}));
  // The colour is the mean of the corners' samples: columns 3, 4, 4, 3.
  EXPECT_EQ(even.colour, 0xFF000000u | 3);
  // The driver and its chain end where they were.
  EXPECT_DOUBLE_EQ(Pos(driver).x, 0);
  EXPECT_DOUBLE_EQ(Pos(traced).x, 100);
}

// The Properties page's store: another level is stored, the cells are
// evaluated again and the document counts as changed; the same level, or
// another kind of object, changes nothing.
TEST_F(TransformedPictureTest, ApplyingAToleranceLevelRecomputesAndMarksTheDocumentChanged) {
  Picture* picture = MakePicture(4, 4, {0xFF000000}, 10);
  Locus* l = Halved(picture, Pt(200, 100), 16, 0);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(CellAt(l, 0).valid, 1);
  sketch->undoSavedMark = sketch->undoCurrent;
  TransformedPicture::Cells(l)[0].valid = 0;  // stale until evaluated again

  EXPECT_FALSE(TransformedPicture::ApplyToleranceLevel(*sketch, l, 0));
  EXPECT_EQ(sketch->undoSavedMark, sketch->undoCurrent);
  EXPECT_EQ(CellAt(l, 0).valid, 0);

  ASSERT_TRUE(TransformedPicture::ApplyToleranceLevel(*sketch, l, 3));
  EXPECT_EQ(TransformedPicture::GetToleranceLevel(*sketch, l), 3);
  EXPECT_EQ(TransformedPicture::Tolerance(*sketch, l), 0.0);
  EXPECT_EQ(CellAt(l, 0).valid, 1);
  EXPECT_NE(sketch->undoSavedMark, sketch->undoCurrent);

  EXPECT_FALSE(TransformedPicture::ApplyToleranceLevel(*sketch, l, 4));
  EXPECT_FALSE(TransformedPicture::ApplyToleranceLevel(*sketch, picture, 1));
}

TEST_F(TransformedPictureTest, UndefinedPointsInvalidateTheirCellsAndAllOfThemTheObject) {
  Picture* picture = MakePicture(10, 10, {0xFF00FF00}, 4);
  // The anchor far right: the right part of the picture maps beyond the
  // screen range, the rest stays.
  GObj* anchor = Pt(59970, 0);
  Locus* l = Halved(picture, anchor, 100);
  ASSERT_EQ(l->defined, 1);
  // x = (4u + 59970) / 2 < 30000 only for u < 7.5: columns 0..6 of cells
  // lie wholly inside.
  for (int32_t c = 0; c < 10; ++c) EXPECT_EQ(CellAt(l, c).valid, c < 7 ? 1 : 0) << c;
  AsPoint(anchor)->x = 70000;
  Eval(anchor);
  Eval(l);
  EXPECT_EQ(l->defined, 0);
}

TEST_F(TransformedPictureTest, ColoursAreReadAgainOnlyWhenTheImageChanges) {
  Picture* picture = MakePicture(8, 8, {0xFF112233}, 4);
  GObj* anchor = Pt(0, 0);
  Locus* l = Halved(picture, anchor, 64);
  ASSERT_EQ(l->defined, 1);
  EXPECT_EQ(CellAt(l, 9).colour, 0xFF112233u);
  // The pixels change behind the store's back: moving the construction
  // keeps the colours read before.
  Fake(PictureStore::Get(picture->imageId)->handle)->pixels.assign(64, 0xFF445566);
  AsPoint(anchor)->x = 10;
  Eval(anchor);
  Eval(l);
  EXPECT_EQ(CellAt(l, 9).colour, 0xFF112233u);
  EXPECT_EQ(CellAt(l, 9).corners[0].x, 2 * 1 + 5);  // lower-left of row 1, column 1
  // A new image (new version) is read.
  Picture::SetImage(picture,
                    PictureStore::Intern(FakePictureImages::Solid(8, 8, 0x80AABBCC), true));
  Eval(l);
  EXPECT_EQ(CellAt(l, 9).colour, 0x80AABBCCu);
}

TEST_F(TransformedPictureTest, WithoutASamplerTheFirstEvaluationIsUndefined) {
  HookSlot<PictureSamplerServices>& sampling = ProgramModules().Hooks<PictureSamplerServices>();
  sampling.Replace<decltype(PictureSamplerServices::open)>(&PictureSamplerServices::open, nullptr);
  sampling.Replace<decltype(PictureSamplerServices::close)>(&PictureSamplerServices::close,
                                                            nullptr);
  sampling.Replace<decltype(PictureSamplerServices::selectRow)>(&PictureSamplerServices::selectRow,
                                                                nullptr);
  sampling.Replace<decltype(PictureSamplerServices::sampleAt)>(&PictureSamplerServices::sampleAt,
                                                               nullptr);
  Picture* picture = MakePicture(8, 8, {0xFF112233}, 4);
  Locus* l = Halved(picture, Pt(0, 0), 64);
  EXPECT_EQ(l->defined, 0);
}

TEST_F(TransformedPictureTest, AnyNumberOfWorkersGivesTheSameCells) {
  std::vector<uint32_t> pixels(128 * 128);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
  Picture* picture = MakePicture(128, 128, pixels, 3);
  GObj* anchor = Pt(7, 3);
  Locus* l = Halved(picture, anchor, 16384, 1);
  ASSERT_EQ(l->defined, 1);
  ASSERT_EQ(TransformedPictureEvaluation::SlicesFor(16384), 16);
  std::vector<std::vector<uint8_t>> results;
  std::vector<ShortRect> bounds;
  for (int processors : {1, 2, 8}) {
    UsePoolOf(processors);
    // The colours are cached: this evaluation is split into slices.
    AsPoint(anchor)->x = 31;
    Eval(anchor);
    Eval(l);
    ASSERT_EQ(l->defined, 1);
    if (processors == 8) {
      EXPECT_GT(WorkerPool::WorkerCount(), 1);
    }
    results.push_back(Bytes(l));
    bounds.push_back(l->screenRect);
    // Nothing of the last run's corners survives into the next; colours
    // are kept, as a drag keeps them.
    for (int32_t i = 0; i < 16384; ++i) {
      PictureCell& cell = TransformedPicture::Cells(l)[i];
      cell.valid = 0;
      for (ScreenPoint& corner : cell.corners) corner = ScreenPoint{};
    }
  }
  EXPECT_TRUE(results[0] == results[1]);
  EXPECT_TRUE(results[0] == results[2]);
  EXPECT_EQ(bounds[0], bounds[1]);
  EXPECT_EQ(bounds[0], bounds[2]);
  EXPECT_EQ(Pos(driver).x, 0);
}

TEST_F(TransformedPictureTest, HitTestsFindValidCellsOnly) {
  Picture* picture = MakePicture(20, 20, {0xFF000000}, 4);
  Locus* l = Halved(picture, Pt(100, 100), 400);
  ASSERT_EQ(l->defined, 1);
  const PictureCell* cells = TransformedPicture::Cells(l);
  // The image spans (50, 50)..(90, 90).
  EXPECT_EQ(TransformedPicture::HitTestCellsPoint(cells, 400, ScreenPoint{60, 61}), 1);
  EXPECT_EQ(TransformedPicture::HitTestCellsPoint(cells, 400, ScreenPoint{95, 61}), 0);
  EXPECT_EQ(TransformedPicture::HitTestCellsRect(cells, 400, ShortRect{85, 85, 120, 120}), 1);
  EXPECT_EQ(TransformedPicture::HitTestCellsRect(cells, 400, ShortRect{91, 40, 120, 120}), 0);
  // A rectangle inside one cell touches no edge.
  EXPECT_EQ(TransformedPicture::HitTestCellsRect(cells, 400, ShortRect{61, 61, 61, 61}), 0);
  for (int32_t i = 0; i < 400; ++i) TransformedPicture::Cells(l)[i].valid = 0;
  EXPECT_EQ(TransformedPicture::HitTestCellsPoint(cells, 400, ScreenPoint{60, 61}), 0);
}

struct Polylines {
  std::vector<std::vector<PointD>> lines;
};

int32_t Collect(int32_t op, void* feeder, double x, double y, int32_t) {
  auto* p = static_cast<Polylines*>(feeder);
  if (op == 0) p->lines.push_back({PointD{x, y}});
  if (op == 1) p->lines.back().push_back(PointD{x, y});
  return 0;
}

TEST_F(TransformedPictureTest, WireframeRunsAlongTheEdgesAndBreaksAtInvalidCells) {
  Picture* picture = MakePicture(8, 8, {0xFF000000}, 4);
  Locus* l = Halved(picture, Pt(100, 100), 64);  // spans (50, 50)..(66, 66)
  ASSERT_EQ(l->defined, 1);
  Polylines plain;
  TransformedPicture::DrawWireframe(*sketch, l, &Collect, &plain, 0);
  ASSERT_EQ(plain.lines.size(), 4u);  // top, bottom, left, right
  ASSERT_EQ(plain.lines[0].size(), 9u);
  EXPECT_DOUBLE_EQ(plain.lines[0].front().x, 50);
  EXPECT_DOUBLE_EQ(plain.lines[0].back().x, 66);
  EXPECT_DOUBLE_EQ(plain.lines[1].front().y, 66);  // the lower edge
  EXPECT_DOUBLE_EQ(plain.lines[3].front().x, 66);  // the right edge
  Polylines detail;
  TransformedPicture::DrawWireframe(*sketch, l, &Collect, &detail, 1);
  EXPECT_EQ(detail.lines.size(), 10u);  // edges, middles and quarters both ways
  TransformedPicture::Cells(l)[3].valid = 0;
  Polylines broken;
  TransformedPicture::DrawWireframe(*sketch, l, &Collect, &broken, 0);
  ASSERT_EQ(broken.lines.size(), 5u);
  EXPECT_EQ(broken.lines[0].size(), 4u);
  EXPECT_EQ(broken.lines[1].size(), 5u);
}

}  // namespace
}  // namespace vel::testing

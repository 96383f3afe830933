// Split repaints and paints in pieces draw exactly what one plain paint
// draws, in the same order: the bands' still steps dropped in where the
// live pass composites them, or the pieces one after another.
#include "engine/paint/paint_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/base/object_class.h"
#include "engine/paint/paint.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/selection.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Log;
using painttest::Rec;

// Logs where the live pass composites each band.
class BandRecordingContext : public fakes::RecordingDrawContext {
 public:
  using RecordingDrawContext::RecordingDrawContext;
  void CompositeBand(int32_t band) override { Rec().Add("Band(" + std::to_string(band) + ")"); }
};

const ShortRect kArea{0, 0, 999, 799};

class PaintSplitTest : public painttest::PaintFixture {
 protected:
  // Layers 1 (interiors, paint mode 2), 5 (mode 0), 8 (mode 1) and 11
  // (mode 0), each with a few overlapping objects.
  void BuildLayers() {
    for (int32_t layer : {1, 5, 8, 11}) {
      std::vector<GObj*> ring;
      for (int32_t i = 0; i < 5; ++i) {
        const std::string name = "L" + std::to_string(layer) + "." + std::to_string(i);
        GObj* obj = Make(
            ObjectClass::Point, name,
            ShortRect{static_cast<int16_t>(10 * i), 10, static_cast<int16_t>(10 * i + 30), 40});
        objects[name] = obj;
        ring.push_back(obj);
      }
      Ring(layer, ring);
    }
  }
  GObj* Obj(const std::string& name) { return objects.at(name); }

  Log PlainPaint() {
    log.clear();
    PaintSketch(*sketch, &dc, &kArea, kPaintScreen, nullptr);
    return Drawn();
  }
  // The live pass with each band marker replaced by the band's steps.
  Log SplitPaint(const PaintSplit& split, Log* liveOnly = nullptr) {
    std::vector<Log> bands;
    for (int32_t band = 0; band < split.BandCount(); ++band) {
      log.clear();
      PaintSketchBand(*sketch, &bandDc, &kArea, split, band);
      bands.push_back(Drawn());
    }
    log.clear();
    PaintSketchLive(*sketch, &bandDc, &kArea, split);
    Log composed;
    int32_t expectedBand = 0;
    for (const std::string& line : log) {
      if (line.rfind("Band(", 0) == 0) {
        EXPECT_EQ(line, "Band(" + std::to_string(expectedBand) + ")")
            << "bands in order, once each";
        const int32_t band = std::stoi(line.substr(5));
        if (band >= 0 && band < static_cast<int32_t>(bands.size())) {
          composed.insert(composed.end(), bands[band].begin(), bands[band].end());
        }
        ++expectedBand;
      } else if (line.rfind("Draw(", 0) == 0 || line.rfind("Sel(", 0) == 0 ||
                 line.rfind("Label(", 0) == 0) {
        composed.push_back(line);
        if (liveOnly != nullptr) liveOnly->push_back(line);
      }
    }
    EXPECT_EQ(expectedBand, split.BandCount()) << "every band is composited";
    return composed;
  }

  BandRecordingContext bandDc{&log};
  std::map<std::string, GObj*> objects;
};

struct SplitCase {
  const char* name;
  std::vector<std::string> live;
  std::vector<std::string> selected;
  std::vector<std::string> drawnLast;
  int32_t spans;
};

class SplitOrder : public PaintSplitTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitOrder, BandsAndLiveStepsTogetherDrawWhatAPlainPaintDraws) {
  const SplitCase& c = GetParam();
  BuildLayers();
  for (const std::string& name : c.selected) SelectObject(*sketch, Obj(name));
  for (const std::string& name : c.drawnLast) Obj(name)->displayFlags = kDisplayEmphasized;
  for (auto& [name, obj] : objects) Rec().labelRects[obj] = ShortRect{0, 0, 5, 5};
  const Log plain = PlainPaint();
  PaintSplit split;
  for (const std::string& name : c.live) split.MarkLive(Obj(name));
  split.Plan(*sketch);
  EXPECT_EQ(split.SpanCount(), c.spans);
  Log liveOnly;
  EXPECT_EQ(SplitPaint(split, &liveOnly), plain);
  // Every step of a live object is drawn live.
  for (const std::string& name : c.live) {
    for (const char* kind : {"Draw(", "Label("}) {
      const std::string line = std::string(kind) + name + ")";
      if (std::find(plain.begin(), plain.end(), line) != plain.end()) {
        EXPECT_NE(std::find(liveOnly.begin(), liveOnly.end(), line), liveOnly.end()) << line;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitOrder,
    ::testing::Values(
        SplitCase{"nothing_live", {}, {}, {}, 0},
        SplitCase{"one_in_the_middle_of_a_ring", {"L5.2"}, {}, {}, 1},
        SplitCase{"first_and_last_layers", {"L1.0", "L11.4"}, {}, {}, 2},
        SplitCase{"a_run_with_still_objects_inside", {"L5.1", "L5.3"}, {}, {}, 1},
        SplitCase{"every_painted_layer", {"L1.4", "L5.0", "L8.2", "L11.3"}, {}, {}, 3},
        SplitCase{"selected_before_the_layer", {"L5.3"}, {"L5.1", "L5.3", "L11.0"}, {}, 1},
        SplitCase{"selected_after_the_layer", {"L8.0"}, {"L8.0", "L8.4"}, {}, 1},
        SplitCase{"selected_instead_of_drawn", {"L1.2"}, {"L1.2", "L1.3"}, {}, 1},
        SplitCase{"still_selected_next_to_live", {"L11.4"}, {"L11.0", "L8.1"}, {}, 1},
        SplitCase{"put_aside_objects_are_live", {}, {}, {"L5.0", "L5.2", "L5.4"}, 1},
        SplitCase{"put_aside_next_to_live", {"L11.1"}, {}, {"L5.3"}, 2}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST_F(PaintSplitTest, ObjectsWhoseLookDependsOnTheFrameArePlannedLive) {
  BuildLayers();
  Obj("L5.1")->displayFlags = kDisplayEmphasized;
  Obj("L5.2")->displayFlags = kDisplayFlashing;  // flashing
  Obj("L8.0")->traced = 1;
  Obj("L8.0")->traceState = 1;
  SelectObject(*sketch, Obj("L11.2"));
  Obj("L11.2")->hidden = 1;
  Obj("L11.3")->traced = 1;  // traced but not tracing: still
  PaintSplit split;
  split.Plan(*sketch);
  for (const char* name : {"L5.1", "L5.2", "L8.0", "L11.2"})
    EXPECT_TRUE(split.IsLive(Obj(name))) << name;
  for (const char* name : {"L5.0", "L8.1", "L11.3"}) EXPECT_FALSE(split.IsLive(Obj(name))) << name;
  EXPECT_EQ(split.LiveCount(), 4);
  EXPECT_EQ(split.StillCount(), 16);
}

TEST_F(PaintSplitTest, SpansBeyondTheLimitJoinWhereFewestStillObjectsLieBetween) {
  // Seven layers with one live object each; the rings between differ in size.
  const int32_t layers[] = {1, 2, 3, 5, 7, 9, 11};
  const int32_t sizes[] = {2, 9, 2, 2, 9, 2, 2};
  std::vector<std::vector<GObj*>> rings;
  PaintSplit split;
  for (size_t i = 0; i < std::size(layers); ++i) {
    std::vector<GObj*> ring;
    for (int32_t k = 0; k < sizes[i]; ++k) {
      // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
      ring.push_back(Make(ObjectClass::Point, std::string("L")
                                                  .append(std::to_string(layers[i]))
                                                  .append(".")
                                                  .append(std::to_string(k))));
    }
    Ring(layers[i], ring);
    split.MarkLive(ring[0]);
    rings.push_back(ring);
  }
  split.Plan(*sketch);
  EXPECT_EQ(split.SpanCount(), PaintSplit::kMaxSpans);
  EXPECT_EQ(SplitPaint(split), PlainPaint());
  // The large rings keep their still objects in bands.
  EXPECT_FALSE(split.Classify(2, kStepInPlace, 5).live);
  EXPECT_FALSE(split.Classify(7, kStepInPlace, 5).live);
}

TEST_F(PaintSplitTest, TheLivePassComposesEveryBandEvenWhenNothingLiveIsInTheArea) {
  BuildLayers();
  PaintSplit split;
  split.MarkLive(Obj("L5.2"));
  split.MarkLive(Obj("L11.0"));
  split.Plan(*sketch);
  log.clear();
  const ShortRect far{500, 500, 600, 600};
  PaintSketchLive(*sketch, &bandDc, &far, split);
  EXPECT_EQ(Count("Band(0)"), 1);
  EXPECT_EQ(Count("Band(1)"), 1);
  EXPECT_EQ(Count("Band(2)"), 1);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(PaintSplitTest, BandPassesLeaveTheExtentAndOverlaysToTheLivePass) {
  BuildLayers();
  PaintSplit split;
  split.MarkLive(Obj("L5.2"));
  split.Plan(*sketch);
  sketch->extent = ShortRect::Empty();
  log.clear();
  PaintSketchBand(*sketch, &bandDc, &kArea, split, 0);
  PaintSketchBand(*sketch, &bandDc, &kArea, split, 1);
  EXPECT_EQ(Count("ScheduleScrollRange"), 0);
  EXPECT_TRUE(sketch->extent.IsEmpty());
  PaintSketchLive(*sketch, &bandDc, &kArea, split);
  EXPECT_EQ(Count("ScheduleScrollRange"), 1);
  EXPECT_EQ(sketch->extent, (ShortRect{0, 10, 70, 40}));
}

TEST_F(PaintSplitTest, PiecesTogetherDrawWhatOnePaintDraws) {
  // Rings long enough to stop inside them (the clock is read every 32 objects).
  std::vector<GObj*> big;
  // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
  for (int32_t i = 0; i < 150; ++i) {
    big.push_back(Make(ObjectClass::Point, std::string("b").append(std::to_string(i))));
  }
  BuildLayers();
  Ring(6, big);
  SelectObject(*sketch, Obj("L8.1"));
  SelectObject(*sketch, big[40]);
  big[70]->displayFlags = kDisplayEmphasized;
  Rec().labelRects[big[100]] = ShortRect{0, 0, 5, 5};
  const Log plain = PlainPaint();
  PaintProgress progress;
  BeginPaintInPieces(*sketch, &progress, &kArea);
  log.clear();
  int32_t pieces = 0;
  // A deadline long past: every piece stops at the first look at the clock.
  while (!PaintNextPiece(*sketch, &dc, &progress, 1) && pieces < 1000) ++pieces;
  EXPECT_GT(pieces, 3);
  EXPECT_EQ(Drawn(), plain);
  EXPECT_EQ(Count("ScheduleScrollRange"), 0) << "the extent is unchanged since the plain paint";
  EXPECT_TRUE(PaintNextPiece(*sketch, &dc, &progress, 1)) << "a finished paint stays finished";
}

TEST_F(PaintSplitTest, ARingCycleThatMissesItsHeadEndsAPaintInPieces) {
  std::vector<GObj*> ring;
  // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
  for (int32_t i = 0; i < 100; ++i) {
    ring.push_back(Make(ObjectClass::Point, std::string("r").append(std::to_string(i))));
  }
  Ring(5, ring);
  ring.back()->ringNext = ring[50]->self;  // a bad link: r50..r99 for ever
  PaintProgress progress;
  BeginPaintInPieces(*sketch, &progress, &kArea);
  int32_t pieces = 0;
  while (!PaintNextPiece(*sketch, &dc, &progress, 1) && pieces < 1000) ++pieces;
  EXPECT_LT(pieces, 1000);
  EXPECT_TRUE(progress.done);
}

TEST_F(PaintSplitTest, AnEmptyRectanglePaintsNoPieces) {
  BuildLayers();
  PaintProgress progress;
  const ShortRect empty = ShortRect::Empty();
  BeginPaintInPieces(*sketch, &progress, &empty);
  log.clear();
  EXPECT_TRUE(PaintNextPiece(*sketch, &dc, &progress, 0));
  EXPECT_TRUE(log.empty());
}

class PaintSnapshotTest : public PaintSplitTest {
 protected:
  std::set<std::string> Changed() {
    std::vector<ObjRef> refs;
    EXPECT_TRUE(snapshot.Compare(*sketch, &refs));
    std::set<std::string> names;
    for (ObjRef ref : refs) names.insert(Rec().Name(sketch->At(ref)));
    return names;
  }
  PaintSnapshot snapshot;
};

TEST_F(PaintSnapshotTest, TellsWhichObjectsChangedTheirLook) {
  BuildLayers();
  snapshot.Capture(*sketch);
  EXPECT_TRUE(Changed().empty());
  ++Obj("L1.0")->recomputeCount;       // recomputed
  Obj("L5.1")->hidden = 1;             // hidden
  SelectObject(*sketch, Obj("L8.2"));  // selected
  Obj("L11.3")->screenRect.left += 1;  // moved on the screen
  Obj("L11.4")->color = 0x123456;      // restyled
  Obj("L5.4")->lineWidth = 3;
  Rec().labelRects[Obj("L1.4")] = ShortRect{1, 1, 9, 9};  // label moved
  EXPECT_EQ(Changed(),
            (std::set<std::string>{"L1.0", "L5.1", "L8.2", "L11.3", "L11.4", "L5.4", "L1.4"}));
  snapshot.Capture(*sketch);
  EXPECT_TRUE(Changed().empty());
}

TEST_F(PaintSnapshotTest, AnUpdateReportsTheChangesAndKeepsTheNewState) {
  BuildLayers();
  std::vector<ObjRef> changed;
  EXPECT_FALSE(snapshot.Update(*sketch, &changed)) << "nothing recorded yet";
  // Recomputed as the engine does it, which tells the painter.
  ++Obj("L5.2")->recomputeCount;
  MarkPaintChange(*sketch, Obj("L5.2")->self);
  changed.clear();
  EXPECT_TRUE(snapshot.Update(*sketch, &changed));
  EXPECT_EQ(changed, std::vector<ObjRef>{Obj("L5.2")->self});
  changed.clear();
  EXPECT_TRUE(snapshot.Update(*sketch, &changed));
  EXPECT_TRUE(changed.empty());
  Ring(3, {Make(ObjectClass::Point, "added")});
  EXPECT_FALSE(snapshot.Update(*sketch, &changed));
  EXPECT_TRUE(snapshot.Update(*sketch, &changed)) << "the new rings were recorded";
  EXPECT_TRUE(Changed().empty());
}

// An update records anew only the objects changed since the last one,
// found from the dirtied areas and the objects marked; a full recompute
// makes it look at every object again.
TEST_F(PaintSnapshotTest, AnUpdateFindsChangesFromWhatWasDirtiedOrMarked) {
  BuildLayers();
  GObj* far = Make(ObjectClass::Point, "far", ShortRect{500, 500, 530, 530});
  Ring(3, {far});
  std::vector<ObjRef> changed;
  snapshot.Update(*sketch, &changed);
  GObj* moved = Obj("L11.4");
  InvalidateObject(*sketch, moved);
  moved->screenRect.left += 1;
  InvalidateObject(*sketch, moved);
  // Restyled: only its bounds dirtied, by whoever restyled it.
  GObj* restyled = Obj("L5.4");
  restyled->color = 0x123456;
  AddDirtyRect(*sketch, restyled->screenRect);
  // Changed behind the painter's back, away from both: not looked at.
  far->color = 0x654321;
  changed.clear();
  EXPECT_TRUE(snapshot.Update(*sketch, &changed));
  std::set<std::string> names;
  for (ObjRef ref : changed) names.insert(Rec().Name(sketch->At(ref)));
  EXPECT_TRUE(names.count("L11.4") && names.count("L5.4"));
  EXPECT_FALSE(names.count("far"));
  // Everything changed: every object is compared.
  MarkPaintWholesale(*sketch);
  changed.clear();
  EXPECT_TRUE(snapshot.Update(*sketch, &changed));
  EXPECT_EQ(changed, std::vector<ObjRef>{far->self});
}

TEST_F(PaintSnapshotTest, SeesGeometryMovedWithoutARecompute) {
  BuildLayers();
  // Class data right after the header, as the geometric classes keep it.
  ClassTable()[ToIndex(ObjectClass::Circle)].instanceSize = sizeof(GObj) + 32;
  GObj* obj = AllocObjectStorage(*sketch, ToIndex(ObjectClass::Circle));
  ASSERT_GT(obj->allocatedSize, sizeof(GObj));
  obj->defined = 1;
  Rec().names[obj] = "data";
  Ring(3, {obj});
  snapshot.Capture(*sketch);
  reinterpret_cast<unsigned char*>(obj)[sizeof(GObj)] ^= 1;
  EXPECT_EQ(Changed(), (std::set<std::string>{"data"}));
}

TEST_F(PaintSnapshotTest, ObjectsComingGoingOrChangingLayerEndTheComparison) {
  BuildLayers();
  snapshot.Capture(*sketch);
  GObj* added = Make(ObjectClass::Point, "added");
  Ring(3, {added});
  EXPECT_FALSE(snapshot.Compare(*sketch, nullptr));
  snapshot.Capture(*sketch);
  // The same object moved to another layer.
  Ring(3, {});
  Ring(4, {added});
  EXPECT_FALSE(snapshot.Compare(*sketch, nullptr));
  snapshot.Capture(*sketch);
  Ring(4, {});
  EXPECT_FALSE(snapshot.Compare(*sketch, nullptr));
  PaintSnapshot never;
  EXPECT_FALSE(never.Compare(*sketch, nullptr));
}

}  // namespace
}  // namespace vel

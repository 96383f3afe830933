// The motion parameters of animate buttons: the record's file form,
// presets, the units of parameter targets, and how the records shape the
// motions of a button's targets.
#include <gtest/gtest.h>

#include <array>

#include "engine/strings/packed_real.h"
#include "motion_fixture.h"

namespace vel::testing {
namespace {

// Checks the motion parameter records of animate buttons, from the single record to the motions it
// shapes. The first tests take a record alone: its defaults, its bytes in a file, the preset index
// of a speed, and the clean-up of flags that do not go together. The later ones go through a
// sketch, where a record is derived from the motion a target would get, or is applied to the
// motions a button starts. Records and targets are matched by position in two parallel lists,
// while motions are matched to them by target.
TEST(MotionParamsRecord, DefaultsAndFileFormRoundTrip) {
  MotionParams record;
  InitMotionParams(&record);
  EXPECT_EQ(record.flags, 0u);
  EXPECT_EQ(UnpackReal32(record.speed), 3.0);
  EXPECT_EQ(UnpackReal32(record.high), 100.0);
  record.SetDirection(kDirectionRandom);
  record.SetUnitKind(kUnitAngle);
  record.flags |= kParamsOnce | kParamsDiscrete;
  record.period = PackReal32(2.5);
  std::array<uint8_t, kMotionParamsSize> bytes;
  // The buffer is filled with a non-zero pattern so that the zero tail checked below must have
  // been written by WriteMotionParams and cannot be left over from an empty buffer.
  bytes.fill(0xAA);
  WriteMotionParams(record, bytes.data());
  // Flags little-endian first; the tail is zero.
  EXPECT_EQ(bytes[3], 0x80 | 0x30 | 0x08 | 0x04);
  for (int i = 20; i < kMotionParamsSize; ++i) EXPECT_EQ(bytes[i], 0) << i;
  MotionParams back;
  ASSERT_TRUE(ReadMotionParams(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.flags, record.flags);
  EXPECT_EQ(back.Direction(), kDirectionRandom);
  EXPECT_EQ(back.UnitKind(), kUnitAngle);
  // 2.5 has an exact binary form, so the trip through the packed real can be compared without a
  // tolerance.
  EXPECT_EQ(UnpackReal32(back.period), 2.5);
  // A record cut short is refused.
  EXPECT_FALSE(ReadMotionParams(bytes.data(), kMotionParamsSize - 1, &back));
}

// A preset is found only on an exact match: 1, 3 and 5 give 0, 1 and 2, and the other speeds tried
// give 3, even 3.001, which lies right beside a preset.
TEST(MotionParamsRecord, SpeedPresets) {
  const struct {
    double speed;
    int32_t index;
  } cases[] = {{1.0, 0}, {3.0, 1}, {5.0, 2}, {4.0, 3}, {0.0, 3}, {3.001, 3}};
  for (const auto& c : cases) EXPECT_EQ(SpeedPresetIndex(PackReal32(c.speed)), c.index) << c.speed;
}

TEST(MotionParamsRecord, BothWaysDropsTheOnceBitBeforeTheButtonRuns) {
  MotionParams records[2];
  InitMotionParams(&records[0]);
  InitMotionParams(&records[1]);
  records[0].SetDirection(kDirectionBoth);
  records[0].flags |= kParamsOnce;
  records[1].flags |= kParamsOnce;
  // Null targets are accepted here; the once bit is dropped by looking at the record's own
  // direction, so the second record, which does not go both ways, keeps it.
  GObj* targets[2] = {nullptr, nullptr};
  SyncMotionParamUnits(targets, records, 2);
  EXPECT_FALSE(records[0].Once());
  EXPECT_TRUE(records[1].Once());
}

class ButtonMotionParamsTest : public MotionFixture {};

TEST_F(ButtonMotionParamsTest, SelectionParamsDescribeTheMotionsAnimateWouldStart) {
  GObj* circle = Circle(100, 100, 40);
  GObj* onCircle = OnCircle(circle, 0.0);
  GObj* seg = Segment(Pt(0, 0), Pt(100, 0));
  GObj* onSegment = OnSegment(seg, 0.5);
  GObj* free = Pt(300, 300);
  // The selection is a chain of object references that starts at the head passed in and must end
  // with kNoObject.
  onCircle->nextInChain = onSegment->self;
  onSegment->nextInChain = free->self;
  free->nextInChain = kNoObject;
  std::vector<ObjRef> targets;
  std::vector<MotionParams> params;
  ASSERT_TRUE(BuildSelectionMotionParams(*sketch, onCircle, &targets, &params));
  ASSERT_EQ(targets.size(), 3u);
  for (size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(UnpackReal32(params[i].speed), 3.0);
    // The open segment bounces: both ways.
    const int32_t expected = targets[i] == onSegment->self ? kDirectionBoth : kDirectionForward;
    EXPECT_EQ(params[i].Direction(), expected);
  }
  EXPECT_EQ(FirstMotion(*sketch), nullptr);  // the temporary motions are gone
  // A null head is refused, and the target list filled by the call before is emptied, so no stale
  // targets stay behind.
  EXPECT_FALSE(BuildSelectionMotionParams(*sketch, nullptr, &targets, &params));
  EXPECT_TRUE(targets.empty());
}

TEST_F(ButtonMotionParamsTest, AnimateButtonAppliesEachTargetsRecord) {
  GObj* circle = Circle(100, 100, 40);
  GObj* a = OnCircle(circle, 0.0);
  GObj* b = OnCircle(circle, 1.0);
  GObj* c = OnCircle(circle, 2.0);
  GObj* button = Pt(1, 1);
  std::vector<MotionParams> params(3);
  for (MotionParams& p : params) InitMotionParams(&p);
  params[0].SetDirection(kDirectionBackward);
  params[0].speed = PackReal32(5.0);
  params[1].SetDirection(kDirectionBoth);
  params[1].flags |= kParamsOnce;  // dropped: both ways never runs once
  params[2].SetDirection(kDirectionRandom);
  Status code = 0;
  // The call returns the number of motions started, reports its status through code, and edits the
  // caller's records, as the cleared once bit below shows.
  EXPECT_EQ(StartAnimateMotions(*sketch, button, {a->self, b->self, c->self}, &params, &code), 3);
  EXPECT_EQ(code, kStatusOk);
  EXPECT_FALSE(params[1].Once());
  EXPECT_EQ(CountMotionsOfButton(*sketch, button), 3);
  // The tests go by each motion's target, so the order in which the sketch lists its motions does
  // not matter.
  for (RunningMotion* r = FirstMotion(*sketch); r != nullptr; r = NextMotion(r)) {
    if (r->target == a->self) {
      ASSERT_EQ(r->type, kPathMotion);
      EXPECT_EQ(r->path.reversed, 1);
      EXPECT_LT(r->path.increment, 0.0);
      EXPECT_NEAR(r->path.speed, 5.0 * SpeedUnit(), 1e-9);
    } else if (r->target == b->self) {
      ASSERT_EQ(r->type, kPathMotion);
      // A circle is closed and could simply wrap, but the record's both-ways direction makes the
      // motion bounce.
      EXPECT_EQ(r->path.endMode, kEndBounce);
    } else {
      EXPECT_EQ(r->type, kPathJumpMotion);
    }
  }
  StopMotionsOfButton(*sketch, button);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  // Each of the three motions acquires once at its start and releases once when the button's
  // motions are stopped, so the two counts must agree.
  EXPECT_EQ(Counts().acquired, 3);
  EXPECT_EQ(Counts().released, 3);
}

TEST_F(ButtonMotionParamsTest, ARecordOfAnotherTargetIsFoundByItsTarget) {
  GObj* circle = Circle(100, 100, 40);
  GObj* a = OnCircle(circle, 0.0);
  GObj* b = OnCircle(circle, 1.0);
  a->nextInChain = b->self;
  b->nextInChain = kNoObject;
  RunningMotion* motions = CreateMotionsForObjects(*sketch, a);
  ASSERT_NE(motions, nullptr);
  ASSERT_NE(motions->chainLink, nullptr);
  std::vector<MotionParams> params(2);
  for (MotionParams& p : params) InitMotionParams(&p);
  // With the target list below, record 1 belongs to a, although a is the head of the chain the
  // motions were made from. Matching by position in the motion chain would turn b around instead.
  params[1].SetDirection(kDirectionBackward);
  // The targets in the other order: the k-th record does not match.
  ApplyButtonMotionParams(*sketch, {b->self, a->self}, motions, params);
  for (RunningMotion* r = motions; r != nullptr;) {
    EXPECT_EQ(r->path.reversed, r->target == a->self ? 1 : 0);
    // The link is read before the motion is discarded, because r must not be used afterwards.
    // These motions were never started, so the test has to discard them itself.
    RunningMotion* next = r->chainLink;
    DiscardMotion(r);
    r = next;
  }
}

}  // namespace
}  // namespace vel::testing

// The point row of the trace kinds: sample sizes by mode, and what the
// writers store for a traced point.
#include "constructions/point_trace.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "construction_fixture.h"
#include "constructions/locus.h"

namespace vel::testing {
namespace {

// Drives the point row through its function pointers. beginWriting returns a writer for the
// requested mode and, for a locus, is checked to record the traced object in the scratch. The
// writer then fills one sample from the point and scratch, returning the address just past it.
class PointTraceTest : public ConstructionFixture {};

TEST_F(PointTraceTest, SampleSizesByMode) {
  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  ASSERT_NE(row->sampleSize, nullptr);
  GObj* p = Pt(1, 2);
  EXPECT_EQ(row->sampleSize(p, kTraceForLocus), 32);
  EXPECT_EQ(row->sampleSize(p, kTraceForIteration), 24);
  EXPECT_EQ(row->weight, 16);
}

TEST_F(PointTraceTest, LocusWriterStoresPositionDriverValueAndState) {
  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  GObj* p = Pt(0, 0);
  TraceScratch scratch;
  TraceSampleWriter write = row->beginWriting(p, kTraceForLocus, &scratch, 10);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(scratch.traced, p->self);
  struct Case {
    double x;
    double y;
    int32_t defined;
    int32_t state;
  };
  // NaN fails ordered comparisons, so a point still flagged defined must nevertheless be stored as
  // kSampleNone.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {10.5, -20.25, 1, kSampleRunStart}, {29999.5, -29999.5, 1, kSampleRunStart},
      {30000, 0, 1, kSampleNone},                                  // strictly inside the range only
      {0, -30000, 1, kSampleNone},        {5, 5, 0, kSampleNone},  // undefined
      {nan, 5, 1, kSampleNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    AsPoint(p)->x = c.x;
    AsPoint(p)->y = c.y;
    p->defined = c.defined;
    // The writer takes t from the scratch, not from the point, so this must precede the write.
    SetTraceDriverValue(&scratch, 0.75);
    uint8_t bytes[40];
    // The fill makes stale bytes visible: reserved reads 0 only if written, and byte 32 exposes an
    // overrun.
    std::memset(bytes, 0xcc, sizeof bytes);
    EXPECT_EQ(write(p, bytes, &scratch), bytes + 32);
    PlotSample s;
    std::memcpy(&s, bytes, sizeof s);
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.t, 0.75);
    EXPECT_EQ(s.reserved, 0);
    // NaN never equals itself, so it is skipped; out-of-range points such as (30000, 0) must still
    // keep their coordinates.
    if (c.defined && !std::isnan(c.x)) {
      EXPECT_EQ(s.x, c.x);
      EXPECT_EQ(s.y, c.y);
    }
    EXPECT_EQ(bytes[32], 0xcc);  // nothing beyond the sample
  }
}

TEST_F(PointTraceTest, IterationWriterStoresPositionAndDefinedFlag) {
  const TraceKind* row = GetTraceKind(kTraceKindPoint);
  GObj* p = Pt(40000, -3);  // no range test for iterated images
  TraceScratch scratch;
  TraceSampleWriter write = row->beginWriting(p, kTraceForIteration, &scratch, 4);
  // Two doubles fill bytes 0 to 15 and the flag 16 to 19; bytes 20 to 23 go unchecked.
  uint8_t bytes[24];
  EXPECT_EQ(write(p, bytes, &scratch), bytes + 24);
  double x = 0;
  double y = 0;
  int32_t defined = 0;
  std::memcpy(&x, bytes, 8);
  std::memcpy(&y, bytes + 8, 8);
  std::memcpy(&defined, bytes + 16, 4);
  EXPECT_EQ(x, 40000);
  EXPECT_EQ(y, -3);
  EXPECT_EQ(defined, 1);
}

}  // namespace
}  // namespace vel::testing

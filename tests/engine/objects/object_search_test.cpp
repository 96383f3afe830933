#include "engine/objects/object_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "fakes/engine_fixture.h"

namespace vel {
namespace {

using fakes::AsPoint;

// Points on a line: the score is the distance along x from the reference
// (from 0 without one); objects with y < 0 are filtered out.
struct LineSearch {
  bool preferLater = false;                            // tie-break: the later object wins
  std::vector<std::pair<GObj*, GObj*>> tieReferences;  // (reference, candidate)
};

int32_t Filter(GObj* obj, void*) {
  return AsPoint(obj)->y >= 0.0 ? 1 : 0;
}

int32_t Score(GObj* reference, GObj* candidate, void*) {
  const double from = reference != nullptr ? AsPoint(reference)->x : 0.0;
  return static_cast<int32_t>(std::abs(AsPoint(candidate)->x - from));
}

int32_t TieBreak(GObj* reference, GObj* candidate, GObj*, void* context) {
  auto* search = static_cast<LineSearch*>(context);
  search->tieReferences.emplace_back(reference, candidate);
  return search->preferLater ? 1 : 0;
}

constexpr ObjectSearchOps kOps{&Filter, &Score, &TieBreak};
constexpr ObjectSearchOps kNoTieBreak{&Filter, &Score, nullptr};

class ObjectSearchTest : public fakes::EngineFixture {
 protected:
  GObj* Find(int32_t mode, GObj* in, const ObjectSearchOps& ops = kOps) {
    GObj* obj = in;
    FindObjectsByScore(*sketch, ops, &search, mode, &obj);
    return obj;
  }
  LineSearch search;
};

TEST_F(ObjectSearchTest, NothingPassesTheFilter) {
  GObj* hidden = FreePoint(3, -1);
  EXPECT_EQ(Find(kSearchBest, nullptr), nullptr);
  EXPECT_EQ(Find(kSearchNext, hidden), nullptr);
}

TEST_F(ObjectSearchTest, BestIsTheSmallestScore) {
  FreePoint(30, 0);
  GObj* best = FreePoint(-4, 0);
  FreePoint(2, -1);  // nearer, but filtered out
  FreePoint(9, 0);
  EXPECT_EQ(Find(kSearchBest, nullptr), best);
}

// List order a(0), b(10), c(25), d(5): the greedy order from the best (a)
// is a, d, b, c, and it wraps from c to a.
TEST_F(ObjectSearchTest, NextFollowsTheGreedyNearestOrderAndWraps) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 0);
  GObj* c = FreePoint(25, 0);
  GObj* d = FreePoint(5, 0);
  FreePoint(6, -1);  // never a candidate
  const struct {
    GObj* in;
    GObj* next;
  } cases[] = {{a, d}, {d, b}, {b, c}, {c, a}};
  for (const auto& row : cases) {
    EXPECT_EQ(Find(kSearchNext, row.in), row.next) << AsPoint(row.in)->x;
  }
  // Every search takes two fresh stamps; earlier marks do not linger.
  const uint32_t before = sketch->passCounter;
  EXPECT_EQ(Find(kSearchNext, a), d);
  EXPECT_EQ(sketch->passCounter, before + 2);
}

TEST_F(ObjectSearchTest, NextOfTheOnlyCandidateIsItself) {
  GObj* only = FreePoint(7, 0);
  FreePoint(1, -2);
  EXPECT_EQ(Find(kSearchNext, only), only);
}

TEST_F(ObjectSearchTest, NextOfANonCandidateIsTheFirst) {
  GObj* first = FreePoint(1, 0);
  FreePoint(4, 0);
  GObj* outside = FreePoint(2, -1);
  EXPECT_EQ(Find(kSearchNext, outside), first);
  EXPECT_EQ(Find(kSearchNext, nullptr), first);
}

TEST_F(ObjectSearchTest, EqualScoresGoToTheEarlierObjectUnlessTheTieBreakSays) {
  GObj* left = FreePoint(-3, 0);
  GObj* right = FreePoint(3, 0);
  EXPECT_EQ(Find(kSearchBest, nullptr, kNoTieBreak), left);
  EXPECT_EQ(Find(kSearchBest, nullptr), left);
  search.preferLater = true;
  search.tieReferences.clear();
  EXPECT_EQ(Find(kSearchBest, nullptr), right);
  // Asked once, without a reference, for the later object against the best.
  ASSERT_EQ(search.tieReferences.size(), 1u);
  EXPECT_EQ(search.tieReferences[0], std::make_pair(static_cast<GObj*>(nullptr), right));
}

// From m, both l and r lie 5 away: the tie-break, asked with m as the
// reference, decides which comes next.
TEST_F(ObjectSearchTest, TiesInTheOrderAreAskedWithThePreviousObject) {
  GObj* m = FreePoint(0, 0);
  GObj* l = FreePoint(-5, 0);
  GObj* r = FreePoint(5, 0);
  EXPECT_EQ(Find(kSearchNext, m), l);
  search.preferLater = true;
  search.tieReferences.clear();
  EXPECT_EQ(Find(kSearchNext, m), r);
  bool askedFromM = false;
  for (const auto& [reference, candidate] : search.tieReferences) {
    if (reference == m && candidate == r) askedFromM = true;
  }
  EXPECT_TRUE(askedFromM);
}

}  // namespace
}  // namespace vel

// Automatic label sequences and their counters, the label-multiple
// pattern, subscripts, symbol names, and the placement geometry of labels.
#include "text/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/string_list.h"
#include "fakes/string_catalog_fake.h"
#include "text/label_placement.h"

namespace vel {
namespace {

// Checks how labels are made up and where they are placed, without a sketch or any objects. A
// string catalog filled in SetUp supplies the letter sequences, the counting mark and the symbol
// names. The sequence tests draw labels from one set of counters, and each draw moves them on, so
// the order of calls decides the labels expected. Pattern tests keep their state in the string
// itself instead. The placement tests at the end need no fixture: they pass numbers in and compare
// the offsets that come back.
class LabelSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument is the label class. Class 10 is deliberately given no sequence here, as
    // a later test expects bare subscripts from it. Symbol names go in pairs, the name at an even
    // entry and its replacement at the next.
    catalog.Set(StringList::LabelSequence, 0, u"t");
    catalog.Set(StringList::LabelSequence, 1, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    catalog.Set(StringList::LabelSequence, 7, u"m");
    catalog.Set(StringList::LabelSequence, 11, u"fghqrstuvw");
    catalog.Set(StringList::LabelSequence, 20, u"#%d");
    catalog.Set(StringList::ShortText, kCountingMarkEntry, u"{...}");
    catalog.Set(StringList::SymbolName, 0, u"{alpha}");
    catalog.Set(StringList::SymbolName, 1, u"\u03b1");
    catalog.Set(StringList::SymbolName, 2, u"{pi}");
    catalog.Set(StringList::SymbolName, 3, u"\u03c0");
    ResetLabelCounters(&counters);
  }
  // Draws from the fixture's counters, not from a copy, so a second call for the same class
  // carries on where the first stopped.
  std::vector<std::u16string> Take(int32_t labelClass, int n) {
    std::vector<std::u16string> out;
    for (int i = 0; i < n; ++i) out.push_back(NextAutoLabel(&counters, labelClass));
    return out;
  }

  fakes::StringCatalogFake catalog;
  LabelCounters counters{};
};

TEST_F(LabelSequenceTest, PointsRunThroughTheAlphabetThenTakeSubscripts) {
  const std::vector<std::u16string> labels = Take(1, 54);
  EXPECT_EQ(labels[0], u"A");
  EXPECT_EQ(labels[25], u"Z");
  EXPECT_EQ(labels[26], u"A[1]");
  EXPECT_EQ(labels[51], u"Z[1]");
  EXPECT_EQ(labels[52], u"A[2]");
  // 54 labels are two full rounds of 26 plus A[2] and B[2], so the cycle is 2 and the position,
  // which is the index of the next letter, is 2.
  EXPECT_EQ(counters[1].cycle, 2);
  EXPECT_EQ(counters[1].position, 2);
}

TEST_F(LabelSequenceTest, ShortAndEmptySequencesCountFromTheStart) {
  // A sequence of one letter is numbered from its first label, while the ten letters of class 11
  // run through once without a subscript.
  EXPECT_EQ(Take(7, 3), (std::vector<std::u16string>{u"m[1]", u"m[2]", u"m[3]"}));
  EXPECT_EQ(Take(0, 2), (std::vector<std::u16string>{u"t[1]", u"t[2]"}));
  EXPECT_EQ(Take(10, 2), (std::vector<std::u16string>{u"[1]", u"[2]"}));
  const std::vector<std::u16string> functions = Take(11, 11);
  EXPECT_EQ(functions[0], u"f");
  EXPECT_EQ(functions[9], u"w");
  EXPECT_EQ(functions[10], u"f[1]");
}

TEST_F(LabelSequenceTest, ACounterFromOutsideNeverReadsPastItsSequence) {
  struct Case {
    int32_t labelClass;
    int32_t position;
    int32_t expected;
  };
  // A position outside the sequence goes to the last index, even a negative one: with 26 letters
  // both 500 and -3 become 25. An empty sequence gives 0.
  for (const Case& c : {Case{1, 26, 25}, Case{1, 500, 25}, Case{1, -3, 25}, Case{7, 1, 0},
                        Case{10, 4, 0}, Case{1, 25, 25}, Case{1, 3, 3}}) {
    LabelCounter counter{c.position, 0, 1};
    ClampLabelCounter(&counter, c.labelClass);
    EXPECT_EQ(counter.position, c.expected) << c.labelClass << " " << c.position;
  }
  // Drawing a label clamps too: 40 becomes 25, which gives Z, and the next draw wraps to A in
  // cycle 1.
  counters[1].position = 40;
  EXPECT_EQ(NextAutoLabel(&counters, 1), u"Z");
  EXPECT_EQ(NextAutoLabel(&counters, 1), u"A[1]");
}

TEST_F(LabelSequenceTest, ACopyOfTheCountersTriesALabelWithoutConsumingIt) {
  LabelCounters copy = counters;
  EXPECT_EQ(NextAutoLabel(&copy, 1), u"A");
  EXPECT_EQ(NextAutoLabel(&counters, 1), u"A");
}

TEST_F(LabelSequenceTest, PatternsCountOnFromTheirStem) {
  struct Case {
    std::u16string start;
    std::vector<std::u16string> labels;
  };
  const Case cases[] = {
      {u"A", {u"A", u"B", u"C"}},
      {u"Z", {u"Z", u"Z1", u"Z2"}},
      {u"A9", {u"A9", u"A10", u"A11"}},
      {u"99", {u"99", u"100", u"101"}},
      {u"", {u"1", u"2", u"3"}},
      {u"P[1]", {u"P[1]", u"P[2]", u"P[3]"}},
      {u"\u03b1", {u"\u03b11", u"\u03b12", u"\u03b13"}},
  };
  for (const Case& c : cases) {
    std::u16string pattern = c.start;
    for (const std::u16string& expected : c.labels) {
      // Each call returns the current label and rewrites the pattern for the next one, so the same
      // string must be passed back in. Z has no letter after it and goes on as Z1, and alpha,
      // outside A to Z, takes a number at once.
      EXPECT_EQ(AdvanceLabelPattern(&pattern), expected);
    }
  }
  std::u16string pattern = u"P[1]";
  AdvanceLabelPattern(&pattern);
  EXPECT_EQ(pattern, u"=P[2{...}]");
}

TEST_F(LabelSequenceTest, SubscriptsNeedFourCharactersAndAMatchedNonEmptyPair) {
  struct Case {
    const char16_t* label;
    bool found;
    size_t open;
    size_t close;
  };
  // Brackets are matched by nesting: in A[B[2]] the pair found is the outer one, at 1 and 6. A[]x
  // is long enough but its pair is empty, and [1] has only three characters.
  for (const Case& c :
       {Case{u"A[1]", true, 1, 3}, Case{u"A[1]b", true, 1, 3}, Case{u"A[]x", false, 0, 0},
        Case{u"A[1", false, 0, 0}, Case{u"A[B[2]]", true, 1, 6}, Case{u"[1]", false, 0, 0},
        Case{u"AB", false, 0, 0}}) {
    size_t open = 0;
    size_t close = 0;
    EXPECT_EQ(FindLabelSubscript(c.label, &open, &close), c.found)
        << std::string(c.label, c.label + std::char_traits<char16_t>::length(c.label));
    if (c.found) {
      EXPECT_EQ(open, c.open);
      EXPECT_EQ(close, c.close);
    }
  }
}

TEST_F(LabelSequenceTest, SymbolNamesAreReplacedWhileTheyFit) {
  std::u16string text = u"{alpha}+{pi}{alpha}";
  EXPECT_TRUE(ExpandLabelSymbolNames(&text, 256));
  EXPECT_EQ(text, u"\u03b1+\u03c0\u03b1");
  std::u16string plain = u"{beta}";
  EXPECT_FALSE(ExpandLabelSymbolNames(&plain, 256));
  std::u16string tight = u"{pi}";
  // The limit of 1 refuses the name although its replacement is a single character.
  EXPECT_FALSE(ExpandLabelSymbolNames(&tight, 1));
}

TEST_F(LabelSequenceTest, GenusNamesSplitIntoFormsAndFallBackToTheFirst) {
  catalog.Set(StringList::ShortText, kListSeparatorEntry, u"|");
  // Genus n has its singular at entry 2n - 2 and its plural at 2n - 1, so genus 14 uses 26 and 27.
  catalog.Set(StringList::GenusName, 2 * 14 - 2, u"线段|一条线段|线段长");
  catalog.Set(StringList::GenusName, 2 * 14 - 1, u"线段们");
  LoadGenusNames();
  EXPECT_EQ(GetGenusName(14, false, 0), u"线段");
  EXPECT_EQ(GetGenusName(14, false, 1), u"一条线段");
  EXPECT_EQ(GetGenusName(14, false, 2), u"线段长");
  // Only forms 0 to 2 exist in this string, so form 4 gives the first one.
  EXPECT_EQ(GetGenusName(14, false, 4), u"线段");
  EXPECT_EQ(GetGenusName(14, true, 0), u"线段们");
  EXPECT_EQ(GetGenusName(0, false, 0), u"");
  EXPECT_EQ(GetGenusName(90, false, 0), u"");
  EXPECT_EQ(GetDelimitedStringItem(2 * 14 - 2, StringList::GenusName, 5), u"线段");
}

// Placement geometry.
constexpr double kPi = 3.1415926535898;

TEST(LabelPlacementTest, TheOffsetFacesTheWidestGapTowardsTheLowerRight) {
  struct Case {
    std::vector<double> angles;
    int32_t w;
    int32_t h;
    int32_t x;
    int32_t y;
  };
  // The expected values follow from the label's centre lying along the chosen direction, at half
  // the box plus 8 across and plus 5 down, with y growing downwards. For the single ray that
  // direction is left: x is floor(-18 - 10 + 0.5) = -28 and y is floor(0 - 6 + 0.5) = -6.
  const Case cases[] = {
      // Nothing crosses: the fixed default.
      {{}, 20, 12, 8, 5},
      // A horizontal line: centred below.
      {{0.0, kPi}, 20, 12, -10, 5},
      // Two perpendicular lines: the lower-right quarter.
      {{0.0, kPi / 2, kPi, -kPi / 2},
       20,
       12,
       static_cast<int32_t>(std::floor(std::cos(kPi / 4) * 18 - 10 + 0.5)),
       static_cast<int32_t>(std::floor(std::sin(kPi / 4) * 11 - 6 + 0.5))},
      // One ray to the right: opposite it, on the left.
      {{0.0}, 20, 12, -28, -6},
  };
  for (const Case& c : cases) {
    int32_t x = 0;
    int32_t y = 0;
    ChooseLabelOffset(c.angles, c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.angles.size();
    EXPECT_EQ(y, c.y) << c.angles.size();
  }
}

TEST(LabelPlacementTest, ADraggedLabelStaysWithinReachOfItsAnchor) {
  struct Case {
    int32_t x;
    int32_t y;
    int32_t ex;
    int32_t ey;
  };
  // Box 30 x 14: left edge at most 8 right of the anchor, right edge at
  // least 8 left of it; top at most 5 below, bottom at least 5 above.
  for (const Case& c : {Case{500, 500, 8, 5}, Case{-500, -500, -38, -19}, Case{0, 0, 0, 0},
                        Case{8, 5, 8, 5}, Case{-38, -19, -38, -19}, Case{7, -18, 7, -18}}) {
    int32_t x = c.x;
    int32_t y = c.y;
    // Both offsets are changed in place. The lower bounds include the box size: -8 - 30 = -38 and
    // -5 - 14 = -19.
    ClampLabelOffset(&x, &y, 30, 14);
    EXPECT_EQ(x, c.ex) << c.x;
    EXPECT_EQ(y, c.ey) << c.y;
  }
}

TEST(LabelPlacementTest, WholePixelsRoundHalfUpAndClamp) {
  EXPECT_EQ(WholePixel(2.5), 3);
  // Halves go towards positive infinity, not away from zero, so -2.5 gives -2.
  EXPECT_EQ(WholePixel(-2.5), -2);
  EXPECT_EQ(WholePixel(1e9), 30000);
  EXPECT_EQ(WholePixel(-1e9), -30000);
  // NaN compares false with any bound, so it needs a defined result of its own.
  EXPECT_EQ(WholePixel(std::nan("")), 0);
}

}  // namespace
}  // namespace vel

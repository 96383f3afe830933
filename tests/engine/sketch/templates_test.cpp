// Parent-genus templates and distinctness rules.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/objects/parent_templates.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"

namespace vel {
namespace {

int32_t Tpl(int32_t templateIndex, std::initializer_list<int32_t> genera) {
  std::vector<int32_t> v(genera);
  return CheckTemplateGenera(templateIndex, v.data(), static_cast<int32_t>(v.size()));
}

int32_t Row(int32_t row, std::initializer_list<int32_t> genera) {
  std::vector<int32_t> v(genera);
  return CheckParentGenera(v.data(), static_cast<int32_t>(v.size()), row);
}

TEST(TemplatesTest, NoCheckAndNoTemplate) {
  EXPECT_EQ(Tpl(0, {}), 1);
  EXPECT_EQ(Tpl(0, {17, 4, 89}), 1);
  EXPECT_EQ(Tpl(62, {17}), 1);
  EXPECT_EQ(Row(0, {}), 1);           // free point: template 0
  EXPECT_EQ(Row(16, {51, 4, 4}), 1);  // iterate: template 62
  EXPECT_EQ(Row(70, {}), 1);          // action button: template 62
  EXPECT_EQ(Row(-1, {}), 0);
  EXPECT_EQ(Row(123, {}), 0);
}

TEST(TemplatesTest, SimpleTokens) {
  EXPECT_EQ(Tpl(1, {14}), 1);
  EXPECT_EQ(Tpl(1, {12}), 0);
  EXPECT_EQ(Tpl(4, {4, 7}), 1);
  EXPECT_EQ(Tpl(4, {40, 33}), 1);  // intersection point, axis
  EXPECT_EQ(Tpl(4, {7, 4}), 0);
  EXPECT_EQ(Tpl(54, {10, 37}), 1);
  EXPECT_EQ(Tpl(22, {4, 4, 14, 14}), 1);
  EXPECT_EQ(Tpl(22, {15, 4, 14, 14}), 1);
  EXPECT_EQ(Tpl(22, {15, 4, 14, 12}), 0);
  EXPECT_EQ(Tpl(56, {12, 55}), 1);  // a line meets a plot  // 87, 84
  EXPECT_EQ(Tpl(56, {55, 12}), 0);  // the second must be a plot or locus
}

TEST(TemplatesTest, CompoundTokens) {
  // Template 3: 4, 77 (segment or distance value).
  EXPECT_EQ(Tpl(3, {4, 14}), 1);
  EXPECT_EQ(Tpl(3, {4, 43}), 1);
  EXPECT_EQ(Tpl(3, {4, 65}), 1);
  EXPECT_EQ(Tpl(3, {4, 12}), 0);
  // Template 46: 81, nested compound.
  for (int32_t g : {23, 22, 16, 24, 25, 26, 27}) EXPECT_EQ(Tpl(46, {g}), 1) << g;
  for (int32_t g : {4, 9, 15, 8}) EXPECT_EQ(Tpl(46, {g}), 0) << g;
  // Template 21: 88, 89, 89, 43.
  EXPECT_EQ(Tpl(21, {4, 13, 14, 43}), 1);
  EXPECT_EQ(Tpl(21, {62, 14, 13, 43}), 1);
  EXPECT_EQ(Tpl(21, {4, 12, 14, 43}), 0);
}

TEST(TemplatesTest, Rest) {
  EXPECT_EQ(Tpl(2, {}), 1);
  EXPECT_EQ(Tpl(2, {4}), 1);
  EXPECT_EQ(Tpl(2, {4, 10, 11, 40, 53}), 1);
  EXPECT_EQ(Tpl(2, {4, 10, 14}), 0);
  EXPECT_EQ(Tpl(11, {15, 4, 4, 4, 4}), 1);
  EXPECT_EQ(Tpl(11, {15}), 1);
  EXPECT_EQ(Tpl(11, {}), 0);  // 88 unread
  EXPECT_EQ(Tpl(11, {15, 4, 22}), 0);
  EXPECT_EQ(Tpl(25, {17, 5, 4}), 1);
  EXPECT_EQ(Tpl(25, {17, 37, 10, 1, 29, 14}), 1);
  EXPECT_EQ(Tpl(25, {17, 4, 4}), 0);
  EXPECT_EQ(Tpl(26, {}), 1);
  EXPECT_EQ(Tpl(26, {0, 88, 1}), 1);
  EXPECT_EQ(Tpl(34, {33, 33}), 1);
  EXPECT_EQ(Tpl(34, {33, 12}), 0);
}

TEST(TemplatesTest, AOrB) {
  // Template 30: rest: 28 or 54 (row Calculation).
  EXPECT_EQ(Tpl(30, {}), 1);
  EXPECT_EQ(Tpl(30, {28, 46, 43, 64}), 1);
  EXPECT_EQ(Tpl(30, {54, 59, 60}), 1);
  EXPECT_EQ(Tpl(30, {46, 59, 28}), 1);
  EXPECT_EQ(Tpl(30, {46, 4}), 0);
  EXPECT_EQ(Tpl(30, {17}), 0);
  EXPECT_EQ(Row(56, {46, 59}), 1);
  EXPECT_EQ(Row(56, {46, 14}), 0);
}

TEST(TemplatesTest, CountAlternative) {
  // Template 28: with 1 parents: 23; otherwise: 22, rest: 4 (rows MeasureArcAngle,
  // MeasureArcLength).
  EXPECT_EQ(Tpl(28, {23}), 1);
  EXPECT_EQ(Tpl(28, {24}), 1);
  EXPECT_EQ(Tpl(28, {26}), 1);
  EXPECT_EQ(Tpl(28, {22}), 0);
  EXPECT_EQ(Tpl(28, {22, 4, 4}), 1);
  EXPECT_EQ(Tpl(28, {22, 4}), 1);
  EXPECT_EQ(Tpl(28, {24, 4, 4}), 0);
  EXPECT_EQ(Tpl(28, {}), 0);
  EXPECT_EQ(Row(51, {24}), 1);
  EXPECT_EQ(Row(52, {22, 4, 4}), 1);
  // Template 35: with 2 parents: 14, 14; otherwise: rest: 4 (row MeasureRatio).
  EXPECT_EQ(Tpl(35, {14, 14}), 1);
  EXPECT_EQ(Tpl(35, {4, 4}), 0);
  EXPECT_EQ(Tpl(35, {14, 12}), 0);
  EXPECT_EQ(Tpl(35, {4, 4, 4}), 1);
  EXPECT_EQ(Tpl(35, {4, 14, 4}), 0);
  EXPECT_EQ(Tpl(35, {4}), 1);
  EXPECT_EQ(Tpl(35, {}), 1);
  EXPECT_EQ(Row(55, {14, 14}), 1);
  EXPECT_EQ(Row(55, {4, 4, 4}), 1);
}

TEST(TemplatesTest, ThenAnything) {
  // Template 44: 54 (then anything) (row Derivative).
  EXPECT_EQ(Tpl(44, {54}), 1);
  EXPECT_EQ(Tpl(44, {59, 4, 22, 17}), 1);
  EXPECT_EQ(Tpl(44, {60, 89}), 1);
  EXPECT_EQ(Tpl(44, {4, 54}), 0);
  EXPECT_EQ(Tpl(44, {}), 0);
  EXPECT_EQ(Row(90, {57, 46}), 1);
}

TEST(TemplatesTest, TooFewParents) {
  EXPECT_EQ(Tpl(3, {4}), 0);
  EXPECT_EQ(Tpl(16, {15, 4, 4, 4}), 0);
  EXPECT_EQ(Tpl(16, {15, 4, 4, 4, 43}), 1);
  EXPECT_EQ(Tpl(59, {62}), 0);  // "any" still needs a parent
  EXPECT_EQ(Tpl(59, {62, 1}), 1);
  EXPECT_EQ(Tpl(45, {22, 4}), 0);
  EXPECT_EQ(Row(4, {4}), 0);  // circle by center and radius: 4, 77
}

TEST(TemplatesTest, ValueGenusAcceptance) {
  // Expected 43: any value genus is accepted (template 13: 88, rest: 43).
  EXPECT_EQ(Tpl(13, {4, 43}), 1);
  EXPECT_EQ(Tpl(13, {4, 65}), 1);
  EXPECT_EQ(Tpl(13, {4, 46}), 1);
  EXPECT_EQ(Tpl(13, {4, 64}), 1);
  EXPECT_EQ(Tpl(13, {4, 44, 45, 28}), 1);
  EXPECT_EQ(Tpl(13, {4, 18}), 0);  // measurement text is not a value
  EXPECT_EQ(Tpl(13, {4, 54}), 0);  // nor is a function
  EXPECT_EQ(Tpl(13, {4, 14}), 0);
  // Expected 44 (template 14: 88, 44) and 46 (template 23: 88, 4, 46).
  EXPECT_EQ(Tpl(14, {4, 44}), 1);
  EXPECT_EQ(Tpl(14, {4, 43}), 1);
  EXPECT_EQ(Tpl(14, {4, 66}), 1);
  EXPECT_EQ(Tpl(14, {4, 17}), 0);
  EXPECT_EQ(Tpl(23, {4, 4, 45}), 1);
  EXPECT_EQ(Tpl(23, {4, 4, 29}), 0);
  // Expected 28 itself: plain descent only.
  EXPECT_EQ(Tpl(39, {65, 34}), 1);
  EXPECT_EQ(Tpl(39, {18, 34}), 0);
  // The rule does not apply to a compound token (77 = 14 or 43).
  EXPECT_EQ(Tpl(3, {4, 64}), 0);
  // Nor to a non-value expected genus.
  EXPECT_EQ(Tpl(1, {43}), 0);
}

TEST(TemplatesTest, EveryRowTemplateAcceptsSomething) {
  // Sanity: the template of every row is in range.
  for (const ConstraintDesc& d : ConstraintTable()) {
    EXPECT_LE(d.parentTemplate, kNoTemplate) << d.name;
  }
}

std::vector<ObjRef> Refs(std::initializer_list<ObjRef> refs) {
  return std::vector<ObjRef>(refs);
}

int32_t Distinct(int32_t row, std::initializer_list<ObjRef> refs) {
  std::vector<ObjRef> v = Refs(refs);
  return CheckParentsDistinct(row, v.data(), static_cast<int32_t>(v.size()));
}

TEST(DistinctTest, Rule1AtLeastThreeDifferent) {
  ASSERT_EQ(ConstraintTable()[8].distinctRule, 1);
  EXPECT_EQ(Distinct(8, {10, 11, 10}), 0);
  EXPECT_EQ(Distinct(8, {10, 11, 12}), 1);
  EXPECT_EQ(Distinct(8, {10, 11, 10, 12}), 1);
  EXPECT_EQ(Distinct(8, {10, 10, 10, 10}), 0);
  EXPECT_EQ(Distinct(8, {10, 11}), 0);
  EXPECT_EQ(Distinct(8, {}), 0);
}

TEST(DistinctTest, Rule0xff) {
  ASSERT_EQ(ConstraintTable()[2].distinctRule, 0xff);
  EXPECT_EQ(Distinct(2, {10, 11}), 1);
  EXPECT_EQ(Distinct(2, {10, 10}), 0);
  EXPECT_EQ(Distinct(9, {10, 11}), 1);
  EXPECT_EQ(Distinct(70, {5, 6, 7, 8, 5}), 0);
  EXPECT_EQ(Distinct(70, {5, 6, 7, 8, 9}), 1);
  EXPECT_EQ(Distinct(70, {}), 1);
}

TEST(DistinctTest, Rule0x60c) {
  // Row AngleBisector: parents 1 and 2 differ, then parents 0 and 1.
  ASSERT_EQ(ConstraintTable()[7].distinctRule, 0x60c);
  EXPECT_EQ(Distinct(7, {1, 2, 3}), 1);
  EXPECT_EQ(Distinct(7, {1, 2, 1}), 1);  // parents 0 and 2 may coincide
  EXPECT_EQ(Distinct(7, {1, 2, 2}), 0);
  EXPECT_EQ(Distinct(7, {1, 1, 3}), 0);
  EXPECT_EQ(Distinct(48, {1, 2, 1}), 1);
  EXPECT_EQ(Distinct(116, {4, 4, 5}), 0);
}

TEST(DistinctTest, ByteRules) {
  // 0x0e (row TranslateFixedDistance3PtAngle): parents 0, 1, 2 pairwise different; parent 3 free.
  ASSERT_EQ(ConstraintTable()[26].distinctRule, 0xe);
  EXPECT_EQ(Distinct(26, {9, 1, 2, 3}), 1);
  EXPECT_EQ(Distinct(26, {9, 1, 2, 1}), 1);
  EXPECT_EQ(Distinct(26, {9, 1, 9, 3}), 0);
  EXPECT_EQ(Distinct(26, {9, 2, 2, 3}), 0);
  // 0x06 (row ArcOnCircle): parents 0 and 1.
  ASSERT_EQ(ConstraintTable()[91].distinctRule, 0x6);
  EXPECT_EQ(Distinct(91, {1, 2, 2}), 1);
  EXPECT_EQ(Distinct(91, {1, 1, 2}), 0);
  // 0x18 (row DilateSegmentRatio): parents 2 and 3.
  ASSERT_EQ(ConstraintTable()[38].distinctRule, 0x18);
  EXPECT_EQ(Distinct(38, {1, 1, 2, 3}), 1);
  EXPECT_EQ(Distinct(38, {1, 2, 3, 3}), 0);
  // 0x1c (row TranslateMarkedDistance3PtAngle): parents 1, 2, 3.
  ASSERT_EQ(ConstraintTable()[30].distinctRule, 0x1c);
  EXPECT_EQ(Distinct(30, {1, 1, 2, 3}), 1);  // parent 0 is not checked
  EXPECT_EQ(Distinct(30, {9, 1, 2, 1}), 0);
  EXPECT_EQ(Distinct(30, {1, 2, 3, 1}), 1);
  EXPECT_EQ(Distinct(30, {1, 2, 3, 2}), 0);
  // 0x38 (rows Rotate3PtAngle, Dilate3PtRatio): parents 2, 3, 4.
  ASSERT_EQ(ConstraintTable()[34].distinctRule, 0x38);
  EXPECT_EQ(Distinct(34, {1, 1, 2, 3, 4}), 1);
  EXPECT_EQ(Distinct(34, {1, 2, 3, 4, 3}), 0);
  // A rule naming more parents than there are checks only those present.
  EXPECT_EQ(Distinct(34, {1, 1, 2}), 1);
  // Rule 0.
  EXPECT_EQ(Distinct(1, {5, 5}), 1);
  EXPECT_EQ(Distinct(-1, {5, 6}), 0);
}

std::vector<std::string>* g_lines = nullptr;
void CaptureLine(const char* line) {
  g_lines->push_back(line);
}

TEST(TemplatesDiagnosticTest, SinkCapturesAndResets) {
  std::vector<std::string> lines;
  g_lines = &lines;
  SetDiagnosticSink(CaptureLine);
  WriteDiagnostic("one\n");
  WriteDiagnostic(nullptr);
  SetDiagnosticSink(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"one\n"});
  testing::internal::CaptureStderr();
  WriteDiagnostic("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
  g_lines = nullptr;
}

}  // namespace
}  // namespace vel

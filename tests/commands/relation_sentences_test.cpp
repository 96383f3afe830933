// Every construction row has a relation sentence for the information tool
// (StringList::RelationSentence) and a step sentence for the script view (StringList::ScriptStep)
// at each index its objects can be given, and neither names a parent the object cannot have: a
// parent field beyond the parents fails the step's template and leaves the sentence with a hole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/objects/parent_templates.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

// The fewest parents a row's template accepts: each parent is given the
// genus the template asks of it (a point where it asks nothing).
int32_t FewestParents(int32_t row) {
  SetDiagnosticSink([](const char*) {});
  int32_t fewest = -1;
  for (int32_t n = 0; n <= 8 && fewest < 0; ++n) {
    std::vector<int32_t> genera(static_cast<size_t>(n), 4);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t demand = TemplateParentDemand(row, genera.data(), n, i);
      if (demand <= 0) continue;
      // A genus that is one of what is asked (an either-or genus is not
      // itself an object's genus).
      genera[static_cast<size_t>(i)] = demand;
      for (int32_t g = 1; g < kGenusCount; ++g) {
        if (g != demand && GenusIsA(g, demand) != 0) {
          genera[static_cast<size_t>(i)] = g;
          break;
        }
      }
    }
    if (CheckParentGenera(genera.data(), n, row) == 1) fewest = n;
  }
  SetDiagnosticSink(nullptr);
  return fewest;
}

// Rows whose template takes any number of parents, with the parents their
// constructions always give: two endpoints, the three points of an angle,
// the pre-image of an iterated image, a transformation's pre-image and the
// points that fix it; an iteration rule its pre-image and image, to a depth
// value the value first.
struct SentenceParents {
  int32_t row;
  int32_t parents;
};
constexpr SentenceParents kMadeWith[] = {
    {2, 2},  {3, 2},  {7, 3},  {16, 2}, {17, 3},  {18, 1},  {19, 1},  {20, 3},  {33, 2},
    {34, 5}, {37, 2}, {39, 5}, {44, 2}, {48, 3},  {66, 2},  {71, 2},  {72, 2},  {92, 3},
    {93, 3}, {97, 1}, {98, 2}, {99, 3}, {108, 1}, {116, 3}, {117, 3}, {118, 3}, {119, 3},
};

struct Use {
  int32_t row;
  int32_t entry;
  int32_t parents;
};

// The entries the rows reach, with the parents an object has when it gets
// that entry (the choices made from the object itself).
std::vector<Use> EntriesTheRowsReach() {
  std::vector<Use> uses;
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    const int32_t index = GetConstraint(row)->relationText;
    int32_t fewest = FewestParents(row);
    for (const SentenceParents& m : kMadeWith) {
      if (m.row == row) fewest = m.parents;
    }
    const auto add = [&](int32_t entry, int32_t parents) { uses.push_back({row, entry, parents}); };
    switch (index) {
      case 152:
        add(57, 3), add(56, 2);
        break;
      case 153:
        add(53, 4), add(52, 3), add(109, 1), add(111, 1);
        break;
      case 154:
        add(51, 4), add(50, 3), add(110, 1);
        break;
      case 156:
        for (int32_t entry : {0, 124, 126, 127, 128}) add(entry, 0);
        break;
      case 159:
        for (int32_t entry : {14, 15, 16, 17}) add(entry, fewest);
        break;
      case 161:
        add(row + 17, fewest), add(row + 23, fewest);
        break;
      default:
        add(index, fewest);
        break;
    }
  }
  return uses;
}

// The parent numbers (1 = the first parent) a relation sentence's caret
// codes name; -1 for a code the information tool does not fill.
std::vector<int32_t> SentenceParents(const std::u16string& text) {
  std::vector<int32_t> parents;
  const std::u16string others = u"Aa#*ITVvyrZ0123456789:;i";
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'^') continue;
    const char16_t c = text[++i];
    if (c >= u'B' && c <= u'H') {
      parents.push_back(c - u'A');
    } else if (c >= u'b' && c <= u'h') {
      parents.push_back(c - u'a');
    } else if (others.find(c) == std::u16string::npos) {
      parents.push_back(-1);
    }
  }
  return parents;
}

// The same for a step template's keys: "<%1>", "<%2xL1>", "<%2x^B>".
std::vector<int32_t> StepParents(const std::u16string& text) {
  std::vector<int32_t> parents;
  for (size_t at = text.find(u"<%"); at != std::u16string::npos; at = text.find(u"<%", at + 2)) {
    const size_t end = text.find(u'>', at);
    if (end == std::u16string::npos) break;
    std::u16string key = text.substr(at + 2, end - at - 2);
    const size_t x = key.find(u'x');
    if (key.size() > 2 && x != std::u16string::npos && x > 0 && key[0] >= u'0' && key[0] <= u'9') {
      key = key.substr(x + 1);
    }
    if (!key.empty() && key[0] == u'L') key = key.substr(1);
    if (!key.empty() && key[0] >= u'1' && key[0] <= u'9') {
      parents.push_back(key[0] - u'0');
    } else if (key.size() >= 2 && key[0] == u'^') {
      for (int32_t p : SentenceParents(key)) parents.push_back(p);
    }
  }
  return parents;
}

TEST(RelationSentences, EveryRowHasASentenceAndAStepNamingOnlyItsParents) {
  for (const Use& use : EntriesTheRowsReach()) {
    SCOPED_TRACE(::testing::Message() << "row " << use.row << ", entry " << use.entry << ", "
                                      << use.parents << " parents");
    ASSERT_GE(use.parents, 0) << "no parent count fits the row's template";
    const char16_t* sentence = ListStringText(StringList::RelationSentence, use.entry);
    ASSERT_NE(sentence, nullptr);
    const std::u16string text(sentence);
    EXPECT_EQ(text.rfind(u"^A ", 0), 0u) << "the sentence is about the object";
    for (int32_t p : SentenceParents(text)) {
      EXPECT_GE(p, 0) << "a caret code the information tool does not fill";
      EXPECT_LE(p, use.parents) << "names parent " << p;
    }

    const char16_t* step = ListStringText(StringList::ScriptStep, use.entry);
    ASSERT_NE(step, nullptr);
    TextNode* parsed = nullptr;
    EXPECT_LT(ParseTextTemplate(&parsed, step), kTemplateNoMemory) << "the step does not parse";
    FreeTextNode(parsed);
    for (int32_t p : StepParents(step)) {
      EXPECT_GE(p, 0);
      EXPECT_LE(p, use.parents) << "the step names parent " << p;
    }
  }
}

// The information tool's help texts and the tips of its popups parse as
// formatted text.
TEST(RelationSentences, TheInformationToolsHelpAndTipTextsParse) {
  for (int32_t entry : {0, 1, 9, 10, 11}) {
    const char16_t* text = ListStringText(StringList::InfoPopup, entry);
    ASSERT_NE(text, nullptr) << entry;
    TextNode* parsed = nullptr;
    EXPECT_LT(ParseTextTemplate(&parsed, text), kTemplateNoMemory) << entry;
    FreeTextNode(parsed);
  }
}

}  // namespace
}  // namespace vel

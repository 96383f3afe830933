/*
 * Checks the text of the undo and redo menu items, from the step names through the genus forms to
 * the filled template. The fixture registers the names as string lists, a test records steps of
 * several sorts, and Text reads the item back from the sketch's history. The last tests need no
 * sketch: they check the table of step names and the template filler by themselves.
 */
#include "engine/sketch/undo_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_callback.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_template.h"
#include "undo_test_support.h"

namespace vel {
namespace {

constexpr char16_t kUndoTemplate[] = u"撤消^A^B^C(&U)";
constexpr char16_t kRedoTemplate[] = u"重做^A^B^C(&R)";

class UndoMenuTest : public undotest::UndoFixture {
 protected:
  // Each step name is registered under its own index, so the name id of a step is also its item in
  // the UndoStep list. A name added to kUndoStepNames is picked up here through
  // kUndoStepNameCount.
  void SetUp() override {
    UndoFixture::SetUp();
    auto& strings = services.command.strings;
    for (int32_t i = 0; i < kUndoStepNameCount; ++i) {
      strings.push_back({{StringList::UndoStep, i}, kUndoStepNames[static_cast<size_t>(i)]});
    }
    // Genus::Point: distinct singular and plural forms show which one is taken.
    strings.push_back({{StringList::GenusName, 6}, u"点|一个点|各点"});
  }
  // Also checks that the returned count is the length up to the terminator. The buffer of 300 is
  // larger than the 255 character limit, so a cut text was cut by the limit and not by the buffer.
  std::u16string Text(int32_t which, const char16_t* templateText) {
    char16_t out[300] = {};
    const int32_t n = GetUndoMenuText(sketch, out, 300, which, templateText);
    EXPECT_EQ(n, static_cast<int32_t>(std::u16string(out).size()));
    return out;
  }
  GObj* TwoPointChain() { return TwoPointChain(*sketch); }
  static GObj* TwoPointChain(Sketch& in) {
    GObj* a = FreePoint(in, 0, 0);
    GObj* b = FreePoint(in, 0, 0);
    // The chain is linked by handle, not by pointer, so both points must live in the same sketch.
    a->nextInChain = b->self;
    return a;
  }
};

TEST_F(UndoMenuTest, AConstructionOfTwoPointsNamesTheStepWithThePluralGenus) {
  // The descriptor gives a name id but no genus, so the genus has to come from the chain. Two
  // points take the third form of the registered entry, 各点.
  ASSERT_EQ(RecordObjectChainUndo(*sketch, UndoDescriptor{UndoNameOf(UndoKind::Created)}, false,
                                  TwoPointChain()),
            0);
  EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), u"撤消构造各点(&U)");
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Text(0, kRedoTemplate), u"重做构造各点(&R)");
  // With nothing left to undo the three fields are empty, and the literal parts of the template
  // stand alone.
  EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), u"撤消(&U)");
}

// The items name the steps of the sketch they are asked about, whichever
// is current; without a sketch the fields stay empty.
TEST_F(UndoMenuTest, TheItemsNameTheStepsOfTheSketchTheyAreAskedAbout) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(RecordObjectChainUndo(*other, UndoDescriptor{UndoNameOf(UndoKind::Created)}, false,
                                  TwoPointChain(*other)),
            0);
  char16_t out[300] = {};
  GetUndoMenuText(other, out, 300, kUndoMenuItem, kUndoTemplate);
  EXPECT_EQ(std::u16string(out), u"撤消构造各点(&U)");
  // The step was recorded in the other sketch only, so the fixture's sketch still has nothing to
  // name.
  EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), u"撤消(&U)");
  GetUndoMenuText(nullptr, out, 300, kUndoMenuItem, kUndoTemplate);
  EXPECT_EQ(std::u16string(out), u"撤消(&U)");
  DestroySketch(other);
}

TEST_F(UndoMenuTest, NamesComeFromTheIdTheNameTextOrTheCallback) {
  GObj* a = FreePoint();
  struct Case {
    const char* what;
    UndoDescriptor descriptor;
    std::u16string expected;
  };
  // Genus 6 alone takes the first form, 点, not the second. A name text replaces everything else:
  // 拖动 stands alone although its descriptor also carries a genus and the flag that adds 隐藏.
  const std::vector<Case> cases = {
      {"single object", UndoDescriptor{UndoNameOf(UndoKind::Created), 6}, u"撤消构造点(&U)"},
      {"second parameter", UndoDescriptor{UndoNameOf(UndoKind::Created), 6, true},
       u"撤消构造隐藏点(&U)"},
      {"no genus", UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       u"撤消构造(&U)"},
      {"name text", UndoDescriptor{UndoNameOf(UndoKind::Created), 6, true, u"拖动"},
       u"撤消拖动(&U)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The steps pile up in one history, so each text must come from the newest. The pushed object
    // is the same each time and has no influence on the name.
    Push(c.descriptor, {{UndoKind::Hidden, undotest::Handles({a})}});
    EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), c.expected);
  }
  // A callback step has no descriptor and is asked for its name by message. Only the item is
  // filled in here, and 33 is the last entry of the registered names.
  ASSERT_EQ(RecordCallbackUndo(
                *sketch,
                [](Sketch&, void*, int32_t message, void* out) {
                  if (message == kUndoMessageDescribe) static_cast<UndoStepName*>(out)->item = 33;
                  return 0;
                },
                false, nullptr),
            1);
  EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), u"撤消更改函数符号(&U)");
}

TEST_F(UndoMenuTest, TheTextIsCutTo255Characters) {
  const std::u16string longName(300, u'名');
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone, false, longName.c_str()},
       {});
  // The template is the bare placeholder, so the name may use the whole limit: 300 characters in,
  // 255 out.
  const std::u16string text = Text(kUndoMenuItem, u"^A");
  EXPECT_EQ(text, longName.substr(0, 255));
  // A name that no longer fits beside the template is left out.
  EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), u"撤消(&U)");
}

TEST_F(UndoMenuTest, AnInstalledFormatterFillsTheFields) {
  ASSERT_EQ(RecordObjectChainUndo(*sketch, UndoDescriptor{UndoNameOf(UndoKind::Created)}, false,
                                  TwoPointChain()),
            0);
  UndoHooks hooks;
  // A formatter must keep what Text checks: write at most capacity - 1 characters, end them with a
  // zero and return the count without it. This one ignores the template, which shows the fields as
  // they arrive: 构造, an empty one and 各点, each followed by a slash.
  hooks.fillTemplate = [](char16_t* out, int32_t capacity, const char16_t*,
                          const char16_t* const* fields, int32_t count) {
    std::u16string joined;
    for (int32_t i = 0; i < count; ++i) joined += std::u16string(fields[i]) + u"/";
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(joined.size()), capacity - 1);
    joined.copy(out, static_cast<size_t>(n));
    out[n] = 0;
    return n;
  };
  ProgramModules().Hooks<UndoHooks>().Install(hooks);
  EXPECT_EQ(Text(kUndoMenuItem, kUndoTemplate), u"构造//各点/");
}

TEST(UndoStepNamesTest, ListEveryNameIdInOrder) {
  // The ids run from 0 to 33. Steps store the id and not the text, so an entry put in the middle
  // would rename the steps after it.
  EXPECT_EQ(kUndoStepNames.size(), 34u);
  EXPECT_EQ(std::u16string(kUndoStepNames[UndoNameOf(UndoKind::Hidden)]), u"隐藏");
  EXPECT_EQ(std::u16string(kUndoStepNames[UndoNameOf(UndoKind::StateSwap)]), u"重新调整坐标系");
  EXPECT_EQ(std::u16string(kUndoStepNames[UndoNameOf(UndoKind::MotionSwap)]), u"动画");
  EXPECT_EQ(std::u16string(kUndoStepNames[27]), u"粘贴");
  EXPECT_EQ(std::u16string(kUndoStepNames[33]), u"更改函数符号");
}

TEST(UndoTemplateTest, FillsPlaceholdersThatFitAndMarksMissingFields) {
  const char16_t* fields[] = {u"ab", u"", u"cd"};
  struct Case {
    const char16_t* templateText;
    int32_t capacity;
    std::u16string expected;
  };
  // The capacity includes the terminator: "--" and "ab" would need 5 units, so at 4 the field is
  // dropped. Only three fields are passed, so ^D has none and gives <?>, while the empty ^B simply
  // vanishes. A lone caret and a lower-case letter are no placeholders and stay as they are.
  const std::vector<Case> cases = {
      {u"x^Ay^Bz^C", 64, u"xabyzcd"},
      {u"^A|b-^D", 64, u"ab-<?>"},
      {u"^A--", 4, u"--"},        // "ab" would not fit beside the rest
      {u"12345^A", 6, u"12345"},  // literals are kept, the field is left out
      {u"^", 64, u"^"},
      {u"^a", 64, u"^a"},
  };
  for (const Case& c : cases) {
    char16_t out[64] = {};
    const int32_t n = FillTemplateFields(out, c.capacity, c.templateText, fields, 3);
    EXPECT_EQ(std::u16string(out), c.expected);
    EXPECT_EQ(n, static_cast<int32_t>(c.expected.size()));
  }
}

}  // namespace
}  // namespace vel

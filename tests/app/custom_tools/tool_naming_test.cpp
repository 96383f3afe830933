// Naming a new custom tool: the first free "工具#n" offered, and a name
// that a tool holds already taken only when the user agrees to replace it
// (else the dialog asks again).
#include "app/custom_tools/tool_naming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

struct Fixture {
  explicit Fixture(const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names) {
      tools.push_back(std::make_unique<Sketch>(ProgramModules()));
      tools.back()->name = name;
      list.entries.push_back(ToolListEntry{tools.back().get()});
    }
  }
  std::vector<std::unique_ptr<Sketch>> tools;
  ToolList list;
};

TEST(NewToolName, OffersTheFirstFreeNumberAndAsksBeforeReplacing) {
  struct Case {
    std::vector<std::u16string> existing;
    std::vector<std::u16string> typed;  // one per round; "" cancels
    std::vector<bool> replace;          // answers to the question
    std::u16string offered;
    bool ok;
    std::u16string result;
    int questions;
  };
  const std::vector<Case> cases = {
      {{}, {u"工具#1"}, {}, u"工具#1", true, u"工具#1", 0},
      {{u"工具#1", u"工具#3"}, {u"工具#2"}, {}, u"工具#2", true, u"工具#2", 0},
      {{u"中垂线"}, {u"中垂线"}, {true}, u"工具#1", true, u"中垂线", 1},
      {{u"中垂线"}, {u"中垂线", u"中垂线2"}, {false}, u"工具#1", true, u"中垂线2", 1},
      {{u"中垂线"}, {u"中垂线", u""}, {false}, u"工具#1", false, u"中垂线", 1},
      {{}, {u""}, {}, u"工具#1", false, u"工具#1", 0},
  };
  for (const Case& c : cases) {
    Fixture fixture(c.existing);
    size_t round = 0;
    int questions = 0;
    std::u16string offered;
    ToolNamePrompts prompts;
    prompts.runDialog = [&](std::u16string* name) {
      if (round == 0) offered = *name;
      const std::u16string typed = round < c.typed.size() ? c.typed[round] : u"";
      ++round;
      if (typed.empty()) return false;
      *name = typed;
      return true;
    };
    prompts.askReplace = [&] {
      const bool answer = static_cast<size_t>(questions) < c.replace.size() &&
                          c.replace[static_cast<size_t>(questions)];
      ++questions;
      return answer;
    };
    std::u16string name;
    EXPECT_EQ(NewToolName(&fixture.list, &name, prompts), c.ok);
    EXPECT_EQ(offered, c.offered);
    if (c.ok) {
      EXPECT_EQ(name, c.result);
    }
    EXPECT_EQ(questions, c.questions);
  }
}

TEST(NewToolName, ADialogThatIsNotShownCannotLoopForEver) {
  Fixture fixture({u"工具#1"});
  ToolNamePrompts prompts;
  // Answers OK at once with the name it was given, and the box says No.
  prompts.runDialog = [](std::u16string* name) {
    *name = u"工具#1";
    return true;
  };
  prompts.askReplace = [] { return false; };
  std::u16string name;
  EXPECT_FALSE(NewToolName(&fixture.list, &name, prompts));
}

}  // namespace
}  // namespace vel

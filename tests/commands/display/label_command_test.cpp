// The Label item (action Label) by what is selected: nothing asks before the
// automatic labels start again, several objects go to the label-multiple
// dialog, one object shows its label and asks for its Properties on the
// label page.
#include "commands/display/label_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "construction_fixture.h"
#include "coord_system_builder.h"
#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/strings/messages.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// Logs each call as plain words in the order made, so a test can compare a whole sequence with one
// vector. ShowLabel also writes label.shown, because IsLabelShown reads it back and a second run
// has to find the label already shown.
class RecordingLabels : public LabelServices {
 public:
  void InitLabelCounters(Sketch* sketch) override {
    calls.push_back(sketch != nullptr ? "reset counters" : "reset nothing");
  }
  void ShowLabel(Sketch*, GObj* obj, bool show, const int32_t*, bool) override {
    calls.push_back(show ? "show label" : "hide label");
    obj->label.shown = show ? 1 : 0;
  }
  bool IsLabelShown(const Sketch*, const GObj* obj) override { return obj->label.shown != 0; }
  void LabelMultipleDialogApply(Sketch*) override { calls.push_back("label multiple"); }
  std::vector<std::string> calls;
};

class RecordingDialogs : public DialogServices {
 public:
  bool ShowObjectProperties(Sketch& sketch, GObj* obj, int32_t page) override {
    in.push_back(&sketch);
    properties.push_back({obj, page});
    return false;
  }
  std::vector<std::pair<GObj*, int32_t>> properties;
  // The sketch of each call, at the same index as its entry in properties.
  std::vector<Sketch*> in;
};

class LabelQuestionShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t flags, const char16_t* text, int32_t,
                      const char16_t* title) override {
    // A std::u16string cannot be built from a null pointer, so a missing caption or text is
    // recorded as empty.
    questions.push_back({flags, title != nullptr ? title : u"", text != nullptr ? text : u""});
    return answer;
  }
  struct Question {
    uint32_t flags;
    std::u16string caption;
    std::u16string text;
  };
  std::vector<Question> questions;
  // What the user presses: true agrees to the question, false declines it.
  bool answer = true;
};

class LabelCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The item's wording with its mnemonic "(&R)" and its ellipsis. The test of the fallback texts
    // expects both to be stripped before the words appear in the question.
    services.command.strings.push_back({{StringList::CommandText, 257}, u"重设下一标签(&R)…"});
    InstallLabelCommand(ProgramModules());
    labels.calls.clear();  // the new sketch's counters
  }
  void TearDown() override { ConstructionFixture::TearDown(); }
  void Run() {
    // A failed ASSERT returns from Run only, which is enough to keep the null action from being
    // called on the next line.
    ASSERT_NE(GetCommandAction(CommandAction::Label), nullptr);
    GetCommandAction(CommandAction::Label)(sketch, 0);
  }
  // Counts the matching entries in the service log. The log is not cleared in these tests, so a
  // count covers everything since the fixture was built.
  size_t Refreshed(int32_t commandClass) const {
    return services.Matching("MarkCommandClassDirty(" + std::to_string(commandClass) + ")").size();
  }
  RecordingLabels labels;
  RecordingDialogs dialogs;
  LabelQuestionShell shell;
  // These take the addresses of the recorders above, so they are declared after them: C++ then
  // constructs them later and destroys them first. As members they are also in place before SetUp
  // runs.
  fakes::ScopedService<LabelServices> labelsInstalled{&labels};
  fakes::ScopedService<DialogServices> dialogsInstalled{&dialogs};
  fakes::ScopedService<ShellServices> shellInstalled{&shell};
};

TEST_F(LabelCommandTest, WithNothingSelectedTheCountersStartAgainOnlyWhenTheUserAgrees) {
  ClearSelection(*sketch);
  shell.answer = false;
  Run();
  ASSERT_EQ(shell.questions.size(), 1u);
  EXPECT_EQ(shell.questions[0].flags, kMessageBoxYesNo);
  // Declining must leave the counters alone, although the question itself was asked.
  EXPECT_TRUE(labels.calls.empty());
  shell.answer = true;
  Run();
  EXPECT_EQ(labels.calls, std::vector<std::string>{"reset counters"});
  // These totals span both runs, the declined one included, as well as anything the setup logged.
  EXPECT_EQ(Refreshed(1), 2u);
  EXPECT_EQ(Refreshed(14), 2u);
}

TEST_F(LabelCommandTest, TheQuestionTakesItsTextsFromTheCatalogueOrTheItemItself) {
  ClearSelection(*sketch);
  Run();
  // Without the question's entries the item's own words stand in.
  ASSERT_EQ(shell.questions.size(), 1u);
  EXPECT_EQ(shell.questions[0].caption, u"重设下一标签");
  EXPECT_EQ(shell.questions[0].text, u"重设下一标签");
  // Entries added between two runs show up in the next question, so the texts have to be looked up
  // at each use and not once at installation.
  services.command.strings.push_back({{StringList::DialogText, kResetLabelsCaptionEntry}, u"标题"});
  services.command.strings.push_back({{StringList::DialogText, kResetLabelsTextEntry}, u"问题？"});
  Run();
  ASSERT_EQ(shell.questions.size(), 2u);
  EXPECT_EQ(shell.questions[1].caption, u"标题");
  EXPECT_EQ(shell.questions[1].text, u"问题？");
}

TEST_F(LabelCommandTest, SeveralObjectsGoToTheLabelMultipleDialog) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  ClearSelection(*sketch);
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  Run();
  EXPECT_EQ(labels.calls, std::vector<std::string>{"label multiple"});
  // The three outcomes exclude each other: the dialog for several objects must bring neither the
  // reset question nor a Properties page with it.
  EXPECT_TRUE(shell.questions.empty());
  EXPECT_TRUE(dialogs.properties.empty());
}

TEST_F(LabelCommandTest, OneObjectShowsItsLabelAndOpensItsLabelPage) {
  GObj* a = Pt(0, 0);
  ClearSelection(*sketch);
  SelectObject(*sketch, a);
  Run();
  EXPECT_EQ(labels.calls, std::vector<std::string>{"show label"});
  ASSERT_EQ(dialogs.properties.size(), 1u);
  EXPECT_EQ(dialogs.properties[0].first, a);
  EXPECT_EQ(dialogs.properties[0].second, kPropertiesLabelPage);
  // Shown already: only the page.
  labels.calls.clear();
  // The first run left label.shown set through the recorder, so this run takes the path for a
  // label already visible.
  Run();
  EXPECT_TRUE(labels.calls.empty());
  EXPECT_EQ(dialogs.properties.size(), 2u);
  // An object whose class shows no label is not asked to.
  GObj* value = Value(2.0);
  ClearSelection(*sketch);
  SelectObject(*sketch, value);
  Run();
  EXPECT_TRUE(labels.calls.empty());
  // The value still gets its page, the third opening in this test; only the call to show a label
  // is left out.
  EXPECT_EQ(dialogs.properties.size(), 3u);
}

// The label page opens on the sketch the command was given, not on the
// fixture's.
TEST_F(LabelCommandTest, TheLabelPageOpensInTheCommandsSketch) {
  // A second sketch beside the fixture's own, so a command that fell back on a current sketch
  // instead of its argument would be caught.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* theirs = Pt(*other, 5, 5);
  SelectObject(*other, theirs);
  GetCommandAction(CommandAction::Label)(other, 0);
  ASSERT_EQ(dialogs.properties.size(), 1u);
  EXPECT_EQ(dialogs.properties[0].first, theirs);
  EXPECT_EQ(dialogs.in, std::vector<Sketch*>{other});
  // The test made this sketch itself, so it also destroys it, after the last comparison that uses
  // its objects.
  DestroySketch(other);
}

// The item with a selection is there only when every selected object takes
// a label: points and straights show theirs, values show theirs as their
// text; a coordinate system takes none.
TEST_F(LabelCommandTest, TheSelectionTakesLabelsWhenEveryObjectsClassDoes) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  GObj* value = Value(2.0);
  GObj* plain = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare).system;
  ASSERT_NE(plain, nullptr);
  struct Case {
    std::vector<GObj*> selected;
    bool takeLabels;
  };
  // The last case pairs a point, which takes a label, with a system that does not: one such object
  // is enough to clear the flag for the whole selection.
  const Case cases[] = {{{a, b}, true}, {{segment}, true}, {{a, value}, true}, {{a, plain}, false}};
  for (const Case& c : cases) {
    ClearSelection(*sketch);
    for (GObj* o : c.selected) SelectObject(*sketch, o);
    // The flag is read from a stored summary, so the summary has to be computed again after each
    // change of selection.
    UpdateSelectionSummary(sketch);
    EXPECT_EQ(CurrentCensus().Flag(kFlagAllTakeLabels), c.takeLabels) << c.selected.size();
  }
}

}  // namespace
}  // namespace vel::testing

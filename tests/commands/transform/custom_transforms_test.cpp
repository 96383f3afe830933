// Custom transformations as commands: defining one from two selected
// points (either order, the duplicate question, names offered and taken),
// applying one to the selection as one step, editing the list through a
// stand-in editor, and the Transform menu's section of items.
#include "commands/transform/custom_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/menu_builder.h"
#include "commands/menu_model.h"
#include "construction_fixture.h"
#include "constructions/point.h"
#include "constructions/transformation.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/fake_command_dialogs.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// Message boxes answered by the test, and counted.
class AnsweringShell : public fakes::FakeShell {
 public:
  explicit AnsweringShell(fakes::CallLog* log) : FakeShell(log) {}
  // A null text is kept as an empty string, and the text is copied, so a test can compare it after
  // the command has returned. The return value is the answer to the question: true lets the
  // command go on, false stops it.
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    questions.push_back(text != nullptr ? text : u"");
    return answer;
  }
  // Error boxes go into their own list, so a test can tell a refusal from a question. No answer is
  // scripted here: the box reports and returns 1.
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    errors.push_back(text != nullptr ? text : u"");
    return 1;
  }
  // Yes by default. A test that wants to decline sets this to false before it runs the command,
  // and back again to accept.
  bool answer = true;
  std::vector<std::u16string> questions;
  std::vector<std::u16string> errors;
};

// The name dialog: records what it was offered and answers from a script.
std::vector<std::u16string> g_offered;
std::vector<std::u16string> g_answers;  // empty string: cancel
// On entry *name holds the name on offer, so it is recorded before an answer overwrites it. With
// no answers left the offer is accepted as it stands. Otherwise the front answer is used up, so
// two queued answers serve two openings of the dialog in turn.
bool ScriptedName(Sketch&, std::u16string* name) {
  g_offered.push_back(*name);
  if (g_answers.empty()) return true;
  std::u16string next = g_answers.front();
  g_answers.erase(g_answers.begin());
  if (next.empty()) return false;
  *name = next;
  return true;
}

// A std::function, so that a test's lambda can capture its own objects, while the dialog service
// is given the plain function below. A test must set it before it runs the edit command, since
// calling an empty std::function throws. A lambda that captured locals by reference must not be
// called once its test has ended.
std::function<bool(CustomTransformEditorState*)> g_editor;
bool ScriptedEditor(Sketch&, CustomTransformEditorState* state) {
  return g_editor(state);
}

// Each test starts with the point a at (400, 300) and aImage, which is a turned by 0.5 radians
// about centre. That makes a and aImage a pair from which a transformation can be defined. The
// shell and both dialogs are scripted, so no window opens.
class CustomTransformCommandTest : public ConstructionFixture {
 protected:
  fakes::FakeCommandDialogs commandDialogs;

  void SetUp() override {
    ConstructionFixture::SetUp();
    // The commands fetch their texts by list and entry, and the tests compare the finished texts,
    // so the entries must be present before a command runs. In message 187 the ^A gives way to the
    // name of the existing transformation, for example 变换 1.
    for (auto [list, entry, text] : std::vector<std::tuple<StringList, int32_t, std::u16string>>{
             {StringList::ShortText, 63, u"^A → ^B ^C"},
             {StringList::ShortText, 64, u"^B ^A"},
             {StringList::ShortText, 65, u"变换"},
             {StringList::ShortText, 66, u"颜色变换"},
             {StringList::Message, 187, u"这两个点已经被定义“^A”的变换。"}}) {
      services.command.strings.push_back({{list, entry}, text});
    }
    // This comes after the base SetUp, so that the answering shell is the one in place when the
    // commands look for it.
    fakes::ReplaceService<ShellServices>(&shell);
    commandDialogs.transformName = &ScriptedName;
    commandDialogs.transformEditor = &ScriptedEditor;
    ProgramModules().Service<CommandDialogs>().Install(&commandDialogs);
    // The scripts are file-wide variables and outlive a test. Without clearing them, offers
    // counted in one test would show up in the next.
    g_offered.clear();
    g_answers.clear();
    centre = Pt(300, 300);
    a = Pt(400, 300);
    aImage = Rotated(a, 0.5);
  }
  void TearDown() override {
    // The answering shell is a member of this fixture and dies with it, so the service is pointed
    // back at the base fixture's shell first. The base teardown then runs with that one too.
    fakes::ReplaceService<ShellServices>(&services.shell);
    ConstructionFixture::TearDown();
  }
  GObj* Rotated(GObj* p, double radians) {
    // The block begins with the sine, then the cosine, then the angle in radians. All three must
    // agree, because they describe one rotation.
    const AngleBlock angle{std::sin(radians), std::cos(radians), radians, 0, 0};
    HeapHandle params = 0;
    // The parameters of a fixed rotation live in a block on the sketch's heap. The block is
    // allocated first, then filled through its handle, and the handle goes to Build along with the
    // parents: the point first and the centre second.
    EXPECT_EQ(sketch->heap.AllocCounted(kAngleBlockWords, &params, kAngleBlockWords), 1);
    std::memcpy(sketch->heap.GetBlockData(params, nullptr), &angle, sizeof angle);
    return Build(ConstraintRow::RotateFixed, {p, centre}, params);
  }
  // The old selection is cleared first, so the command sees just these objects, picked in the
  // order given.
  void SelectInOrder(const std::vector<GObj*>& objects) {
    ClearSelection(*sketch);
    for (GObj* o : objects) SelectObject(*sketch, o);
  }
  void Define(const std::vector<GObj*>& order) {
    SelectInOrder(order);
    CreateCustomTransformCommand(sketch, kCustomTransformOrdinary);
  }
  std::vector<GObj*> Objects() { return ListOrder(); }

  AnsweringShell shell{&services.log};
  GObj* centre = nullptr;
  GObj* a = nullptr;
  GObj* aImage = nullptr;
};

TEST_F(CustomTransformCommandTest, EitherSelectionOrderDefinesTheSamePair) {
  // Both rounds use the same pair, so the transformation from the first round is freed before the
  // second. Otherwise the duplicate question would come up, the count would reach 2 and the number
  // 1 would be taken. Clearing the log ties the dirty mark to the current round.
  for (bool imageFirst : {false, true}) {
    FreeAllCustomTransforms(*sketch);
    services.log.clear();
    Define(imageFirst ? std::vector<GObj*>{aImage, a} : std::vector<GObj*>{a, aImage});
    ASSERT_EQ(CustomTransformCount(*sketch), 1) << imageFirst;
    // The roles follow from the construction and not from the order of picking: aImage was built
    // from a, so a is the pre-image both times.
    EXPECT_EQ(CustomTransformAt(*sketch, 0)->preImage, a) << imageFirst;
    EXPECT_EQ(CustomTransformAt(*sketch, 0)->image, aImage) << imageFirst;
    EXPECT_TRUE(services.Called("MarkCommandClassDirty(16)"));
  }
  // Without shown labels the name is the word and the first free number.
  EXPECT_EQ(g_offered, (std::vector<std::u16string>{u"变换 1", u"变换 1"}));
  EXPECT_TRUE(shell.errors.empty());
}

TEST_F(CustomTransformCommandTest, PointsThatDoNotMakeAPairDefineNothing) {
  GObj* loose = Pt(10, 10);
  GObj* seg = Build(ConstraintRow::Segment, {a, centre});
  // In turn: two points of which neither is made from the other, a single point, a point with a
  // segment, and the same point given twice. The empty list of offers afterwards shows that each
  // was turned down before the name dialog opened.
  for (const auto& order : std::vector<std::vector<GObj*>>{{a, loose}, {a}, {a, seg}, {a, a}}) {
    Define(order);
    EXPECT_EQ(CustomTransformCount(*sketch), 0);
  }
  EXPECT_TRUE(g_offered.empty());
}

// A colour transformation from two points is named with its own word; one
// from a colour copy needs a colour copy of a free point.
TEST_F(CustomTransformCommandTest, ColourKindsNameAndRefuseByTheirOwnRules) {
  SelectInOrder({a, aImage});
  CreateCustomTransformCommand(sketch, kCustomTransformColorPoints);
  ASSERT_EQ(CustomTransformCount(*sketch), 1);
  EXPECT_EQ(GetCustomTransformName(*sketch, 0), u"颜色变换 1");
  // None of the three is a colour copy: a and centre are plain points and aImage is a rotation.
  // The count of offers stays at 1, so the refusals come before the name dialog.
  for (GObj* one : {a, aImage, centre}) {
    SelectInOrder({one});
    CreateCustomTransformCommand(sketch, kCustomTransformColorCopy);
  }
  EXPECT_EQ(CustomTransformCount(*sketch), 1);
  EXPECT_EQ(g_offered.size(), 1u);
}

TEST_F(CustomTransformCommandTest, ASecondDefinitionOfAPairAsksFirst) {
  Define({a, aImage});
  // Answering no leaves the list as it was. The question quotes the name of the transformation
  // that already holds the pair.
  shell.answer = false;
  Define({a, aImage});
  ASSERT_EQ(shell.questions.size(), 1u);
  EXPECT_EQ(shell.questions[0], u"这两个点已经被定义“变换 1”的变换。");
  EXPECT_EQ(CustomTransformCount(*sketch), 1);
  shell.answer = true;
  // Picked the other way round it is still the same pair. This time the answer is yes, so a second
  // transformation is added, and with 1 in use the first free number is 2.
  Define({aImage, a});
  ASSERT_EQ(CustomTransformCount(*sketch), 2);
  EXPECT_EQ(GetCustomTransformName(*sketch, 1), u"变换 2");
}

TEST_F(CustomTransformCommandTest, ATakenNameIsRefusedAndTheDialogOpensAgain) {
  Define({a, aImage});
  GObj* bImage = Rotated(aImage, 0.25);
  // Queued after the first definition, which would otherwise have used up an answer. The first
  // answer repeats a taken name and brings an error box, and the dialog opens again for the
  // second. That makes three offers in all: one for the first definition and two for this one.
  g_answers = {u"变换 1", u"my turn"};
  Define({a, bImage});
  EXPECT_EQ(shell.errors.size(), 1u);
  EXPECT_EQ(g_offered.size(), 3u);
  ASSERT_EQ(CustomTransformCount(*sketch), 2);
  EXPECT_EQ(GetCustomTransformName(*sketch, 1), u"my turn");
  // Cancelled: nothing is added.
  g_answers = {u""};
  // bImage was built from aImage, so this is a valid new pair, and the cancelled dialog is what
  // keeps the list at 2.
  Define({aImage, bImage});
  EXPECT_EQ(CustomTransformCount(*sketch), 2);
}

TEST_F(CustomTransformCommandTest, ARotationChainAppliedToASegmentRotatesItInOneStep) {
  Define({a, aImage});
  GObj* b = Pt(350, 200);
  GObj* seg = Build(ConstraintRow::Segment, {a, b});
  SelectInOrder({seg});
  // Counted after the segment and its points exist, so the difference is what the transformation
  // adds. The segment's image is one object: its end points get no images of their own.
  const size_t before = Objects().size();
  ApplyCustomTransform(sketch, 0);
  ASSERT_EQ(Objects().size(), before + 1);
  GObj* made = sketch->At(sketch->lastObject);
  EXPECT_EQ(RowOf(*made), ConstraintRow::RotateFixed);
  // The image is made by the rotation row, yet it keeps the class of the segment it came from.
  EXPECT_EQ(ClassOf(made), ClassOf(seg));
  // One step in the history: one undo takes it back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(Objects().size(), before);
}

TEST_F(CustomTransformCommandTest, ItsOwnImageCannotBeTransformedButItsPreImageCan) {
  Define({a, aImage});
  SelectInOrder({aImage});
  const size_t before = Objects().size();
  ApplyCustomTransform(sketch, 0);
  // aImage has no place in the chain from a to aImage other than its end, so the command refuses
  // it with one error box and builds nothing.
  EXPECT_EQ(Objects().size(), before);
  ASSERT_EQ(shell.errors.size(), 1u);
  // The pre-image's image is the image itself, which the same
  // construction finds again: no message, nothing new.
  SelectInOrder({a});
  ApplyCustomTransform(sketch, 0);
  EXPECT_EQ(shell.errors.size(), 1u);
  EXPECT_EQ(Objects().size(), before);
  // Nothing was made, so an undo has nothing of it to take away.
  StepUndoRedo(*sketch, true);
  EXPECT_TRUE(GObj::IsLinked(aImage));
  EXPECT_EQ(CustomTransformCount(*sketch), 1);
}

TEST_F(CustomTransformCommandTest, TheEditorDeletesRenamesAndReorders) {
  Define({a, aImage});
  GObj* bImage = Rotated(aImage, 0.25);
  Define({a, bImage});
  // The turns add up along the chain: aImage is a turned by 0.5 radians, bImage by 0.75 and cImage
  // by 1.0. The three definitions share the pre-image a but have different images, so none of them
  // raises the duplicate question.
  GObj* cImage = Rotated(bImage, 0.25);
  Define({a, cImage});
  // The nodes are kept from before the edit, so that the editor can hand the same ones back in a
  // new order and the test can check them by identity.
  CustomTransform* second = CustomTransformAt(*sketch, 1);
  CustomTransform* third = CustomTransformAt(*sketch, 2);
  g_editor = [&](CustomTransformEditorState* state) {
    EXPECT_EQ(state->names.size(), 3u);
    // Highlighting one pair puts out the pair lit before it. Index 0 lights a and aImage; moving
    // on to index 2 puts aImage out and lights cImage.
    HighlightTransformPair(state, 0);
    EXPECT_NE(a->displayFlags & kDisplayEmphasized, 0);
    HighlightTransformPair(state, 2);
    EXPECT_EQ(aImage->displayFlags & kDisplayEmphasized, 0);
    EXPECT_NE(cImage->displayFlags & kDisplayEmphasized, 0);
    // A name of nothing but spaces is refused and the old name stays. An accepted name is written
    // into state->names, which is why names[1] already reads "renamed" when the list is rebuilt
    // below.
    EXPECT_FALSE(ValidateTransformRename(state, 1, u"   "));
    EXPECT_EQ(state->names[1], u"变换 2");
    EXPECT_TRUE(ValidateTransformRename(state, 1, u"renamed"));
    // Delete the first, and the third goes before the second.
    state->nodes = {third, second};
    // Names and nodes go together by index, so both lists must be reordered alike. The braces copy
    // the two strings before the assignment replaces the list, so reading names[2] and names[1]
    // here is in order.
    state->names = {state->names[2], state->names[1]};
    return true;
  };
  services.log.clear();
  EditCustomTransformsCommand(sketch, 0);
  // The emphasis belongs to the open editor and is taken off when it closes.
  EXPECT_EQ(cImage->displayFlags & kDisplayEmphasized, 0);
  ASSERT_EQ(CustomTransformCount(*sketch), 2);
  EXPECT_EQ(CustomTransformAt(*sketch, 0), third);
  EXPECT_EQ(GetCustomTransformName(*sketch, 1), u"renamed");
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(16)"));
  // Cancel changes nothing.
  g_editor = [](CustomTransformEditorState* state) {
    // Had this edit been accepted it would have emptied the list. Returning false discards the
    // state, and both transformations remain.
    state->nodes.clear();
    return false;
  };
  EditCustomTransformsCommand(sketch, 0);
  EXPECT_EQ(CustomTransformCount(*sketch), 2);
}

TEST_F(CustomTransformCommandTest, DeletingTheImageTakesTheTransformationOut) {
  Define({a, aImage});
  services.log.clear();
  // The point is destroyed directly and not through a command, so the transformation leaves the
  // list as a consequence of losing its image. The menu's command class is marked dirty as well.
  GObj::Destroy(*sketch, aImage, true, true);
  EXPECT_EQ(CustomTransformCount(*sketch), 0);
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(16)"));
}

TEST_F(CustomTransformCommandTest, TwelveTransformationsGiveTwelveItemsNineWithKeys) {
  InstallCustomTransformCommands(ProgramModules());
  const CommandStateHandler handler = GetCommandStateHandler(StateHandler::EditTransforms);
  ASSERT_NE(handler, nullptr);
  MenuModel model;
  MenuHandle menu = model.CreateMenu();
  MenuItem first;
  // An ordinary item ahead of the section. The rebuilds must leave it alone, which is why the
  // count comes back to 1 and not to 0.
  first.id = 77;
  first.text = u"平移";
  model.InsertItem(menu, -1, first);
  // Room for the row is reserved before it is added. The section starts at position 1, just after
  // the item already in the menu.
  ASSERT_TRUE(ReserveCommandRows(1));
  CommandRowOwner owner;
  owner.menu = menu;
  owner.position = 1;
  ASSERT_GE(AddCommandRow(owner, kTransformSectionRecord), 0);
  CommandState state;
  EXPECT_EQ(handler(sketch, 0, 0, &state), 0);  // none yet: greyed
  EXPECT_EQ(RebuildTransformSectionItems(model, true), 0);
  EXPECT_EQ(model.ItemCount(menu), 1);
  // The names run from ta to tl. The nodes are appended directly and not through the command, so
  // twelve transformations can share one pair without a question being asked.
  for (int32_t i = 0; i < 12; ++i) {
    CustomTransform* node =
        NewCustomTransform(*sketch, a, aImage, u"t" + std::u16string(1, u'a' + i));
    ASSERT_TRUE(AppendCustomTransform(*sketch, node));
  }
  EXPECT_EQ(handler(sketch, 0, 0, &state), 1);
  EXPECT_EQ(state.action, CommandAction::EditCustomTransforms);
  // Rebuilt twice: the first items go before the new ones come in.
  EXPECT_EQ(RebuildTransformSectionItems(model, false), 12);
  EXPECT_EQ(RebuildTransformSectionItems(model, true), 12);
  // One ordinary item, one separator and twelve transformations make 14. Transformation i sits at
  // position 2 + i: ti has i = 8 and position 10, the last one with a key, and tl has i = 11 and
  // position 13.
  ASSERT_EQ(model.ItemCount(menu), 14);
  EXPECT_EQ(model.Item(menu, 1)->kind, MenuItemKind::kSeparator);
  EXPECT_EQ(model.Item(menu, 2)->id, kFirstCustomTransformItemId);
  EXPECT_EQ(model.Item(menu, 2)->text, u"ta\tCtrl+1");
  EXPECT_EQ(model.Item(menu, 10)->text, u"ti\tCtrl+9");
  EXPECT_EQ(model.Item(menu, 13)->text, u"tl");
  EXPECT_TRUE(model.Item(menu, 13)->enabled);
  // Ids past the items are taken but do nothing; the last item applies.
  EXPECT_FALSE(RunCustomTransformItem(sketch, kFirstCustomTransformItemId - 1));
  EXPECT_TRUE(RunCustomTransformItem(sketch, kFirstCustomTransformItemId + 200));
  FreeAllCustomTransforms(*sketch);
  handler(sketch, 0, 0, &state);
  EXPECT_EQ(RebuildTransformSectionItems(model, true), 0);
  // With no transformations left, the separator goes along with the items.
  EXPECT_EQ(model.ItemCount(menu), 1);
  // The row refers to a menu in this test's own model, so the rows are freed before the model
  // goes.
  FreeCommandRows();
}

// The index counts from zero and the key from one: index 8 gets Ctrl+9 and index 9 gets no key. An
// ampersand in a name is doubled because a single one in a menu text marks an access key instead
// of being shown.
TEST(CustomTransformSectionTest, ItemTextsDoubleAmpersandsAndLabelTheFirstNine) {
  EXPECT_EQ(TransformSectionItemText(u"A&B", 0), u"A&&B\tCtrl+1");
  EXPECT_EQ(TransformSectionItemText(u"x", 8), u"x\tCtrl+9");
  EXPECT_EQ(TransformSectionItemText(u"x", 9), u"x");
}

}  // namespace
}  // namespace vel::testing

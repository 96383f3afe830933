/*
 * Checks the transform commands from the dialog's record to the finished images, with fakes in
 * place of the dialog, the message boxes and the handling of the active dialog. The record chooses
 * a construction row, BuildTransformRequest checks the givens for that row and fills a request,
 * and CreateTransformImages builds from it. Some tests run the whole path through
 * RunTransformDialog or TransformCommand; others call the two steps themselves, building images
 * only once the request has returned 1. Marks on the sketch supply the givens and also switch the
 * sources in the sketch's record. The fake dialog is steered by file-wide variables that outlive a
 * test, so they are set before a dialog opens.
 */
#include "commands/transform/transform_commands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "construction_fixture.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/transformation.h"
#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/strings/message_table.h"
#include "fakes/fake_command_dialogs.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// Records the boxes the engine messages open.
class BoxShell : public ShellServices {
 public:
  struct Box {
    std::u16string caption;
    std::u16string text;
  };
  // The call passes the text before the title, while a Box holds the caption first. Null strings
  // are kept as empty ones. The return value is the scripted answer: false declines and true goes
  // on.
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t* title) override {
    messageBoxes.push_back({title ? title : u"", text ? text : u""});
    return messageBoxAnswer;
  }
  // Errors are listed apart from questions, so that a test can tell a refusal from a request to
  // confirm.
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t* caption, int32_t,
                       int32_t) override {
    errorBoxes.push_back({caption ? caption : u"", text ? text : u""});
    return 1;
  }
  void ScheduleStatusText() override { ++statusRefreshes; }
  std::vector<Box> messageBoxes;
  std::vector<Box> errorBoxes;
  bool messageBoxAnswer = true;
  int32_t statusRefreshes = 0;
};

// Records when the active dialog is disabled and given back.
class ActiveDialogRecorder : public DialogServices {
 public:
  // The recorder hands out its own address as the token. On restoring, that shows whether the same
  // token came back: any other one is logged as "restore other" and fails the comparison.
  void* DisableActiveDialog() override {
    events.push_back("disable");
    return this;
  }
  void RestoreActiveDialog(void* token) override {
    events.push_back(token == this ? "restore" : "restore other");
  }
  std::vector<std::string> events;
};

class TransformCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The engine's own message table is loaded, so the captions and texts the tests expect are
    // those of the table and not ones made up here.
    for (const MessageString& s : kEngineMessageStrings) {
      services.command.strings.push_back({{StringList::Message, s.item}, s.text});
    }
    InstallTransformCommands(ProgramModules());
    sketch->visibleRect = ShortRect{0, 0, 200, 200};
  }
  // Follows the links from the sketch's first object until At gives null, so it counts what is in
  // the list now; objects taken out by undo drop out of the count.
  int32_t ObjectCount() {
    int32_t n = 0;
    for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) ++n;
    return n;
  }
  void SelectOnly(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* o : objects) SelectObject(*sketch, o);
  }
  // A reference to the record the sketch itself keeps, so marks set later show up in it. Tests
  // that want to try out values without disturbing it take a copy.
  TransformDialogRecord& State() { return *CurrentTransformDialogRecord(*sketch); }
  GObj* Seg(GObj* a, GObj* b) { return Build(ConstraintRow::Segment, {a, b}); }

  // The order of these members matters. Members are destroyed in reverse, so each ScopedService
  // ends while the fake it points to still exists.
  BoxShell shell;
  fakes::ScopedService<ShellServices> shellInstalled{&shell};
  fakes::FakeCommandDialogs commandDialogs;
  fakes::ScopedService<CommandDialogs> commandDialogsInstalled{&commandDialogs};
};

// What the fake dialog does while it is "open".
void (*g_whileOpen)(Sketch&, TransformDialogRecord*) = nullptr;
// What the dialog returns: 1 for OK, 2 for Cancel.
int32_t g_answer = 2;
Sketch* g_dialogSketch = nullptr;
// Notes the sketch it was opened on, lets the test act as the user would while the dialog is open,
// then gives the scripted answer. The hook is a plain function pointer, so the lambdas assigned to
// it cannot capture.
int32_t FakeDialog(Sketch& on, TransformDialogRecord* state, TransformCommandKind) {
  g_dialogSketch = &on;
  if (g_whileOpen != nullptr) g_whileOpen(on, state);
  return g_answer;
}

TEST_F(TransformCommandTest, DialogStateChoosesTheRow) {
  // A copy, so the values tried here stay out of the sketch's own record. In the kind field 0 is
  // translation, 1 rotation and 2 dilation.
  TransformDialogRecord s = State();
  s.fields[kTdKind].value.i = 1;
  EXPECT_EQ(TransformDialogRow(*sketch, s), ConstraintRow::RotateFixed);
  s.fields[kTdKind].value.i = 2;
  EXPECT_EQ(TransformDialogRow(*sketch, s), ConstraintRow::DilateFixed);
  s.fields[kTdKind].value.i = 0;
  struct Case {
    // The column called horizontal goes into the distance source. In mode 1 that decides the
    // horizontal part, and in mode 0 it decides the polar distance, so {0, 1, 0} means a marked
    // distance at a fixed angle.
    int32_t mode, horizontal, vertical;
    ConstraintRow row;
  } cases[] = {{2, 0, 0, ConstraintRow::TranslateByVector},
               {1, 1, 1, ConstraintRow::TranslateRectMarked},
               {1, 1, 0, ConstraintRow::TranslateRectMarkedFixed},
               {1, 0, 1, ConstraintRow::TranslateRectFixedMarked},
               {1, 0, 0, ConstraintRow::TranslateRectFixed},
               {0, 0, 0, ConstraintRow::TranslatePolarFixed},
               {0, 1, 0, ConstraintRow::TranslateMarkedDistanceFixedAngle}};
  for (const Case& c : cases) {
    s.fields[kTdTranslateMode].value.i = c.mode;
    s.fields[kTdDistanceSource].value.i = c.horizontal;
    s.fields[kTdVerticalSource].value.i = c.vertical;
    EXPECT_EQ(TransformDialogRow(*sketch, s), c.row) << c.mode << c.horizontal << c.vertical;
  }
  // A marked angle value gives the marked-angle rows, and syncs both sources.
  GObj* angle = Value(30.0);
  // The genus is set before marking, so the object goes into the slot as an angle value. Marking
  // then switches both angle sources in the sketch's record, but not in the copy s, where they are
  // set by hand below.
  angle->genus = ToIndex(Genus::AngleValue);
  SetMark(*sketch, kSlotAngleValue, angle, nullptr, false);
  EXPECT_EQ(State().fields[kTdPolarAngleSource].value.i, 1);
  EXPECT_EQ(State().fields[kTdRotationSource].value.i, 1);
  s.fields[kTdTranslateMode].value.i = 0;
  // The distance source is still 1 from the last case of the table, so with a marked angle as well
  // the row has both parts marked.
  s.fields[kTdPolarAngleSource].value.i = 1;
  EXPECT_EQ(TransformDialogRow(*sketch, s), ConstraintRow::TranslateMarkedDistanceMarkedAngle);
  s.fields[kTdKind].value.i = 1;
  s.fields[kTdRotationSource].value.i = 1;
  EXPECT_EQ(TransformDialogRow(*sketch, s), ConstraintRow::RotateMarkedAngle);
}

TEST_F(TransformCommandTest, RotatingTheMarkedCentreReusesIt) {
  GObj* centre = Pt(100, 100);
  GObj* p = Pt(150, 100);
  SetMark(*sketch, kSlotCentre, centre, nullptr, false);
  // The centre is selected along with p on purpose. A rotation leaves its own centre where it is,
  // so the centre serves as its own image and no second point is made on top of it.
  SelectOnly({centre, p});
  const int32_t before = ObjectCount();
  g_whileOpen = nullptr;
  g_answer = 1;
  commandDialogs.transform = &FakeDialog;
  ASSERT_EQ(RunTransformDialog(*sketch, TransformCommandKind::Rotate), 1);
  EXPECT_EQ(g_dialogSketch, sketch) << "the dialog opens on the command's sketch";
  EXPECT_EQ(ObjectCount(), before + 1);  // only p's image is new
  EXPECT_EQ(RowOf(*sketch->At(sketch->lastObject)), ConstraintRow::RotateFixed);
  // The offset (50, 0) from the centre becomes (0, -50) under the quarter turn in the record,
  // which puts the image at (100, 50).
  EXPECT_NEAR(Pos(sketch->At(sketch->lastObject)).y, 50.0, 1e-9);
  // One step in the history, and undo takes it all back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(ObjectCount(), before);
}

TEST_F(TransformCommandTest, MarkerAngleRotationMakesAnImageOfTheCentre) {
  GObj* centre = Pt(100, 100);
  GObj* marker = Value(0.0);
  marker->genus = ToIndex(Genus::AngleMarker);
  SetMark(*sketch, kSlotCentre, centre, nullptr, false);
  SetMark(*sketch, kSlotAngleMarker, marker, nullptr, false);
  SelectOnly({centre, Pt(1, 1)});
  TransformRequest request;
  // The request is given its row directly, without a dialog. The final argument of
  // BuildTransformRequest is true here, which keeps it from showing messages.
  request.row = ConstraintRow::RotateMarkedAngle2;
  ASSERT_EQ(BuildTransformRequest(*sketch, &request, State(), true), 1);
  const int32_t before = ObjectCount();
  ASSERT_EQ(CreateTransformImages(*sketch, &request), 1);
  // With the angle taken from a marker the centre is not reused: it gets an image like the other
  // point, which makes two new objects.
  EXPECT_EQ(ObjectCount(), before + 2);
}

TEST_F(TransformCommandTest, TranslatingTheVectorStartGivesTheVectorEnd) {
  GObj* start = Pt(0, 0);
  GObj* end = Pt(30, 40);
  SetMark(*sketch, kSlotVectorEnd, start, nullptr, false);
  SetMark(*sketch, kSlotVectorStart, start, nullptr, false);
  // This replaces the start point that was put in the end slot above. The vector then runs from
  // (0, 0) to (30, 40), and the slot for the whole vector counts as marked.
  SetMark(*sketch, kSlotVectorEnd, end, nullptr, false);
  ASSERT_TRUE(IsMarked(*sketch, kSlotVector));
  SelectOnly({start});
  TransformRequest request;
  request.row = ConstraintRow::TranslateByVector;
  ASSERT_EQ(BuildTransformRequest(*sketch, &request, State(), false), 1);
  const int32_t before = ObjectCount();
  ASSERT_EQ(CreateTransformImages(*sketch, &request), 1);
  // Moving the start along the vector lands on its end, which is already there. The call still
  // reports success, but the existing point is used and nothing is added.
  EXPECT_EQ(ObjectCount(), before);
}

TEST_F(TransformCommandTest, ImpossibleAmountsShowTheirMessagesAndMakeNothing) {
  GObj* centre = Pt(100, 100);
  SetMark(*sketch, kSlotCentre, centre, nullptr, false);
  SelectOnly({Pt(10, 10)});
  TransformDialogRecord s = State();
  struct Case {
    ConstraintRow row;
    int32_t field;
    double value;
    const char16_t* title;
  } cases[] = {{ConstraintRow::DilateFixed, kTdDenominator, 0.0, u"不能缩放"},
               {ConstraintRow::DilateFixed, kTdNumerator, 0.0, u"不能缩放"},
               {ConstraintRow::RotateFixed, kTdRotationAngle, 0.0, u"不能旋转"}};
  for (const Case& c : cases) {
    // Each case starts from a new copy, so a zero set in one does not carry over into the next.
    TransformDialogRecord t = s;
    t.fields[static_cast<size_t>(c.field)].value.d = c.value;
    // Counting the boxes before the call shows that the loud run adds exactly one, and that the
    // quiet run after it adds none.
    const size_t shown = shell.errorBoxes.size();
    TransformRequest request;
    request.row = c.row;
    EXPECT_EQ(BuildTransformRequest(*sketch, &request, t, false), 0);
    ASSERT_EQ(shell.errorBoxes.size(), shown + 1);
    EXPECT_EQ(shell.errorBoxes.back().caption, c.title);
    // Quietly (the preview): no message, no images.
    request = TransformRequest{};
    request.row = c.row;
    EXPECT_EQ(BuildTransformRequest(*sketch, &request, t, true), 0);
    EXPECT_EQ(shell.errorBoxes.size(), shown + 1);
  }
  // The first case has a denominator of zero, so the ratio is infinite and the message asks for
  // another one.
  EXPECT_EQ(shell.errorBoxes[0].text, u"缩放比为无穷，无法完成，请使用不同的比。");
  // Only the centre selected: message 124.
  SelectOnly({centre});
  TransformRequest request;
  request.row = ConstraintRow::RotateFixed;
  // The record s was never changed by the cases above, so the amount is not the cause here. The
  // refusal comes from there being nothing to turn besides the centre itself.
  EXPECT_EQ(BuildTransformRequest(*sketch, &request, s, false), 0);
  EXPECT_EQ(shell.errorBoxes.back().caption, u"只变换中心");
}

TEST_F(TransformCommandTest, UndefinedGivenAsksFirst) {
  GObj* centre = Pt(100, 100);
  // The centre is marked but has no position at the moment, so the command asks whether to go on
  // instead of refusing outright.
  centre->defined = 0;
  SetMark(*sketch, kSlotCentre, centre, nullptr, false);
  SelectOnly({Pt(10, 10)});
  // Answered no, the request fails after a single question. Answered yes, further down, the same
  // request succeeds and the image is built undefined.
  shell.messageBoxAnswer = false;
  TransformRequest request;
  request.row = ConstraintRow::RotateFixed;
  EXPECT_EQ(BuildTransformRequest(*sketch, &request, State(), false), 0);
  ASSERT_EQ(shell.messageBoxes.size(), 1u);
  EXPECT_EQ(shell.messageBoxes[0].caption, u"中心不存在");
  shell.messageBoxAnswer = true;
  request = TransformRequest{};
  request.row = ConstraintRow::RotateFixed;
  ASSERT_EQ(BuildTransformRequest(*sketch, &request, State(), false), 1);
  ASSERT_EQ(CreateTransformImages(*sketch, &request), 1);
  EXPECT_FALSE(sketch->At(sketch->lastObject)->defined);  // may appear later
}

TEST_F(TransformCommandTest, CancelLeavesTheHistoryAsItWas) {
  GObj* p = Pt(10, 10);
  SelectOnly({p});
  // The place in the history before the dialog opens. Cancelling must lead back to exactly this
  // record.
  UndoRecord* position = sketch->undoCurrent;
  const int32_t before = ObjectCount();
  g_whileOpen = [](Sketch& on, TransformDialogRecord* state) {
    // The preview is there while the dialog is open, and follows edits.
    EXPECT_NE(on.undoCurrent, nullptr);
    // Changing the field alone does not move the preview. UpdateTransformPreview has to be called
    // after the edit to rebuild it from the record.
    state->fields[kTdDistance].value.d = 3.0;
    UpdateTransformPreview(on, state);
  };
  g_answer = 2;
  commandDialogs.transform = &FakeDialog;
  EXPECT_EQ(RunTransformDialog(*sketch, TransformCommandKind::Translate), 0);
  EXPECT_EQ(sketch->undoCurrent, position);
  // The preview was a step in the history while the dialog was open. After Cancel it must not be
  // left behind as a redo either, or the user could bring back a transformation that was never
  // accepted.
  EXPECT_EQ(sketch->undoRedo, nullptr);
  EXPECT_EQ(ObjectCount(), before);
  EXPECT_TRUE(IsSelected(p));
  // Reset, so that a later test which sets only the answer does not run this hook.
  g_whileOpen = nullptr;
}

TEST_F(TransformCommandTest, DilationByThreeToZeroShowsNoPreview) {
  GObj* p = Pt(10, 10);
  SetMark(*sketch, kSlotCentre, Pt(0, 0), nullptr, false);
  SelectOnly({p});
  const int32_t before = ObjectCount();
  g_whileOpen = [](Sketch& on, TransformDialogRecord* state) {
    state->fields[kTdNumerator].value.d = 3.0;
    state->fields[kTdDenominator].value.d = 0.0;
    UpdateTransformPreview(on, state);
    // Nothing was recorded before the dialog opened, so a null position means that the history
    // holds no preview step. The ratio 3 : 0 is infinite, and the preview is withdrawn without a
    // message.
    EXPECT_EQ(on.undoCurrent, nullptr);
  };
  // The dialog is accepted with OK, yet the run returns 0, because the impossible ratio is caught
  // when the final request is built. That is also where the message appears.
  g_answer = 1;
  commandDialogs.transform = &FakeDialog;
  EXPECT_EQ(RunTransformDialog(*sketch, TransformCommandKind::Dilate), 0);
  EXPECT_EQ(ObjectCount(), before);
  ASSERT_FALSE(shell.errorBoxes.empty());
  EXPECT_EQ(shell.errorBoxes.back().text, u"缩放比为无穷，无法完成，请使用不同的比。");
  g_whileOpen = nullptr;
}

TEST_F(TransformCommandTest, SecondClickedSegmentBecomesTheDenominator) {
  SetMark(*sketch, kSlotCentre, Pt(0, 0), nullptr, false);
  GObj* first = Seg(Pt(0, 0), Pt(10, 0));
  GObj* second = Seg(Pt(0, 5), Pt(20, 5));
  SelectOnly({Pt(50, 50)});
  // The live record and not a copy, because accepting a pick changes its fields. The kind is set
  // to dilation first, so that picked segments are taken as the two terms of a ratio.
  TransformDialogRecord* s = CurrentTransformDialogRecord(*sketch);
  s->fields[kTdKind].value.i = ToIndex(TransformCommandKind::Dilate);
  ASSERT_TRUE(TransformPickAccept(*sketch, first, nullptr, s));
  ASSERT_TRUE(TransformPickAccept(*sketch, second, nullptr, s));
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotNumerator), first);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotDenominator), second);
  // Two picked segments switch the ratio to its marked source, and that in turn selects the
  // segment-ratio row.
  EXPECT_EQ(s->fields[kTdRatioSource].value.i, 1);
  EXPECT_EQ(TransformDialogRow(*sketch, *s), ConstraintRow::DilateSegmentRatio);
  int32_t cursor = 0;
  // The filter decides whether an object may be picked at all, before a click is accepted. A
  // segment that already has the role is turned away.
  EXPECT_FALSE(TransformPickFilter(*sketch, second, *s, &cursor));  // already the denominator
}

// A dialog open on another sketch picks its givens there: the marks of
// the current sketch stay as they were.
TEST_F(TransformCommandTest, PicksMarkTheDialogsSketchNotTheCurrentOne) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* first = Build(*other, ConstraintRow::Segment, {Pt(*other, 0, 0), Pt(*other, 10, 0)});
  GObj* second = Build(*other, ConstraintRow::Segment, {Pt(*other, 0, 5), Pt(*other, 20, 5)});
  // Each sketch has its own dialog record, so the one belonging to the other sketch is fetched and
  // handed to the picks.
  TransformDialogRecord* s = CurrentTransformDialogRecord(*other);
  s->fields[kTdKind].value.i = ToIndex(TransformCommandKind::Dilate);
  ASSERT_TRUE(TransformPickAccept(*other, first, nullptr, s));
  ASSERT_TRUE(TransformPickAccept(*other, second, nullptr, s));
  EXPECT_EQ(MarkedSlotObject(*other, kSlotNumerator), first);
  EXPECT_EQ(MarkedSlotObject(*other, kSlotDenominator), second);
  // A pick that marked the fixture's sketch by mistake would show up here as a filled slot.
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotNumerator), nullptr);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotDenominator), nullptr);
  int32_t cursor = 0;
  EXPECT_FALSE(TransformPickFilter(*other, second, *s, &cursor)) << "already its denominator";
  DestroySketch(other);
}

TEST_F(TransformCommandTest, TransformCommandDropsTextsAndReflectsWithoutDialog) {
  GObj* text = Value(1.0);
  text->genus = ToIndex(Genus::Text);
  GObj* p = Pt(30, 10);
  SelectOnly({text, p});
  TransformCommand(sketch, ToIndex(TransformCommandKind::Reflect));
  // No mirror is marked yet, so the first attempt ends in an error box. The text has been dropped
  // from the selection by then, although nothing was reflected.
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  EXPECT_EQ(shell.errorBoxes[0].caption, u"反射");
  EXPECT_FALSE(IsSelected(text));
  // Building the line is enough to mark it as the mirror, as no mark is set by hand; the check on
  // the image's parent 1 confirms it.
  GObj* mirror = Build(ConstraintRow::Line, {Pt(0, 0), Pt(100, 100)});
  SelectOnly({p});
  TransformCommand(sketch, ToIndex(TransformCommandKind::Reflect));
  GObj* image = sketch->At(sketch->lastObject);
  EXPECT_EQ(RowOf(*image), ConstraintRow::Reflect);
  EXPECT_EQ(ParentAt(*sketch, image, 1), mirror);
  // Across the line y = x the coordinates change places, so (30, 10) is reflected to (10, 30).
  EXPECT_DOUBLE_EQ(Pos(image).x, 10.0);
}

// Every transform dialog, the dilation's included, runs with the dialog
// that was active disabled, and gives it back afterwards, OK or Cancel.
TEST_F(TransformCommandTest, TheActiveDialogIsDisabledWhileATransformDialogRuns) {
  ActiveDialogRecorder dialogs;
  fakes::ScopedService<DialogServices> installed(&dialogs);
  SetMark(*sketch, kSlotCentre, Pt(0, 0), nullptr, false);
  SelectOnly({Pt(10, 10)});
  // The hook cannot capture, so the lambda reaches the local recorder through a static pointer. It
  // is set again on each run of the test, since the recorder is a new object every time.
  static ActiveDialogRecorder* recorder = nullptr;
  recorder = &dialogs;
  g_whileOpen = [](Sketch&, TransformDialogRecord*) { recorder->events.push_back("open"); };
  commandDialogs.transform = &FakeDialog;
  for (TransformCommandKind kind : {TransformCommandKind::Translate, TransformCommandKind::Rotate,
                                    TransformCommandKind::Dilate}) {
    for (int32_t answer : {1, 2}) {
      // The log is emptied before each of the six runs, three kinds with two answers each, so each
      // comparison covers one dialog.
      dialogs.events.clear();
      g_answer = answer;
      TransformCommand(sketch, ToIndex(kind));
      // The whole list is compared, so the order counts: disabling has to come before the dialog
      // opens and restoring after it closes. A token other than the one handed out would read
      // "restore other".
      EXPECT_EQ(dialogs.events, (std::vector<std::string>{"disable", "open", "restore"}))
          << "kind " << ToIndex(kind) << " answer " << answer;
    }
  }
  g_whileOpen = nullptr;
}

TEST_F(TransformCommandTest, AChangedPickCandidateCountsAndRefreshesTheStatusText) {
  // The count is compared with its value at the start, because changes made elsewhere may already
  // have raised it. The shell is new for each test, so its refreshes count from zero.
  const int32_t changes = TransformPickChangeCount();
  TransformPickChanged();
  TransformPickChanged();
  EXPECT_EQ(TransformPickChangeCount(), changes + 2);
  EXPECT_EQ(shell.statusRefreshes, 2);
}

}  // namespace
}  // namespace vel::testing

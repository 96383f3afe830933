// Editing captions in place over the real text library: the edit's text
// goes back as one step of the history (or away again when cancelled), an
// emptied caption is deleted as an undoable step, a new caption left empty
// leaves nothing, references typed by clicking follow their objects and do
// not survive the deletion of their object across a cut and a paste; the
// edit box's hit areas, the caret's scroll and the flying box's timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constructions/caption.h"
#include "engine/base/object_class.h"
#include "engine/objects/caption_record.h"
#include "engine/runtime/listener_list.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/captions_draw.h"
#include "text/in_place_edit.h"
#include "text/install.h"
#include "text/text_editor.h"
#include "text/text_node_types.h"
#include "utf8_text.h"
#include "value_test_support.h"
#include "values/calculation.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Opens in-place edits on captions and values with the text, caption, drawing and editing
// libraries installed, types into them, and checks what a commit or a cancel leaves behind. A test
// begins an edit on an object, sends commands and text through the static InPlaceTextEdit
// functions, ends it with a commit flag, and then reads the caption's text, its links and the undo
// history. The open edit is shared state with no handle of its own, so each test ends what it
// begins before it judges the result. A derived fixture adds hooks for picking references with the
// pointer, and two tests without a fixture check plain geometry.
class InPlaceTest : public testing::ValueFixture {
 protected:
  InPlaceTest()
      : ValueFixture(fakes::FakeServices::kLeaveText | fakes::FakeServices::kLeaveEditor) {}
  void SetUp() override {
    ValueFixture::SetUp();
    InstallTextLibrary(ProgramModules());
    InstallCaptions(ProgramModules());
    InstallCaptionDrawing(ProgramModules());
    InstallInPlaceEditing(ProgramModules());
    InPlaceEditHooks hooks;
    // Counts the beep instead of sounding it, so that a test can require that nothing along its
    // way beeped.
    hooks.beep = [this] { ++beeps; };
    hooks.scrollBy = [this](Sketch&, int32_t dx, int32_t dy) {
      scrolledX += dx;
      scrolledY += dy;
    };
    // Runs before Install, so that whatever a derived fixture fills in is part of the hooks that
    // get installed. Called after it, the additions would reach only this local object.
    AddHooks(&hooks);
    ProgramModules().Hooks<InPlaceEditHooks>().Install(hooks);
  }
  // What a derived fixture answers besides the beep and the scrolling.
  virtual void AddHooks(InPlaceEditHooks*) {}
  // Undoes SetUp from its far end: the editing, installed last and holding hooks that capture this
  // fixture, goes first, and the base fixture is torn down after it.
  void TearDown() override {
    UninstallInPlaceEditing();
    ValueFixture::TearDown();
  }

  // Builds a row, puts a run in it only when there is text, and hands it to a caption at (50, 60);
  // an empty string therefore gives a caption over a bare row. The EXPECT reports a failure but
  // does not stop, so a null result would still reach the caller.
  GObj* Caption(const std::u16string& text) {
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (!text.empty()) NewTextRun(row, text.data(), static_cast<int32_t>(text.size()));
    GObj* obj = CreateCaptionWithText(*sketch, 50, 60, row, false);
    EXPECT_NE(obj, nullptr);
    return obj;
  }
  // Takes exactly the number of units the service says it wrote, so no terminator is needed, and
  // converts them to UTF-8 for comparison with narrow literals. The buffer holds 512 units, far
  // more than the texts used here.
  static std::string Plain(const GObj* obj) {
    char16_t buffer[512];
    const int32_t n = TextNodeSvc().WritePlainText(AsCaption(obj)->text.root, buffer, 512);
    return testing::Utf8(std::u16string(buffer, static_cast<size_t>(n)));
  }
  static void Type(const std::u16string& text) {
    InPlaceTextEdit::TypeText(text.data(), static_cast<int32_t>(text.size()));
  }
  // Walks from the current record back through prev, so it counts the steps behind the present
  // state. Tests compare two counts and never rely on an absolute one, because setting up objects
  // may add steps too.
  static int32_t HistoryLength(const Sketch* s) {
    int32_t n = 0;
    for (UndoRecord* r = s->undoCurrent; r != nullptr; r = r->prev) ++n;
    return n;
  }

  int32_t beeps = 0;
  int32_t scrolledX = 0;
  int32_t scrolledY = 0;
};

TEST_F(InPlaceTest, AnEditCommitsAsOneStepOrIsCancelled) {
  for (bool commit : {true, false}) {
    GObj* obj = Caption(u"ab");
    // Counted after the caption is made, so that only what the edit itself adds shows up in the
    // comparison below.
    const int32_t steps = HistoryLength(sketch);
    ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
    // The editor draws the caption while the edit is open.
    EXPECT_NE(obj->hidden, 0);
    // Puts the caret behind "ab" so that typing "cd" gives "abcd" wherever the caret stood when
    // the edit opened.
    InPlaceTextEdit::Command(kEditTextEnd, false);
    Type(u"cd");
    EndInPlaceTextEdit(commit);
    EXPECT_FALSE(InPlaceTextEdit::IsOpen());
    EXPECT_EQ(obj->hidden, 0);
    if (commit) {
      EXPECT_EQ(Plain(obj), "abcd");
      EXPECT_EQ(HistoryLength(sketch), steps + 1);
      // A single step back must bring "ab" again: had the command or the typing left records of
      // its own, one undo would not be enough.
      ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
      EXPECT_EQ(Plain(obj), "ab");
    } else {
      EXPECT_EQ(Plain(obj), "ab");
      EXPECT_EQ(HistoryLength(sketch), steps);
    }
  }
}

// The edit belongs to the sketch it was opened in: with another sketch
// open (the user turned to another page) it still names its caption, and
// ending it hands the text to that caption.
TEST_F(InPlaceTest, TheEditKeepsToItsSketchWhileAnotherIsOpen) {
  GObj* obj = Caption(u"ab");
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  EXPECT_EQ(InPlaceTextEdit::EditSketch(), sketch);
  // Made after the edit has begun and destroyed only after it has ended, so the typing and the
  // commit both run while two sketches exist.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(InPlaceTextEdit::Object(), obj);
  InPlaceTextEdit::Command(kEditTextEnd, false);
  Type(u"cd");
  EndInPlaceTextEdit(true);
  DestroySketch(other);
  EXPECT_EQ(Plain(obj), "abcd");
  EXPECT_EQ(obj->hidden, 0);
}

// A new edit repaints in the sketch it opens in, from its first caret on,
// not in the sketch of the edit before it.
TEST_F(InPlaceTest, ANewEditRepaintsOnlyItsOwnSketch) {
  Sketch* before = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(before, nullptr);
  GObj* there =
      CreateCaptionWithText(*before, 50, 60, CreateTextNode(TextNodeKind::Row, nullptr, 0), false);
  ASSERT_NE(there, nullptr);
  // This edit is opened and cancelled only to leave behind whatever an earlier edit in another
  // sketch leaves; the edit opened further down must not pick it up.
  ASSERT_EQ(BeginInPlaceTextEdit(*before, there, false, kEditCaption, 0), 0);
  EndInPlaceTextEdit(false);
  GObj* here = Caption(u"ab");
  // Making the captions and ending the first edit may have marked areas for repainting. Emptying
  // both rectangles here means that whatever is dirty afterwards comes from the begin alone.
  before->dirty = ShortRect::Empty();
  sketch->dirty = ShortRect::Empty();
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, here, false, kEditCaption, 0), 0);
  EXPECT_TRUE(before->dirty.IsEmpty());
  EXPECT_FALSE(sketch->dirty.IsEmpty());
  EndInPlaceTextEdit(false);
  DestroySketch(before);
}

// Those listening to the object hear the edit begin (4) and end (5); a
// second begin on the same object says nothing again.
TEST_F(InPlaceTest, ListenersHearTheEditBeginAndEnd) {
  GObj* obj = Caption(u"ab");
  // Static because the listener is a lambda without captures and can reach no local variable. A
  // static keeps its content when the test is repeated in one process, hence the clear that
  // follows.
  static std::vector<int32_t> heard;
  heard.clear();
  ListenerNode* node =
      ListenerList::Add(&obj->listeners, nullptr, [](void* sender, void*, int32_t event) {
        if (sender != nullptr) heard.push_back(event);
      });
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  EXPECT_EQ(heard, std::vector<int32_t>{kObjectEventEditBegins});
  Type(u"c");
  EndInPlaceTextEdit(true);
  EXPECT_EQ(heard, (std::vector<int32_t>{kObjectEventEditBegins, kObjectEventEditChanged}));
  ListenerList::Remove(node);
}

// A style that covers the whole text becomes the caption's own: bold
// throughout makes the caption bold; bold on part of it does not.
TEST_F(InPlaceTest, TheWholeTextsStyleBecomesTheCaptions) {
  for (bool whole : {true, false}) {
    GObj* obj = Caption(u"abc");
    // The caption must not be bold to begin with, or the checks at the end would say nothing about
    // the toggle.
    ASSERT_NE(AsCaption(obj)->text.style.weight, 2);
    ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
    if (whole) {
      InPlaceTextEdit::Command(kEditSelectAll, false);
    } else {
      // From the start, two steps right with the extending flag select "ab" of "abc". The bold
      // then covers two of three characters, which is not the whole text, so the caption's own
      // weight must stay as it was.
      InPlaceTextEdit::Command(kEditTextStart, false);
      InPlaceTextEdit::Command(kEditCaretRight, true);
      InPlaceTextEdit::Command(kEditCaretRight, true);
    }
    ToggleTextStyleAttribute(sketch, 2, &TextStyle::weight);
    EndInPlaceTextEdit(true);
    EXPECT_EQ(AsCaption(obj)->text.style.weight == 2, whole) << whole;
    // The style is kept twice, in the caption's text record and on the object itself, and both
    // have to tell the same story after the commit.
    EXPECT_EQ(obj->textStyle.weight == 2, whole) << whole;
  }
}

// A value being typed: its box shows nothing of its own and widens with
// the typed text; cancelled, the box is as it was.
TEST_F(InPlaceTest, AValueBeingTypedMarksItsBoxAndWidensIt) {
  GObj* parameter = CreateParameterWithValue(*sketch, 3.0);
  ASSERT_NE(parameter, nullptr);
  // As the New Parameter command makes it when the value box is asked for.
  AsCalculation(parameter)->editableInPlace = 1;
  // Comes after the flag is set, so that the label is built with its editable part, and before the
  // Eval and the width taken below, which serves as the measure for the cancelled edit.
  ValueObject::RebuildLabel(*sketch, parameter);
  Eval(parameter);
  TextNode* node = ValueObject::LabelPart(parameter, kLabelPartEditable);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->type, TextNodeKind::Custom);
  const int32_t width = parameter->screenRect.right - parameter->screenRect.left;
  ASSERT_GT(width, 0);
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, parameter, false, kEditParameterValue, 0), 0);
  // Bit 0 of data[0] is the mark carried by the box while its value is edited. It is tested alone,
  // since the other bits are not this test's concern, and must be clear again after the cancel.
  EXPECT_NE(AsCustom(node)->data[0] & 1, 0);
  InPlaceTextEdit::Command(kEditTextEnd, false);
  Type(u"123456789");
  // Nine more digits have to widen the object by more than 20, so a change of a pixel or two in
  // the frame would not pass for growth.
  EXPECT_GT(parameter->screenRect.right - parameter->screenRect.left, width + 20);
  EndInPlaceTextEdit(false);
  // Looked up again instead of using the earlier pointer, because ending the edit may rebuild the
  // label and leave the old node gone.
  node = ValueObject::LabelPart(parameter, kLabelPartEditable);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(AsCustom(node)->data[0] & 1, 0);
  EXPECT_EQ(parameter->screenRect.right - parameter->screenRect.left, width);
}

TEST_F(InPlaceTest, AnEmptiedCaptionIsDeletedAsAnUndoableStep) {
  GObj* obj = Caption(u"ab");
  // The reference is kept so that the object can be looked up after the undo. It has to lead to
  // the very same object, not to a copy made in its place.
  const ObjRef ref = obj->self;
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  InPlaceTextEdit::Command(kEditSelectAll, false);
  InPlaceTextEdit::Command(kEditBackspace, false);
  EndInPlaceTextEdit(true);
  // Committing with no text left unlinks the caption from the sketch. The object itself stays
  // readable, which the undo below relies on when it links it again.
  EXPECT_FALSE(GObj::IsLinked(obj));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_EQ(sketch->At(ref), obj);
  EXPECT_TRUE(GObj::IsLinked(obj));
  EXPECT_EQ(Plain(obj), "ab");
}

TEST_F(InPlaceTest, ANewCaptionStartsEditingAndLeavesNothingWhenLeftEmpty) {
  sketch->visibleRect = ShortRect{0, 0, 600, 400};
  const int32_t steps = HistoryLength(sketch);
  GObj* obj = CreateCaptionAtPoint(sketch, 100, 80, 0, 0);
  ASSERT_NE(obj, nullptr);
  ASSERT_TRUE(InPlaceTextEdit::IsOpen());
  EXPECT_EQ(InPlaceTextEdit::Object(), obj);
  // The caption already stands in the sketch, yet the history knows nothing of it. Its creation is
  // recorded only when the edit ends with text, so a caption left empty needs no undo step to get
  // rid of it.
  EXPECT_EQ(HistoryLength(sketch), steps);
  // Ends with a commit, not a cancel, and still leaves no step. An existing caption emptied in the
  // same way would be deleted with one, because its earlier text has to be recoverable.
  EndInPlaceTextEdit(true);
  EXPECT_FALSE(GObj::IsLinked(obj));
  EXPECT_EQ(HistoryLength(sketch), steps);

  // With text, the creation is the one step.
  obj = CreateCaptionAtPoint(sketch, 100, 80, 0, 0);
  Type(u"hi");
  EndInPlaceTextEdit(true);
  EXPECT_EQ(Plain(obj), "hi");
  EXPECT_EQ(HistoryLength(sketch), steps + 1);
  EXPECT_TRUE(IsSelected(obj));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(obj));
}

TEST_F(InPlaceTest, AClickedPointIsReferencedAndFollowsItsName) {
  GObj* a = Pt(200, 200);
  LabelSvc().SetLabelByUser(sketch, a, u"A", 1);
  GObj* obj = Caption(u"at ");
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  InPlaceTextEdit::Command(kEditTextEnd, false);
  ASSERT_TRUE(InsertObjectReference(kReferenceName, ScreenPoint{200, 200}, a));
  EXPECT_EQ(FlyingBoxCount(), 1);
  EndInPlaceTextEdit(true);
  // Holding a reference is what moves the caption to the hyperlink row; a caption whose references
  // have all gone is expected on the free row, as the paste test below shows.
  EXPECT_EQ(obj->row, ToIndex(ConstraintRow::HyperlinkText));
  EXPECT_EQ(Plain(obj), "at A");
  LabelSvc().SetLabelByUser(sketch, a, u"Q", 1);
  // The caption stores a reference to the point and not the letter "A", so evaluating it after the
  // renaming is enough to make it read "at Q", with no further edit.
  Eval(obj);
  EXPECT_EQ(Plain(obj), "at Q");
}

TEST_F(InPlaceTest, APastedReferenceToADeletedObjectNamesNothing) {
  GObj* a = Pt(200, 200);
  LabelSvc().SetLabelByUser(sketch, a, u"A", 1);
  GObj* obj = Caption(u"");
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  ASSERT_TRUE(InsertObjectReference(kReferenceName, ScreenPoint{200, 200}, a));
  TextEditor* editor = InPlaceTextEdit::Editor();
  editor->SelectAll();
  TextClipboardTexts cut;
  ASSERT_TRUE(editor->CutSelection(&cut));
  // At this moment the caption no longer shows the point and only the cut template text still
  // names it. The paste has to cope with a name whose object is gone.
  GObj::Destroy(*sketch, a, true, true);
  ASSERT_GT(editor->PasteTemplateText(cut.templateText, true), 0);
  // Gives the caption text of its own whatever the paste left. Without it the commit could take
  // the path of an emptied caption and delete the object that the next lines read.
  Type(u"!");
  EndInPlaceTextEdit(true);
  EXPECT_EQ(CaptionReferenceCount(*sketch, obj), 0);
  EXPECT_EQ(obj->row, ToIndex(ConstraintRow::Free));
}

TEST_F(InPlaceTest, TheEditBoxAndItsCornerHandle) {
  GObj* obj = Caption(u"abc");
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  const ShortRect b = InPlaceTextEdit::Box();
  ASSERT_FALSE(b.IsEmpty());
  struct Case {
    int32_t x, y;
    bool inside, corner;
  };
  const int32_t r = b.right;
  const int32_t d = b.bottom;
  // The area that takes the pointer is the box grown by 5 sideways and 3 up and down, with the
  // right and bottom edges excluded: left - 5 is inside and left - 6 is not, right + 4 is inside
  // and right + 5 is not. The corner handle is the part from x = right and y = bottom - 2 onward,
  // so (right, bottom - 2) hits it while (right - 1, bottom) and (right, bottom - 3) miss.
  for (const Case& c :
       {Case{b.left, b.top, true, false}, Case{b.left - 5, b.top - 3, true, false},
        Case{b.left - 6, b.top, false, false}, Case{b.left, b.top - 4, false, false},
        Case{r + 4, d + 2, true, true}, Case{r, d - 2, true, true}, Case{r, d - 3, true, false},
        Case{r - 1, d, true, false}, Case{r + 5, d, false, false}, Case{r, d + 3, false, false}}) {
    // Starts as true so that a call which forgets to write false, for instance for a point outside
    // the box, is noticed.
    bool corner = true;
    EXPECT_EQ(InPlaceTextEdit::ContainsPoint(
                  ScreenPoint{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)}, &corner),
              c.inside)
        << c.x - b.left << "," << c.y - b.top;
    EXPECT_EQ(corner, c.corner) << c.x - r << "," << c.y - d;
  }
  EndInPlaceTextEdit(false);
  // With no edit open even the old corner of the box is outside, and the caller may pass null when
  // it does not care about the handle.
  EXPECT_FALSE(InPlaceTextEdit::ContainsPoint(ScreenPoint{b.left, b.top}, nullptr));
}

TEST(InPlaceGeometry, TheCaretScrollsIntoTheView) {
  struct Case {
    ShortRect caret;
    int32_t dx, dy;
  };
  const ShortRect view{0, 0, 400, 300};
  // The shift is the amount by which the caret sticks out, signed by its side: right 411 against
  // 400 gives 11, bottom 320 against 300 gives 20, left -15 gives -15. For the wide caret the
  // right side would ask for 100, but that would push its left side at 5 out of view, so the shift
  // stops at 5.
  for (const Case& c : {Case{{10, 10, 31, 50}, 0, 0}, Case{{-15, 10, 6, 50}, -15, 0},
                        Case{{390, 10, 411, 50}, 11, 0}, Case{{10, 280, 31, 320}, 0, 20},
                        // Wider than the view: no further than the left side.
                        Case{{5, 10, 500, 50}, 5, 0}, Case{{10, -8, 31, 40}, 0, -8}}) {
    int32_t dx = 0;
    int32_t dy = 0;
    CaretScrollShift(c.caret, view, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.caret.left;
    EXPECT_EQ(dy, c.dy) << c.caret.top;
  }
}

TEST(InPlaceGeometry, AFlightLastsADistanceOverAThousandWithinLimits) {
  // Distances are in pixels and times in seconds: 200 across gives 0.2, and 300 by 400 is 500
  // along the diagonal and gives 0.5. No distance still takes 0.1, and 3000 is held at 0.5 instead
  // of 3 seconds.
  const ShortRect from{0, 0, 10, 10};
  EXPECT_DOUBLE_EQ(FlightSeconds(from, from), 0.1);
  EXPECT_DOUBLE_EQ(FlightSeconds(from, ShortRect{300, 400, 310, 410}), 0.5);
  EXPECT_DOUBLE_EQ(FlightSeconds(from, ShortRect{200, 0, 210, 10}), 0.2);
  EXPECT_DOUBLE_EQ(FlightSeconds(from, ShortRect{3000, 0, 3010, 10}), 0.5);
  FlyingReferenceBox box{from, ShortRect{100, 50, 140, 70}, 0, 0};
  // Each edge travels by itself, so the box changes size on its way: halfway, right is (10 + 140)
  // / 2 = 75 and bottom is (10 + 70) / 2 = 40.
  const ShortRect half = FlightBoxAt(box, 0.5f);
  EXPECT_EQ(half.left, 50);
  EXPECT_EQ(half.top, 25);
  EXPECT_EQ(half.right, 75);
  EXPECT_EQ(half.bottom, 40);
  // A fraction above 1 stays at the goal; carried on in a straight line the right edge would be at
  // 270.
  EXPECT_EQ(FlightBoxAt(box, 2.0f).right, 140);
}

TEST_F(InPlaceTest, EditingACaptionMarksTheOtherTextsForTheUpdatePass) {
  GObj* before = Caption(u"before");
  GObj* edited = Caption(u"edited");
  // A caption showing the edited one's text descends from it.
  GObj* showing = Caption(u"");
  // The new row refers to the edited caption, and the handle collects the parents that go with it.
  // Recording both on the caption is what makes it a dependant of the edited one.
  HeapHandle parents = 0;
  TextNode* text = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  AppendTextNode(NewReferenceNode(*sketch, &parents, edited, kReferenceText), text);
  ASSERT_TRUE(RecordCaptionEdit(*sketch, showing, text, parents, 0));
  GObj* after = Caption(u"after");
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  ASSERT_NE(distance, nullptr);
  // Set beforehand to show that the update mark is added to the flags and taken out again without
  // touching its neighbours.
  after->refreshFlags = kRefreshNames;  // other marks stay

  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, edited, false, kEditCaption, 0), 0);
  auto marked = [](const GObj* obj) { return (obj->refreshFlags & kRefreshUpdatePass) != 0; };
  EXPECT_TRUE(marked(before));
  EXPECT_TRUE(marked(after));
  EXPECT_TRUE(marked(distance));
  // The edited caption gets its text from the edit, and the one showing it is reached as its
  // descendant, so neither needs the mark. The point is no text object. That leaves the two other
  // captions and the distance, three in all, whether they were made before or after the edited
  // one.
  EXPECT_FALSE(marked(edited));
  EXPECT_FALSE(marked(showing));
  EXPECT_FALSE(marked(a));
  EXPECT_EQ(sketch->pendingUpdateCount, 3);
  // Marked objects are not counted twice.
  MarkTextsAfter(*sketch, edited);
  EXPECT_EQ(sketch->pendingUpdateCount, 3);

  // The edit's end runs the pass: the marks go, other flags stay.
  InPlaceTextEdit::Command(kEditTextEnd, false);
  Type(u"!");
  EndInPlaceTextEdit(true);
  EXPECT_EQ(sketch->pendingUpdateCount, 0);
  for (const GObj* obj : {before, after, distance}) EXPECT_FALSE(marked(obj));
  EXPECT_EQ(after->refreshFlags, kRefreshNames);
  // Never marked, it still reads the new text, which shows that the commit reaches dependants by
  // way of their parent.
  EXPECT_EQ(Plain(showing), "edited!");
}

// Answers the picking hooks from the members below. The hooks read them through the captured
// fixture at the time of the call, so a test may set targets and choice after SetUp has installed
// everything.
class ReferencePickTest : public InPlaceTest {
 protected:
  void AddHooks(InPlaceEditHooks* out) override {
    InPlaceEditHooks& hooks = *out;
    hooks.objectAt = [this](Sketch&, ScreenPoint point) -> GObj* {
      // The first object in the list that is hit wins, so the order of targets decides where two
      // overlap. A margin of 3 pixels around the screen rectangle counts as a hit, edges included.
      for (GObj* obj : targets) {
        if (obj->screenRect.left - 3 <= point.x && point.x <= obj->screenRect.right + 3 &&
            obj->screenRect.top - 3 <= point.y && point.y <= obj->screenRect.bottom + 3) {
          return obj;
        }
      }
      return nullptr;
    };
    hooks.makePoint = [this](Sketch&, ScreenPoint point) { return Pt(point.x, point.y); };
    hooks.chooseProperty = [this](const std::vector<ReferenceProperty>& offered, int32_t current,
                                  GObj*) {
      // The parameter hides the member of the same name, hence the explicit this; the copy lets a
      // test look at the offer after the call.
      this->offered = offered;
      EXPECT_EQ(current, 0);
      return choice;
    };
  }
  std::vector<GObj*> targets;
  std::vector<ReferenceProperty> offered;
  // An index into the offered properties, with -1 for choosing none of them.
  int32_t choice = -1;
};

TEST_F(ReferencePickTest, APressOnEmptyPaperMakesAPointThatTheCaptionNames) {
  GObj* obj = Caption(u"at ");
  const int32_t steps = HistoryLength(sketch);
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  InPlaceTextEdit::Command(kEditTextEnd, false);
  // No targets are set, so nothing is found under the press and a point is made there. It is then
  // dragged along to (320, 140), and the release puts its reference into the caption.
  ASSERT_TRUE(BeginReferencePick(ScreenPoint{300, 100}));
  TrackReferencePick(ScreenPoint{320, 140});
  ASSERT_TRUE(EndReferencePick(ScreenPoint{320, 140}));
  EndInPlaceTextEdit(true);
  ASSERT_EQ(CaptionReferenceCount(*sketch, obj), 1);
  GObj* made = CaptionReferenceObject(*sketch, obj, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ClassOf(made), ObjectClass::Point);
  // The point followed the pointer to the release.
  EXPECT_EQ(made->screenRect.left, 320);
  EXPECT_EQ(made->screenRect.top, 140);
  // The point's creation and the caption's edit: two steps, undone in turn.
  EXPECT_EQ(HistoryLength(sketch), steps + 2);
  // Kept as a reference, because after the second undo the slot may be empty or may hold an object
  // that is no longer linked; the check below accepts either as gone.
  const ObjRef point = made->self;
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(CaptionReferenceCount(*sketch, obj), 0);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_TRUE(sketch->At(point) == nullptr || !GObj::IsLinked(sketch->At(point)));
  EXPECT_EQ(beeps, 0);
}

TEST_F(ReferencePickTest, PointsOfACancelledEditOrAnUnfinishedPickGoAgain) {
  GObj* obj = Caption(u"at ");
  const size_t objects = sketch->objects.size();
  // Follows the chain of linked objects instead of looking through all slots, since a removed
  // point may still occupy its slot.
  auto linkedPoints = [this] {
    int32_t n = 0;
    for (ObjRef ref = sketch->firstObject; ref > 0; ref = sketch->At(ref)->next) {
      n += ClassOf(sketch->At(ref)) == ObjectClass::Point ? 1 : 0;
    }
    return n;
  };
  // Cancelled after a finished pick.
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  ASSERT_TRUE(BeginReferencePick(ScreenPoint{300, 100}));
  ASSERT_TRUE(EndReferencePick(ScreenPoint{300, 100}));
  EXPECT_EQ(linkedPoints(), 1);
  // The pick was finished, but its point existed only for this edit, so cancelling the edit takes
  // the point away as well.
  EndInPlaceTextEdit(false);
  EXPECT_EQ(linkedPoints(), 0);
  // Committed while the pick is still under way.
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  ASSERT_TRUE(BeginReferencePick(ScreenPoint{300, 100}));
  EXPECT_EQ(linkedPoints(), 1);
  // With no release the pick never delivered a reference, so even a commit removes its point and
  // leaves the text as it was.
  EndInPlaceTextEdit(true);
  EXPECT_EQ(linkedPoints(), 0);
  EXPECT_EQ(Plain(obj), "at ");
  (void)objects;
}

TEST_F(ReferencePickTest, AValueOffersItsValueAndItsNameAndTheChoiceGoesInAtOnce) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  LabelSvc().SetLabelByUser(sketch, a, u"A", 1);
  LabelSvc().SetLabelByUser(sketch, b, u"B", 1);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  ASSERT_NE(distance, nullptr);
  targets = {distance, a};
  GObj* obj = Caption(u"");
  const ScreenPoint onValue{
      static_cast<int16_t>((distance->screenRect.left + distance->screenRect.right) / 2),
      static_cast<int16_t>((distance->screenRect.top + distance->screenRect.bottom) / 2)};
  struct Case {
    int32_t choice;
    int32_t references;  // after the press
    int32_t kind;
  };
  for (const Case& c : {Case{0, 1, kReferenceValue}, Case{1, 1, kReferenceName}, Case{-1, 0, 0}}) {
    ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
    // The same caption serves all three rounds, so what the round before left in it is removed
    // first.
    InPlaceTextEdit::Editor()->SelectAll();
    InPlaceTextEdit::Command(kEditBackspace, false);
    choice = c.choice;
    offered.clear();
    ASSERT_TRUE(BeginReferencePick(onValue));
    // No pick follows the chooser.
    EXPECT_FALSE(ReferencePickActive());
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].kind, kReferenceValue);
    EXPECT_EQ(offered[1].kind, kReferenceName);
    EXPECT_NE(offered[0].text, offered[1].text);
    // In the round where nothing is chosen the caption would otherwise be empty and deleted on
    // commit, and could not be read below. In the other rounds it is the tail expected after the
    // chosen text.
    Type(u".");
    EndInPlaceTextEdit(true);
    ASSERT_EQ(CaptionReferenceCount(*sketch, obj), c.references) << c.choice;
    if (c.references == 1) {
      CaptionReference entry;
      ASSERT_TRUE(GetCaptionReference(*sketch, obj, 0, &entry));
      EXPECT_EQ(entry.kind, c.kind);
      EXPECT_EQ(testing::Utf8(offered[static_cast<size_t>(c.choice)].text) + ".", Plain(obj));
    }
  }
  // A point offers nothing: the press starts a pick.
  offered.clear();
  ASSERT_EQ(BeginInPlaceTextEdit(*sketch, obj, false, kEditCaption, 0), 0);
  ASSERT_TRUE(BeginReferencePick(ScreenPoint{0, 0}));
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(ReferencePickActive());
  EXPECT_TRUE(EndReferencePick(ScreenPoint{0, 0}));
  EndInPlaceTextEdit(true);
}

}  // namespace
}  // namespace vel

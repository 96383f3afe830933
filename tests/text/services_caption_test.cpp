// Captions over the real text library: references that follow their
// objects and names, the cycle guard, damaged reference tables, the edit
// and width steps of the history, texts merged to points, hit tests and
// baselines.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "constructions/caption.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_hooks.h"
#include "free_objects.h"
#include "render/device_context.h"
#include "render/output_state.h"
#include "render/picture_image.h"
#include "render/picture_services.h"
#include "render/render_context.h"
#include "text/captions.h"
#include "text/captions_draw.h"
#include "text/install.h"
#include "text/labels.h"
#include "text/picture_text_node.h"
#include "text/text_node_types.h"
#include "text/text_template.h"
#include "utf8_text.h"
#include "value_test_support.h"

namespace vel {
namespace {

// Runs captions over the real text, caption and drawing libraries, from creation and references to
// dragging, drawing and undo. Most tests make a caption, give it references through Refer, which
// records one edit step, bring it up to date with Eval or a direct refresh, and then read it back
// through Plain or its screen box. A reference ties three things together: a node in the text, an
// entry in the caption's reference table and a parent object, and many checks hold these in step.
// Some tests change program-wide state, such as class records, the output state or the picture
// store, and put it back themselves.
class CaptionTest : public testing::ValueFixture {
 protected:
  CaptionTest() : ValueFixture(fakes::FakeServices::kLeaveText) {}
  void SetUp() override {
    ValueFixture::SetUp();
    InstallTextLibrary(ProgramModules());
    InstallCaptions(ProgramModules());
    InstallCaptionDrawing(ProgramModules());
  }

  // An empty string gives a row without a run, so a caption can start empty and have its text put
  // in later.
  static TextNode* Row(const std::u16string& text) {
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (!text.empty()) NewTextRun(row, text.data(), static_cast<int32_t>(text.size()));
    return row;
  }
  GObj* Caption(const std::u16string& text, int32_t x = 50, int32_t y = 60) {
    GObj* obj = CreateCaptionWithText(*sketch, x, y, Row(text), false);
    EXPECT_NE(obj, nullptr);
    return obj;
  }
  // A caption wrapped at 200 pixels whose words are narrower than 10
  // pixels, so that its paragraph need not widen for them.
  GObj* NarrowWordsCaption() {
    GObj* text = Caption(u"");
    TextNode* root = AsCaption(text)->text.root;
    // SetParagraphWrap takes the root by address and may replace it, so the caption's root is
    // written back before the tree is used again.
    if (SetParagraphWrap(&root, 1, 200) == 0) return nullptr;
    AsCaption(text)->text.root = root;
    // The run is nine letters and eight spaces, 17 characters, and has to match the length passed.
    NewTextRun(FindParagraph(root)->firstChild, u"i i i i i i i i i", 17);
    // The tree was changed directly, so the layout is redone here; the tests read the box straight
    // afterwards.
    caption::ResetLayout(*sketch, text);
    return text;
  }
  // Gives the caption the text "prefix" followed by a reference to each
  // target, as one edit step.
  bool Refer(GObj* caption, const std::u16string& prefix, std::initializer_list<GObj*> targets,
             int32_t kind = kReferenceName) {
    // The parent block starts as 0 and is filled by NewReferenceNode as targets are added. It is
    // then handed over together with the row, so that the nodes and the parents they count on
    // arrive in the same step.
    HeapHandle parents = 0;
    TextNode* row = Row(prefix);
    for (GObj* target : targets) {
      // A target that yields no node ends the whole edit before anything is recorded, and the
      // caption keeps its former text.
      TextNode* choice = NewReferenceNode(*sketch, &parents, target, kind);
      if (choice == nullptr) return false;
      AppendTextNode(choice, row);
    }
    // The last argument shifts the caption's left edge, as the edit step test shows with 7; 0
    // leaves it in place.
    return RecordCaptionEdit(*sketch, caption, row, parents, 0);
  }
  GObj* Named(GObj* obj, const char16_t* label) {
    LabelSvc().SetLabelByUser(sketch, obj, label,
                              static_cast<int32_t>(std::u16string(label).size()));
    return obj;
  }
  static std::string Plain(const GObj* obj) {
    char16_t buffer[512];
    const int32_t n = TextNodeSvc().WritePlainText(AsCaption(obj)->text.root, buffer, 512);
    return testing::Utf8(std::u16string(buffer, static_cast<size_t>(n)));
  }
};

TEST_F(CaptionTest, DefaultWrapWidthKeepsClearOfTheRightEdge) {
  struct Case {
    int32_t x, left, right, expected;
  };
  // The width is the smaller of a third of the view and the room up to 20 pixels from the right
  // edge, but at least 20. For x = 700 in 0 to 900 that is min(300, 900 - 700 - 20) = 180; for x =
  // 880 the room is 0, so 20 is used. The last case has room for 1080 and gets a third of 900.
  for (const Case& c : {Case{100, 0, 900, 300}, Case{700, 0, 900, 180}, Case{880, 0, 900, 20},
                        Case{950, 0, 900, 20}, Case{10, 0, 30, 20}, Case{100, 300, 1200, 300}}) {
    EXPECT_EQ(DefaultCaptionWrapWidth(c.x, c.left, c.right), c.expected) << c.x << " " << c.right;
  }
}

TEST_F(CaptionTest, ANewCaptionWrapsEmptyAtTheDefaultWidthAndStartsEditing) {
  // The hook's lambda captures nothing, so it can reach this variable because it is static. It is
  // cleared on its own line since a static initializer runs once, even when the test is repeated
  // in one process.
  static GObj* started = nullptr;
  started = nullptr;
  ProgramModules().Hooks<CaptionEditStarterHook>().Install(
      {[](Sketch&, GObj* obj, int32_t) { started = obj; }});
  sketch->visibleRect = ShortRect{0, 0, 600, 400};
  GObj* obj = CreateCaptionAtPoint(sketch, 500, 40, 0, 0);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(started, obj);
  EXPECT_EQ(obj->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(obj->genus, ToIndex(Genus::Caption));
  int32_t alignment = 0, lines = 0, wrap = 0;
  TextNode* paragraph = nullptr;
  GetParagraphInfo(AsCaption(obj)->text.root, &paragraph, &alignment, &lines, &wrap);
  ASSERT_NE(paragraph, nullptr);
  EXPECT_EQ(wrap, 80);  // 600 - 500 - 20, less than a third of the view
  EXPECT_EQ(obj->screenRect.left, 500);
  EXPECT_EQ(Plain(obj), "");
}

TEST_F(CaptionTest, AReferenceShowsTheNameAndFollowsARename) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"");
  ASSERT_TRUE(Refer(text, u"point ", {a}));
  // The first reference turns a free caption into a constrained one: row, genus and parent list
  // change along with the text.
  EXPECT_EQ(text->row, ToIndex(ConstraintRow::HyperlinkText));
  EXPECT_EQ(text->genus, ToIndex(Genus::ReferenceCaption));
  EXPECT_EQ(ParentCount(*sketch, text), 1);
  EXPECT_EQ(CaptionReferenceCount(*sketch, text), 1);
  Eval(text);
  EXPECT_EQ(Plain(text), "point A");
  Named(a, u"Q");
  // The rename reaches the caption's text when the caption is evaluated again.
  Eval(text);
  EXPECT_EQ(Plain(text), "point Q");
  // The reference's box lies inside the caption's.
  ShortRect block;
  // Blocks are counted from 1, while the reference table is indexed from 0; a selected block of 0
  // means none.
  ASSERT_TRUE(TextBlockRect(*sketch, 1, text, &block));
  EXPECT_GE(block.left, text->screenRect.left);
  EXPECT_LE(block.right, text->screenRect.right);
  GObj* under = nullptr;
  // The 0 returned here is the index of the reference that was hit, not a miss; the object it
  // names comes back through the last argument.
  EXPECT_EQ(HitTestReference(*sketch, text,
                             ScreenPoint{static_cast<int16_t>(block.left + 1),
                                         static_cast<int16_t>(block.top + 1)},
                             &under),
            0);
  EXPECT_EQ(under, a);
  // Over a reference the drag handle code is 31, as opposed to 32 at the width handle; the output
  // argument may be null.
  EXPECT_EQ(HitDragHandle(*sketch, text,
                          ScreenPoint{static_cast<int16_t>(block.left + 1),
                                      static_cast<int16_t>(block.top + 1)},
                          nullptr),
            31);
}

TEST_F(CaptionTest, TheSameObjectTwiceIsOneParentAndTwoReferences) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* b = Named(Pt(20, 10), u"B");
  GObj* text = Caption(u"");
  // The repeated object shares a parent but gets its own table entry and node. The parents become
  // a = 1 and b = 2, so the third entry has parent 1 and node 3, both counted from 1.
  ASSERT_TRUE(Refer(text, u"", {a, b, a}));
  Eval(text);
  EXPECT_EQ(ParentCount(*sketch, text), 2);
  EXPECT_EQ(CaptionReferenceCount(*sketch, text), 3);
  EXPECT_EQ(Plain(text), "ABA");
  CaptionReference third;
  ASSERT_TRUE(GetCaptionReference(*sketch, text, 2, &third));
  EXPECT_EQ(third.parentIndex, 1);
  EXPECT_EQ(third.node, 3);
}

// A locus or a tool replays a caption through a shadow: its own text and
// table, refreshed from the same parents, gone without touching the
// original's.
TEST_F(CaptionTest, AShadowCopyOwnsItsTextAndFollowsTheSameObjects) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"");
  ASSERT_TRUE(Refer(text, u"at ", {a}));
  Eval(text);
  const GObjClass* cls = GetClass(ObjectClass::Caption);
  ASSERT_NE(cls->CreateShadowCopy, nullptr);
  GObj* shadow = cls->CreateShadowCopy(*sketch, text);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->isShadow, 1);
  EXPECT_EQ(shadow->row, ToIndex(ConstraintRow::HyperlinkText));
  ASSERT_NE(AsCaption(shadow)->text.root, nullptr);
  // The shadow needs a tree of its own: with a shared root, destroying it would take the
  // original's text along.
  EXPECT_NE(AsCaption(shadow)->text.root, AsCaption(text)->text.root);
  EXPECT_EQ(CaptionReferenceCount(*sketch, shadow), 1);
  EXPECT_EQ(Plain(shadow), "at A");
  Named(a, u"Q");
  RefreshNames(*sketch, shadow);
  EXPECT_EQ(Plain(shadow), "at Q");
  // After the shadow is gone, the original must still have its table entry and take up the new
  // name.
  GObj::Destroy(*sketch, shadow, false, true);
  EXPECT_EQ(CaptionReferenceCount(*sketch, text), 1);
  Eval(text);
  EXPECT_EQ(Plain(text), "at Q");
}

// Writing an older document: a caption that names an object of a class
// that version cannot refer to goes as a plain caption, and is put back.
TEST_F(CaptionTest, OlderDocumentsTakeAPlainCaptionWhenAReferenceCannotGoThere) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"");
  ASSERT_TRUE(Refer(text, u"at ", {a}));
  Eval(text);
  const GObjClass* cls = GetClass(ObjectClass::Caption);
  ASSERT_NE(cls->PrepareLegacyWrite, nullptr);
  // The handle is kept to show that the same parent block comes back, not merely one with equal
  // contents.
  const HeapHandle parents = text->parents;
  EXPECT_EQ(cls->PrepareLegacyWrite(*sketch, text, 4), kStatusOk) << "points go to every version";
  EXPECT_EQ(text->row, ToIndex(ConstraintRow::HyperlinkText));
  // Version 0 asks for the caption to be put back. Nothing was set aside by the call before it, so
  // this one has to leave the parents as they are.
  cls->PrepareLegacyWrite(*sketch, text, 0);
  EXPECT_EQ(text->parents, parents);

  GObjClass* points = MutableClass(ObjectClass::Point);
  const uint32_t flags = points->classFlags;
  // With this bit cleared, a point no longer counts as something version 4 can refer to, which
  // forces the plain form.
  points->classFlags &= ~0x4u;
  const Status prepared = cls->PrepareLegacyWrite(*sketch, text, 4);
  // The flags belong to the class and not to one point, so they are restored before the results
  // are checked.
  points->classFlags = flags;
  // Status 5 goes with a caption that was turned into a plain one; kStatusOk above went with one
  // left as it was.
  EXPECT_EQ(prepared, 5);
  EXPECT_EQ(text->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(text->genus, ToIndex(Genus::Caption));
  EXPECT_EQ(ParentCount(*sketch, text), 0);
  cls->PrepareLegacyWrite(*sketch, text, 0);
  EXPECT_EQ(text->row, ToIndex(ConstraintRow::HyperlinkText));
  EXPECT_EQ(text->genus, ToIndex(Genus::ReferenceCaption));
  EXPECT_EQ(text->parents, parents);
  EXPECT_EQ(ParentAt(*sketch, text, 0), a);
  // A rename after the way back proves that the reference is live again and not just text that
  // looks the same.
  Named(a, u"B");
  Eval(text);
  EXPECT_EQ(Plain(text), "at B");
}

// Printing: the class draws the caption with its box moved by the output
// origin and grown by the scale, no block framed; the box comes back.
TEST_F(CaptionTest, AtTheOutputScaleTheBoxMovesAndGrowsAndComesBack) {
  GObj* text = Caption(u"hello", 50, 60);
  // A block is selected on purpose, so that the drawing code has something to suppress and later
  // restore.
  AsCaption(text)->selectedBlock = 1;
  const ShortRect screen = text->screenRect;
  GObjClass* cls = MutableClass(ObjectClass::Caption);
  ASSERT_NE(cls->DrawScaled, nullptr);
  const auto draw = cls->Draw;
  static ShortRect seen;
  static int32_t seenBlock = -1;
  cls->Draw = [](DrawContext*, GObj* obj) {
    seen = obj->screenRect;
    seenBlock = AsCaption(obj)->selectedBlock;
  };
  OutputState& output = CurrentOutputState();
  const OutputState before = output;
  output.active = 1;
  output.scale = 2.0;
  output.offsetX = 10;
  output.offsetY = -20;
  int32_t notAContext = 0;
  cls->DrawScaled(reinterpret_cast<DrawContext*>(&notAContext), text, nullptr);
  // The output state and the class's Draw are shared by the whole program, so both are put back
  // before the checks.
  output = before;
  cls->Draw = draw;
  // The offset is added before scaling: a left edge of 50 gives (50 + 10) * 2 = 120, not 50 * 2 +
  // 10 = 110.
  EXPECT_EQ(seen.left, (screen.left + 10) * 2);
  EXPECT_EQ(seen.top, (screen.top - 20) * 2);
  EXPECT_EQ(seen.right, (screen.right + 10) * 2);
  EXPECT_EQ(seen.bottom, (screen.bottom - 20) * 2);
  EXPECT_EQ(seenBlock, 0);
  EXPECT_EQ(text->screenRect.left, screen.left);
  EXPECT_EQ(text->screenRect.bottom, screen.bottom);
  EXPECT_EQ(AsCaption(text)->selectedBlock, 1);
}

// The block the pointer rests on is framed: drawing with and without it
// differs around that block only. The block is found in the sketch the
// context draws, with another sketch open.
TEST_F(CaptionTest, TheSelectedBlockIsFramedUnderTheText) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"", 20, 20);
  ASSERT_TRUE(Refer(text, u"point ", {a}));
  Eval(text);
  ShortRect block;
  ASSERT_TRUE(TextBlockRect(*sketch, 1, text, &block));
  // Each call paints on a fresh white image, so two results differ only through the selected block
  // or through what happened between the calls.
  auto draw = [&](int32_t selected) {
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    DeviceContext dc(&image);
    RenderContext context;
    InitDrawContext(&context, &dc);
    context.sketch = sketch;
    AsCaption(text)->selectedBlock = selected;
    DrawCaption(text, &context, 1.0f, ShortRect{0, 0, 200, 60});
    FreeDrawContextSurface(&context);
    return image;
  };
  const QImage plain = draw(0);
  const QImage framed = draw(1);
  int32_t inside = 0;
  int32_t outside = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) == framed.pixel(x, y)) continue;
      // The frame may reach 3 pixels beyond the block on each side; a changed pixel farther out
      // counts as outside and fails the test.
      const bool near = x >= block.left - 3 && x <= block.right + 3 && y >= block.top - 3 &&
                        y <= block.bottom + 3;
      ++(near ? inside : outside);
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // The drawing is repeated while a second sketch exists. The block must still be looked up
  // through context.sketch, or the frame would be missing or misplaced.
  const QImage framedBeside = draw(1);
  DestroySketch(other);
  EXPECT_EQ(framedBeside, framed);
}

// A picture referred to by name shows inline, at least 20 pixels high and
// as wide as its image's proportions ask; referred to for its text it shows
// its name.
TEST_F(CaptionTest, APictureReferenceShowsThePictureInlineOrItsName) {
  InstallPictureImages(ProgramModules());
  // The store has to exist before Intern can hand out the image id, and it is destroyed at the end
  // of the test.
  ASSERT_TRUE(PictureStore::Create());
  std::vector<uint32_t> red(800, 0xFFFF0000);
  PictureImage* image = PictureFromOpaquePixels(40, 20, red.data(), 40);
  ASSERT_NE(image, nullptr);
  PictureInitData init{40, 20, 40, 20};
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Picture);
  basics.genus = ToIndex(Genus::Picture);
  GObj* picture =
      CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
  ASSERT_NE(picture, nullptr);
  AsPicture(picture)->imageId = PictureStore::Intern({image, 40, 20}, false);
  Picture::SetPlacementFromRect(0, 0, 40, 20, AsPicture(picture));
  Named(picture, u"P");

  GObj* shown = Caption(u"");
  ASSERT_TRUE(Refer(shown, u"see ", {picture}));
  Eval(shown);
  TextNode* choice = CaptionReferenceNode(*sketch, shown, 0);
  ASSERT_NE(choice, nullptr);
  // A reference node holds alternatives; the chosen one is what is shown, and here it must be the
  // inline picture.
  TextNode* node = ChoiceChosen(choice, nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(InlinePictureObject(node), picture);
  EXPECT_GE(node->ascent + node->descent, kInlinePictureMinHeight);
  EXPECT_EQ(node->width, 2 * (node->ascent + node->descent));
  // The plain form keeps the picture's name.
  EXPECT_EQ(Plain(shown), "see P");

  GObj* named = Caption(u"");
  // The same picture is referred to with the other kind, which alone decides that its name is
  // shown and no picture node is made.
  ASSERT_TRUE(Refer(named, u"see ", {picture}, kReferenceText));
  Eval(named);
  TextNode* nameChoice = CaptionReferenceNode(*sketch, named, 0);
  ASSERT_NE(nameChoice, nullptr);
  EXPECT_EQ(InlinePictureObject(ChoiceChosen(nameChoice, nullptr)), nullptr);
  EXPECT_EQ(Plain(named), "see P");

  PictureStore::Destroy();
}

TEST_F(CaptionTest, AnUndefinedReferencedObjectMakesTheCaptionUndefined) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"");
  ASSERT_TRUE(Refer(text, u"at ", {a}));
  Eval(text);
  EXPECT_EQ(text->defined, 1);
  // The flag is set by hand and the references are refreshed directly, so the test sees just the
  // step that carries a parent's state to its caption, in both directions.
  a->defined = 0;
  RefreshReferences(*sketch, text);
  EXPECT_EQ(text->defined, 0);
  a->defined = 1;
  RefreshReferences(*sketch, text);
  EXPECT_EQ(text->defined, 1);
}

TEST_F(CaptionTest, TwoCaptionsReferringToEachOtherEndStaleNotInALoop) {
  GObj* first = Caption(u"one");
  GObj* second = Caption(u"");
  ASSERT_TRUE(Refer(second, u"two ", {first}, kReferenceText));
  Eval(second);
  EXPECT_EQ(Plain(second), "two one");
  // This closes the circle: refreshing the first caption leads to the second, which leads back to
  // the first.
  ASSERT_TRUE(Refer(first, u"one ", {second}, kReferenceText));
  RefreshReferences(*sketch, first);
  EXPECT_NE(AsCaption(first)->stale & 1, 0);
  EXPECT_NE(AsCaption(second)->stale & 1, 0);
  // The in-progress marks must be down again after a broken circle, because they belong to one
  // refresh and not to the caption's lasting state.
  EXPECT_EQ(AsCaption(first)->refreshing, 0);
  EXPECT_EQ(AsCaption(second)->refreshing, 0);
}

TEST_F(CaptionTest, DamagedReferenceTablesAreReadOnlyAsFarAsTheyGo) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"");
  ASSERT_TRUE(Refer(text, u"", {a}));
  Eval(text);
  // The type needs its namespace here, since the fixture's own Caption method hides the plain
  // name.
  vel::Caption* c = AsCaption(text);
  // A block of 6 words holds one whole entry, not two.
  HeapHandle longer = 0;
  // An entry takes four words, so six words hold one entry and half of another. The count has to
  // round down to 1.
  ASSERT_EQ(sketch->heap.AllocCounted(6, &longer, 6), 1);
  uint32_t n = 0;
  uint32_t* words = sketch->heap.GetBlockData(longer, &n);
  const uint32_t* old = sketch->heap.GetBlockData(c->references, &n);
  for (int i = 0; i < 4; ++i) words[i] = old[i];
  words[4] = ReferenceKey(1, 0);
  words[5] = 0;
  // The old block is freed while the caption still holds its handle; after the next assignment the
  // handle would be lost.
  sketch->heap.Free(&c->references);
  c->references = longer;
  EXPECT_EQ(CaptionReferenceCount(*sketch, text), 1);
  CaptionReference e;
  EXPECT_FALSE(GetCaptionReference(*sketch, text, 1, &e));
  RefreshReferences(*sketch, text);
  EXPECT_EQ(text->defined, 1);
  // An entry naming a parent the block lacks, or a node the side table
  // lacks, makes the caption undefined instead of reading out of bounds.
  words = sketch->heap.GetBlockData(c->references, &n);
  // The caption has a single parent, so an entry that names parent 9 points past the end of the
  // parent block.
  words[0] = ReferenceKey(9, 0);
  RefreshReferences(*sketch, text);
  EXPECT_EQ(text->defined, 0);
  // The parent is made valid again first, so that the next failure can come from the bad node
  // number alone.
  words[0] = ReferenceKey(1, 0);
  words[2] = 7;
  RefreshReferences(*sketch, text);
  EXPECT_EQ(text->defined, 0);
  EXPECT_EQ(CaptionReferenceNode(*sketch, text, 0), nullptr);
}

TEST_F(CaptionTest, AnEditStepSwapsTextParentsAndTableBothWays) {
  GObj* a = Named(Pt(10, 10), u"A");
  GObj* text = Caption(u"plain");
  const int16_t left = text->screenRect.left;
  HeapHandle parents = 0;
  TextNode* row = Row(u"length of ");
  AppendTextNode(NewReferenceNode(*sketch, &parents, a, kReferenceName), row);
  // The step carries text, parents, table and a shift of 7 pixels, and undo and redo have to swap
  // all four together.
  ASSERT_TRUE(RecordCaptionEdit(*sketch, text, row, parents, 7));
  Eval(text);
  EXPECT_EQ(Plain(text), "length of A");
  EXPECT_EQ(text->screenRect.left, left + 7);
  EXPECT_EQ(text->row, ToIndex(ConstraintRow::HyperlinkText));

  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  // The text is read without an Eval in between: the undo step itself must have put the old tree
  // back.
  EXPECT_EQ(Plain(text), "plain");
  EXPECT_EQ(text->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(text->genus, ToIndex(Genus::Caption));
  EXPECT_EQ(ParentCount(*sketch, text), 0);
  EXPECT_EQ(CaptionReferenceCount(*sketch, text), 0);
  EXPECT_EQ(text->screenRect.left, left);

  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  Eval(text);
  EXPECT_EQ(Plain(text), "length of A");
  EXPECT_EQ(ParentCount(*sketch, text), 1);
  EXPECT_EQ(CaptionReferenceCount(*sketch, text), 1);
  EXPECT_EQ(text->screenRect.left, left + 7);
}

TEST_F(CaptionTest, TheWidthHandleStopsAtTenPixelsAndItsStepRestoresTheWidth) {
  GObj* text = NarrowWordsCaption();
  ASSERT_NE(text, nullptr);
  const ShortRect box = text->screenRect;
  EXPECT_FALSE(HitTestWidthHandle(text, ScreenPoint{box.right, box.bottom}));  // not selected
  SelectObject(*sketch, text);
  ASSERT_TRUE(ShowsWidthHandle(text));
  EXPECT_EQ(HitDragHandle(*sketch, text, ScreenPoint{box.right, box.bottom}, nullptr), 32);
  // Seven pixels left of the corner already misses, so the handle's reach is smaller than that.
  EXPECT_FALSE(
      HitTestWidthHandle(text, ScreenPoint{static_cast<int16_t>(box.right - 7), box.bottom}));
  ASSERT_TRUE(BeginWidthDrag(*sketch, text, ScreenPoint{box.right, box.bottom}));
  // The pointer goes 50 pixels past the left edge, which would ask for a negative width; the drag
  // stops at 10.
  DragWidth(ScreenPoint{static_cast<int16_t>(box.left - 50), box.bottom});
  EXPECT_EQ(CurrentWrapWidth(text), 10);
  EndWidthDrag();
  // A single undo brings back 200, so the whole drag counts as one step in the history.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(CurrentWrapWidth(text), 200);
  EXPECT_EQ(text->screenRect.left, box.left);
}

// The width drag keeps to the sketch it began in: another sketch holding
// an object under the same handle is not touched.
TEST_F(CaptionTest, AWidthDragKeepsToItsSketchBesideAnother) {
  GObj* text = NarrowWordsCaption();
  ASSERT_NE(text, nullptr);
  const ShortRect box = text->screenRect;
  SelectObject(*sketch, text);
  ASSERT_TRUE(BeginWidthDrag(*sketch, text, ScreenPoint{box.right, box.bottom}));
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* stranger = nullptr;
  // Handles are given out per sketch, so points are added until the other sketch has an object
  // under the caption's own handle. A drag that looked the handle up in the wrong sketch would
  // then hit the stranger.
  while (other->At(text->self) == nullptr) {
    stranger = fakes::CreateFreeObject(*other, ToIndex(ObjectClass::Point), 4);
    ASSERT_NE(stranger, nullptr);
  }
  const ShortRect strangerBox = stranger->screenRect;
  DragWidth(ScreenPoint{static_cast<int16_t>(box.left - 50), box.bottom});
  EXPECT_EQ(CurrentWrapWidth(text), 10);
  EndWidthDrag();
  EXPECT_EQ(stranger->screenRect, strangerBox);
  DestroySketch(other);
  EXPECT_LT(CurrentWrapWidth(text), 200);
}

TEST_F(CaptionTest, AMultiLineCaptionIsHitOnlyOnItsLinesUntilSelected) {
  GObj* text = Caption(u"");
  TextNode* root = AsCaption(text)->text.root;
  // The call succeeds with a width of 0 too, and it gives the caption a paragraph to which a
  // second row can be added.
  ASSERT_NE(SetParagraphWrap(&root, 1, 0), 0);
  AsCaption(text)->text.root = root;
  TextNode* paragraph = FindParagraph(root);
  NewTextRun(paragraph->firstChild, u"i", 1);
  TextNode* second = CreateTextNode(TextNodeKind::Row, paragraph, 0);
  NewTextRun(second, u"a much longer second line", 25);
  caption::ResetLayout(*sketch, text);
  const ShortRect box = text->screenRect;
  ASSERT_EQ(CountTextChildren(paragraph), 2);
  // Right of the short first line, inside the box.
  const ScreenPoint beside{static_cast<int16_t>(box.right - 2), static_cast<int16_t>(box.top + 4)};
  // The point is inside the box but right of the short line, so it misses now and hits below, once
  // the caption is selected.
  EXPECT_EQ(HitTestCaption(*sketch, beside, text), 0);
  const ScreenPoint onSecond{static_cast<int16_t>(box.right - 10),
                             static_cast<int16_t>(box.bottom - 4)};
  EXPECT_EQ(HitTestCaption(*sketch, onSecond, text), 1);
  SelectObject(*sketch, text);
  EXPECT_EQ(HitTestCaption(*sketch, beside, text), 1);
  // Selection widens the target to the whole box and no farther: one pixel beyond the right edge
  // still misses.
  EXPECT_EQ(
      HitTestCaption(*sketch, ScreenPoint{static_cast<int16_t>(box.right + 1), box.top}, text), 0);
}

TEST_F(CaptionTest, ATextMergedToAPointShowsTheCaptionAndFollowsThePoint) {
  GObj* p = Pt(200, 100);
  GObj* words = Caption(u"hello");
  SelectObject(*sketch, p);
  SelectObject(*sketch, words);
  MergeTextToPointCommand(sketch);
  // The command leaves the new text at the head of the selection, which is how the test finds it.
  GObj* merged = sketch->At(sketch->selectionHead);
  ASSERT_NE(merged, nullptr);
  ASSERT_EQ(merged->row, ToIndex(ConstraintRow::PeggedText));
  // The order of the parents is fixed: the point that places the text first, the caption that
  // supplies the words second.
  EXPECT_EQ(ParentAt(*sketch, merged, 0), p);
  EXPECT_EQ(ParentAt(*sketch, merged, 1), words);
  Eval(merged);
  EXPECT_EQ(Plain(merged), "hello");
  // The box is read anew at each call, so the same lambda serves before and after the drag.
  // Halving whole pixels can lose a half, hence the tolerance of 1.
  auto centre = [&] {
    return ScreenPoint{
        static_cast<int16_t>((merged->screenRect.left + merged->screenRect.right) / 2),
        static_cast<int16_t>((merged->screenRect.top + merged->screenRect.bottom) / 2)};
  };
  EXPECT_NEAR(centre().x, 200, 1);
  EXPECT_NEAR(centre().y, 100, 1);
  Drag(p, 300.4, 150, {merged});
  EXPECT_NEAR(centre().x, 300, 1);
  EXPECT_NEAR(centre().y, 150, 1);
  // Its width handle is not offered: the point places it.
  EXPECT_FALSE(ShowsWidthHandle(merged));
}

TEST_F(CaptionTest, TwoPlainTextsAtOneTopShareABaseline) {
  GObj* one = Caption(u"abc", 10, 40);
  GObj* two = Caption(u"xyz", 200, 40);
  int32_t first = 0, second = 0;
  TextBaselines(one, two, &first, &second);
  EXPECT_EQ(first, second);
  EXPECT_GT(first, 40);
  // Top and bottom move by the same 12 pixels, so the height is unchanged and the baseline must
  // move by exactly 12.
  two->screenRect.top = 52;
  two->screenRect.bottom = static_cast<int16_t>(two->screenRect.bottom + 12);
  TextBaselines(one, two, &first, &second);
  EXPECT_EQ(second - first, 12);
}

TEST_F(CaptionTest, AHiddenNamedPointPulsesWithItsLabelAndStaysHiddenAfterwards) {
  GObj* a = Named(Pt(10, 10), u"A");
  // The label is hidden beforehand, so that its showing during the pulse, and its hiding
  // afterwards, are the pulse's own doing.
  LabelSvc().ShowLabel(sketch, a, false, nullptr, false);
  GObj::SetHiddenState(*sketch, a, kHiddenByUser, false);
  SelectObject(*sketch, a);
  StartReferencePulse(*sketch, a);
  EXPECT_EQ(PulsingObject(), a->self);
  EXPECT_EQ(a->hidden, 0);  // the first step shows it, faint
  EXPECT_NE(a->displayFlags & kDisplayFlashing, 0);
  EXPECT_TRUE(LabelSvc().IsLabelShown(sketch, a));
  EXPECT_FALSE(IsSelected(a));
  std::vector<int32_t> hidden;
  std::vector<bool> lit;
  // The start counts as step 0 and call i moves to step i + 1. So hidden[7] is step 8, hidden[8]
  // is step 0 again after a full round, and lit[3] is step 4.
  for (int i = 0; i < kPulseStepCount; ++i) {
    StepReferencePulse();
    hidden.push_back(a->hidden);
    lit.push_back((a->displayFlags & kDisplayEmphasized) != 0);
  }
  // Steps 1..8 then 0: the last step hides it, the fifth lights it.
  EXPECT_EQ(hidden[7], kHiddenUnderNewObject);
  EXPECT_EQ(hidden[8], 0);
  EXPECT_TRUE(lit[3]);
  EXPECT_FALSE(lit[4]);
  StopReferencePulse();
  // The pulse hides the point with its own reason along the way; stopping has to bring back the
  // user's reason, together with the label state and the selection from before.
  EXPECT_EQ(a->hidden, kHiddenByUser);
  EXPECT_EQ(a->displayFlags & (kDisplayFlashing | kDisplayEmphasized), 0);
  EXPECT_FALSE(LabelSvc().IsLabelShown(sketch, a));
  EXPECT_TRUE(IsSelected(a));
  EXPECT_EQ(PulsingObject(), kNoObject);
}

// The pulse keeps to the sketch it started on: its steps and its end reach
// the object there and not the one beside it, and a sketch that goes away
// takes its pulse along.
TEST_F(CaptionTest, APulseStepsAndEndsInItsOwnSketch) {
  Sketch* pulsing = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(pulsing, nullptr);
  GObj* target = fakes::CreateFreeObject(*pulsing, ToIndex(ObjectClass::Point), 4);
  ASSERT_NE(target, nullptr);
  // This point lives in the fixture's sketch, so a pulse that worked on the wrong sketch could
  // show up in its flags.
  GObj* beside = Pt(10, 10);
  StartReferencePulse(*pulsing, target);
  ASSERT_EQ(PulsingObject(), target->self);
  EXPECT_NE(target->displayFlags & kDisplayFlashing, 0);
  EXPECT_GE(StepReferencePulse(), 0);
  StopReferencePulse();
  EXPECT_EQ(target->displayFlags & (kDisplayFlashing | kDisplayEmphasized), 0);
  EXPECT_EQ(beside->displayFlags & (kDisplayFlashing | kDisplayEmphasized), 0);

  StartReferencePulse(*pulsing, target);
  DestroySketch(pulsing);
  EXPECT_EQ(PulsingObject(), kNoObject);
  // With its sketch destroyed the pulse is over: a step answers -1 instead of a step number, and
  // the stop that follows has to cope with having nothing to end.
  EXPECT_EQ(StepReferencePulse(), -1);
  StopReferencePulse();
}

TEST_F(CaptionTest, AVisiblePointStartsItsPulseBright) {
  GObj* a = Named(Pt(10, 10), u"A");
  StartReferencePulse(*sketch, a);
  EXPECT_EQ(a->hidden, 0);
  // A visible object starts at step 5, so its first call reaches 6, while a hidden one starts at
  // 0.
  EXPECT_EQ(StepReferencePulse(), 6);
  StopReferencePulse();
  EXPECT_EQ(a->hidden, 0);
}

// An object the history brings back gets its label from the counters of
// the sketch the step belongs to, not from another sketch's.
TEST_F(CaptionTest, TheHistorysLabelsComeFromTheStepsSketch) {
  LabelCounters fresh;
  ResetLabelCounters(&fresh);
  // A fresh set of counters tells which labels come first and second, so the test need not spell
  // them out.
  const std::u16string first = NextAutoLabel(&fresh, ToIndex(ObjectClass::Point));
  const std::u16string second = NextAutoLabel(&fresh, ToIndex(ObjectClass::Point));
  ASSERT_NE(first, second);
  GObj* p = Pt(10, 20);
  p->label.level = -1;
  // The counters go back to the start after Pt, so the outcome does not depend on what creating
  // the point used up.
  ResetLabelCounters(&sketch->labelCounters);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ResetLabelCounters(&other->labelCounters);
  // The history's hook is called directly. Both sketches would hand out the same first label, so
  // the checks that follow look at which counters moved on.
  ProgramModules().Hooks<UndoHooks>().Get().generateLabel(*sketch, p, kLabelSequence);
  EXPECT_EQ(LabelTextOf(p), first);
  EXPECT_EQ(NextAutoLabel(&sketch->labelCounters, ToIndex(ObjectClass::Point)), second)
      << "the step's sketch counted the label";
  EXPECT_EQ(NextAutoLabel(&other->labelCounters, ToIndex(ObjectClass::Point)), first)
      << "the other sketch's counters stay";
  DestroySketch(other);
}

}  // namespace
}  // namespace vel

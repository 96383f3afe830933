// The information tool over real objects: popups of a segment with links
// to its points, the link hover that shows a hidden object for the while,
// clicks on links (open, hide or show with undo), help texts once per run,
// popups of objects that go away, tails that stop following a moved
// object, and the menu's rows.
#include <gtest/gtest.h>

#include "engine/runtime/clock.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/fake_clock.h"
#include "text/info_popups.h"
#include "text/install.h"
#include "text/text_builders.h"
#include "value_test_support.h"

namespace vel {
namespace {

// The time LinkNow hands to the fake clock. SetUp puts it at 5000 and no test moves it on, so the
// presses and releases of a test all carry the same time.
int64_t g_linkMs = 0;
int64_t LinkNow() {
  return g_linkMs;
}

// Two points and the segment between them, with the information tool driven through
// InfoToolPointer. Popups are reached through free functions such as FirstInfoPopup, not through
// the fixture, so one left open would still be there for the next test; TearDown closes them.
class PopupLinks : public testing::ValueFixture {
 protected:
  PopupLinks() : ValueFixture(fakes::FakeServices::kLeaveText) {}
  void SetUp() override {
    ValueFixture::SetUp();
    InstallTextLibrary(ProgramModules());
    InstallInfoPopups(ProgramModules());
    g_linkMs = 5000;
    fakes::UseClock(2, 1000, &LinkNow);
    a = Pt(100, 100);
    b = Pt(300, 140);
    ab = Build(ConstraintRow::Segment, {a, b});
    // The segment's sentence has three slots, ^a, ^b and ^c, which is where the three links
    // counted in the first test come from.
    Set(StringList::RelationSentence, GetDescriptionTemplateId(*sketch, ab, false),
        u"^a 连接^b 和^c。");
    Set(StringList::RelationSentence, GetDescriptionTemplateId(*sketch, a, false),
        u"^a 是自由点。");
    Set(StringList::InfoPopup, 0, u"<T'点击对象'>");
    Set(StringList::InfoPopup, 1, u"<T'再点击'>");
    // Each of the entries 2 to 8 gets a text that spells its own number, so the menu test can work
    // out what a row must say. Adding to u'0' gives one character, which holds for single digits
    // only.
    for (int32_t e = 2; e <= 8; ++e)
      Set(StringList::InfoPopup, e, u"entry " + std::u16string(1, u'0' + e));
    // At() reads screenRect, so the screen geometry has to be computed before a test asks where an
    // object is.
    EnsureScreenGeometry(*sketch);
  }
  void TearDown() override {
    // Popups hold pointers to their object and sketch, so they are closed before the base fixture
    // is torn down.
    CloseHotSpotPopups(true);
    ValueFixture::TearDown();
  }
  void Set(StringList list, int32_t entry, std::u16string text) {
    // The new text goes to the front of the list, ahead of an entry for the same key that is
    // already there.
    services.command.strings.insert(services.command.strings.begin(), {{list, entry}, text});
  }
  static ShortPoint Centre(const ShortRect& r) {
    // The sum is formed in int, so two large 16-bit coordinates do not overflow: 30000 and 32000
    // add up to 62000, and the half, 31000, fits again.
    return ShortPoint{static_cast<int16_t>((r.left + r.right) / 2),
                      static_cast<int16_t>((r.top + r.bottom) / 2)};
  }
  // The centre of the object's last computed screen rectangle. After a move it is stale until
  // EnsureScreenGeometry has run.
  static ShortPoint At(const GObj* obj) { return Centre(obj->screenRect); }
  int32_t Pointer(int32_t event, GObj* hit, ShortPoint point) {
    // The -1 comes back unchanged when the tool sets no cursor.
    int32_t cursor = -1;
    InfoToolPointer(sketch, &cursor, event, hit, point);
    return cursor;
  }
  // Press and release at one point.
  void Click(GObj* hit, ShortPoint point) {
    Pointer(kInfoPress, hit, point);
    Pointer(kInfoRelease, hit, point);
  }
  // The index of the popup's first link of the kind naming the object.
  static int32_t LinkOf(const InfoPopup* p, int32_t kind, const GObj* obj) {
    for (size_t i = 0; i < p->linkRects.size(); ++i) {
      // A link names its object by the object's self value, not by pointer, so that is what is
      // compared. With no match the result is -1, which callers must rule out before they use it
      // as an index.
      if (p->linkRects[i].kind == kind && p->linkRects[i].object == obj->self) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }

  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* ab = nullptr;
};

TEST_F(PopupLinks, ASegmentsPopupHasItsLinksInsideTheBalloonAndTheCursorsFollowThem) {
  EXPECT_EQ(Pointer(kInfoHover, ab, At(ab)), kCursorInfoOverObject);
  EXPECT_EQ(Pointer(kInfoHover, nullptr, ShortPoint{700, 500}), kCursorInfoTool);
  Click(ab, At(ab));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->object, ab);
  ASSERT_EQ(p->linkRects.size(), 3u);
  for (const PopupLink& l : p->linkRects) {
    EXPECT_FALSE(l.rect.IsEmpty());
    EXPECT_GE(l.rect.left, p->rect.left);
    EXPECT_LE(l.rect.right, p->rect.right);
    EXPECT_GE(l.rect.top, p->rect.top);
    EXPECT_LE(l.rect.bottom, p->rect.bottom);
  }
  const int32_t toA = LinkOf(p, kPopupLinkOpen, a);
  ASSERT_GE(toA, 0);
  const ShortPoint onLink = Centre(p->linkRects[static_cast<size_t>(toA)].rect);
  // FindPopupAt answers two questions at once: which balloon lies under the point, and which entry
  // of its linkRects does.
  int32_t found = -1;
  EXPECT_EQ(FindPopupAt(onLink, &found), p);
  EXPECT_EQ(found, toA);
  EXPECT_EQ(Pointer(kInfoHover, nullptr, onLink), kCursorInfoOnLink);
  EXPECT_EQ(CurrentPopupHover().mode, kLinkHovered);
  // Four pixels in from the corner is on the balloon but off its links, so the hover state must
  // fall back to none while the cursor still tells the popup from empty space.
  EXPECT_EQ(Pointer(kInfoHover, nullptr,
                    ShortPoint{static_cast<int16_t>(p->rect.left + 4),
                               static_cast<int16_t>(p->rect.top + 4)}),
            kCursorInfoOnPopup);
  EXPECT_EQ(CurrentPopupHover().mode, kLinkHoverNone);
}

TEST_F(PopupLinks, HoveringALinkToAHiddenObjectShowsItUntilThePointerLeaves) {
  // The field is set directly, without SetHidden, because this test needs the state and no undo
  // step.
  a->hidden = 1;
  Click(ab, At(ab));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  const int32_t toA = LinkOf(p, kPopupLinkOpen, a);
  ASSERT_GE(toA, 0);
  // While the pointer is on the link the object's own hidden field changes to 0. It is a loan: the
  // next hover off the link has to put the 1 back.
  Pointer(kInfoHover, nullptr, Centre(p->linkRects[static_cast<size_t>(toA)].rect));
  EXPECT_EQ(a->hidden, 0);
  Pointer(kInfoHover, nullptr, ShortPoint{700, 500});
  EXPECT_EQ(a->hidden, 1);
}

// A popup's links name objects of the sketch it was opened over, whatever
// sketch the pointer's hover is sent with.
TEST_F(PopupLinks, ALinkNamesAnObjectOfThePopupsOwnSketch) {
  a->hidden = 1;
  Click(ab, At(ab));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sketch, sketch);
  const int32_t toA = LinkOf(p, kPopupLinkOpen, a);
  ASSERT_GE(toA, 0);
  // The second sketch is used only as the argument of the hover calls. If links were looked up in
  // that sketch instead of p->sketch, the point would stay hidden.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  int32_t cursor = -1;
  InfoToolPointer(other, &cursor, kInfoHover, nullptr,
                  Centre(p->linkRects[static_cast<size_t>(toA)].rect));
  // Both states are kept in locals so that the other sketch can be destroyed before anything is
  // checked.
  const int32_t shown = a->hidden;
  InfoToolPointer(other, &cursor, kInfoHover, nullptr, ShortPoint{700, 500});
  const int32_t restored = a->hidden;
  DestroySketch(other);
  EXPECT_EQ(cursor, kCursorInfoTool);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(restored, 1);
}

TEST_F(PopupLinks, ClickingTheHiddenMarkShowsTheObjectAsOneUndoStep) {
  GObj::SetHidden(*sketch, a, 1, false);
  Click(ab, At(ab));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  const int32_t mark = LinkOf(p, kPopupLinkToggleHidden, a);
  ASSERT_GE(mark, 0);
  const ShortPoint onMark = Centre(p->linkRects[static_cast<size_t>(mark)].rect);
  // The hover precedes the click, as with a real pointer, so the click must give a lasting result
  // whatever the hover did to the object for the while.
  Pointer(kInfoHover, nullptr, onMark);
  Click(nullptr, onMark);
  EXPECT_EQ(a->hidden, 0);
  // The mark has gone from the text with the object's hidden state.
  EXPECT_EQ(LinkOf(p, kPopupLinkToggleHidden, a), -1);
  // True steps back and false steps forward. A single step each way must flip the hidden state,
  // which shows that the click recorded one whole step.
  EXPECT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(a->hidden, 1);
  EXPECT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(a->hidden, 0);
}

TEST_F(PopupLinks, APressOnALinkThatEndsElsewhereDoesNothing) {
  Click(ab, At(ab));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  const int32_t toA = LinkOf(p, kPopupLinkOpen, a);
  ASSERT_GE(toA, 0);
  const ShortPoint onLink = Centre(p->linkRects[static_cast<size_t>(toA)].rect);
  Pointer(kInfoPress, nullptr, onLink);
  EXPECT_EQ(CurrentPopupHover().mode, kLinkPressed);
  // Leaving the link with the button down does not forget the press; the state only changes to
  // pressed elsewhere, so that coming back can arm the link again.
  Pointer(kInfoDrag, nullptr, ShortPoint{700, 500});
  EXPECT_EQ(CurrentPopupHover().mode, kLinkPressedElsewhere);
  Pointer(kInfoRelease, nullptr, ShortPoint{700, 500});
  EXPECT_EQ(FirstInfoPopup(), p);
  // The segment's popup is still first and has no successor, so the release opened nothing.
  EXPECT_EQ(p->nextPopup, nullptr);
  // Back on the link the release opens the point's popup.
  Pointer(kInfoPress, nullptr, onLink);
  Pointer(kInfoDrag, nullptr, ShortPoint{700, 500});
  Pointer(kInfoDrag, nullptr, onLink);
  EXPECT_EQ(CurrentPopupHover().mode, kLinkPressed);
  Pointer(kInfoRelease, nullptr, onLink);
  ASSERT_NE(FirstInfoPopup(), nullptr);
  EXPECT_EQ(FirstInfoPopup()->object, a);
}

TEST_F(PopupLinks, TheThirdClickOnEmptySpaceShowsHelpOncePerRun) {
  const ShortPoint empty{700, 500};
  // The first series counts up to the help on its third click. The second repeats the same three
  // clicks and must stay silent, because the help has been shown.
  for (int series = 0; series < 2; ++series) {
    Click(nullptr, empty);
    Click(nullptr, empty);
    EXPECT_FALSE(PopupsExist());
    Click(nullptr, empty);
    if (series == 0) {
      ASSERT_TRUE(PopupsExist());
      EXPECT_EQ(FirstInfoPopup()->kind, kPopupHelp);
      // Closed so that PopupsExist in the second series can only report a new popup.
      CloseHotSpotPopups(true);
    } else {
      EXPECT_FALSE(PopupsExist());
    }
  }
}

TEST_F(PopupLinks, AnEmptySketchShowsTheFirstHelpAtOnce) {
  // With its three objects hidden the sketch counts as empty, and the first click brings the help
  // that otherwise takes three.
  for (GObj* obj : {a, b, ab}) obj->hidden = 1;
  Click(nullptr, ShortPoint{700, 500});
  ASSERT_TRUE(PopupsExist());
  EXPECT_EQ(FirstInfoPopup()->kind, kPopupHelp);
  CloseHotSpotPopups(true);
  Click(nullptr, ShortPoint{700, 500});
  EXPECT_FALSE(PopupsExist());
  for (GObj* obj : {a, b, ab}) obj->hidden = 0;
}

TEST_F(PopupLinks, APopupGoesWithItsObjectAndAMovedPointLosesItsTail) {
  Click(a, At(a));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->tracking);
  EXPECT_EQ(p->tail.x, At(a).x);
  Drag(a, 400, 400, {a, ab});
  // The order matters: the anchor check compares against screen rectangles, so these are brought
  // up to date after the drag and before TrackPopupAnchors.
  EnsureScreenGeometry(*sketch);
  TrackPopupAnchors();
  EXPECT_FALSE(p->tracking);
  // Losing the tail leaves the popup open; only the loss of its object closes it.
  NotifyObjectGone(*sketch, a);
  EXPECT_FALSE(PopupsExist());
}

TEST_F(PopupLinks, TheMenuRowsCarryTheTextsAndTheModesCheckMark) {
  Click(ab, At(ab));
  InfoPopup* p = FirstInfoPopup();
  ASSERT_NE(p, nullptr);
  const std::vector<PopupMenuRow> rows = PopupMenuRows(p);
  ASSERT_EQ(rows.size(), std::size(kPopupMenuEntries));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].entry, kPopupMenuEntries[i]);
    // Rows with a negative entry have no text in the list, so only their place in the order is
    // checked.
    if (rows[i].entry >= 0) {
      EXPECT_EQ(rows[i].text, u"entry " + std::u16string(1, u'0' + rows[i].entry));
    }
    // Entry 4 is the one checked in a fresh popup. Running entry 5 changes the mode, and the check
    // mark follows the mode.
    EXPECT_EQ(rows[i].checked, rows[i].entry == 4);
  }
  RunPopupMenuEntry(p, 5);
  EXPECT_EQ(p->mode, kPopupDescribeChildren);
  EXPECT_EQ(CheckedPopupMenuEntry(p), 5);
}

}  // namespace
}  // namespace vel

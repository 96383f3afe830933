// Action buttons: the file record, perform rules, series, run counts,
// toggling, shortcuts and page links, with a recording environment in
// place of the motions, pages and views.
#include "interaction/action_button.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document/file_string.h"
#include "engine/hide.h"
#include "engine/little_endian.h"
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "fakes/scoped_service.h"
#include "interaction/action_button_codec.h"
#include "interaction/action_button_environment.h"
#include "interaction_fixture.h"

namespace vel::testing {
namespace {

constexpr int32_t kUtf16 = kUtf16CodePageIndex;

// Records which buttons started motions; a started button runs until the
// test ends its motions (release) or the button stops them.
class RecordingEnvironment : public ButtonEnvironment {
 public:
  std::vector<GObj*> started;
  std::vector<GObj*> stopped;
  int32_t ticks = 0;
  Status moveResult = kStatusOk;

  Status StartMoveMotions(GObj* button, const std::vector<std::pair<ObjRef, ObjRef>>&, int32_t,
                          bool) override {
    started.push_back(button);
    if (moveResult == kStatusOk) AcquireButtonRun(button);
    return moveResult;
  }
  int32_t StartAnimateMotions(GObj* button, const std::vector<ObjRef>& targets,
                              std::vector<uint8_t>*, Status* code) override {
    *code = kStatusOk;
    started.push_back(button);
    for (size_t i = 0; i < targets.size(); ++i) AcquireButtonRun(button);
    return static_cast<int32_t>(targets.size());
  }
  void StopMotionsOfButton(GObj* button) override {
    stopped.push_back(button);
    while (IsButtonRunning(button)) ReleaseButtonRun(button);
  }
  void SetUserCaption(GObj*, const std::u16string& caption) override {
    captions.push_back(caption);
  }
  std::vector<std::u16string> captions;
  // A paused sketch: the tick moves nothing.
  void RunFrameTick() override { ++ticks; }
};

class CaptionList : public CommandServices {
 public:
  int32_t LoadListString(int32_t list, int32_t item, char16_t* out, int32_t capacity) override {
    static const std::u16string entries[] = {
        u"隐藏^A",     u"显示^A",       u"动画",     u"动画^A",       u"移动^A",
        u"移动^A →^B", u"滚动",         u"链接",     u"链接到^A",     u"^A",
        u"",           u"系列^A个动作", u"系列动作", u"顺序^A个动作", u" 到 ",
        u"听到^A",     u"听到^A 和^B",  u"隐藏",     u"显示",         u"隐藏(&H)",
        u"显示(&S)"};
    out[0] = 0;
    if (list != 18 || item < 0 || item >= 21) return 0;
    const std::u16string& s = entries[item];
    const auto n = static_cast<int32_t>(std::min<size_t>(s.size(), capacity - 1));
    std::copy(s.begin(), s.begin() + n, out);
    out[n] = 0;
    return n;
  }
};

class Toggles : public ActionButtonServices {
 public:
  void SyncDependentHideShowButtons(GObj* obj) override { vel::SyncDependentHideShowButtons(obj); }
};

class ActionButtonTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    InstallActionButtonClass();
    InstallButtonEnvironment(&env);
    captionScope.emplace(&captions);
    toggleScope.emplace(&toggles);
    SetButtonStringCodec({&EncodeFileString, &DecodeFileString});
  }
  void TearDown() override {
    ForgetButtonSchedule(sketch);
    toggleScope.reset();
    captionScope.reset();
    InstallButtonEnvironment(nullptr);
    InteractionFixture::TearDown();
  }
  ActionButton* Make(int32_t type, std::vector<GObj*> targets, bool singlePage = true) {
    ButtonCreateOptions options;
    options.recordUndo = false;
    options.singlePageDocument = singlePage;
    options.linkedPageId = 0x8123;
    ActionButton* b = CreateActionButton(type, targets, options);
    EXPECT_NE(b, nullptr);
    return b;
  }
  ActionButton* Series(std::vector<GObj*> actions, uint16_t flags, uint16_t delay) {
    ActionButton* s = Make(kButtonSeries, std::move(actions));
    s->flags = flags;
    s->word2 = delay;
    return s;
  }
  RecordingEnvironment env;
  CaptionList captions;
  Toggles toggles;
  std::optional<fakes::ScopedService<CommandServices>> captionScope;
  std::optional<fakes::ScopedService<ActionButtonServices>> toggleScope;
};

TEST_F(ActionButtonTest, RecordRoundTripKeepsEveryField) {
  struct Case {
    int32_t type;
    uint16_t flags;
    uint16_t word2;
    int32_t extra;
    const char16_t* address;
  };
  const Case cases[] = {{kButtonHide, 7, 0, 3, nullptr},
                        {kButtonMove, 2, 1, 0, nullptr},
                        {kButtonSeries, 0x21, 600, 12, nullptr},
                        {kButtonWebLink, 0, 0, 0, u"https://example.org/页"},
                        {kButtonWebLink, 0, 0, 0, u"abc"}};
  for (const Case& c : cases) {
    ActionButton* b = Make(kButtonHide, {Pt(1, 1)});
    b->type = c.type;
    b->flags = c.flags;
    b->word2 = c.word2;
    b->extra = c.extra;
    if (c.address != nullptr) {
      const std::u16string a(c.address);
      b->text = new char16_t[a.size() + 1];
      std::copy(a.begin(), a.end(), b->text);
      b->text[a.size()] = 0;
    }
    b->screenRect.left = -17;
    b->screenRect.top = 250;
    std::vector<uint8_t> record;
    ASSERT_EQ(WriteButtonRecord(b, kUtf16, false, &record), kStatusOk);
    EXPECT_EQ(record.size() % 4, 0u);
    EXPECT_EQ(le::Get32(record.data()), 0x906u);
    EXPECT_EQ(le::Get32(record.data() + 4), record.size());
    ButtonCreation read;
    ASSERT_EQ(ReadButtonRecord(record.data(), static_cast<int32_t>(record.size()), kUtf16, &read),
              kStatusOk);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.flags, c.flags);
    EXPECT_EQ(read.word2, c.word2);
    EXPECT_EQ(read.extra, c.extra);
    EXPECT_EQ(read.left, -17);
    EXPECT_EQ(read.top, 250);
    EXPECT_EQ(read.text != nullptr ? std::u16string(read.text) : std::u16string(),
              c.address != nullptr ? std::u16string(c.address) : std::u16string());
    delete[] read.text;
  }
}

TEST_F(ActionButtonTest, MalformedRecordsGiveCodesWithoutReadingPastTheEnd) {
  ActionButton* b = Make(kButtonWebLink, {});
  b->text = new char16_t[4]{u'a', u'b', u'c', 0};
  std::vector<uint8_t> good;
  ASSERT_EQ(WriteButtonRecord(b, kUtf16, false, &good), kStatusOk);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Status expected;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the fields", std::vector<uint8_t>(good.begin(), good.begin() + 8),
                   kStatusMalformed});
  auto longLength = good;
  le::Put32(longLength.data() + 4, 5000);
  cases.push_back({"length past the data", longLength, kStatusMalformed});
  auto tinyHeader = good;
  le::Put32(tinyHeader.data() + 8, 4);
  cases.push_back({"header below 12", tinyHeader, kStatusMalformed});
  // A header so long that adding the fields to it wraps around.
  auto hugeHeader = good;
  le::Put32(hugeHeader.data() + 8, 0xfffffff8u);
  cases.push_back({"header wrapping past the end", hugeHeader, kStatusMalformed});
  auto badType = good;
  le::Put16(badType.data() + 12, 10);
  cases.push_back({"type 10", badType, kStatusUnknownCode});
  // The address claims more bytes than the record holds.
  auto longText = good;
  le::Put16(longText.data() + 24, 400);
  cases.push_back({"address past the record", longText, kStatusMalformed});
  for (const Case& c : cases) {
    ButtonCreation read;
    EXPECT_EQ(ReadButtonRecord(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), kUtf16, &read),
              c.expected)
        << c.what;
    delete[] read.text;
  }
  // A longer header is read with a warning; its fields start after it.
  std::vector<uint8_t> wide(good.size() + 4, 0);
  std::copy(good.begin(), good.begin() + 12, wide.begin());
  std::copy(good.begin() + 12, good.end(), wide.begin() + 16);
  le::Put32(wide.data() + 4, static_cast<uint32_t>(wide.size()));
  le::Put32(wide.data() + 8, 16);
  ButtonCreation read;
  EXPECT_EQ(ReadButtonRecord(wide.data(), static_cast<int32_t>(wide.size()), kUtf16, &read),
            kStatusLongRecord);
  EXPECT_EQ(read.type, kButtonWebLink);
  ASSERT_NE(read.text, nullptr);
  EXPECT_EQ(std::u16string(read.text), u"abc");
  delete[] read.text;
}

TEST_F(ActionButtonTest, OlderFormIsTheBareBlockAndRefusesNewerKinds) {
  ActionButton* b = Make(kButtonScroll, {Pt(5, 5)});
  std::vector<uint8_t> record;
  ASSERT_EQ(WriteButtonRecord(b, kUtf16, true, &record), kStatusOk);
  ASSERT_EQ(record.size(), 12u);
  ButtonCreation read;
  ASSERT_EQ(ReadButtonRecord(record.data(), 12, kUtf16, &read), kStatusOk);
  EXPECT_EQ(read.type, kButtonScroll);
  b->type = kButtonSeries;
  EXPECT_EQ(WriteButtonRecord(b, kUtf16, true, &record), kStatusNotInVersion);
}

TEST_F(ActionButtonTest, CreationDefaults) {
  // One page: a page link has nowhere to go and links to an address.
  EXPECT_EQ(Make(kButtonPageLink, {}, true)->type, kButtonWebLink);
  ActionButton* link = Make(kButtonPageLink, {}, false);
  EXPECT_EQ(link->type, kButtonPageLink);
  EXPECT_EQ(link->state, 0x8123u);
  // A series ending with a page link runs one after another without delay.
  ActionButton* toPage = Series({Make(kButtonHide, {Pt(1, 1)}), link}, 0, 0);
  ActionButton* series = Make(kButtonSeries, {Make(kButtonHide, {Pt(1, 1)}), link});
  EXPECT_EQ(series->flags & kSeriesSequential, kSeriesSequential);
  EXPECT_EQ(series->word2, 0);
  ActionButton* plain = Make(kButtonSeries, {toPage});
  EXPECT_EQ(plain->flags & kSeriesSequential, 0);
  EXPECT_EQ(plain->word2, kSeriesDefaultDelay);
  EXPECT_EQ(Make(kButtonMove, {Pt(1, 1), Pt(2, 2)})->flags, 1);
  EXPECT_EQ(Make(kButtonHide, {Pt(1, 1)})->flags & kHideShowToggle, kHideShowToggle);
}

TEST_F(ActionButtonTest, ToggleHideShowFollowsTheTargets) {
  GObj* p = Pt(10, 10);
  GObj* q = Pt(20, 20);
  ActionButton* b = Make(kButtonHide, {p, q});
  ASSERT_EQ(PerformButtonAction(b, nullptr), kStatusOk);
  EXPECT_NE(p->hidden, kShown);
  EXPECT_NE(q->hidden, kShown);
  EXPECT_EQ(b->type, kButtonShow);
  ASSERT_EQ(PerformButtonAction(b, nullptr), kStatusOk);
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_EQ(b->type, kButtonHide);
  // One target hidden by other means: the button still hides.
  GObj::SetHidden(p, kHiddenByUser, false);
  EXPECT_EQ(b->type, kButtonHide);
}

TEST_F(ActionButtonTest, UserCaptionsKeepAllButTheirHideShowWord) {
  struct Case {
    std::u16string caption;
    std::u16string expected;  // empty: left as it is
  };
  const Case cases[] = {
      {u"Press me", u""}, {u"隐藏 A", u"显示 A"}, {u"隐藏(&H) A", u"显示(&S) A"}, {u"藏", u""}};
  for (const Case& c : cases) {
    ActionButton* b = Make(kButtonHide, {Pt(1, 1)});
    std::u16string text = c.caption;
    b->label.level = 7;
    b->label.text = text.data();  // not owned: length 0
    env.captions.clear();
    SetHideShowButtonMode(kButtonShow, b);
    EXPECT_EQ(b->type, kButtonShow);
    if (c.expected.empty()) {
      EXPECT_TRUE(env.captions.empty());
    } else {
      EXPECT_EQ(env.captions, (std::vector<std::u16string>{c.expected}));
    }
    b->label.text = nullptr;
  }
}

TEST_F(ActionButtonTest, PressingARunningAnimateButtonStopsIt) {
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1)});
  ASSERT_EQ(PerformButtonAction(b, nullptr), kStatusOk);
  EXPECT_TRUE(IsButtonRunning(b));
  ASSERT_EQ(PerformButtonAction(b, nullptr), kStatusOk);
  EXPECT_FALSE(IsButtonRunning(b));
  EXPECT_EQ(env.started.size(), 1u);
  EXPECT_EQ(env.stopped.size(), 1u);
}

TEST_F(ActionButtonTest, SequentialSeriesRunsActionsInOrderWaitingForEach) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* m3 = Make(kButtonMove, {Pt(5, 5), Pt(6, 6)});
  ActionButton* s = Series({m1, m2, m3}, kSeriesSequential, 0);
  ASSERT_EQ(PerformButtonAction(s, nullptr), kStatusOk);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1}));
  EXPECT_TRUE(IsButtonRunning(s));
  EXPECT_EQ(m1->runner, s->self);
  // m1's motion ends: the next action is due at once, on the next poll.
  ReleaseButtonRun(m1);
  EXPECT_EQ(env.started.size(), 1u);
  PollActionButtons(sketch);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2}));
  ReleaseButtonRun(m2);
  PollActionButtons(sketch);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2, m3}));
  EXPECT_TRUE(IsButtonRunning(s));
  ReleaseButtonRun(m3);
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(PollActionButtons(sketch), 0);
}

TEST_F(ActionButtonTest, SequentialSeriesOfInstantActionsEndsAtOnce) {
  GObj* p = Pt(1, 1);
  ActionButton* hide = Make(kButtonHide, {p});
  ActionButton* show = Make(kButtonShow, {p});
  show->flags = 0;
  hide->flags = 0;
  ActionButton* s = Series({hide, show}, kSeriesSequential, 0);
  ASSERT_EQ(PerformButtonAction(s, nullptr), kStatusOk);
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(PollActionButtons(sketch), 0);
}

TEST_F(ActionButtonTest, SimultaneousSeriesStopsEverythingWhenTheFirstEnds) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* s = Series({m1, m2}, static_cast<uint16_t>(kSeriesStopOnFirstEnd << 4), 0);
  ASSERT_EQ(PerformButtonAction(s, nullptr), kStatusOk);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2}));
  EXPECT_EQ(s->runCount, 2);
  ReleaseButtonRun(m1);
  EXPECT_FALSE(IsButtonRunning(m2));
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(env.stopped, (std::vector<GObj*>{m2}));
}

TEST_F(ActionButtonTest, PressingARunningSeriesStopsItsActions) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* s = Series({m1, m2}, kSeriesSequential, 5);
  PerformButtonAction(s, nullptr);
  ASSERT_TRUE(IsButtonRunning(m1));
  PerformButtonAction(s, nullptr);
  EXPECT_FALSE(IsButtonRunning(m1));
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(PollActionButtons(sketch), 0);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1}));
}

TEST_F(ActionButtonTest, InstantMoveOnAPausedSketchDoesNotHoldTheSeriesForever) {
  ActionButton* m = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  m->flags = kMoveSpeedInstant;
  ActionButton* s = Series({m}, 0, 0);
  ASSERT_EQ(PerformButtonAction(s, nullptr), kStatusOk);
  EXPECT_GT(env.ticks, 0);
  EXPECT_LE(env.ticks, 8);
}

TEST_F(ActionButtonTest, LinksRefuseToRunInsideSeriesWhereTheyCannot) {
  ActionButton* web = Make(kButtonWebLink, {});
  ActionButton* page = Make(kButtonPageLink, {}, false);
  ActionButton* hide = Make(kButtonHide, {Pt(1, 1)});
  EXPECT_EQ(PerformButtonAction(web, Series({web}, kSeriesSequential, 0)), 150);
  EXPECT_EQ(PerformButtonAction(page, Series({page, hide}, kSeriesSequential, 0)), 149);
  EXPECT_EQ(PerformButtonAction(page, Series({hide, page}, 0, 0)), 149);
  // Last of a sequential series: the page is looked up (gone here).
  EXPECT_EQ(PerformButtonAction(page, Series({hide, page}, kSeriesSequential, 0)), 400);
  EXPECT_EQ(PerformButtonAction(web, nullptr), 403);
}

TEST_F(ActionButtonTest, ShortcutPrefersTheExactCase) {
  GObj* p = Pt(1, 1);
  GObj* q = Pt(2, 2);
  ActionButton* upper = Make(kButtonHide, {p});
  ASSERT_TRUE(SetButtonShortcutKey(u'A', upper));
  EXPECT_FALSE(SetButtonShortcutKey(u'+', upper));
  // Only the capital exists: the small letter presses it.
  EXPECT_TRUE(PerformShortcutKey(u'a'));
  EXPECT_NE(p->hidden, kShown);
  ActionButton* lower = Make(kButtonHide, {q});
  SetButtonShortcutKey(u'a', lower);
  GObj::SetHidden(p, kShown, false);
  EXPECT_TRUE(PerformShortcutKey(u'a'));
  EXPECT_NE(q->hidden, kShown);
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_FALSE(PerformShortcutKey(u'z'));
}

TEST_F(ActionButtonTest, PageLinksBecomeIndexesAndComeBack) {
  ActionButton* link = Make(kButtonPageLink, {}, false);
  link->state = 0x8003;
  const auto indexOf = [](uint16_t id, void*) { return id == 0x8003 ? 2 : -1; };
  const auto idAt = [](int32_t index, void*) -> uint16_t { return index == 2 ? 0x8003 : 0; };
  RemapButtonPageLinks(sketch, true, indexOf, idAt, nullptr);
  EXPECT_EQ(link->flags, 2);
  link->state = 0;
  RemapButtonPageLinks(sketch, false, indexOf, idAt, nullptr);
  EXPECT_EQ(link->state, 0x8003u);
  // An unknown id keeps the old number.
  link->state = 0x8999;
  RemapButtonPageLinks(sketch, true, indexOf, idAt, nullptr);
  EXPECT_EQ(link->flags, 2);
}

TEST_F(ActionButtonTest, DefaultCaptions) {
  GObj* p = Pt(1, 1);
  int32_t level = 0;
  EXPECT_EQ(ActionButtonDefaultCaption(Make(kButtonScroll, {p}), 256, &level), u"滚动");
  EXPECT_EQ(level, 4);
  ActionButton* s = Series({Make(kButtonScroll, {p}), Make(kButtonScroll, {p})}, 0, 0);
  EXPECT_EQ(ActionButtonDefaultCaption(s, 256, &level), u"系列2个动作");
  EXPECT_EQ(level, 6);
  s->flags = kSeriesSequential;
  EXPECT_EQ(ActionButtonDefaultCaption(s, 256, &level), u"顺序2个动作");
  ActionButton* web = Make(kButtonWebLink, {});
  web->text = new char16_t[6]{u'h', u't', u't', u'p', u':', 0};
  EXPECT_EQ(ActionButtonDefaultCaption(web, 256, &level), u"http:");
  EXPECT_EQ(ActionButtonDefaultCaption(web, 4, &level), u"链接");
}

TEST_F(ActionButtonTest, FaceLayoutAndHitTest) {
  ActionButton* b = Make(kButtonScroll, {Pt(1, 1)});
  b->screenRect = ShortRect{100, 50, 100, 50};
  LayoutButtonFace(b, 40, 12);
  // Metrics: strip 5, insets 3 and 1, offset 0, extra and margins 1.
  EXPECT_EQ(b->faceRight, 40 + 6 + 5 + 1);
  EXPECT_EQ(b->faceBottom, 1 + 1 + 12);
  EXPECT_EQ(b->screenRect.right, 100 + 52 + 1);
  EXPECT_EQ(b->screenRect.bottom, 50 + 14 + 1);
  EXPECT_TRUE(HitTestButtonFace(b, At(105, 51)));
  EXPECT_TRUE(HitTestButtonFace(b, At(152, 64)));
  EXPECT_FALSE(HitTestButtonFace(b, At(104, 55)));
  EXPECT_FALSE(HitTestButtonFace(b, At(153, 55)));
}

}  // namespace
}  // namespace vel::testing

// Information popups opened over an empty sketch: found at their balloon,
// faded out after a press elsewhere on the fake clock, and resized by the
// menu's size entries.
#include <gtest/gtest.h>

#include "engine/base/string_list.h"
#include "engine/runtime/clock.h"
#include "engine/services/command_services.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "layout_fixture.h"
#include "text/info_popups.h"

namespace vel {
namespace {

// Takes help popups through opening, hit finding, fading and resizing on a clock that stands still
// until a test adds to `g_ms`. Now feeds that variable to the fake clock, and HelpStrings supplies
// the help text. An animation step is therefore a pair: advance `g_ms`, then call
// AnimateHotSpotPopups. SetUp puts the time back to 5000 for each test.
int64_t g_ms = 0;
int64_t Now() {
  return g_ms;
}

// Help text 0 of StringList::InfoPopup as a one-run template.
class HelpStrings : public CommandServices {
 public:
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    const std::u16string text = u"<T'Click an object to learn about it.'>";
    // The text is handed out only if its closing zero fits too, so the capacity must exceed its
    // length. Otherwise the result is 0 and `out` stays untouched.
    if (list != StringList::InfoPopup || item != 0 || capacity <= static_cast<int32_t>(text.size()))
      return 0;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return static_cast<int32_t>(text.size());
  }
};

class InfoPopups : public testing_text::LayoutFixture {
 protected:
  HelpStrings strings;
  // Declared after `strings`, so it is destroyed before the object it points to.
  fakes::ScopedService<CommandServices> stringsInstalled{&strings};

  void SetUp() override {
    LayoutFixture::SetUp();
    g_ms = 5000;
    fakes::UseClock(2, 1000, &Now);
  }
  void TearDown() override {
    // The resizing test ends with its popup still in closing mode, so what is left open is closed
    // here, before the fixture frees the drawing surface.
    CloseHotSpotPopups(true);
    LayoutFixture::TearDown();
  }
};

TEST_F(InfoPopups, AHelpPopupFadesAfterAPressElsewhereAndGoes) {
  InfoPopup* p = OpenInfoPopup(nullptr, ScreenPoint{100, 100}, kPopupHelp, 0, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(FindPopupAt(ShortPoint{static_cast<int16_t>((p->rect.left + p->rect.right) / 2),
                                   static_cast<int16_t>((p->rect.top + p->rect.bottom) / 2)}),
            p);
  StartClosingAllPopups();
  // Nine steps of 300 ms bring the opacity to 0.1; the tenth, at 3000 ms, removes the popup. After
  // that `p` must not be read, so the last check asks only PopupsExist.
  for (int i = 0; i < 9; ++i) {
    g_ms += 300;
    EXPECT_TRUE(AnimateHotSpotPopups());
  }
  EXPECT_FLOAT_EQ(p->fade.opacity, 0.1f);
  g_ms += 300;
  AnimateHotSpotPopups();
  EXPECT_FALSE(PopupsExist());
}

TEST_F(InfoPopups, LargerTextAnimatesTowardTheNewSharedSize) {
  InfoPopup* p = OpenInfoPopup(nullptr, ScreenPoint{100, 100}, kPopupHelp, 0, nullptr);
  ASSERT_NE(p, nullptr);
  const int32_t from = p->size;
  RunPopupMenuEntry(p, 7);
  const int32_t to = LargerPopupTextSize(from);
  // The shared size is checked before any animation step, the popup's own size only once the loop
  // has run the animation out.
  EXPECT_EQ(SharedPopupTextSize(), to);
  while (AnimateHotSpotPopups()) g_ms += 75;
  EXPECT_EQ(p->size, to);
  RunPopupMenuEntry(p, 8);
  EXPECT_EQ(SharedPopupTextSize(), SmallerPopupTextSize(to));
  while (AnimateHotSpotPopups()) g_ms += 75;
  RunPopupMenuEntry(p, 3);
  EXPECT_EQ(p->mode, kPopupClosing);
  EXPECT_EQ(CheckedPopupMenuEntry(p), -1);
}

}  // namespace
}  // namespace vel

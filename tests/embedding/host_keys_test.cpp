// The control's keys against a recording target, the page-tab hit test and
// the floating toolbar's edge rules.
#include "embedding/host_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// Each override appends one line made of a word and, where there is one, the argument, so
// comparing the whole log checks which calls came, how often and in what order.
struct RecordingTarget : HostKeyTarget {
  std::vector<std::string> log;
  void ToggleFullScreen() override { log.push_back("fullscreen"); }
  void ToggleShow() override { log.push_back("show"); }
  void ToggleMenu() override { log.push_back("menu"); }
  void ToggleTool() override { log.push_back("tool"); }
  void ScrollKey(int32_t key) override { log.push_back("scroll " + std::to_string(key)); }
  void PageDigit(int32_t key) override { log.push_back("digit " + std::to_string(key)); }
  void PageKey(int32_t step) override { log.push_back("pagekey " + std::to_string(step)); }
  void ProgramCommand(uint32_t command) override {
    log.push_back("command " + std::to_string(command));
  }
  void SlideCommand(uint32_t command) override {
    log.push_back("slide " + std::to_string(command));
  }
};

// `consumed` is the expected return value and is independent of `actions`. Page Down (34) without
// modifiers acts but returns false; with both modifiers and no document it returns true and does
// nothing.
struct KeyCase {
  int32_t key;
  bool ctrl;
  bool alt;
  bool documentOpen;
  bool consumed;
  std::vector<std::string> actions;
};

TEST(HostKeys, TableOfKeys) {
  // Keypad codes 97 to 105 arrive 48 lower, as 49 to 57, so 101 becomes 53. The zeros, 48 and 96,
  // lie just below those ranges and are passed on. Key 83 acts with Ctrl alone while 77 needs Ctrl
  // and Alt together.
  const std::vector<KeyCase> cases = {
      {32, true, true, true, true, {"fullscreen"}},
      {34, true, true, true, true, {"slide 65929"}},
      {33, true, true, true, true, {"slide 65930"}},
      // No document: the slide keys are used up and do nothing.
      {34, true, true, false, true, {}},
      {33, true, true, false, true, {}},
      {37, true, true, true, true, {"scroll 37"}},
      {40, true, true, true, true, {"scroll 40"}},
      {72, true, true, true, true, {"show"}},
      {77, true, true, true, true, {"menu"}},
      {84, true, true, true, true, {"tool"}},
      {49, true, true, true, true, {"digit 49"}},
      {57, true, true, true, true, {"digit 57"}},
      // Keypad digits count as the digits: keypad 5 is the fifth page.
      {101, true, true, true, true, {"digit 53"}},
      {97, true, true, true, true, {"digit 49"}},
      {105, true, true, true, true, {"digit 57"}},
      // Not in the table: passed on.
      {48, true, true, true, false, {}},
      {65, true, true, true, false, {}},
      {96, true, true, true, false, {}},
      // Without both Ctrl and Alt.
      {34, false, false, true, false, {"pagekey 1"}},
      {33, false, false, true, false, {"pagekey -1"}},
      {34, true, false, true, false, {"pagekey 1"}},
      {83, true, false, true, true, {"command 36868"}},
      {83, false, false, true, false, {}},
      {83, false, true, true, false, {}},
      {77, true, false, true, false, {}},
      {77, false, true, true, false, {}},
      {32, false, false, true, false, {}},
      {53, false, false, true, false, {}},
  };
  for (const KeyCase& c : cases) {
    // A fresh target per row keeps one key's actions out of the next comparison.
    RecordingTarget target;
    EXPECT_EQ(HandleHostKey(target, c.key, c.ctrl, c.alt, c.documentOpen), c.consumed)
        << "key " << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
    EXPECT_EQ(target.log, c.actions) << "key " << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
  }
}

// Ties the key list to the handler: a key added to the list but unknown to HandleHostKey fails
// here. The document counts as open because the slide keys log nothing without one.
TEST(HostKeys, EveryGrabbedKeyIsHandled) {
  for (int32_t key : CtrlAltHostKeys()) {
    RecordingTarget target;
    EXPECT_TRUE(HandleHostKey(target, key, true, true, true)) << key;
    EXPECT_EQ(target.log.size(), 1u) << key;
  }
}

TEST(PageTabs, HitTestIsStrict) {
  // These are right edges. A page lies strictly between the edge before it (0 for the first) and
  // its own: 61 is between 60 and 130 and gives page 1, while 130 itself belongs to neither
  // neighbour.
  const std::vector<int32_t> edges = {60, 130, 200};
  struct Case {
    int32_t x;
    std::optional<int32_t> page;
  };
  const std::vector<Case> cases = {
      {0, std::nullopt},
      {1, 0},
      {59, 0},
      {60, std::nullopt},
      {61, 1},
      {129, 1},
      {130, std::nullopt},
      {131, 2},
      {199, 2},
      {200, std::nullopt},
      {500, std::nullopt},
      {-5, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PageAt(edges, c.x), c.page) << c.x;
}

TEST(PageTabs, OnePageOrNoneGivesNothing) {
  EXPECT_EQ(PageAt({}, 10), std::nullopt);
  // 10 is left of the edge at 80, yet a single tab still gives no page.
  EXPECT_EQ(PageAt({80}, 10), std::nullopt);
  // A tab of no width is never hit; the one after it still is.
  EXPECT_EQ(PageAt({50, 50, 90}, 50), std::nullopt);
  // Page 1 spans 50 to 50 and holds no point, but it keeps its index, so 51 gives page 2 and not
  // 1.
  EXPECT_EQ(PageAt({50, 50, 90}, 51), 2);
}

// A twip is 1/1440 inch, so the result is twips * dpi / 1440: 40 at 96 dpi is 2.67 and becomes 3,
// and 40 at 144 dpi is exactly 4.
TEST(FloatingToolbar, TwipsAtTheScreensResolution) {
  EXPECT_EQ(TwipsToPixels(40, 96), 3);
  EXPECT_EQ(TwipsToPixels(40, 144), 4);
  EXPECT_EQ(TwipsToPixels(10, 96), 1);  // never nothing
  EXPECT_EQ(TwipsToPixels(1440, 120), 120);
  EXPECT_EQ(TwipsToPixels(40, 0), 3);  // an unknown resolution reads as 96
}

// A hidden toolbar leaves `strip` pixels on the screen: at the top, y is 3 - 68 = -65. A shown one
// reaches `overlap` pixels past the edge: at the right, x is 1280 - 310 + 1 = 971. The first case
// also touches the right edge (970 + 310 = 1280), but just y changes, so the top rule goes before
// the right one.
TEST(FloatingToolbar, EdgeRules) {
  const int32_t sw = 1280;
  const int32_t strip = 3;
  const int32_t overlap = 1;
  struct Case {
    const char* what;
    ToolbarRect window;
    int32_t px, py;
    ToolbarRect expected;
    bool show;
  };
  const std::vector<Case> cases = {
      {"above the top: slides to the top strip",
       {970, -68, 310, 68},
       10,
       500,
       {970, 3 - 68, 310, 68},
       false},
      {"at the top: hides upwards", {500, 4, 310, 68}, 10, 500, {500, 3 - 68, 310, 68}, false},
      {"at the right edge: hides to the right",
       {968, 300, 310, 68},
       10,
       10,
       {1280 - 3, 300, 310, 68},
       false},
      {"in the middle: stays", {400, 300, 310, 68}, 10, 10, {400, 300, 310, 68}, false},
      {"at the left edge: hides to the left",
       {4, 300, 310, 68},
       900,
       10,
       {3 - 310, 300, 310, 68},
       false},
      {"pointer in the top strip: comes down",
       {970, -65, 310, 68},
       1000,
       1,
       {970, -1, 310, 68},
       true},
      {"pointer in the left strip: comes out",
       {-307, 300, 310, 68},
       1,
       320,
       {-1, 300, 310, 68},
       true},
      {"pointer in the right strip: comes out",
       {1277, 300, 310, 68},
       1278,
       320,
       {1280 - 310 + 1, 300, 310, 68},
       true},
      {"pointer on it in the middle: shown where it is",
       {400, 300, 310, 68},
       500,
       320,
       {400, 300, 310, 68},
       true},
      // The edge of the window is not inside it.
      {"pointer on its border: hides", {500, 0, 310, 68}, 500, 30, {500, 3 - 68, 310, 68}, false},
  };
  for (const Case& c : cases) {
    const ToolbarPlacement placement =
        PlaceFloatingToolbar(c.window, c.px, c.py, sw, strip, overlap);
    EXPECT_EQ(placement.rect, c.expected) << c.what;
    EXPECT_EQ(placement.show, c.show) << c.what;
  }
}

}  // namespace
}  // namespace vel

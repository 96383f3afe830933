/*
 * Sends Qt mouse, key and focus events to a real view and checks what comes out at the engine's
 * side. One recorder stands in for both the pointer machine and the sketch's key input, so a test
 * can compare the calls, their order and the sketch passed with each. The fixture installs the
 * recorder and a host with a fixed scroll range, opens the view and scrolls it down by 40. The
 * remaining tests cover the key table, the set of held arrow keys and the switch of the displayed
 * sketch on focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "interaction/keyboard_host.h"
#include "interaction/pointer_input.h"
#include "view/sketch_key_codes.h"
#include "view/view_host.h"
#include "view/view_registry.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

struct PointerCall {
  char kind;  // 'm'ove, 'd'own, 'u'p, 'c' double click
  int32_t flags;
  int16_t x;
  int16_t y;
  bool operator==(const PointerCall&) const = default;
};

// The pointer and the keys typed on the sketch.
class RecordingInput : public PointerInput, public SketchKeyInput {
 public:
  void OnPointerMove(Sketch* s, int32_t f, ScreenPoint p) override { Add(s, 'm', f, p); }
  void OnPointerDown(Sketch* s, int32_t f, ScreenPoint p) override { Add(s, 'd', f, p); }
  void OnPointerUp(Sketch* s, int32_t f, ScreenPoint p) override { Add(s, 'u', f, p); }
  void OnPointerDoubleClick(Sketch* s, int32_t f, ScreenPoint p) override { Add(s, 'c', f, p); }
  void OnSketchChar(Sketch* s, char16_t ch) override {
    chars.push_back(ch);
    given.push_back(s);
  }
  void TranslateSketchKey(Sketch* s, int32_t key) override {
    keys.push_back(key);
    given.push_back(s);
  }
  // Reports each code as handled, whatever it is.
  bool HandleSketchKey(Sketch* s, bool shift, int32_t code) override {
    sketchKeys.emplace_back(shift, code);
    given.push_back(s);
    return true;
  }
  // The four pointer overrides all end here, so calls keeps them in one sequence and a move before
  // a press can be told from one after it. Each call adds one entry to given, as the key overrides
  // do, which lets a test check its length as well as its content.
  void Add(Sketch* s, char kind, int32_t flags, ScreenPoint p) {
    calls.push_back({kind, flags, p.x, p.y});
    given.push_back(s);
  }
  std::vector<PointerCall> calls;
  // The sketch each event was sent with.
  std::vector<Sketch*> given;
  std::u16string chars;
  std::vector<int32_t> keys;
  std::vector<std::pair<bool, int32_t>> sketchKeys;
};

// The range is fixed at 2000 by 1500 whatever the sketch holds, so the vertical bar has room to
// stand at 40 even though the triangle is small.
class WideHost : public ViewHost {
 public:
  ShortRect ScrollRange(Sketch*, double, double) override { return ShortRect{0, 0, 2000, 1500}; }
};

class ViewInput : public ViewScene {
 protected:
  void SetUp() override {
    ViewScene::SetUp();
    // The recorder and the host are put in place before OpenView, so the view has them from the
    // start. Both are handed over by address and belong to the fixture.
    viewPointer = &input;
    ProgramModules().Service<SketchKeyInput>().Install(&input);
    ProgramModules().Service<ViewHost>().Install(&host);
    BuildTriangle();
    OpenView();
    // With the view scrolled by 40, a click at window y 20 must arrive as sketch y 60. The
    // expected coordinates of the pointer test depend on this value.
    view->verticalScrollBar()->setValue(40);
    input.calls.clear();
  }
  RecordingInput input;
  WideHost host;
};

TEST_F(ViewInput, PressesReachThePointerMachineInSketchCoordinates) {
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
  EXPECT_TRUE(view->AltScrolling());
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
  QTest::mousePress(view->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(7, 8));
  QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(7, 8));
  // A left press is expected as a move and then a down at the same point, so the pointer machine
  // knows the position before the button. The right press arrives as a down alone and its release
  // as no call at all, though ReleaseCount below still counts it as the third. Alt gives 0x10 on
  // the move and the down, but the up carries 0 even with Alt still held.
  const std::vector<PointerCall> expected = {
      {'m', 0, 10, 60},   {'d', 0, 10, 60}, {'u', 0, 10, 60},    {'m', 0x10, 5, 45},
      {'d', 0x10, 5, 45}, {'u', 0, 5, 45},  {'d', 0x127, 7, 48},
  };
  EXPECT_EQ(input.calls, expected);
  EXPECT_EQ(input.given, std::vector<Sketch*>(expected.size(), sketch));
  EXPECT_FALSE(view->AltScrolling());
  EXPECT_EQ(view->ReleaseCount(), 3);
  EXPECT_EQ(ActiveSketchView(sketch), view.get());
}

TEST_F(ViewInput, TypedCharactersAndControlKeysGoTheirWays) {
  QTest::keyClicks(view.get(), QStringLiteral("ab"));
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  QTest::keyClick(view.get(), Qt::Key_Left);
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::AltModifier);
  QTest::keyClick(view.get(), Qt::Key_PageDown);
  QTest::keyClick(view.get(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_F5);
  EXPECT_EQ(input.chars, u"ab");
  // In typing order: Backspace 6, Left 2, Alt+Right 14, Page Down 20, Shift+Return 8. Alt selects
  // a different code (plain Right is 3), while Shift keeps the code and sets the flag.
  const std::vector<std::pair<bool, int32_t>> expected = {
      {false, 6}, {false, 2}, {false, 14}, {false, 20}, {true, 8}};
  EXPECT_EQ(input.sketchKeys, expected);
  // Characters and keys alike carry the view's sketch, the translated keys
  // too.
  EXPECT_EQ(input.given, std::vector<Sketch*>(2 + expected.size() + input.keys.size(), sketch));
  // A key without a sketch code goes to the shell's translation.
  std::vector<int32_t> others;
  // QTest sends a press of the modifier key itself before the key it modifies, so Shift and Alt
  // turn up among the translated keys and are dropped before comparing.
  for (int32_t key : input.keys) {
    if (key != Qt::Key_Shift && key != Qt::Key_Alt) others.push_back(key);
  }
  EXPECT_EQ(others, std::vector<int32_t>{Qt::Key_F5});
}

// The sketch's key table: each key's action plain, with Ctrl and with Alt
// (-1: refused, the key does nothing).
TEST(SketchKeyTable, ThirteenKeysWithTheirCtrlAndAltActions) {
  struct Row {
    int key;
    int32_t plain, ctrl, alt;
  };
  const Row rows[] = {
      {Qt::Key_Backspace, 6, -1, -1}, {Qt::Key_Tab, 9, -1, -1},     {Qt::Key_Return, 8, -1, -1},
      {Qt::Key_Escape, 1, -1, -1},    {Qt::Key_PageUp, 19, -1, -1}, {Qt::Key_PageDown, 20, -1, -1},
      {Qt::Key_End, 12, -1, -1},      {Qt::Key_Home, 11, -1, -1},   {Qt::Key_Left, 2, 18, 13},
      {Qt::Key_Up, 4, -1, 15},        {Qt::Key_Right, 3, 17, 14},   {Qt::Key_Down, 5, -1, 16},
      {Qt::Key_Delete, 7, -1, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SketchKeyCodeOf(row.key, Qt::NoModifier), row.plain) << row.key;
    // Shift never changes the code; it travels beside it as the bool of HandleSketchKey.
    EXPECT_EQ(SketchKeyCodeOf(row.key, Qt::ShiftModifier), row.plain) << row.key;
    EXPECT_EQ(SketchKeyCodeOf(row.key, Qt::ControlModifier), row.ctrl) << row.key;
    EXPECT_EQ(SketchKeyCodeOf(row.key, Qt::AltModifier), row.alt) << row.key;
  }
  // 0 says the key has no place in the table, and such a key goes on to TranslateSketchKey. That
  // differs from -1, where the key is known but swallowed, so the two must not be merged.
  EXPECT_EQ(SketchKeyCodeOf(Qt::Key_F5, Qt::ControlModifier), 0);
}

TEST_F(ViewInput, RefusedKeysReachTheSketchAsNothing) {
  QTest::keyClick(view.get(), Qt::Key_Up, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Delete, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Backspace, Qt::ControlModifier);
  QTest::keyClick(view.get(), Qt::Key_Left, Qt::AltModifier);
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ControlModifier);
  // Of the five clicks only Alt+Left (13) and Ctrl+Right (17) have an action. The three refused
  // ones must leave no trace in sketchKeys, chars or keys; only the modifiers' own presses may
  // appear in keys.
  const std::vector<std::pair<bool, int32_t>> expected = {{false, 13}, {false, 17}};
  EXPECT_EQ(input.sketchKeys, expected);
  EXPECT_TRUE(input.chars.empty());
  for (int32_t key : input.keys) EXPECT_TRUE(key == Qt::Key_Control || key == Qt::Key_Alt) << key;
}

// The arrow keys held are what a running nudge reads: presses set them,
// releases (not the auto-repeat ones) clear them, losing the focus forgets
// them all; a refused one (Ctrl+Up) never counts.
TEST_F(ViewInput, HeldArrowKeysFollowPressesAndReleases) {
  // The held set is read through a free function, not through the view, so it is emptied first to
  // keep earlier key presses out of the result.
  ClearHeldArrowKeys();
  // A refused arrow is not held.
  QTest::keyPress(view.get(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(HeldArrowKeys(), 0u);
  QTest::keyRelease(view.get(), Qt::Key_Up, Qt::ControlModifier);
  QTest::keyPress(view.get(), Qt::Key_Right);
  QTest::keyPress(view.get(), Qt::Key_Down);
  EXPECT_EQ(HeldArrowKeys(), kArrowRight | kArrowDown);
  // The last argument marks the release as an auto-repeat. A key kept down produces such releases
  // while it is still held, and counting them would stop a running nudge.
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(view.get(), &repeatRelease);
  EXPECT_EQ(HeldArrowKeys(), kArrowRight | kArrowDown);
  QTest::keyRelease(view.get(), Qt::Key_Right);
  EXPECT_EQ(HeldArrowKeys(), kArrowDown);
  // Down is still held here. Its release would go to whichever widget has the focus next, so
  // without the reset it would stay set.
  QFocusEvent focusOut(QEvent::FocusOut);
  QApplication::sendEvent(view.get(), &focusOut);
  EXPECT_EQ(HeldArrowKeys(), 0u);
}

// Tab and Shift+Tab stay with the sketch (they select objects) instead of
// moving the focus to another widget.
TEST_F(ViewInput, TabGoesToTheSketchNotToTheFocusChain) {
  QWidget other;
  QLineEdit field(&other);
  other.show();
  view->setFocus();
  QTest::keyClick(view.get(), Qt::Key_Tab);
  // Qt reports Shift+Tab as Key_Backtab, while the next line sends Key_Tab with Shift. Both must
  // arrive as the Tab code with the shift flag set.
  QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ShiftModifier);
  const std::vector<std::pair<bool, int32_t>> expected = {
      {false, kSketchKeyTab}, {true, kSketchKeyTab}, {true, kSketchKeyTab}};
  EXPECT_EQ(input.sketchKeys, expected);
  for (Sketch* given : input.given) EXPECT_EQ(given, sketch);
  // Only the Shift key itself went the other way.
  for (int32_t key : input.keys) EXPECT_EQ(key, Qt::Key_Shift);
  EXPECT_TRUE(input.chars.empty());
}

// Focus makes the view's own sketch the displayed one, whatever
// sketch another view showed before.
TEST_F(ViewInput, FocusDisplaysTheViewsSketchInPlaceOfAnother) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ActivateSketch(other);
  ASSERT_EQ(DisplayedSketch(), other);
  // The event is sent straight to the view, so the test does not depend on the window system
  // granting the focus.
  QFocusEvent focusIn(QEvent::FocusIn);
  QApplication::sendEvent(view.get(), &focusIn);
  EXPECT_EQ(DisplayedSketch(), sketch);
  // Focus again on the shown sketch activates nothing.
  const uint32_t activations = ActivationCount();
  QApplication::sendEvent(view.get(), &focusIn);
  EXPECT_EQ(ActivationCount(), activations);
  // The destroyed sketch is not the displayed one by now, so the display must stay as it is.
  DestroySketch(other);
  EXPECT_EQ(DisplayedSketch(), sketch);
}

}  // namespace
}  // namespace vel::testing

// The check-box and callback nodes of command prompts: the check box's size
// from the font's ascent, its drawing by state, its copies; the callback
// node's drawing hook and box.
#include <gtest/gtest.h>

#include <vector>

#include "layout_fixture.h"
#include "text/text_checkbox.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

using testing_text::BlackStyle;
using testing_text::LayoutFixture;
using testing_text::Tree;

// Each size here is derived from a measured ascent instead of fixed numbers, so the tests hold for
// whatever font the fixture's state resolves to.
class CheckboxNodeTest : public LayoutFixture {
 protected:
  // The ascent of the state's font, as a run measures it.
  int32_t FontAscent() {
    // A one-letter run is laid out in the current state style, so the caller must set state.style
    // before asking.
    Tree run = Laid(u"<T'x'>");
    return run->textAscent;
  }
};

// The side is the ascent rounded up to an even number, split three quarters above the baseline. An
// ascent of 13 gives a = 14, a box ascent of 3 * 14 / 4 = 10 and a descent of 4. Taking the
// descent as the remainder keeps the two summing to a despite the integer division.
TEST_F(CheckboxNodeTest, SizeFollowsTheEvenFontAscent) {
  bool sawOdd = false;
  for (int16_t size : {11, 12, 13, 19, 20, 27}) {
    state.style = BlackStyle(size);
    const int32_t ascent = FontAscent();
    sawOdd = sawOdd || (ascent & 1) != 0;
    const int32_t a = ascent + (ascent & 1);
    Tree box(CheckboxTextNode());
    ASSERT_NE(box, nullptr);
    LayoutText(&state, box.get());
    EXPECT_EQ(box->width, a + kCheckboxTextMargin) << size;
    EXPECT_EQ(box->ascent, 3 * a / 4) << size;
    EXPECT_EQ(box->descent, a - 3 * a / 4) << size;
    EXPECT_EQ(box->caretLength, 1);
  }
  // With even ascents alone, the rounding in a would never be exercised and the loop would prove
  // nothing about it.
  EXPECT_TRUE(sawOdd) << "no size here rounds its ascent up";
}

TEST_F(CheckboxNodeTest, NewBoxIsCheckedAndDrawsItsTick) {
  Tree checked(CheckboxTextNode());
  Tree unchecked(CheckboxTextNode());
  ASSERT_NE(checked, nullptr);
  ASSERT_NE(unchecked, nullptr);
  EXPECT_EQ(CheckboxState(checked.get()), kCheckChecked);
  SetCheckboxState(unchecked.get(), kCheckUnchecked);
  EXPECT_EQ(CheckboxState(unchecked.get()), kCheckUnchecked);
  LayoutText(&state, checked.get());
  LayoutText(&state, unchecked.get());
  const int32_t side = checked->ascent + checked->descent;
  // The checks below cut 3 pixels off each edge, so a smaller box would leave almost no interior
  // to count.
  ASSERT_GT(side, 8);
  // Two boxes side by side: each has its frame, only the checked one ink
  // inside it.
  state.x = 10;
  DrawText(checked.get(), &state, nullptr);
  state.x = 110;
  DrawText(unchecked.get(), &state, nullptr);
  const int top = state.baseline - checked->ascent;
  const int bottom = state.baseline + checked->descent;
  const int inset = 3;
  EXPECT_GT(InkPixels(10 + inset, top + inset, 10 + side - inset, bottom - inset), side / 2);
  EXPECT_EQ(InkPixels(110 + inset, top + inset, 110 + side - inset, bottom - inset), 0);
  // A one-pixel frame around the square covers nearly 4 * side pixels, so 2 * side leaves room for
  // lighter edges.
  EXPECT_GT(InkPixels(110, top, 110 + side, bottom), 2 * side);
  // Nothing in the margin after the frame.
  EXPECT_EQ(InkPixels(110 + side + 1, top, 110 + checked->width, bottom), 0);
}

TEST_F(CheckboxNodeTest, CopiesKeepTheStateAndTheDrawing) {
  Tree box(CheckboxTextNode());
  ASSERT_NE(box, nullptr);
  SetCheckboxState(box.get(), kCheckUnchecked);
  Tree copy(CloneTextNode(box.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CheckboxState(copy.get()), kCheckUnchecked);
  SetCheckboxState(copy.get(), kCheckChecked);
  EXPECT_EQ(CheckboxState(box.get()), kCheckUnchecked);
  LayoutText(&state, copy.get());
  DrawText(copy.get(), &state, nullptr);
  const int side = copy->ascent + copy->descent;
  EXPECT_GT(InkPixels(state.x + 3, state.baseline - copy->ascent + 3, state.x + side - 3,
                      state.baseline + copy->descent - 3),
            0);
  // Other custom nodes are not check boxes.
  Tree other(NewCustomTextNode(nullptr));
  // On a custom node that is not a check box, reading gives unchecked and setting has no effect.
  EXPECT_EQ(CheckboxState(other.get()), kCheckUnchecked);
  SetCheckboxState(other.get(), kCheckChecked);
  EXPECT_EQ(CheckboxState(other.get()), kCheckUnchecked);
}

struct Call {
  TextNode* node;
  int16_t x;
  intptr_t user;
  intptr_t extra;
};
// The list is static and outlives a test, so a test that uses it clears it first.
std::vector<Call>& Calls() {
  static std::vector<Call> calls;
  return calls;
}
void Record(TextNode* node, TextDrawState* state, intptr_t user, intptr_t extra) {
  Calls().push_back({node, state->x, user, extra});
}

TEST_F(CheckboxNodeTest, CallbackNodeDrawsThroughItsCallback) {
  Calls().clear();
  // The last argument, 12, becomes both width and ascent, with nothing below the baseline. The
  // node is held as a bare pointer, so the test frees it itself, after the recorded pointer has
  // been compared.
  TextNode* hook = CallbackTextNode(&Record, 77, -5, 12);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->width, 12);
  EXPECT_EQ(hook->ascent, 12);
  EXPECT_EQ(hook->descent, 0);
  DrawCheckFrame(nullptr, ShortRect{0, 0, 10, 10}, kCheckChecked,
                 CheckFrame::CheckBox);  // no context
  LayoutText(&state, hook);
  DrawText(hook, &state, nullptr);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].node, hook);
  EXPECT_EQ(Calls()[0].x, state.x);
  EXPECT_EQ(Calls()[0].user, 77);
  EXPECT_EQ(Calls()[0].extra, -5);
  FreeTextNode(hook);
}

}  // namespace
}  // namespace vel

// Formatted texts painted and compared with reference pictures, so that a
// change of layout or drawing shows as a failing picture
// (VELORA_UPDATE_GOLDEN=1 rewrites them; golden_compare.h).
#include <gtest/gtest.h>

#include "golden_compare.h"
#include "layout_fixture.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Tree;

// Lays out template texts, paints them on the fixture's white 240 by 80 picture and compares the
// result with a stored picture of the given name. Paint keeps the order: lay out, draw, finish the
// device context, compare. The paragraph test goes through the same steps itself, since its wrap
// width must be set before the layout. Size and baseline are read from `state`, so a test changes
// them before painting.
class TextGolden : public LayoutFixture {
 protected:
  void Paint(const char16_t* text, const char* name) {
    Tree t = Laid(text);
    // A template that does not parse comes back from Laid as a null tree without a layout; the
    // assertion leaves Paint before anything is drawn.
    ASSERT_TRUE(t);
    DrawText(t.get(), &state, nullptr);
    dc.Finish();
    testing::CompareWithReference(image, VELORA_TEXT_GOLDEN_DIR, name);
  }
};

TEST_F(TextGolden, RunWithASymbolAndDecorations) {
  Paint(u"<H<T'Angle '><!D0><SO2<T'AB'>><T' = 30'><!B0><T' '><!100><T'P'><!102><T'Q'>>",
        "run_with_symbol");
}

TEST_F(TextGolden, CjkRunFallingBack) {
  Paint(u"<H<T'AB 的长度 = 5.2'><T'厘米'>>", "cjk_fallback");
}

TEST_F(TextGolden, ChoiceAmongAlternatives) {
  // The number display's choice: scientific notation chosen.
  Paint(u"<H<T'x = 2.5'><?1<+<H<!D7><T2x10>><T'-3'>><!A5><T'π'>>>", "choice");
}

TEST_F(TextGolden, StructuresInARow) {
  state.style.size = 16;
  Paint(
      u"<H<T'r = '></<T'1'><H<T'x'><+<T'y'><T'2'>>>><T' + '><R<T'ab'>><T' '><(<T'c'>>"
      u"<|<-<T'v'><T'1'>>>>",
      "structures");
}

TEST_F(TextGolden, FractionInARadicalWithAScript) {
  Paint(u"<H<T'r = '><R</<+<T'x'><T'2'>><H<T'y'><-<T'a'><T'1'>>>>><T' + 1'>>",
        "fraction_in_radical");
}

TEST_F(TextGolden, StretchedBracketsAroundFractions) {
  state.style.size = 15;
  Paint(
      u"<H<(</<T'a + b'><T'2'>>><T' '><[</<T'1'><T'n'>>><T' '><{</<T'x'><T'y'>>><T' '>"
      u"<|</<T'p'><T'q'>>>>",
      "stretched_brackets");
}

TEST_F(TextGolden, AWrappedCentredParagraph) {
  state.style.size = 15;
  // Moved up from the fixture's 40 to leave room for three lines in 80 pixels.
  state.baseline = 18;
  Tree t =
      Parse(u"<VC<T'The sum of the angles of a triangle is half a turn, whatever its shape.'>>");
  // SetParagraphWrap takes the address of the root pointer and may change it, so the tree gives up
  // ownership for the call and then takes whichever node comes out.
  TextNode* node = t.release();
  ASSERT_EQ(SetParagraphWrap(&node, 1, 200), 1);
  t.reset(node);
  LayoutText(&state, node);
  EXPECT_EQ(CountTextChildren(node), 3);
  DrawText(node, &state, nullptr);
  dc.Finish();
  testing::CompareWithReference(image, VELORA_TEXT_GOLDEN_DIR, "wrapped_centred_paragraph");
}

}  // namespace
}  // namespace vel

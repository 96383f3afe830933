// Formatted texts painted and compared with reference pictures, so that a
// change of layout or drawing shows as a failing picture
// (VELORA_UPDATE_GOLDEN=1 rewrites them; golden_compare.h).
#include <gtest/gtest.h>

#include "golden_compare.h"
#include "layout_fixture.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Tree;

class TextGolden : public LayoutFixture {
 protected:
  void Paint(const char16_t* text, const char* name) {
    Tree t = Laid(text);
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

}  // namespace
}  // namespace vel

/*
 * Draws and measures text into an in-memory image and checks the style font cache, the blended
 * text colour, the fallback status word, run fitting, symbol glyphs and the caret line. The
 * fixture's tests share one draw state that points at the context. Where a font is needed,
 * BeginTextDrawing comes first, then SelectTextStyle after each change of style, then
 * EndTextDrawing. The status word has the font number in its upper half and the fallback outcome
 * in its low byte, and it passes from call to call by pointer. The caret tests need no fixture, as
 * they work on bare points and on a device context of their own.
 */
#include <gtest/gtest.h>

#include <QRawFont>

#include "render/caret_line.h"
#include "render/style_fonts.h"
#include "render/text_cache.h"
#include "render/text_marks.h"
#include "render/text_runs.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::MakeImage;
using testing::Pixel;

// Style channels count from 1, so 1 in all three is black: the first test sets red to 200 and gets
// a text colour of 199.
TextStyle Style(int16_t font, int16_t size) {
  TextStyle s;
  s.font = font;
  s.size = size;
  s.red = s.green = s.blue = 1;
  return s;
}

// The image must stay declared before dc, which takes its address while the members are being
// built. The paper is white and the text black, which the blended colour test relies on.
struct RenderTextDrawing : ::testing::Test {
  QImage image = MakeImage(200, 60);
  DeviceContext dc{&image};
  RenderContext context;
  TextDrawState state;
  void SetUp() override {
    InitDrawContext(&context, &dc);
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), 0));
    state.context = &context;
    state.style = Style(1, 20);
    state.x = 10;
    state.baseline = 40;
  }
  void TearDown() override { FreeDrawContextSurface(&context); }
};

TEST_F(RenderTextDrawing, SameStyleMakesOneFontAndColourIsNotPartOfTheKey) {
  // The base count is read after the level is opened, so the differences below come from
  // SelectTextStyle alone.
  BeginTextDrawing(&state);
  const int32_t base = TextCacheEntryCount();
  SelectTextStyle(&state);
  SelectTextStyle(&state);
  EXPECT_EQ(TextCacheEntryCount(), base + 1);
  state.style.red = 200;
  SelectTextStyle(&state);
  EXPECT_EQ(TextCacheEntryCount(), base + 1);
  EXPECT_EQ(context.hdc->TextColor(), Rgb(199, 0, 0));
  // Weight does belong to the key, so this change needs a second font where the change of red did
  // not.
  state.style.weight = 2;
  SelectTextStyle(&state);
  EXPECT_EQ(TextCacheEntryCount(), base + 2);
  EndTextDrawing(&state);
  EXPECT_EQ(TextCacheDepth(), 0);
  EXPECT_EQ(context.mode, kModeDevice);
}

// A font made inside a pushed level lives only as long as that level. Popping drops its one entry
// and puts the outer font back both in the cache and on the device, so text drawn next does not
// keep the size of 30.
TEST_F(RenderTextDrawing, PoppingALevelRestoresTheEnclosingFont) {
  BeginTextDrawing(&state);
  SelectTextStyle(&state);
  const PaintResourceHandle outer = TextCacheFont();
  PushTextState(&context);
  state.style.size = 30;
  SelectTextStyle(&state);
  EXPECT_NE(TextCacheFont(), outer);
  const int32_t inner = TextCacheEntryCount();
  PopTextState(&context);
  EXPECT_EQ(TextCacheEntryCount(), inner - 1);
  EXPECT_EQ(TextCacheFont(), outer);
  EXPECT_EQ(context.hdc->CurrentFont(), outer);
  EndTextDrawing(&state);
}

TEST_F(RenderTextDrawing, TextDrawsInTheBlendedColour) {
  state.opacity = 0.5f;
  BeginTextDrawing(&state);
  SelectTextStyle(&state);
  // Black at opacity 0.5 over white paper gives 255 × 0.5 = 127.5, cut to 127 in each channel.
  EXPECT_EQ(context.hdc->TextColor(), Rgb(127, 127, 127));
  uint32_t status = 0;
  const std::u16string text = u"HHHH";
  DrawTextRun(&status, &state, text.data(), static_cast<int32_t>(text.size()), 18, 5);
  EndTextDrawing(&state);
  dc.Finish();
  EXPECT_EQ(status, (1u << 16) + kFallbackSingleFont);
  // One exact match is enough, since smoothed glyph edges may hold other shades.
  bool found = false;
  for (int y = 20; y < 45 && !found; ++y) {
    for (int x = 10; x < 60; ++x) {
      if (Pixel(image, x, y) == QColor(127, 127, 127)) found = true;
    }
  }
  EXPECT_TRUE(found);
}

// An outcome recorded for font 3 says nothing about font 5, so the word becomes font 5 with an
// unknown outcome. A second call with the same font leaves it as it is.
TEST_F(RenderTextDrawing, StatusWordOfAnotherFontIsReset) {
  uint32_t status = (3u << 16) + kFallbackSingleFont;
  state.style.font = 5;
  ResetFallbackStatus(&status, state.style.font);
  EXPECT_EQ(status, (5u << 16) + kFallbackUnknown);
  ResetFallbackStatus(&status, 5);
  EXPECT_EQ(status, (5u << 16) + kFallbackUnknown);
}

TEST_F(RenderTextDrawing, MissingGlyphsUseTheSubstituteFont) {
  const char16_t angle = u'\u2221';
  const QFont base = CreateFontForStyle(state.style);
  // With the glyph in the base font no substitute would be needed, and the outcomes below would
  // not arise.
  if (QRawFont::fromFont(base).supportsCharacter(char32_t{angle})) {
    GTEST_SKIP() << "the base font has the glyph";
  }
  BeginTextDrawing(&state);
  SelectTextStyle(&state);
  uint32_t status = 0;
  const std::u16string text = u"A\u2221B";
  int32_t width = 0;
  ASSERT_TRUE(MeasureTextRunWidths(&state, &status, text.data(), 3, &width));
  EXPECT_EQ(status & 0xFF, kFallbackSubstitute);
  EXPECT_GT(width, 0);
  // Cleared so that drawing has to find the substitute itself rather than read the outcome left by
  // measuring.
  status = 0;
  DrawTextRun(&status, &state, text.data(), 3, 18, 5);
  EXPECT_EQ(status & 0xFF, kFallbackSubstitute);
  EndTextDrawing(&state);
}

TEST_F(RenderTextDrawing, FitCountsACharacterMoreThanHalfInside) {
  BeginTextDrawing(&state);
  SelectTextStyle(&state);
  std::vector<int32_t> extents;
  int32_t fit = 0;
  context.hdc->GetTextExtentEx(QStringLiteral("MM"), 100000, &fit, &extents);
  ASSERT_EQ(extents.size(), 2u);
  const int32_t first = extents[0];
  // The extents are running totals, so the second character's own width is a difference.
  const int32_t second = extents[1] - extents[0];
  ASSERT_GT(second, 4);
  const std::u16string text = u"MM";
  uint32_t status = (1u << 16) + kFallbackSingleFont;
  int32_t count = 0;
  int32_t split = -1;
  // With characters 16 wide the limit is 16 + 8 + 1 = 25, which leaves 9 of the second one's 16
  // pixels inside, so it counts. At 17 only one pixel is inside and the count stays at 1, with
  // split set to 1.
  FitTextRun(&status, &state, text.data(), 2, first + second / 2 + 1, &count, &split);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(split, 0);
  FitTextRun(&status, &state, text.data(), 2, first + 1, &count, &split);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(split, 1);
  FitTextRun(&status, &state, text.data(), 2, 100000, &count, &split);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(split, 0);
  FitTextRun(&status, &state, nullptr, 0, 10, &count, &split);
  EXPECT_EQ(count, 0);
  EndTextDrawing(&state);
}

TEST_F(RenderTextDrawing, ParallelSignMeasuresSevenEighthsAndDrawsTwoStrokes) {
  // 24 × 7 / 8 = 21, while the square keeps the full 24.
  EXPECT_EQ(MeasureSymbolGlyph(&state, kSymbolCodeParallel, 24), 21);
  EXPECT_EQ(MeasureSymbolGlyph(&state, kSymbolCodeSquare, 24), 24);
  BeginTextDrawing(&state);
  DrawSymbolGlyph(&state, kSymbolCodeParallel, 0, 24);
  EndTextDrawing(&state);
  dc.Finish();
  // Count the dark runs along a row through the strokes.
  const int y = state.baseline - 3;
  int runs = 0;
  bool inRun = false;
  for (int x = 0; x < 60; ++x) {
    const bool dark = Pixel(image, x, y).red() < 128;
    // A run is counted at its first dark pixel, so a stroke several pixels thick still adds one.
    if (dark && !inRun) ++runs;
    inRun = dark;
  }
  EXPECT_EQ(runs, 2);
}

// Over a height of 25 the slanted caret leans by 5 pixels, from 48 at the bottom to 53 at the top.
// The upright one stays vertical but still moves one pixel left.
TEST(RenderText, CaretSlant) {
  TextStyle slanted;
  slanted.slant = 2;
  QPoint bottom(50, 125);
  QPoint top(50, 100);
  SlantCaretLine(slanted, &bottom, &top);
  EXPECT_EQ(bottom.x(), 48);
  EXPECT_EQ(top.x(), 53);
  TextStyle upright;
  bottom = QPoint(50, 125);
  top = QPoint(50, 100);
  SlantCaretLine(upright, &bottom, &top);
  EXPECT_EQ(bottom.x(), 49);
  EXPECT_EQ(top.x(), 49);
}

TEST(RenderText, XorCaretTwiceRestoresThePixels) {
  QImage image = MakeImage(20, 20, QColor(10, 200, 30));
  const QImage before = image.copy();
  DeviceContext dc(&image);
  SetCaretDeviceContext(&dc);
  DrawXorCaretLine(nullptr, QPoint(5, 2), QPoint(5, 15), false);
  dc.Finish();
  // Each channel is inverted: 255 − 10 = 245, 255 − 200 = 55, 255 − 30 = 225. Inverting again
  // gives the old value, which is why the same line drawn twice erases itself.
  EXPECT_EQ(Pixel(image, 5, 5), QColor(245, 55, 225));
  DrawXorCaretLine(nullptr, QPoint(5, 2), QPoint(5, 15), false);
  dc.Finish();
  // The caret's device context is set from outside, so it is taken back before the local dc goes
  // out of scope.
  SetCaretDeviceContext(nullptr);
  EXPECT_EQ(image, before);
}

}  // namespace
}  // namespace vel

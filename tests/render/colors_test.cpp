/*
 * Checks the colour helpers by comparing plain values, with no painting. Text styles become
 * colours blended with a background, opacities become an alpha byte, and a background with a
 * highlight becomes a sketch scheme. The device scheme is compared with system colours read in the
 * same test, so no fixed highlight value is assumed.
 */
#include "render/colors.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Takes components as a style stores them, one above the drawn value: 256 stands for 255 and 1 for
// 0.
TextStyle StyleRgb(int r, int g, int b) {
  TextStyle s;
  s.red = static_cast<int16_t>(r);
  s.green = static_cast<int16_t>(g);
  s.blue = static_cast<int16_t>(b);
  return s;
}

struct TextColourCase {
  TextStyle style;
  ColorRef background;
  double opacity;
  ColorRef expected;
};

TEST(RenderColors, TextColourOfStyle) {
  const TextColourCase cases[] = {
      // R below 1 draws in RGB(0, 0, 1), never black.
      {StyleRgb(0, 0, 0), Rgb(255, 255, 255), 1.0, Rgb(0, 0, 1)},
      // Components are stored one higher.
      {StyleRgb(256, 1, 129), Rgb(0, 0, 0), 1.0, Rgb(255, 0, 128)},
      // Half opacity on white truncates 127.5 to 127.
      {StyleRgb(1, 1, 1), Rgb(255, 255, 255), 0.5, Rgb(127, 127, 127)},
      {StyleRgb(256, 256, 256), Rgb(0, 0, 0), 0.5, Rgb(127, 127, 127)},
      {StyleRgb(1, 1, 1), Rgb(255, 255, 255), 0.0, Rgb(255, 255, 255)},
      // Opacity of one or more keeps the colour.
      {StyleRgb(11, 21, 31), Rgb(255, 255, 255), 1.5, Rgb(10, 20, 30)},
  };
  for (const TextColourCase& c : cases) {
    EXPECT_EQ(TextColourOfStyle(c.style, c.background, c.opacity), c.expected)
        << c.style.red << " " << c.opacity;
  }
}

TEST(RenderColors, ArgbAlphaIsTruncatedOpacity) {
  EXPECT_EQ(MakeArgbColor(Rgb(1, 2, 3), 1.0), 0xFF010203u);
  EXPECT_EQ(MakeArgbColor(Rgb(1, 2, 3), 0.5) >> 24, 127u);
  // Below zero the alpha stops at 0, and 0.0 / 0.0, a NaN that fails every range comparison, must
  // end there too.
  EXPECT_EQ(MakeArgbColor(Rgb(1, 2, 3), -3.0) >> 24, 0u);
  EXPECT_EQ(MakeArgbColor(Rgb(1, 2, 3), 0.0 / 0.0) >> 24, 0u);
}

TEST(RenderColors, SketchSchemeFollowsBackgroundBrightness) {
  const ColorScheme light = SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255));
  EXPECT_EQ(light.ink, Rgb(0, 0, 0));
  EXPECT_EQ(light.markColour, Rgb(250, 5, 5));
  // Halfway from the highlight to the white background: red (0 + 255) / 2 truncates to 127, while
  // blue stays (255 + 255) / 2 = 255.
  EXPECT_EQ(light.highlightOnBackground, Rgb(127, 127, 255));
  // 95 + 96 + 96 = 287 is dark; 288 is not.
  const ColorScheme dark = SketchColorScheme(Rgb(95, 96, 96), Rgb(0, 0, 0));
  EXPECT_EQ(dark.ink, Rgb(255, 255, 255));
  EXPECT_EQ(dark.markColour, Rgb(5, 250, 250));
  EXPECT_EQ(SketchColorScheme(Rgb(96, 96, 96), 0).ink, Rgb(0, 0, 0));
}

TEST(RenderColors, DeviceSchemeLightensTheHighlight) {
  const ColorScheme s = DeviceColorScheme();
  EXPECT_EQ(s.background, SystemWindowColour());
  EXPECT_EQ(s.ink, 0u);
  EXPECT_EQ(s.markColour, 0u);
  const ColorRef h = SystemHighlightColour();
  EXPECT_EQ(RedOf(s.highlightOnBackground), (RedOf(h) + 255) / 2);
  EXPECT_EQ(BlueOf(s.highlightOnBackground), (BlueOf(h) + 255) / 2);
  EXPECT_EQ(WindowShadeColour(), Rgb(230, 230, 230));
}

}  // namespace
}  // namespace vel

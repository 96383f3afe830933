// The sketch's colour scheme applied after the preferences change: only the
// colour pages reach the view; a dark background turns the ink white, and
// the view keeps the scheme through its next paints.
//
// These tests store the colours into the sketch's block and call it with
// the page that changed, as the preferences sheet's OK does (the sheet
// itself: preferences_scenario_test.cpp). The document and its view are the
// program's own.
#include "app/wiring/sketch_color_scheme.h"

#include <QColor>
#include <QImage>

#include "engine/base/sketch_color_set.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "render/colors.h"

namespace vel {
namespace program_testing {
namespace {

constexpr size_t kColorSchemeHighlightSlot = 6;
constexpr size_t kColorSchemeBackgroundSlot = 7;
constexpr uint32_t kColorSchemeDark = 0x302010;  // 0x00BBGGRR

class SketchColorSchemeTest : public ProgramFixture {};

TEST_F(SketchColorSchemeTest, OnlyTheColourPagesApplyTheSketchsScheme) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  ASSERT_NE(sketch, nullptr);
  SketchView* view = ActiveView();
  const ColorRef before = view->Context()->background;
  const QColor shownBefore = ViewImage().pixelColor(2, 2);
  sketch->defaults.colors[kColorSchemeBackgroundSlot] = kColorSchemeDark;
  sketch->defaults.colors[kColorSchemeHighlightSlot] = 0x0000FF;

  for (int32_t page : {5, 8, 0}) {
    EXPECT_FALSE(ApplySketchColorScheme(sketch, page)) << page;
    EXPECT_EQ(view->Context()->background, before) << page;
  }
  Settle();
  EXPECT_EQ(ViewImage().pixelColor(2, 2), shownBefore);
  for (int32_t page : {kColorPreferencePage, kColorDefaultsPreferencePage}) {
    EXPECT_TRUE(ApplySketchColorScheme(sketch, page)) << page;
    EXPECT_EQ(view->Context()->background, kColorSchemeDark) << page;
    EXPECT_EQ(view->Context()->ink, 0xFFFFFFu) << page;
    EXPECT_EQ(view->Context()->highlight, 0x0000FFu) << page;
  }
  // It lasts through the view's next paints, and the screen shows it.
  Settle(120);
  const QImage shown = ViewImage();
  EXPECT_EQ(view->Context()->background, kColorSchemeDark);
  EXPECT_EQ(view->Context()->ink, 0xFFFFFFu);
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(0x10, 0x20, 0x30));
}

// The views draw with the marks of the one scheme every library uses.
TEST_F(SketchColorSchemeTest, ViewsMarkWithTheOneScheme) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchView* view = ActiveView();
  ASSERT_NE(view, nullptr);
  const ColorRef background = view->Context()->background;
  EXPECT_EQ(view->Context()->markColour, ColorSchemeFor(background, 0).markColour);
  EXPECT_TRUE(view->Context()->markColour == 0x0505FAu || view->Context()->markColour == 0xFAFA05u);
}

// With no document open there is no sketch to take the scheme from.
TEST_F(SketchColorSchemeTest, WithoutADocumentNothingIsApplied) {
  ASSERT_EQ(ActiveDocument(), nullptr);
  EXPECT_FALSE(ApplySketchColorScheme(ActiveSketch(), kColorPreferencePage));
}

}  // namespace
}  // namespace program_testing
}  // namespace vel

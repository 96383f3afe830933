// The sketch's colour scheme applied after the preferences change: only the
// colour pages reach the view; a dark background turns the ink white, and
// the view keeps the scheme through its next paints.
#include "app/sketch_color_scheme.h"

#include <QColor>
#include <QImage>

#include "engine/sketch_color_set.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr size_t kHighlightSlot = 6;
constexpr size_t kBackgroundSlot = 7;
constexpr uint32_t kDark = 0x302010;  // 0x00BBGGRR

class SketchColorSchemeTest : public ShellFixture {};

TEST_F(SketchColorSchemeTest, OnlyTheColourPagesApplyTheSketchsScheme) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  SketchView* view = manager->FrameOf(document)->View();
  const ColorRef before = view->Context()->background;
  sketch->defaults.colors[kBackgroundSlot] = kDark;
  sketch->defaults.colors[kHighlightSlot] = 0x0000FF;

  struct Case {
    int32_t page;
    bool applied;
  };
  for (const Case& c : {Case{5, false}, Case{8, false}, Case{0, false}}) {
    EXPECT_EQ(ApplySketchColorScheme(c.page), c.applied) << c.page;
    EXPECT_EQ(view->Context()->background, before) << c.page;
  }
  for (int32_t page : {kColorPreferencePage, kColorDefaultsPreferencePage}) {
    EXPECT_TRUE(ApplySketchColorScheme(page)) << page;
    EXPECT_EQ(view->Context()->background, kDark) << page;
    EXPECT_EQ(view->Context()->ink, 0xFFFFFFu) << page;
    EXPECT_EQ(view->Context()->highlight, 0x0000FFu) << page;
  }
  // It lasts through the views' next paint, and the screen shows it.
  FrameTick();
  const QImage shown = view->viewport()->grab().toImage();
  EXPECT_EQ(view->Context()->background, kDark);
  EXPECT_EQ(view->Context()->ink, 0xFFFFFFu);
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(0x10, 0x20, 0x30));
  SetCurrentSketch(previous, nullptr);
}

// The views draw with the marks of the one scheme every library uses.
TEST_F(SketchColorSchemeTest, ViewsMarkWithTheOneScheme) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  const ColorRef background = view->Context()->background;
  EXPECT_EQ(view->Context()->markColour, ColorSchemeFor(background, 0).markColour);
  EXPECT_TRUE(view->Context()->markColour == 0x0505FAu || view->Context()->markColour == 0xFAFA05u);
}

TEST_F(SketchColorSchemeTest, WithoutACurrentSketchNothingIsApplied) {
  Sketch* previous = nullptr;
  SetCurrentSketch(nullptr, &previous);
  EXPECT_FALSE(ApplySketchColorScheme(kColorPreferencePage));
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel

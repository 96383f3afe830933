/*
 * Exercises the splash window from its layout arithmetic and fade mask up to its timers, page
 * scrolling and input handling. Time is a global counter that the tests advance by hand, running
 * the engine's due timers after each advance, so fifteen seconds pass at once. Window tests open
 * the splash through ShowSplash, which depends on the show flag set by the fixture, and reach it
 * through CurrentSplash. Closing deletes the window later, so tests watch it with a QPointer and
 * flush deferred deletes before looking.
 */
#include "app/shell/splash_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <vector>

#include "app/shell/idle_work.h"
#include "app/startup/startup.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel::testing {
namespace {

// Shared by all window tests; the clock takes a plain function pointer, which cannot capture a
// fixture member.
int64_t g_splashClockMs = 0;
int64_t ReadSplashClock() {
  return g_splashClockMs;
}

class SplashTest : public ::testing::Test {
 protected:
  // The clock is installed before any splash exists, so its timers start from the counter. The
  // flag must be set or ShowSplash refuses.
  void SetUp() override {
    g_splashClockMs = 500000;
    fakes::UseClock(2, 0, &ReadSplashClock);
    SetShowSplashFlag(true);
    SetSplashHotAreaClicked(false);
  }
  // Closes a splash the test left open, since a remaining one would make the next ShowSplash fail.
  void TearDown() override {
    CloseSplash();
    QApplication::processEvents();
    SetShowSplashFlag(false);
    SetSplashHotAreaClicked(false);
  }
  // The clock moves on and the engine's due timers run.
  static void Advance(int64_t ms) {
    g_splashClockMs += ms;
    RunDueTimers();
  }
  // Many small advances are not the same as one large one: timers run after each, so a 30 ms
  // scroll timer gets its turn at every step.
  static void Step(int64_t ms, int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) Advance(ms);
  }
};

TEST(SplashLayoutTest, TheLayoutStringsPlaceTextFadeAndHotArea) {
  const SplashLayout about = ComputeSplashLayout(SplashMode::kAbout, QSize(600, 360),
                                                 kSplashTextLayout, kSplashHotAreaLayout);
  // QRect built from two points includes both corners, so this area is 236 pixels wide, from 30 to
  // 265.
  EXPECT_EQ(about.text, QRect(QPoint(30, 140), QPoint(265, 310)));
  EXPECT_EQ(about.scrollTop, 130);
  EXPECT_EQ(about.fadeHeight, 20);
  EXPECT_EQ(about.fadeRight, 540);
  EXPECT_FALSE(about.hotValid) << "About has no hot area";
  const SplashLayout start = ComputeSplashLayout(SplashMode::kStartup, QSize(600, 360),
                                                 kSplashTextLayout, kSplashHotAreaLayout);
  // The fade reaches further right at start-up, 580 against 540 for About; the two modes share one
  // layout string.
  EXPECT_EQ(start.fadeRight, 580);
  ASSERT_TRUE(start.hotValid);
  EXPECT_EQ(start.hot, QRect(QPoint(30, 316), QPoint(208, 338)));
}

TEST(SplashLayoutTest, AnUnreadableStringFallsBackToAnInsetWithoutFading) {
  // Too few numbers or a non-number discards the whole string, including the fields that could be
  // read.
  for (const char16_t* bad : {u"140 30 310", u"140 30 x 265 130 20 540 580", u"", u"abc"}) {
    const SplashLayout layout =
        ComputeSplashLayout(SplashMode::kAbout, QSize(600, 360), bad, kSplashHotAreaLayout);
    // The fallback insets the 600 × 360 picture by 10 on each side, starts the scroll at the
    // inset's bottom, 350, and spans the full width with no fade rows.
    EXPECT_EQ(layout.text, QRect(QPoint(10, 10), QPoint(590, 350)));
    EXPECT_EQ(layout.scrollTop, 350);
    EXPECT_EQ(layout.fadeHeight, 0);
    EXPECT_EQ(layout.fadeRight, 600);
  }
  // The hot area needs four numbers; with three, or with no string at all, it is simply marked
  // invalid.
  const SplashLayout noHot =
      ComputeSplashLayout(SplashMode::kStartup, QSize(600, 360), kSplashTextLayout, u"316 30 338");
  EXPECT_FALSE(noHot.hotValid);
  EXPECT_FALSE(
      ComputeSplashLayout(SplashMode::kStartup, QSize(600, 360), nullptr, nullptr).hotValid);
}

TEST(SplashFadeTest, RowsFadeOverTheFadeHeightAtBothEdges) {
  // The factor is the distance to the nearer edge times 255 over the fade height, rounded down:
  // row 10 gives 10 × 255 / 20 = 127, and row 151 lies 19 rows from the last row, 170, giving 242.
  const struct {
    int32_t row;
    int32_t expected;
  } rows[] = {{0, 0},     {10, 127},  {19, 242},  {20, 255},
              {150, 255}, {151, 242}, {160, 127}, {170, 0}};
  // Height 171: the last fade rows are 151..170.
  for (const auto& r : rows) EXPECT_EQ(FadeRowFactor(r.row, 171, 20), r.expected) << r.row;
  EXPECT_EQ(FadeRowFactor(0, 171, 0), 255) << "no fade height: no fading";
}

TEST(SplashFadeTest, TheMaskIsBlackWithTheInksAlphaTimesTheFactor) {
  QImage page(40, 60, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  for (int y = 0; y < 60; ++y) page.setPixel(5, y, qRgb(0, 0, 0));
  page.setPixel(6, 30, qRgb(90, 90, 90));
  const QRect fade(2, 10, 30, 41);  // rows 10..50
  const QImage mask = FadeMask(page, fade, 10);
  auto alpha = [&mask](int x, int y) { return qAlpha(mask.pixel(x, y)); };
  EXPECT_EQ(alpha(5, 30), 183) << "full ink in the middle: 255 × 0.72";
  // Ink is 255 minus the grey value, so grey 90 has ink 165 and an alpha of 118 after the 0.72
  // factor.
  EXPECT_EQ(alpha(6, 30), static_cast<int>(165 * 255 * 0.72 / 255));
  EXPECT_EQ(alpha(7, 30), 0) << "white leaves the picture alone";
  EXPECT_EQ(alpha(5, 10), 0) << "the first row is faded out";
  // Five rows into a fade of ten the factor is 127, so black ink ends at 255 × 127 × 0.72 / 255,
  // cut to 91.
  EXPECT_EQ(alpha(5, 15), static_cast<int>(255 * (255 * 5 / 10) * 0.72 / 255));
  EXPECT_EQ(alpha(5, 5), 0) << "outside the fade rectangle";
  EXPECT_EQ(alpha(5, 55), 0);
  EXPECT_EQ(qRed(mask.pixel(5, 30)), 0);
}

TEST(AboutPagesTest, EveryPageBuildsAndTheFirstNamesTheProductVersionAndBuild) {
  for (int32_t page = 0; page < kAboutPageCount; ++page) {
    TextNode* node = BuildAboutPage(page);
    ASSERT_NE(node, nullptr) << "page " << page;
    if (page == 0) {
      const std::u16string text = WriteTemplateString(node);
      EXPECT_NE(text.find(u"维创绘图 "), std::u16string::npos);
      EXPECT_NE(text.find(u"5.06"), std::u16string::npos);
      EXPECT_NE(text.find(u"1074"), std::u16string::npos);
      EXPECT_EQ(text.find(u"<%"), std::u16string::npos) << "every field is filled in";
    }
    // The caller owns the node that BuildAboutPage returns and must free it.
    FreeTextNode(node);
  }
  // Valid pages run from 0 to 5; an index on either side gives null.
  EXPECT_EQ(BuildAboutPage(6), nullptr);
  EXPECT_EQ(BuildAboutPage(-1), nullptr);
}

TEST_F(SplashTest, NoSplashWhenTheFlagIsClearAndOneAtATime) {
  SetShowSplashFlag(false);
  EXPECT_FALSE(ShowSplash(nullptr, SplashMode::kAbout));
  EXPECT_EQ(CurrentSplash(), nullptr);
  SetShowSplashFlag(true);
  ASSERT_TRUE(ShowSplash(nullptr, SplashMode::kAbout));
  SplashWindow* first = CurrentSplash();
  // A second request is refused even in another mode, and the first window stays current.
  EXPECT_FALSE(ShowSplash(nullptr, SplashMode::kStartup));
  EXPECT_EQ(CurrentSplash(), first);
  EXPECT_FALSE(first->Translucent()) << "the offscreen platform has no compositor";
}

TEST_F(SplashTest, StartUpClosesAfterFifteenSeconds) {
  ASSERT_TRUE(ShowSplash(nullptr, SplashMode::kStartup));
  QPointer<SplashWindow> splash = CurrentSplash();
  Advance(14999);
  QApplication::processEvents();
  ASSERT_FALSE(splash.isNull());
  Advance(1);
  QApplication::processEvents();
  // processEvents alone does not carry out deferred deletes, so they are sent explicitly before
  // the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
  EXPECT_EQ(CurrentSplash(), nullptr);
}

// About: still for six seconds, then one pixel up every 30 ms; the pages
// follow each other and page 6 gives way to page 1.
TEST_F(SplashTest, AboutScrollsAfterSixSecondsAndThePagesGoRound) {
  ASSERT_TRUE(ShowSplash(nullptr, SplashMode::kAbout));
  SplashWindow* splash = CurrentSplash();
  // The first page gets its position when the picture is composed, so Compose must run before the
  // position is read.
  splash->Compose();
  const int32_t placed = splash->Pages().Position();
  ASSERT_NE(placed, kAboutPageUnplaced);
  // 199 steps of 30 ms make 5970 ms, one step short of the six seconds.
  Step(30, 199);
  splash->Compose();
  EXPECT_FALSE(splash->Scrolling());
  EXPECT_EQ(splash->Pages().Position(), placed);
  Advance(30);  // 6000 ms
  EXPECT_TRUE(splash->Scrolling());
  EXPECT_FALSE(splash->CloseTimerRunning());
  // Ten timer runs at one pixel each move the page up by exactly 10.
  Step(30, 10);
  splash->Compose();
  EXPECT_EQ(splash->Pages().Position(), placed - 10);
  // Scroll on and note the order the pages come in.
  std::vector<int32_t> order{splash->Pages().Page()};
  // The bound makes a stalled scroll fail the comparison below instead of looping forever.
  for (int i = 0; i < 20000 && order.size() < 8; ++i) {
    Advance(30);
    splash->Compose();
    if (splash->Pages().Page() != order.back()) order.push_back(splash->Pages().Page());
  }
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 1}));
  // A page enters just below the text area.
  EXPECT_EQ(splash->Pages().Position(), splash->Layout().text.bottom() + 1);
}

TEST_F(SplashTest, AKeyElsewhereClosesItAndStillReachesTheProgram) {
  QLineEdit field;
  field.show();
  field.setFocus();
  ASSERT_TRUE(ShowSplash(nullptr, SplashMode::kAbout));
  QPointer<SplashWindow> splash = CurrentSplash();
  // The key goes to the field, not the splash, so the splash has to notice it on its way and close
  // without consuming it.
  QTest::keyClick(&field, Qt::Key_A);
  EXPECT_EQ(field.text(), QStringLiteral("a")) << "the key reaches the program";
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
}

TEST_F(SplashTest, AClickOnTheSplashIsSwallowedAndTheHotAreaOpensTheLearningPages) {
  std::vector<int32_t> opened;
  fakes::FakeDialogShell dialogShell;
  dialogShell.help = [&opened](int32_t topic) { opened.push_back(topic); };
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  ASSERT_TRUE(ShowSplash(nullptr, SplashMode::kStartup));
  SplashWindow* splash = CurrentSplash();
  // One pixel inside the hot area's top left corner, (30, 316).
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(31, 317), QPointF(31, 317), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(splash->PreTranslate(splash, &press)) << "aimed at the splash: swallowed";
  EXPECT_TRUE(SplashHotAreaClicked());
  // The click only sets a flag; the next idle pass opens help topic 67 and clears the flag, so the
  // page opens once.
  EXPECT_FALSE(OnIdle(0)) << "the idle pass opens the page and does nothing else";
  EXPECT_FALSE(SplashHotAreaClicked());
  EXPECT_EQ(opened, std::vector<int32_t>{67});
}

TEST_F(SplashTest, AClickBesideTheHotAreaOnlyCloses) {
  ASSERT_TRUE(ShowSplash(nullptr, SplashMode::kStartup));
  QPointer<SplashWindow> splash = CurrentSplash();
  // One pixel beyond the hot area's bottom right corner, (208, 338): the press is still swallowed,
  // but no flag is set.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(209, 339), QPointF(209, 339), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(splash->PreTranslate(splash, &press));
  EXPECT_FALSE(SplashHotAreaClicked());
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
}

// The picture shows through around the text; the page darkens the text
// area, fully in the middle, not at all on the fade's first row.
TEST_F(SplashTest, TheComposedPictureCarriesTheFadedPage) {
  SplashWindow splash(nullptr, SplashMode::kAbout, false);
  const QImage picture = SplashPicture(SplashMode::kAbout);
  const QImage composed = splash.Compose();
  const QRect text = splash.Layout().text;
  int darker = 0;
  for (int y = text.top(); y <= text.bottom(); ++y) {
    for (int x = text.left(); x <= text.right(); ++x) {
      // The margin of 40 grey levels counts only clear darkening by text, not small rounding
      // differences from blending.
      if (qGray(composed.pixel(x, y)) + 40 < qGray(picture.pixel(x, y))) ++darker;
    }
  }
  EXPECT_GT(darker, 50) << "the first page shows";
  // The fade factor is 0 on this row, so the picture's pixels must come through unchanged.
  for (int x = text.left(); x <= text.right(); ++x) {
    EXPECT_EQ(composed.pixel(x, text.top()), picture.pixel(x, text.top()));
  }
  EXPECT_EQ(composed.pixel(300, 20), picture.pixel(300, 20)) << "outside the text area";
}

}  // namespace
}  // namespace vel::testing

// Work held until a window's first paint (the splash at start-up): it
// waits while the window is hidden, runs once after the paint, and never
// for a window that goes before it paints.
#include "app/startup/after_first_paint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <memory>

namespace vel {
namespace {

// Notes whether the window had painted when the work ran.
class PaintSeen : public QWidget {
 public:
  int paints = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return QWidget::event(e);
  }
};

TEST(AfterFirstPaint, RunsOnceAfterTheWindowHasPaintedAndNotBefore) {
  PaintSeen window;
  window.resize(200, 100);
  int runs = 0;
  int paintsWhenRun = -1;
  RunAfterFirstPaint(&window, [&] {
    ++runs;
    paintsWhenRun = window.paints;
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);  // hidden: nothing painted yet
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QElapsedTimer clock;
  clock.start();
  while (runs == 0 && clock.elapsed() < 5000) QTest::qWait(5);
  EXPECT_EQ(runs, 1);
  EXPECT_GE(paintsWhenRun, 1);
  window.update();
  QTest::qWait(50);
  EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, RunsAtOnceWithoutAWindowAndNeverForOneThatGoesUnpainted) {
  int runs = 0;
  RunAfterFirstPaint(nullptr, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  auto window = std::make_unique<QWidget>();
  RunAfterFirstPaint(window.get(), [&] { ++runs; });
  window.reset();
  QTest::qWait(20);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vel

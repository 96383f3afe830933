// Work held until a window's first paint (the splash at start-up): it
// waits while the window is hidden, runs once after the paint, and never
// for a window that goes before it paints.
#include "app/startup/after_first_paint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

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

// A child that follows its own paint up with posted work (as the view's
// frame report does) gets it done before the held work: the held work
// waits for the whole paint, not only for the window's own part of it.
class FollowsItsPaint : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<const char*>* order = nullptr;

 protected:
  bool event(QEvent* e) override {
    const bool done = QWidget::event(e);
    if (e->type() == QEvent::Paint && !followed_) {
      followed_ = true;
      QTimer::singleShot(0, this, [this] { order->push_back("child's follow-up"); });
    }
    return done;
  }

 private:
  bool followed_ = false;
};

TEST(AfterFirstPaint, RunsAfterWhatTheChildrenPostedWhileTheyPainted) {
  QWidget window;
  window.resize(200, 100);
  auto* child = new FollowsItsPaint(&window);
  child->setGeometry(10, 10, 50, 50);
  std::vector<const char*> order;
  child->order = &order;
  RunAfterFirstPaint(&window, [&] { order.push_back("held work"); });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QElapsedTimer clock;
  clock.start();
  while (order.size() < 2 && clock.elapsed() < 5000) QTest::qWait(5);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_STREQ(order[0], "child's follow-up");
  EXPECT_STREQ(order[1], "held work");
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

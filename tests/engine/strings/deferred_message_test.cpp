/*
 * Exercises boxes that are queued now and opened later, at idle time. Both queue functions add to
 * one program-wide idle queue; each IdleQueueRunFirst call takes the front entry and opens its
 * box, and the recording shell stores what would have been shown. A test therefore queues, runs
 * idle steps by hand and then reads the shell's lists. Other cases cover cancelling, overlong or
 * null texts, failed allocations and idle steps made while a box is open.
 */
#include "engine/strings/deferred_message.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/idle_queue.h"
#include "fakes/failing_allocator.h"
#include "fakes/recording_shell.h"

namespace vel {
namespace {

class DeferredMessageTest : public ::testing::Test {
 protected:
  // The queue outlives a test, so a leftover entry would take the first idle step and upset the
  // counts.
  void SetUp() override { ASSERT_FALSE(IdleQueueHasEntries()); }
  void TearDown() override {
    IdleQueueClear();
    EXPECT_FALSE(IdleQueueHasEntries());
  }
  fakes::BoxRecordingShell shell;
};

TEST_F(DeferredMessageTest, MessageBoxIsShownAtIdleTimeWithItsFlagsAndKeepBusy) {
  EXPECT_EQ(QueueDeferredMessageBox(u"标题", u"正文", 0x5, 7, 1), 1);
  EXPECT_TRUE(shell.messageBoxes.empty());  // not before idle time
  IdleQueueRunFirst();
  ASSERT_EQ(shell.messageBoxes.size(), 1u);
  EXPECT_EQ(shell.messageBoxes[0].flags, 0x5u);
  EXPECT_EQ(shell.messageBoxes[0].text, u"正文");
  EXPECT_EQ(shell.messageBoxes[0].title, u"标题");
  EXPECT_EQ(shell.messageBoxes[0].keepBusy, 1);
  EXPECT_TRUE(shell.errorBoxes.empty());
  EXPECT_FALSE(IdleQueueHasEntries());  // shown once, whatever the answer
}

TEST_F(DeferredMessageTest, NoticeUsesTheErrorBoxWithoutMarkingBusy) {
  shell.errorBoxResult = 0;
  EXPECT_EQ(QueueDeferredNotice(u"工具", u"无法读取"), 1);
  IdleQueueRunFirst();
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  // Callers give a notice only a title and a text; mode 1, help topic 54 and keepBusy 1 come from
  // the code under test.
  EXPECT_EQ(shell.errorBoxes[0].mode, 1);
  EXPECT_EQ(shell.errorBoxes[0].text, u"无法读取");
  EXPECT_EQ(shell.errorBoxes[0].caption, u"工具");
  EXPECT_EQ(shell.errorBoxes[0].helpTopic, 54);
  EXPECT_EQ(shell.errorBoxes[0].keepBusy, 1);
  EXPECT_TRUE(shell.messageBoxes.empty());
  EXPECT_FALSE(IdleQueueHasEntries());
}

TEST_F(DeferredMessageTest, QueuedBoxesAppearOnePerIdleCallInOrder) {
  QueueDeferredMessageBox(u"1", u"first", 0, 0, 0);
  QueueDeferredNotice(u"2", u"second");
  QueueDeferredMessageBox(u"3", u"third", 1, 0, 0);
  IdleQueueRunFirst();
  IdleQueueRunFirst();
  // After two steps the notice has had its turn and the third entry is still waiting.
  EXPECT_EQ(shell.messageBoxes.size(), 1u);
  EXPECT_EQ(shell.errorBoxes.size(), 1u);
  IdleQueueRunFirst();
  ASSERT_EQ(shell.messageBoxes.size(), 2u);
  EXPECT_EQ(shell.messageBoxes[1].text, u"third");
  EXPECT_EQ(shell.messageBoxes[0].keepBusy, 0);
}

TEST_F(DeferredMessageTest, CancelledBoxesAreFreedWithoutBeingShown) {
  QueueDeferredMessageBox(u"t", u"x", 0, 0, 0);
  QueueDeferredNotice(u"t", u"y");
  IdleQueueClear();
  EXPECT_TRUE(shell.messageBoxes.empty());
  EXPECT_TRUE(shell.errorBoxes.empty());
}

TEST_F(DeferredMessageTest, TextsAreCutToTheirFieldsAndAlwaysTerminated) {
  const std::u16string longTitle(300, u'T');
  const std::u16string longText(2000, u'x');
  QueueDeferredMessageBox(longTitle.c_str(), longText.c_str(), 0, 0, 0);
  QueueDeferredNotice(nullptr, nullptr);
  IdleQueueRunFirst();
  IdleQueueRunFirst();
  ASSERT_EQ(shell.messageBoxes.size(), 1u);
  // 300 title units come back as 255 and 2000 text units as 1023, one short of 256 and 1024, which
  // leaves room for a terminator.
  EXPECT_EQ(shell.messageBoxes[0].title, std::u16string(255, u'T'));
  EXPECT_EQ(shell.messageBoxes[0].text, std::u16string(1023, u'x'));
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  EXPECT_EQ(shell.errorBoxes[0].caption, u"");
  EXPECT_EQ(shell.errorBoxes[0].text, u"");
}

TEST_F(DeferredMessageTest, NothingIsQueuedWhenMemoryRunsOut) {
  // 0: the record itself fails; 1: the record is made but the queue node fails.
  for (int successes : {0, 1}) {
    SCOPED_TRACE(successes);
    fakes::FailingAllocator fail(successes);
    EXPECT_EQ(QueueDeferredMessageBox(u"t", u"x", 0, 0, 0), 0);
    EXPECT_FALSE(IdleQueueHasEntries());
  }
  for (int successes : {0, 1}) {
    fakes::FailingAllocator fail(successes);
    EXPECT_EQ(QueueDeferredNotice(u"t", u"x"), 0);
    EXPECT_FALSE(IdleQueueHasEntries());
  }
}

void RunIdleWhileOpen() {
  IdleQueueRunFirst();
}

TEST_F(DeferredMessageTest, ModalLoopOfAnOpenBoxDoesNotShowItAgain) {
  shell.onShow = &RunIdleWhileOpen;
  QueueDeferredMessageBox(u"t", u"first", 0, 0, 0);
  QueueDeferredNotice(u"t", u"second");
  // One outer step shows both boxes: opening the first runs the notice from inside, and the
  // notice's own nested step finds the queue empty. An entry still queued while its box is open
  // would be opened again by that nested step.
  IdleQueueRunFirst();
  ASSERT_EQ(shell.messageBoxes.size(), 1u);
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  EXPECT_FALSE(IdleQueueHasEntries());
}

}  // namespace
}  // namespace vel

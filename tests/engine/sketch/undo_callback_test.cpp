/*
 * Tests undo steps whose work is done by a function of the caller instead of by the engine.
 * RecordCallbackUndo stores a function with a user pointer, and the history then sends it messages
 * to redo, undo, describe or discard the step. LoggingCallback writes these into the CallbackLog
 * behind the user pointer, and the tests compare the sequence. RecordDataUndo is the simpler form,
 * which passes a block of bytes and a direction.
 */
#include "engine/sketch/undo_callback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_menu.h"
#include "fakes/failing_allocator.h"
#include "undo_test_support.h"

namespace vel {
namespace {

// Passed as the user pointer of a step, so it has to stay alive as long as the history can still
// send messages. The field failUndoWith is the answer to the undo message only; the others are
// answered with 0.
struct CallbackLog {
  std::vector<int32_t> messages;
  std::vector<const Sketch*> sketches;  // the sketch each message came with
  int32_t failUndoWith = 0;
};

int32_t LoggingCallback(Sketch& sketch, void* userData, int32_t message, void* out) {
  auto* log = static_cast<CallbackLog*>(userData);
  log->messages.push_back(message);
  log->sketches.push_back(&sketch);
  // Only for the describe message is the out pointer treated as an UndoStepName; for the rest it
  // is left untouched.
  if (message == kUndoMessageDescribe) static_cast<UndoStepName*>(out)->item = 33;
  return message == kUndoMessageUndo ? log->failUndoWith : 0;
}

// The logs outlive the history, which sends its last messages when the
// sketch goes away.
class UndoCallbackTest : public undotest::UndoFixture {
 protected:
  CallbackLog log;
  CallbackLog redoSide;
  CallbackLog undoSide;
};

// With perform set, the function gets its first redo message during the recording itself, so the
// log is not empty before the first StepUndoRedo.
TEST_F(UndoCallbackTest, PerformedStepsRunAsRedoAndThenUndoAndRedoAgain) {
  ASSERT_EQ(RecordCallbackUndo(*sketch, &LoggingCallback, true, &log), 1);
  EXPECT_EQ(log.messages, std::vector<int32_t>{kUndoMessageRedo});
  ASSERT_NE(sketch->undoCurrent, nullptr);
  EXPECT_EQ(sketch->undoCurrent->NameId(), 0);
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(), kGenusSelectorNone);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(log.messages,
            (std::vector<int32_t>{kUndoMessageRedo, kUndoMessageUndo, kUndoMessageRedo}));
}

// The step recorded last is undone and then pushed out by a new record, so it hears an undo and a
// discard from the redo side. The first one is never undone and hears of its discard from the undo
// side when the history is freed.
TEST_F(UndoCallbackTest, DiscardedStepsTellFromWhichSideTheyLeave) {
  ASSERT_EQ(RecordCallbackUndo(*sketch, &LoggingCallback, false, &undoSide), 1);
  ASSERT_EQ(RecordCallbackUndo(*sketch, &LoggingCallback, false, &redoSide), 1);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  GObj* a = FreePoint();
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, undotest::Handles({a})}});
  EXPECT_EQ(redoSide.messages, (std::vector<int32_t>{kUndoMessageUndo, kUndoMessageDiscardRedo}));
  FreeHistory(*sketch);
  EXPECT_EQ(undoSide.messages, std::vector<int32_t>{kUndoMessageDiscardUndo});
}

// A step of a second sketch hears its own sketch for every message,
// through undo, redo, naming and discarding.
TEST_F(UndoCallbackTest, AStepHearsTheSketchWhoseHistoryHoldsIt) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  CallbackLog otherLog;
  ASSERT_EQ(RecordCallbackUndo(*other, &LoggingCallback, true, &otherLog), 1);
  ASSERT_EQ(StepUndoRedo(*other, true), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*other, false), kStatusOk);
  char16_t text[64] = {};
  // Asking for the menu text sends one describe message, since the step at the top of this history
  // is a callback step.
  GetUndoMenuText(other, text, 64, kUndoMenuItem, u"撤消^A^B^C(&U)");
  FreeHistory(*other);
  DestroySketch(other);
  EXPECT_EQ(otherLog.messages,
            (std::vector<int32_t>{kUndoMessageRedo, kUndoMessageUndo, kUndoMessageRedo,
                                  kUndoMessageDescribe, kUndoMessageDiscardUndo}));
  // One sketch pointer was logged for each of the five messages. Destroying the sketch after its
  // history was freed must not add a sixth.
  EXPECT_EQ(otherLog.sketches, std::vector<const Sketch*>(5, other));
  EXPECT_EQ(sketch->undoCurrent, nullptr);
}

// The callback answers the undo message with 100, which ends the step with kStatusOutOfMemory and
// leaves the record current.
TEST_F(UndoCallbackTest, ACallbackThatFailsStopsTheStep) {
  log.failUndoWith = 100;
  ASSERT_EQ(RecordCallbackUndo(*sketch, &LoggingCallback, false, &log), 1);
  UndoRecord* step = sketch->undoCurrent;
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusOutOfMemory);
  EXPECT_EQ(sketch->undoCurrent, step);
}

// When no record can be made, the function would otherwise never learn that its user data is no
// longer needed. It gets a discard message at once, from the redo side if the step was to be
// performed and from the undo side if not.
TEST_F(UndoCallbackTest, WithoutMemoryTheFunctionHearsAtOnceThatItsStepIsGone) {
  for (bool perform : {true, false}) {
    CallbackLog refused;
    {
      // The inner braces end the failing allocator before the checks run.
      fakes::FailingAllocator failing(0);
      EXPECT_EQ(RecordCallbackUndo(*sketch, &LoggingCallback, perform, &refused), 0);
    }
    EXPECT_EQ(refused.messages,
              std::vector<int32_t>{perform ? kUndoMessageDiscardRedo : kUndoMessageDiscardUndo});
    EXPECT_EQ(sketch->undoCurrent, nullptr);
  }
}

std::vector<std::pair<std::string, bool>> g_dataCalls;
int32_t RecordData(Sketch& /*sketch*/, uint8_t* data, int32_t size, bool undo) {
  // The bytes are copied into a string with the given size, so the log does not depend on the
  // pointer after the call or on a terminator.
  g_dataCalls.emplace_back(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)),
                           undo);
  return 0;
}

// The caller's buffer is overwritten after the recording, yet both calls must still see "abc". The
// size 3 leaves the terminating zero out. A null pointer with size 4 and a negative size are both
// refused with 0.
TEST_F(UndoCallbackTest, DataStepsKeepTheirOwnCopy) {
  g_dataCalls.clear();
  char buffer[] = "abc";
  ASSERT_EQ(RecordDataUndo(*sketch, 15, &RecordData, buffer, 3), 1);
  std::memcpy(buffer, "xyz", 3);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(g_dataCalls,
            (std::vector<std::pair<std::string, bool>>{{"abc", true}, {"abc", false}}));
  EXPECT_EQ(RecordDataUndo(*sketch, 15, &RecordData, nullptr, 4), 0);
  EXPECT_EQ(RecordDataUndo(*sketch, 15, &RecordData, buffer, -1), 0);
}

}  // namespace
}  // namespace vel

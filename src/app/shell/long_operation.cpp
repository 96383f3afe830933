/*
 * Tracks the open long operations of the current workspace and turns elapsed time into feedback at
 * each poll. Begin makes a heap record and counts it, the first one open becoming the outermost; a
 * poll of any record drives that one's cursor, message and window; End takes them down and frees
 * the record. No timer runs here, so work that does not poll shows nothing and sees no cancel.
 */
#include "app/shell/long_operation.h"

#include <array>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

// The platform's windows, or the do-nothing default.
LongOperationFeedback& Feedback() {
  return ProgramModules().Service<LongOperationFeedback>().Get();
}

// The program's long operations: the one that shows feedback (others open
// meanwhile are nested), whether the user let it go on and its cursor.
struct LongOperationState {
  LongOperation* outermost = nullptr;
  int32_t openCount = 0;
  bool goOn = true;
  bool waitCursor = false;
  bool cursorSet = false;
};

LongOperationState& OpenOperations() {
  return CurrentWorkspace().Part<LongOperationState>();
}

bool Elapsed(const LongOperation& operation, int64_t milliseconds) {
  TimeValue due = operation.start;
  TimeAddMilliseconds(&due, milliseconds);
  return TimeReached(due);
}

void SetCursor(bool wait) {
  Feedback().SetCursor(wait);
  OpenOperations().cursorSet = true;
}

// The window test comes first: with polls at 600, 1100 and 1200 ms, the first shows the wait
// cursor and message, the second opens the window under an arrow cursor, and the third, if the
// window could be made, brings the wait cursor back and moves the bar.
void PollOutermost(LongOperation& operation) {
  if (!operation.progressWindow && Elapsed(operation, kProgressWindowDelayMs)) {
    OpenOperations().waitCursor = false;
    SetCursor(false);
    operation.progressWindow = Feedback().CreateProgressWindow(operation.message, operation.range,
                                                               operation.cancellable != 0);
    return;
  }
  if (!Elapsed(operation, kWaitCursorDelayMs)) return;
  Feedback().ShowStatusMessage(&operation.message);
  OpenOperations().waitCursor = true;
  SetCursor(true);
  operation.feedbackShown = 1;
  if (operation.progressWindow) Feedback().UpdateProgressWindow(operation.position);
}

}  // namespace

void BeginLongOperation(int32_t messageIndex, int32_t range, int32_t cancellable,
                        LongOperation** out) {
  if (out == nullptr) return;
  auto* operation = new LongOperation;
  operation->start = TimeNow();
  operation->messageIndex = messageIndex;
  operation->range = range;
  operation->cancellable = cancellable;
  std::array<char16_t, kListStringBufferBytes> text{};
  const int32_t length = LoadListString(StringList::LongOperation, messageIndex, text.data(),
                                        static_cast<int32_t>(text.size()));
  operation->message.assign(text.data(), static_cast<size_t>(length));
  ++OpenOperations().openCount;
  if (OpenOperations().outermost == nullptr) {
    OpenOperations().outermost = operation;
    OpenOperations().goOn = true;  // a cancel of an earlier operation does not end this one
  } else {
    operation->nested = true;
  }
  *out = operation;
}

bool PollLongOperation(LongOperation* operation, int32_t position) {
  if (operation == nullptr) return true;
  // Only the outermost record's position reaches the window, so a nested poll leaves the bar where
  // it was.
  operation->position = position;
  // An inner operation keeps the outer feedback alive (and the window's
  // Cancel reachable) while the outer one cannot poll.
  if (OpenOperations().outermost != nullptr) PollOutermost(*OpenOperations().outermost);
  // Read after the feedback, because updating the window may let a Cancel click through and clear
  // the flag during this very poll.
  return OpenOperations().goOn;
}

void EndLongOperation(LongOperation* operation) {
  if (operation == nullptr) return;
  if (operation == OpenOperations().outermost) {
    OpenOperations().waitCursor = false;
    // The status message was handed over as a pointer into this record, so it has to go before the
    // delete below.
    if (operation->feedbackShown) Feedback().RemoveStatusMessage();
    if (operation->progressWindow) Feedback().DestroyProgressWindow();
    if (OpenOperations().cursorSet) Feedback().RestoreCursor();
    OpenOperations().cursorSet = false;
    OpenOperations().outermost = nullptr;
  }
  --OpenOperations().openCount;
  delete operation;
}

void CancelLongOperation() {
  OpenOperations().goOn = false;
}

bool LongOperationWaitCursor() {
  return OpenOperations().waitCursor;
}

bool LongOperationBusy() {
  return OpenOperations().openCount > 0;
}

}  // namespace vel

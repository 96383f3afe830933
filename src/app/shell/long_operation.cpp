#include "app/shell/long_operation.h"

#include <array>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// The platform's windows, or the do-nothing default.
LongOperationFeedback& Feedback() {
  return ProgramModules().Service<LongOperationFeedback>().Get();
}

// The operation that shows feedback; others open meanwhile are nested.
LongOperation* g_outermost = nullptr;
int32_t g_openCount = 0;
bool g_continue = true;
bool g_waitCursor = false;
bool g_cursorSet = false;

bool Elapsed(const LongOperation& operation, int64_t milliseconds) {
  TimeValue due = operation.start;
  TimeAddMilliseconds(&due, milliseconds);
  return TimeReached(due);
}

void SetCursor(bool wait) {
  Feedback().SetCursor(wait);
  g_cursorSet = true;
}

void PollOutermost(LongOperation& operation) {
  if (!operation.progressWindow && Elapsed(operation, kProgressWindowDelayMs)) {
    g_waitCursor = false;
    SetCursor(false);
    operation.progressWindow = Feedback().CreateProgressWindow(operation.message, operation.range,
                                                               operation.cancellable != 0);
    return;
  }
  if (!Elapsed(operation, kWaitCursorDelayMs)) return;
  Feedback().ShowStatusMessage(&operation.message);
  g_waitCursor = true;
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
  ++g_openCount;
  if (g_outermost == nullptr) {
    g_outermost = operation;
    g_continue = true;  // a cancel of an earlier operation does not end this one
  } else {
    operation->nested = true;
  }
  *out = operation;
}

bool PollLongOperation(LongOperation* operation, int32_t position) {
  if (operation == nullptr) return true;
  operation->position = position;
  // An inner operation keeps the outer feedback alive (and the window's
  // Cancel reachable) while the outer one cannot poll.
  if (g_outermost != nullptr) PollOutermost(*g_outermost);
  return g_continue;
}

void EndLongOperation(LongOperation* operation) {
  if (operation == nullptr) return;
  if (operation == g_outermost) {
    g_waitCursor = false;
    if (operation->feedbackShown) Feedback().RemoveStatusMessage();
    if (operation->progressWindow) Feedback().DestroyProgressWindow();
    if (g_cursorSet) Feedback().RestoreCursor();
    g_cursorSet = false;
    g_outermost = nullptr;
  }
  --g_openCount;
  delete operation;
}

void CancelLongOperation() {
  g_continue = false;
}

bool LongOperationWaitCursor() {
  return g_waitCursor;
}

bool LongOperationBusy() {
  return g_openCount > 0;
}

void ResetLongOperationsForTesting() {
  g_outermost = nullptr;
  g_openCount = 0;
  g_continue = true;
  g_waitCursor = false;
  g_cursorSet = false;
}

}  // namespace vel

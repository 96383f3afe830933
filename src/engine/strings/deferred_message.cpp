/*
 * Copies a box's title and text into a heap record and hands it to the idle queue with a callback,
 * so the caller's strings need not outlive the call. The callback shows the box unless it is told
 * to cancel, then frees the record. A record the queue does not take is freed at once.
 */
#include "engine/strings/deferred_message.h"

#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/idle_queue.h"
#include "engine/services/shell_services.h"

namespace vel {
namespace {

// Needs a capacity of at least 1, since the terminator is written even for null input; a title of
// 256 units keeps at most 255 characters.
void CopyBounded(char16_t* out, int32_t capacity, const char16_t* in) {
  int32_t i = 0;
  if (in != nullptr) {
    for (; i < capacity - 1 && in[i] != 0; ++i) out[i] = in[i];
  }
  out[i] = 0;
}

DeferredMessage* NewRecord(const char16_t* title, const char16_t* text, uint32_t flags, int32_t a,
                           int32_t b) {
  auto* record = static_cast<DeferredMessage*>(AllocWithReserve(sizeof(DeferredMessage), 0));
  if (record == nullptr) return nullptr;
  CopyBounded(record->title, kDeferredTitleLength, title);
  CopyBounded(record->text, kDeferredTextLength, text);
  record->flags = flags;
  record->a = a;
  record->b = b;
  record->result = -1;
  return record;
}

int32_t Queue(DeferredMessage* record, IdleCallback show) {
  if (record == nullptr) return 0;
  const int32_t queued = IdleQueueAdd(record, show);
  // The callback is the only other place that frees the record, so one that was not queued must be
  // released here.
  if (queued == 0) FreeMemory(record);
  return queued;
}

int32_t ShowMessageBoxLater(void* userData, int32_t cancel) {
  auto* record = static_cast<DeferredMessage*>(userData);
  // A nonzero cancel skips the box but still reaches the free below, so the callback must run just
  // once per record.
  if (cancel == 0) {
    record->result =
        ShellSvc().ShowMessageBox(record->flags, record->text, record->b, record->title) ? 1 : 0;
  }
  FreeMemory(record);
  return 1;
}

int32_t ShowNoticeLater(void* userData, int32_t cancel) {
  auto* record = static_cast<DeferredMessage*>(userData);
  if (cancel == 0) {
    // Keep-busy 1: a notice does not mark the application busy.
    record->result =
        ShellSvc().ShowErrorBox(1, record->text, record->title, kDeferredNoticeHelpTopic, 1);
  }
  FreeMemory(record);
  return 1;
}

}  // namespace

int32_t QueueDeferredMessageBox(const char16_t* title, const char16_t* text, uint32_t flags,
                                int32_t a, int32_t b) {
  return Queue(NewRecord(title, text, flags, a, b), &ShowMessageBoxLater);
}

int32_t QueueDeferredNotice(const char16_t* title, const char16_t* text) {
  return Queue(NewRecord(title, text, 0, 0, 0), &ShowNoticeLater);
}

}  // namespace vel

#pragma once
// Message boxes requested where a box must not open (during a drag, inside a
// paint) are queued on the idle queue and shown at the next idle time.
#include <cstdint>

namespace vel {

inline constexpr int32_t kDeferredTitleLength = 256;
inline constexpr int32_t kDeferredTextLength = 1024;
inline constexpr int32_t kDeferredNoticeHelpTopic = 54;

struct DeferredMessage {
  char16_t title[kDeferredTitleLength];  // always terminated
  char16_t text[kDeferredTextLength];    // always terminated
  uint32_t flags;
  int32_t a;
  int32_t b;       // keep-busy flag of the message box
  int32_t result;  // -1 until shown
};
static_assert(sizeof(DeferredMessage) == 2576);

// Both return the result of IdleQueueAdd (1 queued, 0 not); 0 also when the
// record cannot be allocated. Null texts count as empty; longer texts are cut.
int32_t QueueDeferredMessageBox(const char16_t* title, const char16_t* text, uint32_t flags,
                                int32_t a, int32_t b);
int32_t QueueDeferredNotice(const char16_t* title, const char16_t* text);

}  // namespace vel

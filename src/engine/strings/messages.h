#pragma once
// Showing engine messages: a code (often a result code passed straight
// through) becomes a title and a text of StringList::Message, shown in the
// application's error box or asked as a Yes/No or OK/Cancel question.
#include <cstdint>

namespace vel {

// Codes that never show a box: success, and a cancel that ends silently.
inline constexpr int32_t kMessageNone = 0;
inline constexpr int32_t kMessageSilentCancel = 105;

// Button flags of the shell's message box.
inline constexpr uint32_t kMessageBoxOk = 0x1;
inline constexpr uint32_t kMessageBoxOkCancel = 0x3;
inline constexpr uint32_t kMessageBoxYesNo = 0xC;

inline constexpr int32_t kMessageTextCapacity = 256;

struct EngineMessage {
  char16_t title[kMessageTextCapacity];
  char16_t text[kMessageTextCapacity];
  int32_t helpTopic;
  int32_t mode;
};

// The message of a code (the fallback "错误" message for codes the table
// does not hold); false for codes 0 and 105. A missing catalogue entry
// leaves an empty title or text.
bool LoadEngineMessage(int32_t code, EngineMessage* out);

// Shows the message in the error box with the row's mode and help topic;
// the box's result, or 0 without a box for codes 0 and 105. keepBusy 0
// marks the application busy while the box is open.
int32_t ShowEngineMessage(int32_t code, int32_t keepBusy);

// Asks the message as a question (okCancel: OK and Cancel, else Yes and
// No); true for OK or Yes. Code 0 answers true and 105 false, without a box.
bool EngineMessageBox(bool okCancel, int32_t code, int32_t keepBusy);

// For moments when a box must not open (during a drag, inside a paint):
// the message is queued on the idle queue and shown with an OK button at
// the next idle time. 1 queued, 0 not (always 0 for codes 0 and 105).
int32_t QueueEngineMessage(int32_t code, int32_t keepBusy);

}  // namespace vel

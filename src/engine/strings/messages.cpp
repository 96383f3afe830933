/*
 * Turns a message code into a title and a text and passes them to an error box, a question box or
 * the deferred queue. The showing functions all go through LoadEngineMessage, which looks the code
 * up in the message table and takes the fallback items for an unknown one. Its false result keeps
 * the silent codes from opening a box.
 */
#include "engine/strings/messages.h"

#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/shell_services.h"
#include "engine/strings/deferred_message.h"
#include "engine/strings/message_table.h"

namespace vel {
namespace {

bool IsSilent(int32_t code) {
  return code == kMessageNone || code == kMessageSilentCancel;
}

}  // namespace

bool LoadEngineMessage(int32_t code, EngineMessage* out) {
  if (out == nullptr || IsSilent(code)) return false;
  const EngineMessageRow* row = FindEngineMessage(code);
  const uint16_t titleItem = row ? row->titleItem : kFallbackTitleItem;
  const uint16_t textItem = row ? row->textItem : kFallbackTextItem;
  // Emptied first so that a load that writes nothing leaves an empty string, not the caller's
  // uninitialised memory.
  out->title[0] = 0;
  out->text[0] = 0;
  CommandSvc().LoadListString(StringList::Message, titleItem, out->title, kMessageTextCapacity);
  CommandSvc().LoadListString(StringList::Message, textItem, out->text, kMessageTextCapacity);
  // A catalogue that does not terminate a full buffer still yields a text.
  out->title[kMessageTextCapacity - 1] = 0;
  out->text[kMessageTextCapacity - 1] = 0;
  out->helpTopic = row ? row->helpTopic : 0;
  out->mode = row ? row->mode : 0;
  return true;
}

int32_t ShowEngineMessage(int32_t code, int32_t keepBusy) {
  EngineMessage message;
  if (!LoadEngineMessage(code, &message)) return 0;
  return ShellSvc().ShowErrorBox(message.mode, message.text, message.title, message.helpTopic,
                                 keepBusy);
}

bool EngineMessageBox(bool okCancel, int32_t code, int32_t keepBusy) {
  // Must be tested before loading, because LoadEngineMessage answers false for 0 as it does for
  // 105.
  if (code == kMessageNone) return true;
  EngineMessage message;
  if (!LoadEngineMessage(code, &message)) return false;
  return ShellSvc().ShowMessageBox(okCancel ? kMessageBoxOkCancel : kMessageBoxYesNo, message.text,
                                   keepBusy, message.title);
}

int32_t QueueEngineMessage(int32_t code, int32_t keepBusy) {
  EngineMessage message;
  if (!LoadEngineMessage(code, &message)) return 0;
  // The local message may go out of scope, since the queued record holds copies.
  return QueueDeferredMessageBox(message.title, message.text, kMessageBoxOk, 0, keepBusy);
}

}  // namespace vel

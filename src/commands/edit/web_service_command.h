#pragma once
// The two web-service items (action OpenWebService, argument = the record):
// the user enters a text, which goes percent-encoded into the record's link
// template (StringList::ShortText) together with the program's web-service
// server, and the link opener opens the link. The entry dialog, the link
// opener and the server setting belong to the application and reach the
// command through WebServiceHooks; without a server both items are greyed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/status.h"

namespace vel {

struct Sketch;
class Modules;

inline constexpr int32_t kLessonLinkRecord = 17;  // the lesson collection of a class pass
inline constexpr int32_t kExchangeRecord = 18;    // the exchange space of a key

// The encoded text and the finished link must fit these.
inline constexpr size_t kWebServiceEncodedRoom = 511;
inline constexpr size_t kWebServiceLinkRoom = 2048;
// Longest remembered text.
inline constexpr size_t kWebServiceRememberedRoom = 255;

// Link templates: "^A" takes the encoded text, "^B" the server.
inline constexpr int32_t kLessonLinkTemplateEntry = 69;
inline constexpr int32_t kExchangeTemplateEntry = 70;

struct WebServiceEntry {
  int32_t record;
  size_t maxText;  // characters the user may enter
  int32_t templateEntry;
};
// The entry of record 17 or 18; null for any other argument.
const WebServiceEntry* FindWebServiceEntry(int32_t record);

// What the application answers (Modules::Hooks). A field nobody answers
// reads as: no server, a cancelled dialog, a link that could not be opened.
struct WebServiceHooks {
  // The server the links go to (host and optional port, no scheme); empty
  // when the program has none, and then both items are greyed.
  std::u16string (*server)() = nullptr;
  // The entry dialog of the record: shows *text (at most maxText
  // characters) and returns true with the entered text on OK.
  bool (*askText)(int32_t record, size_t maxText, std::u16string* text) = nullptr;
  // Opens the link through the link opener as a link from a document:
  // 0, 105 when the user was told already or cancelled, else a code to show.
  Status (*openLink)(Sketch* sketch, const std::u16string& link) = nullptr;
};

// UTF-8 of the text with every byte outside A-Z a-z 0-9 - _ . ~ written as
// %XX (upper case). A lone surrogate counts as U+FFFD.
std::u16string PercentEncodeText(std::u16string_view text);

// The record's link for an entered text: the text cut to the entry's
// length, encoded and put with the server into the template. 0, or
// kStatusOutOfMemory when the encoded text or the link outgrows its room
// (link left empty); kStatusFailure for a record without an entry.
Status BuildWebServiceLink(int32_t record, std::u16string_view server, std::u16string_view text,
                           std::u16string* link);

// The text remembered from the record's last successful request.
std::u16string RememberedWebServiceText(int32_t record);
void ForgetWebServiceTexts();

// Whether the items can be used: the application names a server.
bool WebServiceAvailable();

// Action OpenWebService.
void OpenWebServiceCommand(Sketch* sketch, int32_t record);

// Fills action OpenWebService and the state of the two rows (greyed
// without a server).
void InstallWebServiceCommand(Modules& modules);

}  // namespace vel

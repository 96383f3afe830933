/*
 * Turns a text the user enters into a web link and has it opened. The command takes the record's
 * entry from a fixed table, asks the application for server and text through the hooks, then
 * encodes the text, fills the template and passes the link to the opener. The last successful text
 * of each record is kept in memory and offered again next time. A missing hook, an empty server or
 * a cancelled dialog ends the command or fails it without changing that memory.
 */
#include "commands/edit/web_service_command.h"

#include <array>

#include "commands/command_table.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr std::array<WebServiceEntry, 2> kWebServiceEntries{{
    {kLessonLinkRecord, 255, kLessonLinkTemplateEntry},
    {kExchangeRecord, 128, kExchangeTemplateEntry},
}};

// Runs parallel to kWebServiceEntries: slot i holds the text of entry i.
std::array<std::u16string, kWebServiceEntries.size()> g_remembered;

size_t EntryIndex(const WebServiceEntry* entry) {
  // The pointer must come from FindWebServiceEntry, since its distance from the table's start is
  // the index.
  return static_cast<size_t>(entry - kWebServiceEntries.data());
}

const WebServiceHooks& WebHooks() {
  return ProgramModules().Hooks<WebServiceHooks>().Get();
}

bool Unreserved(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
         c == U'-' || c == U'_' || c == U'.' || c == U'~';
}

void AppendEscaped(std::u16string* out, uint8_t byte) {
  constexpr char16_t kHex[] = u"0123456789ABCDEF";
  // The high four bits come first: byte 0x2F becomes "%2F".
  out->push_back(u'%');
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 0x0F]);
}

void AppendEncoded(std::u16string* out, char32_t c) {
  if (Unreserved(c)) {
    out->push_back(static_cast<char16_t>(c));
  } else if (c < 0x80) {
    AppendEscaped(out, static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: U+00E9 gives C3 A9, written "%C3%A9".
    AppendEscaped(out, static_cast<uint8_t>(0xC0 | (c >> 6)));
    AppendEscaped(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: U+4E2D gives E4 B8 AD.
    AppendEscaped(out, static_cast<uint8_t>(0xE0 | (c >> 12)));
    AppendEscaped(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    AppendEscaped(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    AppendEscaped(out, static_cast<uint8_t>(0xF0 | (c >> 18)));
    AppendEscaped(out, static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
    AppendEscaped(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    AppendEscaped(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

bool HighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool LowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The text cut to at most `room` characters, never between the halves of
// a surrogate pair.
std::u16string_view BoundedText(std::u16string_view text, size_t room) {
  if (text.size() <= room) return text;
  size_t end = room;
  // Reading text[end] is within bounds because the text is longer than `room` here. The pair is
  // dropped whole, so the result may be one shorter than `room`.
  if (end > 0 && HighSurrogate(text[end - 1]) && LowSurrogate(text[end])) --end;
  return text.substr(0, end);
}

// The template with "^A" replaced by the text and "^B" by the server;
// other carets are copied.
std::u16string FillLinkTemplate(std::u16string_view templateText, std::u16string_view text,
                                std::u16string_view server) {
  std::u16string out;
  for (size_t i = 0; i < templateText.size(); ++i) {
    const char16_t c = templateText[i];
    if (c == u'^' && i + 1 < templateText.size()) {
      const char16_t field = templateText[i + 1];
      if (field == u'A' || field == u'B') {
        // Inserted text is not scanned again, so a caret in the server name stays as it is. "^^A"
        // gives one caret followed by the text: a caret does not escape another.
        out.append(field == u'A' ? text : server);
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

// The two rows are greyed while the program names no server.
CommandActionAvailability g_webServiceAvailability{CommandAction::OpenWebService,
                                                   &WebServiceAvailable};

}  // namespace

const WebServiceEntry* FindWebServiceEntry(int32_t record) {
  for (const WebServiceEntry& entry : kWebServiceEntries) {
    if (entry.record == record) return &entry;
  }
  return nullptr;
}

std::u16string PercentEncodeText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (HighSurrogate(text[i]) && i + 1 < text.size() && LowSurrogate(text[i + 1])) {
      // Each half holds 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) +
          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (HighSurrogate(text[i]) || LowSurrogate(text[i])) {
      c = 0xFFFD;
    }
    AppendEncoded(&out, c);
  }
  return out;
}

Status BuildWebServiceLink(int32_t record, std::u16string_view server, std::u16string_view text,
                           std::u16string* link) {
  // Cleared first, and assigned only after the last check, so every failure leaves the link empty.
  link->clear();
  const WebServiceEntry* entry = FindWebServiceEntry(record);
  if (entry == nullptr) return kStatusFailure;
  const std::u16string encoded = PercentEncodeText(BoundedText(text, entry->maxText));
  // The limit counts encoded characters, not entered ones. A three-byte character takes nine, so
  // 56 of them (504) fit and 57 (513) do not, although both entries accept more.
  if (encoded.size() > kWebServiceEncodedRoom) return kStatusOutOfMemory;
  const char16_t* templateText = ListStringText(StringList::ShortText, entry->templateEntry);
  if (templateText == nullptr) return kStatusFailure;
  std::u16string filled = FillLinkTemplate(templateText, encoded, server);
  if (filled.size() > kWebServiceLinkRoom) return kStatusOutOfMemory;
  *link = std::move(filled);
  return kStatusOk;
}

std::u16string RememberedWebServiceText(int32_t record) {
  const WebServiceEntry* entry = FindWebServiceEntry(record);
  return entry != nullptr ? g_remembered[EntryIndex(entry)] : std::u16string();
}

void ForgetWebServiceTexts() {
  for (std::u16string& text : g_remembered) text.clear();
}

bool WebServiceAvailable() {
  const auto server = WebHooks().server;
  return server != nullptr && !server().empty();
}

void OpenWebServiceCommand(Sketch* sketch, int32_t record) {
  const WebServiceEntry* entry = FindWebServiceEntry(record);
  const WebServiceHooks& hooks = WebHooks();
  if (entry == nullptr || hooks.server == nullptr) return;
  // Read once, before the dialog, so the link uses the same server that was tested for being
  // empty.
  const std::u16string server = hooks.server();
  if (server.empty()) return;

  std::u16string text(BoundedText(g_remembered[EntryIndex(entry)], entry->maxText));
  if (hooks.askText == nullptr || !hooks.askText(record, entry->maxText, &text)) return;
  // Cut again because the hook is free to return more than maxText.
  text = std::u16string(BoundedText(text, entry->maxText));

  std::u16string link;
  Status result = BuildWebServiceLink(record, server, text, &link);
  if (result == kStatusOk) {
    // Nothing is opened but through the link opener.
    result = hooks.openLink != nullptr ? hooks.openLink(sketch, link) : kStatusFailure;
  }
  if (result == kStatusOk) {
    // Reached only after the link was opened; a failed request keeps the earlier text for the next
    // dialog.
    g_remembered[EntryIndex(entry)] = std::u16string(BoundedText(text, kWebServiceRememberedRoom));
    return;
  }
  ShowEngineMessage(result, 0);  // shows nothing for 105
}

void InstallWebServiceCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::OpenWebService, &OpenWebServiceCommand);
  // The subscriber is passed by address, so it has to be an object with static lifetime.
  modules.Subscribers<CommandActionAvailability>().Add(&g_webServiceAvailability);
}

}  // namespace vel

#pragma once
// The engine message table: for each message code, the items of string
// StringList::Message that give the box's title and text, the help topic and the button
// mode handed to the error box. The texts of those items are kept here too,
// so that the string catalogue serves StringList::Message from the same source.
#include <array>
#include <cstdint>

#include "engine/base/string_list.h"

namespace vel {

struct EngineMessageRow {
  int32_t code;
  uint16_t titleItem;
  uint16_t textItem;
  int32_t helpTopic;  // 0 = none
  int32_t mode;       // 0 or 1
};
static_assert(sizeof(EngineMessageRow) == 16);

struct MessageString {
  uint16_t item;
  const char16_t* text;
};

inline constexpr int32_t kEngineMessageCount = 121;
inline constexpr int32_t kEngineMessageStringCount = 171;
// Item numbers: 6 and 7 hold the title and text of a code the table does
// not hold; a few others are fixed because code elsewhere shows them
// directly (8 "运动", 29 and 30 the duplicate-name question, 122 the text
// of message 143, 160 "逐步提示"), and the numbers other code uses for its
// own list-9 texts are left free.
inline constexpr uint16_t kFallbackTitleItem = 6;
inline constexpr uint16_t kFallbackTextItem = 7;

extern const std::array<EngineMessageRow, kEngineMessageCount> kEngineMessageTable;
// The list-9 items the table and its fallback use, by ascending item.
extern const std::array<MessageString, kEngineMessageStringCount> kEngineMessageStrings;

// The first row with the code, or null.
const EngineMessageRow* FindEngineMessage(int32_t code);
// The text of a list-9 item the table uses, or null.
const char16_t* EngineMessageString(int32_t item);

}  // namespace vel

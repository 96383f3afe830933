#pragma once
// The command ids the main frame answers itself, the status-bar prompts of
// menu items, and the command records behind the keyboard's application
// keys (Help, New, Open, Copy and the like).
#include <cstdint>
#include <string>

namespace vel {

// Where a command id comes from; only menus and accelerators run rows.
enum class CommandSource { kMenu = 0, kAccelerator = 1, kControl = 2 };

inline constexpr uint32_t kFirstCustomToolItemId = 3000;
inline constexpr uint32_t kLastCustomToolItemId = 3199;
inline constexpr uint32_t kFirstCustomTransformId = 3201;
inline constexpr uint32_t kLastCustomTransformId = 3456;
inline constexpr uint32_t kPreferencesItemId = 32858;
inline constexpr uint32_t kRedoItemId = 57644;
inline constexpr uint32_t kHelpIndexItemId = 57667;
inline constexpr uint32_t kHelpItemId = 57670;
inline constexpr uint32_t kDefaultHelpItemId = 57671;

inline constexpr int32_t kQuitRecord = 15;
inline constexpr int32_t kRedoRecord = 26;
inline constexpr int32_t kPreferencesRecord = 80;
inline constexpr int32_t kToolboxRecord = 82;
inline constexpr int32_t kPasteRecord = 113;
// Not a command: stands for help topic 1 where a record is expected.
inline constexpr int32_t kHelpRecord = 149;
inline constexpr int32_t kHelpIndexTopic = 1;
inline constexpr int32_t kNoAppCommand = -1;

// The status-bar text of a menu item id; empty when the frame has none
// (the framework's prompt then stands).
std::u16string MenuItemPrompt(uint32_t id);
// The record an application key runs (kHelpRecord for Help), or
// kNoAppCommand for any other key.
int32_t AppCommandRecord(int qtKey);

}  // namespace vel

#pragma once
// Reading a custom tool: its entry names in menus, the undo and menu text
// of an application, the order of its givens and the view of its givens
// that the missing-givens message reads.
#include <cstdint>
#include <string>

#include "engine/base/tool_givens.h"
#include "engine/objects/tool_list.h"

namespace vel {

struct Sketch;

// Result codes of the custom tool commands (engine messages).
inline constexpr int32_t kToolOk = 0;
inline constexpr int32_t kToolNoMemory = 100;
inline constexpr int32_t kToolCancelled = 105;
inline constexpr int32_t kToolNoTool = 200;
inline constexpr int32_t kToolAskUndefined = 201;
inline constexpr int32_t kToolAmbiguousStep = 202;
inline constexpr int32_t kToolUnavailable = 204;
inline constexpr int32_t kToolGivensMissing = 206;

// Entry `i`'s name: the tool's name, "构造的对象" for an untitled tool,
// "（无效的）" for an entry without a tool; false for the last.
bool GetToolEntryName(std::u16string* name, const ToolList* list, int32_t i);
// The last entry whose name is `name`, or -1.
int32_t FindToolByName(const ToolList* list, const std::u16string& name);
// "^A" for one application, else "^A (^Bx)", with the tool's name and
// the count; at most 255 characters.
std::u16string FormatToolMenuText(int32_t applications, const Sketch* tool);
// Stable: automatic givens (label word set) ahead of the others.
void SortGivensFirst(Sketch* tool);
// The tool's name and givens as the missing-givens message reads them
// (automatic givens marked as taken from marks).
ToolGivens ToolGivensView(Sketch* tool);

}  // namespace vel

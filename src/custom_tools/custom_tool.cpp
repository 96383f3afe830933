/*
 * Turns custom tools and their list entries into text for menus and messages, and builds the view
 * of a tool's givens. Naming goes through EntryName, so looking a tool up compares against the
 * same text that is displayed, placeholders included.
 */
#include "custom_tools/custom_tool.h"

#include <algorithm>
#include <string>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"

namespace vel {

namespace {

// Entries 1 and 2 belong to StringList::ShortText, 174 and 175 to StringList::ScriptStep; a number
// means something only with its own list.
constexpr int32_t kUntitledToolEntry = 1;
constexpr int32_t kMissingToolEntry = 2;
constexpr int32_t kSingleUseEntry = 174;
constexpr int32_t kCountedUseEntry = 175;

std::u16string ListText(StringList list, int32_t entry) {
  const char16_t* text = ListStringText(list, entry);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string Decimal(int32_t n) {
  std::u16string text;
  for (char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
  return text;
}

std::u16string EntryName(const ToolListEntry& entry) {
  if (entry.tool == nullptr) return ListText(StringList::ShortText, kMissingToolEntry);
  if (entry.tool->name.empty()) return ListText(StringList::ShortText, kUntitledToolEntry);
  return entry.tool->name;
}

}  // namespace

// False has two forms: a bad index or null list leaves the name empty, while an entry without a
// tool still gets its placeholder text.
bool GetToolEntryName(std::u16string* name, const ToolList* list, int32_t i) {
  name->clear();
  if (list == nullptr || i < 0 || i >= list->Count()) return false;
  const ToolListEntry& entry = list->entries[static_cast<size_t>(i)];
  *name = EntryName(entry);
  return entry.tool != nullptr;
}

int32_t FindToolByName(const ToolList* list, const std::u16string& name) {
  if (list == nullptr) return -1;
  // Searching from the end makes the last of several equal names win.
  for (int32_t i = list->Count() - 1; i >= 0; --i) {
    if (EntryName(list->entries[static_cast<size_t>(i)]) == name) return i;
  }
  return -1;
}

std::u16string FormatToolMenuText(int32_t applications, const Sketch* tool) {
  const std::u16string name = tool == nullptr || tool->name.empty()
                                  ? ListText(StringList::ShortText, kUntitledToolEntry)
                                  : tool->name;
  const std::u16string pattern =
      ListText(StringList::ScriptStep, applications == 1 ? kSingleUseEntry : kCountedUseEntry);
  std::u16string text;
  // One pass over the pattern, so a "^B" inside the tool's own name is not expanded. "^A (^Bx)"
  // with Midpoint and 3 gives "Midpoint (3x)"; other carets are copied as they stand.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'^' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == u'A') {
        text += name;
        ++i;
        continue;
      }
      if (pattern[i + 1] == u'B') {
        text += Decimal(applications);
        ++i;
        continue;
      }
    }
    text.push_back(pattern[i]);
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

void SortGivensFirst(Sketch* tool) {
  SortToolGivensFirst(tool);
}

ToolGivens ToolGivensView(Sketch* tool) {
  ToolGivens view;
  if (tool == nullptr) return view;
  view.name = tool->name.substr(0, kMaxToolNameLength);
  view.sketch = tool;
  // Each given is taken by value, so setting fromMark changes the view and not the tool's record.
  for (ToolGiven given : tool->tool.givens) {
    // Object number 0 and numbers beyond the table lead to a null object.
    const GObj* obj = given.object > 0 && static_cast<size_t>(given.object) < tool->objects.size()
                          ? tool->objects[static_cast<size_t>(given.object)]
                          : nullptr;
    given.fromMark = UsesLabel(obj);
    view.givens.push_back(given);
  }
  return view;
}

}  // namespace vel

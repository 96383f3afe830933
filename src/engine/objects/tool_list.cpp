/*
 * Keeps custom tools in owning lists and tracks which entry is current. The current reference is a
 * list pointer with an index and holds one use of its entry, so code that removes entries or frees
 * a list must adjust or release it before the entries go. Tools leave through DestroyToolSketch,
 * which tells the hook before the sketch is destroyed.
 */
#include "engine/objects/tool_list.h"

#include <algorithm>
#include <new>

#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {

namespace {

CurrentToolRef g_current;

constexpr int32_t kNoToolCode = 204;

}  // namespace

void SortToolGivensFirst(Sketch* tool) {
  if (tool == nullptr) return;
  // The reference is range-checked before it indexes the object table; 0 and out-of-range values
  // count as no object.
  auto automatic = [tool](const ToolGiven& given) {
    const GObj* obj = given.object > 0 && static_cast<size_t>(given.object) < tool->objects.size()
                          ? tool->objects[static_cast<size_t>(given.object)]
                          : nullptr;
    return UsesLabel(obj);
  };
  std::stable_partition(tool->tool.givens.begin(), tool->tool.givens.end(), automatic);
}

void DestroyToolSketch(Sketch* tool) {
  if (tool == nullptr) return;
  // Must come before DestroySketch, while the listener can still use the pointer.
  if (auto told = tool->modules.Hooks<ToolDestroyedHook>().Get().toolDestroyed) told(tool);
  DestroySketch(tool);
}

ToolList* ToolList::New(int32_t capacity, SketchDocument* owner) {
  auto* list = new (std::nothrow) ToolList;
  if (list == nullptr) return nullptr;
  list->capacity = capacity > 0 ? capacity : kToolListGrowth;
  list->owner = owner;
  try {
    list->entries.reserve(static_cast<size_t>(list->capacity));
  } catch (const std::bad_alloc&) {
    delete list;
    return nullptr;
  }
  return list;
}

bool ToolList::AppendKeepingCurrent(ToolList* list, const ToolListEntry& entry) {
  if (list == nullptr) return false;
  try {
    // The reserve comes before the capacity change, so a failed allocation leaves both the entries
    // and the recorded capacity as they were.
    if (list->Count() >= list->capacity) {
      // Grows in steps of 5; the current tool is named by index, so it
      // still names the same entry after the move.
      list->entries.reserve(static_cast<size_t>(list->capacity + kToolListGrowth));
      list->capacity += kToolListGrowth;
    }
    list->entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ToolList::Append(ToolList* list, Sketch* tool, uint8_t flags) {
  ToolListEntry entry;
  entry.tool = tool;
  entry.flags = flags;
  return AppendKeepingCurrent(list, entry);
}

// Entries behind the removed one move down, so a current index of 3 becomes 2 when entry 1 goes.
// The tool is destroyed last, when neither the list nor the current reference names it any more.
void ToolList::RemoveEntryKeepingCurrent(ToolList* list, int32_t i, bool* wasCurrent) {
  if (wasCurrent != nullptr) *wasCurrent = false;
  if (list == nullptr || i < 0 || i >= list->Count()) return;
  if (g_current.list == list) {
    if (g_current.index == i) {
      if (wasCurrent != nullptr) *wasCurrent = true;
      g_current = CurrentToolRef{};
    } else if (g_current.index > i) {
      --g_current.index;
    }
  }
  Sketch* tool = list->entries[static_cast<size_t>(i)].tool;
  list->entries.erase(list->entries.begin() + i);
  DestroyToolSketch(tool);
}

void ToolList::RemoveAt(ToolList* list, int32_t i) {
  RemoveEntryKeepingCurrent(list, i, nullptr);
}

void ToolList::Free(ToolList* list) {
  if (list == nullptr) return;
  // Done while the entries still exist, because the release lowers a use count inside one of them.
  ReleaseCurrent(list);
  for (ToolListEntry& entry : list->entries) {
    DestroyToolSketch(entry.tool);
    // Cleared so that a hook called for a later tool does not find a destroyed one in this list.
    entry.tool = nullptr;
  }
  delete list;
}

void ToolList::ReleaseCurrent(ToolList* list) {
  if (list != nullptr && g_current.list == list) ReleaseCurrentCustomTool();
}

// The output is set to null before any check, so each failure leaves it null. The caller may pass
// no output and just take the use.
int32_t ToolList::AcquireEntry(Sketch** tool, ToolList* list, int32_t i) {
  if (tool != nullptr) *tool = nullptr;
  if (list == nullptr || i < 0 || i >= list->Count()) return kNoToolCode;
  ToolListEntry& entry = list->entries[static_cast<size_t>(i)];
  if (entry.tool == nullptr) return kNoToolCode;
  ++entry.useCount;
  if (tool != nullptr) *tool = entry.tool;
  return 0;
}

void ToolList::ReleaseEntry(ToolList* list, int32_t i) {
  if (list == nullptr || i < 0 || i >= list->Count()) return;
  ToolListEntry& entry = list->entries[static_cast<size_t>(i)];
  // Stops at zero, so a surplus release cannot make the count negative.
  if (entry.useCount > 0) --entry.useCount;
}

bool ToolList::IsModified(const ToolList* list) {
  if (list == nullptr) return false;
  for (const ToolListEntry& entry : list->entries) {
    if (entry.flags & (kToolEntryNew | kToolEntryChanged)) return true;
  }
  return false;
}

void ToolList::MarkSaved(ToolList* list) {
  if (list == nullptr) return;
  for (ToolListEntry& entry : list->entries) {
    entry.flags = static_cast<uint8_t>(entry.flags & ~(kToolEntryNew | kToolEntryChanged));
  }
}

const CurrentToolRef& CurrentCustomToolRef() {
  return g_current;
}

Sketch* CurrentCustomToolSketch() {
  return g_current.list != nullptr ? g_current.list->ToolAt(g_current.index) : nullptr;
}

// The old tool is released even when the new entry is invalid, which leaves no current tool.
// Choosing the current entry again lowers and raises its count, for no net change.
void SetCurrentCustomToolEntry(ToolList* list, int32_t i) {
  ReleaseCurrentCustomTool();
  if (list == nullptr || i < 0 || i >= list->Count()) return;
  ++list->entries[static_cast<size_t>(i)].useCount;
  g_current.list = list;
  g_current.index = i;
}

void ReleaseCurrentCustomTool() {
  if (g_current.list != nullptr && g_current.index >= 0 &&
      g_current.index < g_current.list->Count()) {
    ToolListEntry& entry = g_current.list->entries[static_cast<size_t>(g_current.index)];
    if (entry.useCount > 0) --entry.useCount;
  }
  g_current = CurrentToolRef{};
}

}  // namespace vel

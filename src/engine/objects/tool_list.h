#pragma once
// The lists custom tools live in (one per document, one per tool-folder
// document) and the program's one current custom tool. A list owns its
// tools: removing an entry or freeing the list destroys the tool. The
// current tool is named by {list, entry} and keeps naming the same tool
// when entries before it go or the list grows; it is cleared when its own
// entry goes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

struct Sketch;
struct SketchDocument;

inline constexpr int32_t kToolListGrowth = 5;

// Entry flag bits: while an entry has bit 0 or bit 2, its document counts
// as modified.
inline constexpr uint8_t kToolEntryNew = 0x01;
inline constexpr uint8_t kToolEntryChanged = 0x04;

struct ToolListEntry {
  Sketch* tool = nullptr;  // none for a tool whose file failed to read
  int32_t auxiliary = 0;
  int32_t useCount = 0;
  uint8_t flags = 0;
};

struct ToolList {
  int32_t capacity = kToolListGrowth;
  SketchDocument* owner = nullptr;  // none for a tool folder's list
  std::vector<ToolListEntry> entries;

  int32_t Count() const { return static_cast<int32_t>(entries.size()); }
  Sketch* ToolAt(int32_t i) const {
    return i >= 0 && i < Count() ? entries[static_cast<size_t>(i)].tool : nullptr;
  }

  // An empty list (capacity 5 when 0 is given), or none.
  static ToolList* New(int32_t capacity, SketchDocument* owner);
  // Appends the tool with the flag byte; false when the list cannot grow
  // (the tool then still belongs to the caller). Grows by 5 entries.
  static bool Append(ToolList* list, Sketch* tool, uint8_t flags);
  // The same for an entry as read from a document.
  static bool AppendKeepingCurrent(ToolList* list, const ToolListEntry& entry);
  // Removes entry i and destroys its tool.
  static void RemoveAt(ToolList* list, int32_t i);
  // The same, telling whether the entry was the current tool (which is
  // then released).
  static void RemoveEntryKeepingCurrent(ToolList* list, int32_t i, bool* wasCurrent);
  // Destroys every tool and the list; null is allowed.
  static void Free(ToolList* list);
  // Releases the current tool when it belongs to the list.
  static void ReleaseCurrent(ToolList* list);
  // Adds one use of entry i; 0, or 204 when the entry has no tool.
  static int32_t AcquireEntry(Sketch** tool, ToolList* list, int32_t i);
  // Gives back a use that AcquireEntry took.
  static void ReleaseEntry(ToolList* list, int32_t i);
  // True while an entry has bit 0 or bit 2 set.
  static bool IsModified(const ToolList* list);
  // Clears bits 0 and 2 of every entry.
  static void MarkSaved(ToolList* list);
};

// The program's current custom tool.
struct CurrentToolRef {
  ToolList* list = nullptr;
  int32_t index = -1;
};
const CurrentToolRef& CurrentCustomToolRef();
// The current tool's sketch, or none.
Sketch* CurrentCustomToolSketch();
// Makes entry i current (one use more), releasing the previous one.
void SetCurrentCustomToolEntry(ToolList* list, int32_t i);
// Releases the current tool (one use less) and clears the reference.
void ReleaseCurrentCustomTool();

// Stable: the automatic givens (label word set) of a tool sketch ahead of
// the others, keeping the order inside each group.
void SortToolGivensFirst(Sketch* tool);

// Told before a tool of a list is destroyed, so that a view showing it
// lets go (the script view). Null: nothing is told.
struct ToolDestroyedHook {
  void (*toolDestroyed)(Sketch* tool) = nullptr;
};
// Destroys a tool sketch, telling the hook first.
void DestroyToolSketch(Sketch* tool);

}  // namespace vel

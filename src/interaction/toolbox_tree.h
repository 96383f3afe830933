#pragma once
// The toolbox description: a small array of entries of four 16-bit fields.
// Entry 0 is the header; from entry 1 on the tree follows in preorder, the
// root group first. Items and entries are counted from 1 among the usable
// ones; entries with usable value 0 are invisible to every lookup.
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

class PointerStateMachine;

enum ToolboxEntryKind : uint16_t {
  kToolboxTool = 1,
  kToolboxGroup = 2,
  kToolboxCustomSlot = 3,
};

inline constexpr uint16_t kToolboxNone = 0xFFFF;

// Results of InstallToolbox.
inline constexpr int32_t kToolboxOk = 0;
inline constexpr int32_t kToolboxMalformed = 39;
inline constexpr int32_t kToolboxNoUsableTool = 300;
inline constexpr int32_t kToolboxPartlyUnusable = 301;

inline constexpr uint16_t kToolboxMinChildren = 2;
inline constexpr uint16_t kToolboxMaxChildren = 100;

// The header reuses the four fields: format, default entry, current item,
// current entry inside that item.
struct ToolboxEntry {
  uint16_t kind = 0;     // header: format (0)
  uint16_t value = 0;    // header: default entry
  uint16_t usable = 0;   // header: current top-level item
  uint16_t current = 0;  // header: current entry of that item
};

struct ToolboxTree {
  std::vector<ToolboxEntry> entries;
};

// A new copy of the built-in toolbox; null when out of memory.
std::unique_ptr<ToolboxTree> CloneDefaultToolbox();

// Validates the toolbox and installs it (see the result codes above). On
// 0 and 301 the previous toolbox comes back through previous, the current
// tool becomes 1, the selection is cleared and the default tool selected;
// on 39 and 300 nothing changes, the toolbox given stays with the caller
// and previous is null. Null removes the toolbox.
int32_t InstallToolbox(PointerStateMachine& machine, std::unique_ptr<ToolboxTree>* toolbox,
                       std::unique_ptr<ToolboxTree>* previous);
// Validation alone (fills the usable values and current children).
int32_t ValidateToolbox(ToolboxTree* toolbox);
// The installed toolbox, or null.
const ToolboxTree* InstalledToolbox();
ToolboxTree* MutableInstalledToolbox();

// The number of usable top-level items.
int32_t ToolboxItemCount();
// The usable value of the n-th usable top-level item (a tool id, or for a
// group its usable child count); 0 when there is none.
int32_t GetToolboxItemValue(int32_t item);
// Array indexes of the n-th usable top-level item and of the k-th usable
// entry inside it (k 0: the item itself); -1 when missing.
int32_t ToolboxItemIndex(int32_t item);
int32_t ToolboxEntryIndex(int32_t item, int32_t entry);

// The tool shown on the button of item n (entry k, or 0 for the item):
// for a group its current child's tool, with a pop-out when more than one
// child is usable; a custom tool slot shows tool 16 and its index. False
// when the item or entry does not exist.
struct ToolButtonInfo {
  int32_t tool = 0;
  bool current = false;
  bool popOut = false;
  int32_t customIndex = -1;
};
bool GetToolButtonInfo(int32_t item, int32_t entry, ToolButtonInfo* out);

// Finds a tool id at the top level (entry 0) or, from the top level,
// inside groups; with item nonzero, inside that item only.
bool FindToolInToolbox(int32_t tool, int32_t item, int32_t* outItem, int32_t* outEntry);
bool FindToolInToolbox(int32_t tool, int32_t* outItem, int32_t* outEntry);

void GetCurrentToolboxEntry(int32_t* item, int32_t* entry);

}  // namespace vel

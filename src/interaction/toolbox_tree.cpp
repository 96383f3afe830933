/*
 * Stores the toolbox as a flat preorder array and answers lookups by walking it from the root.
 * ValidateToolbox has to run first: it checks kinds, group sizes and bounds and fills the usable
 * counts, and the lookups then index the array without checking again. Item and entry numbers
 * count usable children from 1; ToolboxItemIndex and ToolboxEntryIndex turn them into array
 * indexes, on which the button and search functions build. The tree belongs to the current
 * workspace, and without one the lookups report 0, -1, false or kToolboxNone.
 */
#include "interaction/toolbox_tree.h"

#include <new>

#include "engine/sketch/workspace.h"
#include "interaction/pointer_tools.h"

namespace vel {
namespace {

// Nesting deeper than this is refused as malformed rather than walked.
constexpr int32_t kMaxGroupDepth = 32;

// A group's value counts its direct children, not the entries below it: the root says 9 although
// 18 entries follow it, since each of its three groups counts once. Adding or removing a tool
// means changing the count of the group around it, or the walk runs out of step. The usable and
// current fields stay 0 until validation fills them.
constexpr ToolboxEntry kBuiltInToolbox[] = {
    {0, 3, 0, 0},              // header
    {kToolboxGroup, 9, 0, 0},  // root
    {kToolboxGroup, 3, 0, 0},  // arrows
    {kToolboxTool, kToolTranslateArrow, 0, 0},
    {kToolboxTool, kToolRotateArrow, 0, 0},
    {kToolboxTool, kToolDilateArrow, 0, 0},
    {kToolboxTool, kToolPoint, 0, 0},
    {kToolboxTool, kToolCompass, 0, 0},
    {kToolboxGroup, 3, 0, 0},  // straightedges
    {kToolboxTool, kToolSegment, 0, 0},
    {kToolboxTool, kToolRay, 0, 0},
    {kToolboxTool, kToolLine, 0, 0},
    {kToolboxGroup, 3, 0, 0},  // polygons
    {kToolboxTool, kToolPolygon, 0, 0},
    {kToolboxTool, kToolPolygonAndEdges, 0, 0},
    {kToolboxTool, kToolPolygonEdges, 0, 0},
    {kToolboxTool, kToolText, 0, 0},
    {kToolboxTool, kToolMarker, 0, 0},
    {kToolboxTool, kToolInformation, 0, 0},
    {kToolboxTool, kToolCustomButton, 0, 0},
};

constexpr int32_t kRoot = 1;

// The toolbox the program's window shows: what one running program works
// on, so a part of its workspace.
struct InstalledToolboxPart {
  std::unique_ptr<ToolboxTree> tree;
};

// Looked up anew on each call, so the answer follows whichever workspace is current.
std::unique_ptr<ToolboxTree>& Installed() {
  return CurrentWorkspace().Part<InstalledToolboxPart>().tree;
}

// The marker is tested by itself, so it is accepted wherever its id lies relative to the range.
bool UsableToolId(uint16_t id) {
  return (id >= kToolTranslateArrow && id <= kToolCustomButton) || id == kToolMarker;
}

// The reference makes the walk write its results straight into the caller's toolbox. Once set,
// partly stays set for the rest of the walk.
struct Validation {
  std::vector<ToolboxEntry>& entries;
  bool partly = false;
};

// Validates the group at index and its subtree; the index after it, or -1
// when malformed.
int32_t ValidateGroup(Validation* v, int32_t index, int32_t depth) {
  auto& entries = v->entries;
  const auto size = static_cast<int32_t>(entries.size());
  // The root is at depth 0, so a group at depth 32 still passes and one at 33 fails. This also
  // bounds the recursion on malformed input.
  if (depth > kMaxGroupDepth || index >= size) return -1;
  ToolboxEntry& group = entries[static_cast<size_t>(index)];
  if (group.kind != kToolboxGroup || group.value < kToolboxMinChildren ||
      group.value > kToolboxMaxChildren) {
    return -1;
  }
  // Both fields are set afresh, whatever the toolbox held before: the count starts at zero, and
  // the group shows its first usable child.
  group.usable = 0;
  group.current = 1;
  int32_t next = index + 1;
  for (uint16_t child = 0; child < group.value; ++child) {
    if (next >= size) return -1;
    ToolboxEntry& entry = entries[static_cast<size_t>(next)];
    switch (entry.kind) {
      case kToolboxTool:
        if (UsableToolId(entry.value)) {
          entry.usable = entry.value;
          ++group.usable;
        } else {
          entry.usable = 0;
          v->partly = true;
        }
        ++next;
        break;
      case kToolboxGroup:
        // The recursive call fills this same entry's usable count, and the reference stays valid
        // because the vector is never resized here. A group left without usable children keeps 0
        // and is hidden like an unusable tool.
        next = ValidateGroup(v, next, depth + 1);
        if (next < 0) return -1;
        if (entry.usable > 0) ++group.usable;
        break;
      // A custom slot is well formed but gets no usable value, so it stays hidden and the toolbox
      // counts as partly unusable.
      case kToolboxCustomSlot:
        entry.usable = 0;
        v->partly = true;
        ++next;
        break;
      default:
        return -1;
    }
  }
  return next;
}

const std::vector<ToolboxEntry>* Entries() {
  return Installed() ? &Installed()->entries : nullptr;
}

// The index after the entry's subtree (the toolbox is validated).
int32_t SkipEntry(const std::vector<ToolboxEntry>& entries, int32_t index) {
  // A group is passed by skipping each of its children in turn. In the built-in toolbox the arrows
  // group at index 2 has three tools, so the walk goes 3, 4, 5 and returns 6, the point tool.
  const ToolboxEntry& entry = entries[static_cast<size_t>(index)];
  if (entry.kind != kToolboxGroup) return index + 1;
  int32_t next = index + 1;
  for (uint16_t child = 0; child < entry.value; ++child) next = SkipEntry(entries, next);
  return next;
}

// The index of the n-th usable child of the group at index; -1 when none.
int32_t NthUsableChild(const std::vector<ToolboxEntry>& entries, int32_t group, int32_t n) {
  if (group < 0 || n <= 0) return -1;
  const ToolboxEntry& g = entries[static_cast<size_t>(group)];
  if (g.kind != kToolboxGroup) return -1;
  // Hidden children are stepped over without being counted. With all built-in tools usable, the
  // root's children start at 2, 6, 7, 8 and so on, so n = 4 gives index 8, the straightedges.
  int32_t next = group + 1;
  int32_t seen = 0;
  for (uint16_t child = 0; child < g.value; ++child) {
    if (entries[static_cast<size_t>(next)].usable != 0 && ++seen == n) return next;
    next = SkipEntry(entries, next);
  }
  return -1;
}

// The tool a button of the entry shows: a group shows its current child.
int32_t ShownIndex(const std::vector<ToolboxEntry>& entries, int32_t index) {
  // Goes down one group per turn until it reaches something that is not a group. The depth limit
  // matches the one validation enforces.
  for (int32_t depth = 0; index >= 0 && depth <= kMaxGroupDepth; ++depth) {
    const ToolboxEntry& entry = entries[static_cast<size_t>(index)];
    if (entry.kind != kToolboxGroup) return index;
    const int32_t shown = NthUsableChild(entries, index, entry.current);
    // A current child that is 0 or beyond the usable count falls back to the first usable one. If
    // there is none either, index becomes -1 and the loop ends.
    index = shown >= 0 ? shown : NthUsableChild(entries, index, 1);
  }
  return -1;
}

}  // namespace

std::unique_ptr<ToolboxTree> CloneDefaultToolbox() {
  // The tree's allocation reports failure as null, while the vector's throws; both end as a null
  // result.
  auto toolbox = std::unique_ptr<ToolboxTree>(new (std::nothrow) ToolboxTree);
  if (!toolbox) return nullptr;
  try {
    toolbox->entries.assign(std::begin(kBuiltInToolbox), std::end(kBuiltInToolbox));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return toolbox;
}

int32_t ValidateToolbox(ToolboxTree* toolbox) {
  // A header and a root are the least a toolbox needs, and the lookups read both without checking
  // the size.
  if (toolbox == nullptr || toolbox->entries.size() < 2) return kToolboxMalformed;
  if (toolbox->entries[0].kind != 0) return kToolboxMalformed;
  Validation v{toolbox->entries};
  // Malformed wins over having no usable tool, which wins over being partly unusable. The fields
  // may already have been rewritten when a malformed result comes back.
  if (ValidateGroup(&v, kRoot, 0) < 0) return kToolboxMalformed;
  if (toolbox->entries[kRoot].usable == 0) return kToolboxNoUsableTool;
  return v.partly ? kToolboxPartlyUnusable : kToolboxOk;
}

const ToolboxTree* InstalledToolbox() {
  return Installed().get();
}

ToolboxTree* MutableInstalledToolbox() {
  return Installed().get();
}

// Exchanged by InstallToolbox (current_tool.cpp), which owns the policy.
std::unique_ptr<ToolboxTree>& InstalledToolboxSlot() {
  return Installed();
}

int32_t ToolboxItemCount() {
  const auto* entries = Entries();
  return entries != nullptr ? (*entries)[kRoot].usable : 0;
}

int32_t ToolboxItemIndex(int32_t item) {
  const auto* entries = Entries();
  return entries != nullptr ? NthUsableChild(*entries, kRoot, item) : -1;
}

int32_t ToolboxEntryIndex(int32_t item, int32_t entry) {
  const int32_t index = ToolboxItemIndex(item);
  // Entry 0 means the item itself. For a plain tool any other entry gives -1, because
  // NthUsableChild accepts nothing but groups.
  if (index < 0 || entry == 0) return index;
  return NthUsableChild(*Entries(), index, entry);
}

int32_t GetToolboxItemValue(int32_t item) {
  const int32_t index = ToolboxItemIndex(item);
  return index >= 0 ? (*Entries())[static_cast<size_t>(index)].usable : 0;
}

bool GetToolButtonInfo(int32_t item, int32_t entry, ToolButtonInfo* out) {
  const int32_t index = ToolboxEntryIndex(item, entry);
  if (index < 0 || out == nullptr) return false;
  const auto& entries = *Entries();
  *out = ToolButtonInfo{};
  const ToolboxEntry& own = entries[static_cast<size_t>(index)];
  // The pop-out depends on the entry asked for, not on the tool it ends up showing.
  if (own.kind == kToolboxGroup) out->popOut = own.usable > 1;
  const int32_t shown = ShownIndex(entries, index);
  if (shown >= 0) {
    const ToolboxEntry& tool = entries[static_cast<size_t>(shown)];
    if (tool.kind == kToolboxCustomSlot) {
      out->tool = kToolAppliedCustom;
      out->customIndex = tool.value;
    } else {
      out->tool = tool.usable;
    }
  }
  const ToolboxEntry& header = entries[0];
  // Entry 0 matches whichever entry of the item is current. With the header at item 1, entry 2,
  // both (1, 0) and (1, 2) are current, but (1, 1) is not.
  out->current = header.usable == item && (header.current == entry || entry == 0);
  return true;
}

bool FindToolInToolbox(int32_t tool, int32_t item, int32_t* outItem, int32_t* outEntry) {
  const auto* entries = Entries();
  if (entries == nullptr || tool <= 0) return false;
  const int32_t count = ToolboxItemCount();
  // A nonzero item narrows the loop to one turn: item 3 runs from 3 to 3, while item 0 runs from 1
  // to the item count.
  for (int32_t n = item != 0 ? item : 1; n <= (item != 0 ? item : count); ++n) {
    const int32_t index = ToolboxItemIndex(n);
    if (index < 0) continue;
    const ToolboxEntry& top = (*entries)[static_cast<size_t>(index)];
    // The kind has to be checked too, since a group's usable value is a child count that could
    // equal a tool id.
    if (top.kind == kToolboxTool && top.usable == tool) {
      if (outItem) *outItem = n;
      if (outEntry) *outEntry = 0;
      return true;
    }
    if (top.kind != kToolboxGroup) continue;
    // Looks one level down; a tool in a group nested deeper is not found. When nothing matches,
    // the outputs are left untouched.
    for (int32_t k = 1; k <= top.usable; ++k) {
      const int32_t child = NthUsableChild(*entries, index, k);
      if (child < 0) break;
      const ToolboxEntry& e = (*entries)[static_cast<size_t>(child)];
      if (e.kind == kToolboxTool && e.usable == tool) {
        if (outItem) *outItem = n;
        if (outEntry) *outEntry = k;
        return true;
      }
    }
  }
  return false;
}

bool FindToolInToolbox(int32_t tool, int32_t* outItem, int32_t* outEntry) {
  return FindToolInToolbox(tool, 0, outItem, outEntry);
}

void GetCurrentToolboxEntry(int32_t* item, int32_t* entry) {
  const auto* entries = Entries();
  // Without a toolbox both outputs receive 65535, the 16-bit marker widened, and not -1.
  const uint16_t n = entries != nullptr ? (*entries)[0].usable : kToolboxNone;
  const uint16_t k = entries != nullptr ? (*entries)[0].current : kToolboxNone;
  if (item) *item = n;
  if (entry) *entry = k;
}

}  // namespace vel

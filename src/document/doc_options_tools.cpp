/*
 * Edits a document's custom tools through a working list that is either applied or rolled back as
 * a whole. DocOptionsBeginTools copies the tools into `entries` and keeps a second copy in
 * `opened`. Moves touch only `entries`, while renames and deletions also set flag bits in the tool
 * list itself, and renames change the sketch at once. DocOptionsCommitTools then runs Apply or
 * RollBack and closes the list. Entries refer to tools by position, so the tool list must not be
 * reordered or shortened between begin and commit.
 */
#include "document/doc_options_tools.h"

#include <algorithm>

#include "document/bounded_text.h"
#include "document/engine_document.h"
#include "engine/base/refresh_class.h"
#include "engine/objects/tool_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Not owned. It is set by DocOptionsBeginTools and cleared by DocOptionsCommitTools; while it is
// set no other list can be opened, so Cancel has to go through the commit as well.
ToolWorkingList* g_openList = nullptr;

ToolList* ListOf(const ToolWorkingList* list) {
  return list != nullptr && list->document != nullptr ? list->document->tools : nullptr;
}

// No range check: callers test the index with InList or take it from a loop over the list.
uint8_t& FlagsOf(ToolList* tools, int32_t i) {
  return tools->entries[static_cast<size_t>(i)].flags;
}

bool InList(const ToolList* tools, int32_t i) {
  return tools != nullptr && i >= 0 && i < tools->Count();
}

void Rename(Sketch* tool, const std::u16string& name) {
  // An unchanged name returns early, so a rollback does not refresh the script steps of tools that
  // were never renamed.
  if (tool == nullptr || tool->name == name) return;
  SketchSetName(tool, name.c_str());
  CommandSvc().RefreshScriptSteps(tool);
}

bool ValidIndex(const ToolWorkingList* list, int32_t index) {
  return list != nullptr && index >= 0 && index < static_cast<int32_t>(list->entries.size());
}

// True when tools added during the dialog were taken out again: the tools
// are as the dialog found them, but the lists that show them are not.
bool RollBack(ToolWorkingList* list, ToolList* tools) {
  if (tools == nullptr) return false;
  bool removed = false;
  // Added tools are the newest, after every tool the dialog opened with:
  // taking them out moves none of those.
  for (int32_t i = tools->Count(); i-- > 0;) {
    uint8_t& flags = FlagsOf(tools, i);
    if ((flags & kToolEntryAdded) != 0) {
      bool wasCurrent = false;
      ToolList::RemoveEntryKeepingCurrent(tools, i, &wasCurrent);
      removed = true;
      continue;
    }
    // Only the dialog's own marks are cleared; the other flag bits keep their values.
    flags = static_cast<uint8_t>(flags & ~(kToolEntryRenamed | kToolEntryDeleted));
  }
  // Names come back from the entries; deleted tools still know theirs.
  for (const ToolWorkingEntry& e : list->opened) Rename(tools->ToolAt(e.index), e.formerName);
  return removed;
}

// OK: the tool list takes the working order, tools without an entry after
// them, and the deleted ones go. Nothing here can fail.
void Apply(ToolWorkingList* list, ToolList* tools) {
  // Needs every working index to be inside the tool list, which the commit has checked. As an
  // example, take tools A, B, C with B deleted and C moved to the front: `order` becomes 2, 0,
  // then 1 for the deleted tool, and `kept` is 2.
  const int32_t count = tools->Count();
  std::vector<int32_t> order;
  std::vector<bool> placed(static_cast<size_t>(count), false);
  auto place = [&](int32_t i) {
    // Each tool is placed once, so the later passes can offer every index again and add only those
    // still absent.
    if (placed[static_cast<size_t>(i)]) return;
    placed[static_cast<size_t>(i)] = true;
    order.push_back(i);
  };
  auto deleted = [&](int32_t i) { return (FlagsOf(tools, i) & kToolEntryDeleted) != 0; };
  for (const ToolWorkingEntry& e : list->entries) {
    if (!deleted(e.index)) place(e.index);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!deleted(i)) place(i);
  }
  const auto kept = static_cast<int32_t>(order.size());
  // Deleted tools go to the end, past `kept`, where removing them shifts none of the kept ones.
  for (int32_t i = 0; i < count; ++i) place(i);

  // The current tool keeps naming its own entry.
  const CurrentToolRef current = CurrentCustomToolRef();
  const int32_t currentIndex = current.list == tools ? current.index : -1;
  // The current tool is known by list and index, and that index is about to go stale. It is
  // released before the entries are replaced and set again at its new position; if it was deleted,
  // newCurrent stays -1 and no tool is made current.
  if (currentIndex >= 0) ReleaseCurrentCustomTool();
  int32_t newCurrent = -1;
  std::vector<ToolListEntry> ordered;
  ordered.reserve(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const int32_t from = order[k];
    ToolListEntry entry = tools->entries[static_cast<size_t>(from)];
    const bool added = (entry.flags & kToolEntryAdded) != 0;
    entry.flags = static_cast<uint8_t>(entry.flags & ~kToolEntryAdded);
    if (static_cast<int32_t>(k) < kept) {
      // A tool made or copied in during the dialog stays: a change too.
      if (added) list->changed = true;
      // Kept tools come first, so k is already the final position and differs from `from` only for
      // a tool that really moved.
      if (from != static_cast<int32_t>(k)) {
        entry.flags |= kToolEntryChanged;
        list->changed = true;
      }
      if ((entry.flags & kToolEntryRenamed) != 0) {
        // The dialog's rename mark is exchanged for the lasting changed mark.
        entry.flags = static_cast<uint8_t>((entry.flags & ~kToolEntryRenamed) | kToolEntryChanged);
        list->changed = true;
      }
      if (from == currentIndex) newCurrent = static_cast<int32_t>(k);
    }
    ordered.push_back(entry);
  }
  tools->entries = std::move(ordered);
  // What remains past `kept` are the tools marked deleted, removed from the end.
  for (int32_t i = tools->Count(); i-- > kept;) {
    bool wasCurrent = false;
    ToolList::RemoveEntryKeepingCurrent(tools, i, &wasCurrent);
    list->changed = true;
  }
  if (newCurrent >= 0) SetCurrentCustomToolEntry(tools, newCurrent);
}

}  // namespace

bool DocOptionsBeginTools(SketchDocument* document, ToolWorkingList* list) {
  if (document == nullptr || list == nullptr || g_openList != nullptr) return false;
  *list = ToolWorkingList{};
  list->document = document;
  if (ToolList* tools = document->tools) {
    list->entries.reserve(static_cast<size_t>(tools->Count()));
    for (int32_t i = 0; i < tools->Count(); ++i) {
      Sketch* tool = tools->ToolAt(i);
      ToolWorkingEntry e;
      e.index = i;
      if (tool != nullptr) e.name = BoundedText(tool->name, static_cast<size_t>(kToolNameLimit));
      e.formerName = tool != nullptr ? tool->name : std::u16string();
      list->entries.push_back(std::move(e));
    }
  }
  // The snapshot gives RollBack the old names and DocOptionsAppendTool the number of tools that
  // were there at the start.
  list->opened = list->entries;
  // Set last, so an exception while copying leaves no list registered as open.
  g_openList = list;
  return true;
}

int32_t DocOptionsToolCount(const ToolWorkingList* list) {
  return list != nullptr ? static_cast<int32_t>(list->entries.size()) : 0;
}

std::u16string DocOptionsToolName(const ToolWorkingList* list, int32_t index) {
  return ValidIndex(list, index) ? list->entries[static_cast<size_t>(index)].name
                                 : std::u16string();
}

bool DocOptionsRenameTool(ToolWorkingList* list, int32_t index, std::u16string_view text) {
  if (!ValidIndex(list, index)) return false;
  ToolWorkingEntry& e = list->entries[static_cast<size_t>(index)];
  e.name = BoundedText(text, static_cast<size_t>(kToolNameLimit));
  ToolList* tools = ListOf(list);
  if (InList(tools, e.index)) {
    // The mark is set even for a tool without a sketch, where Rename does nothing; the commit
    // finds that pair and fails.
    FlagsOf(tools, e.index) |= kToolEntryRenamed;
    Rename(tools->ToolAt(e.index), e.name);
  }
  return true;
}

bool DocOptionsMoveTool(ToolWorkingList* list, int32_t from, int32_t to) {
  if (!ValidIndex(list, from) || !ValidIndex(list, to)) return false;
  auto& v = list->entries;
  if (from < to) {
    // Moves one entry and closes the gap: A, B, C from 0 to 2 gives B, C, A. The other branch goes
    // the opposite way, from 2 to 0 giving C, A, B. Equal positions change nothing and still
    // return true.
    std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
  } else if (from > to) {
    std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
  }
  return true;
}

bool DocOptionsDeleteTool(ToolWorkingList* list, int32_t index) {
  if (!ValidIndex(list, index)) return false;
  ToolList* tools = ListOf(list);
  // Taken before the erase, since `index` counts working entries and `at` counts tools. The tool
  // itself stays in the list until the commit, so the other entries' positions still hold.
  const int32_t at = list->entries[static_cast<size_t>(index)].index;
  if (InList(tools, at)) FlagsOf(tools, at) |= kToolEntryDeleted;
  list->entries.erase(list->entries.begin() + index);
  return true;
}

bool DocOptionsAppendTool(ToolWorkingList* list) {
  ToolList* tools = ListOf(list);
  if (tools == nullptr || tools->Count() == 0) return false;
  const int32_t last = tools->Count() - 1;
  // Only a tool made since the dialog opened, and only once: an entry for
  // an older tool would list it twice, and Cancel would take it away.
  if (last < static_cast<int32_t>(list->opened.size())) return false;
  for (const ToolWorkingEntry& e : list->entries) {
    if (e.index == last) return false;
  }
  Sketch* tool = tools->ToolAt(last);
  ToolWorkingEntry e;
  e.index = last;
  if (tool != nullptr) {
    e.name = BoundedText(tool->name, static_cast<size_t>(kToolNameLimit));
    e.formerName = tool->name;
  }
  list->entries.push_back(std::move(e));
  // kToolEntryAdded is how RollBack recognises the tools it has to take out again.
  FlagsOf(tools, last) |= kToolEntryAdded | kToolEntryChanged;
  return true;
}

bool DocOptionsCommitTools(ToolWorkingList* list, bool ok) {
  if (list == nullptr) return false;
  ToolList* tools = ListOf(list);
  bool stand = ok;
  // Everything that can fail is checked before anything changes, so that
  // a failure leaves the tools as they were.
  if (stand && tools != nullptr) {
    for (int32_t i = 0; i < tools->Count(); ++i) {
      const bool renamed = (FlagsOf(tools, i) & kToolEntryRenamed) != 0;
      const bool deleted = (FlagsOf(tools, i) & kToolEntryDeleted) != 0;
      // A renamed tool without a sketch has nothing to carry the name. If it is also deleted the
      // rename no longer matters and does not block the commit.
      if (renamed && !deleted && tools->ToolAt(i) == nullptr) stand = false;
    }
    for (const ToolWorkingEntry& e : list->entries) {
      if (!InList(tools, e.index)) stand = false;
    }
  }
  bool refresh = false;
  if (!stand) {
    refresh = RollBack(list, tools);
  } else if (tools != nullptr) {
    Apply(list, tools);
  }
  // Only Apply sets `changed`, so a rollback does not mark the document modified; it refreshes the
  // lists only when it removed added tools.
  if (list->changed && list->document != nullptr) SketchDocument::SetModified(list->document, 1);
  if (list->changed || refresh) CommandSvc().MarkCommandClassDirty(RefreshClass::Document);
  g_openList = nullptr;
  list->entries.clear();
  list->opened.clear();
  // False for Cancel as well as for an OK that could not be carried out.
  return stand;
}

}  // namespace vel

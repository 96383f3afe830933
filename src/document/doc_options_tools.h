#pragma once
// The document options dialog's working list of the document's custom
// tools: renames, moves, deletions and tools added meanwhile, committed
// together or taken back together. A commit that cannot finish leaves
// the tools as they were.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct Sketch;
struct SketchDocument;

inline constexpr int32_t kToolNameLimit = 80;
// Entry flag bits the dialog uses.
inline constexpr uint8_t kToolEntryRenamed = 0x80;
inline constexpr uint8_t kToolEntryDeleted = 0x40;
inline constexpr uint8_t kToolEntryAdded = 0x20;

// Tools are named by their place in the tool list, which does not change
// until the commit (a tool that failed to read has no sketch, so the place
// is the one name every entry has).
struct ToolWorkingEntry {
  int32_t index = -1;         // the tool's entry in the document's tool list
  std::u16string name;        // its working name
  std::u16string formerName;  // its name when the dialog opened
};

struct ToolWorkingList {
  SketchDocument* document = nullptr;
  std::vector<ToolWorkingEntry> entries;
  std::vector<ToolWorkingEntry> opened;  // the entries as the dialog opened
  bool changed = false;
};

// False when memory runs out or another list is open.
bool DocOptionsBeginTools(SketchDocument* document, ToolWorkingList* list);
int32_t DocOptionsToolCount(const ToolWorkingList* list);
// The entry's name; empty for an index outside.
std::u16string DocOptionsToolName(const ToolWorkingList* list, int32_t index);
// The name becomes the text (80 characters) at once, the script view shows it.
bool DocOptionsRenameTool(ToolWorkingList* list, int32_t index, std::u16string_view text);
bool DocOptionsMoveTool(ToolWorkingList* list, int32_t from, int32_t to);
// Marks the tool deleted and takes its entry out of the working list.
bool DocOptionsDeleteTool(ToolWorkingList* list, int32_t index);
// An entry for the document's newest tool (made during the dialog); false
// when that tool was there when the dialog opened or has an entry already.
bool DocOptionsAppendTool(ToolWorkingList* list);
// OK: deleted tools go, the others take the working order and names (a
// tool without a working entry keeps its place after them); when a renamed
// tool no longer has a sketch the commit fails and everything is taken
// back as for Cancel. Cancel: names, deletions and added tools are undone.
// Closes the list; true when the changes stand.
bool DocOptionsCommitTools(ToolWorkingList* list, bool ok);

}  // namespace vel

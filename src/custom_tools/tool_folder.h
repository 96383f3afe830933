#pragma once
// The tool folder: a folder of ".vel" documents whose custom tools the
// custom-tools menu offers beside the open documents' tools. A scan walks
// the folder in the background with the folder walker, a few entries or
// one document per timer call, into folders up to five levels below it
// (each real folder once, a bounded number of entries in all), and keeps
// each document's tool list under the document's title.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class Modules;
struct ToolList;

struct ToolFolderDocument {
  ToolList* list = nullptr;  // owned
  std::u16string title;      // the file name without ".vel", at most 35 characters
  uint8_t flag = 0;
};

inline constexpr size_t kToolFolderTitleRoom = 35;
// The remembered path, in UTF-8 bytes.
inline constexpr size_t kToolFolderPathBytes = 2048;
inline constexpr int32_t kToolFolderDepth = 5;

const std::vector<ToolFolderDocument>& ToolFolderDocuments();
int32_t ToolFolderToolCount();

// Frees every folder list. When the current custom tool was one of them it
// is dropped, and the toolbox leaves the custom-tool tool (the shell of the
// modules given).
void FreeToolFolderLists(Modules& modules);

// The folder (empty: none). A path longer than the setting holds is
// refused: false, and the folder stays as it was.
const std::u16string& ToolFolderPath();
bool SetToolFolderPath(const std::u16string& path);

// (Re)arms the scan as an engine timer of priority 2; a scan still pending
// is finished first. With report, the summary handler hears the numbers of
// tools and documents found when the walk ends. The scan reads documents
// and reports through the shell of the modules given.
void ScheduleToolFolderScan(Modules& modules, bool report);
bool ToolFolderScanPending();
// Stops a pending scan where it is.
void StopToolFolderScan();

// What the scan needs of the program: reading a document's tools (null
// when it cannot be read or holds none; the caller owns the list), the
// summary, and leaving the custom-tool tool: a service of the program's
// modules, whose defaults read nothing and do nothing.
class ToolFolderShell {
 public:
  virtual ~ToolFolderShell() = default;
  virtual ToolList* ReadTools(const std::u16string& /*path*/) { return nullptr; }
  virtual void ReportSummary(int32_t /*tools*/, int32_t /*documents*/) {}
  virtual void LeaveCustomTool() {}
};

// Whether a file name ends in ".vel" (any case), and its title.
bool IsToolDocumentName(const std::u16string& name);
std::u16string ToolDocumentTitle(const std::u16string& fileName);

}  // namespace vel

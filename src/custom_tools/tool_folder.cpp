/*
 * Collects the tool lists of the documents in one folder by walking it in small timer steps.
 * ScheduleToolFolderScan arms ScanStep, which drives the walker; the walker calls VisitFile, and
 * TakeDocument adds a list to the shared g_documents. WalkEnded only clears the walking flag, and
 * ScanStep then frees the walker and reports. The state is file-wide, so one scan runs at a time,
 * and a new scan frees the previous lists on its first step.
 */
#include "custom_tools/tool_folder.h"

#include <filesystem>
#include <string>

#include "engine/objects/tool_list.h"
#include "engine/platform/dir_walker.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kScanPriority = 2;
// Entries one timer call walks at most; a call also ends after reading a
// document, the one costly entry.
constexpr int32_t kEntriesPerCall = 64;
constexpr char16_t kToolDocumentExtension[] = u".vel";

struct Scan {
  TimerTask task;
  Modules* modules = nullptr;  // whose shell reads and reports
  bool report = false;
  bool started = false;
  // Cleared by WalkEnded; ScanStep keeps its timer going while this is set.
  bool walking = false;
  bool documentRead = false;  // during the current call
  DirWalker walker;
};

std::vector<ToolFolderDocument> g_documents;
std::u16string g_path;
Scan g_scan;

ToolFolderShell& ScanShell() {
  return g_scan.modules->Service<ToolFolderShell>().Get();
}

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// A high surrogate and the unit after it count 4 together, a lone one at the end 3. One letter of
// each shorter size gives 1 + 2 + 3 = 6.
size_t Utf8Bytes(const std::u16string& text) {
  size_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

void EndWalk() {
  g_scan.walker.Free();
  g_scan.walking = false;
  g_scan.started = false;
}

void Summarise() {
  if (!g_scan.report) return;
  ScanShell().ReportSummary(ToolFolderToolCount(), static_cast<int32_t>(g_documents.size()));
}

void TakeDocument(const std::string& path, const std::string& name) {
  // Set before the read, so a document that yields no tools still ends the timer call.
  g_scan.documentRead = true;
  ToolList* list = ScanShell().ReadTools(fs::path(path).u16string());
  if (list == nullptr) return;
  if (list->Count() == 0) {
    ToolList::Free(list);
    return;
  }
  list->owner = nullptr;
  ToolFolderDocument document;
  document.list = list;
  document.title = ToolDocumentTitle(fs::path(name).u16string());
  g_documents.push_back(std::move(document));
}

// The walker's visitor: every ".vel" file is read; the walk always goes on.
bool VisitFile(const std::string& path, const std::string& name, uint32_t /*attributes*/,
               void* /*user*/) {
  if (IsToolDocumentName(fs::path(name).u16string())) TakeDocument(path, name);
  return true;
}

void WalkEnded(void* /*user*/) {
  g_scan.walking = false;
}

// One step of the walk per call: the first call sets the walker up over
// the folder, each later one advances it by up to kEntriesPerCall entries
// or one document. 0 when it is over.
int32_t ScanStep(TimerTask* /*task*/, int32_t /*finishing*/) {
  Scan& s = g_scan;
  if (!s.started) {
    s.started = true;
    FreeToolFolderLists(*s.modules);
    if (!g_path.empty() && s.walker.Init(kToolFolderDepth, &VisitFile, nullptr)) {
      s.walker.SetCompletion(&WalkEnded, nullptr);
      // Set before Start, so a completion that came during Start would not be overwritten.
      s.walking = true;
      s.walker.Start(fs::path(g_path).string());
      return 1;
    }
    // No folder, or no walker: the old lists are gone already, so the report gives 0 and 0.
    EndWalk();
    Summarise();
    return 0;
  }
  s.documentRead = false;
  for (int32_t i = 0; i < kEntriesPerCall && s.walking; ++i) {
    if (!s.walker.Step()) break;
    if (s.documentRead) return 1;
  }
  if (s.walking) return 1;
  EndWalk();
  Summarise();
  return 0;
}

}  // namespace

const std::vector<ToolFolderDocument>& ToolFolderDocuments() {
  return g_documents;
}

int32_t ToolFolderToolCount() {
  int32_t count = 0;
  for (const ToolFolderDocument& document : g_documents) {
    if (document.list != nullptr) count += document.list->Count();
  }
  return count;
}

void FreeToolFolderLists(Modules& modules) {
  bool dropped = false;
  const CurrentToolRef& current = CurrentCustomToolRef();
  for (ToolFolderDocument& document : g_documents) {
    if (current.list != nullptr && current.list == document.list) {
      // Let go before the list is freed, or the current tool would refer to freed memory.
      ReleaseCurrentCustomTool();
      dropped = true;
    }
    ToolList::Free(document.list);
  }
  g_documents.clear();
  if (dropped) modules.Service<ToolFolderShell>().Get().LeaveCustomTool();
}

const std::u16string& ToolFolderPath() {
  return g_path;
}

bool SetToolFolderPath(const std::u16string& path) {
  // Counted in bytes, not characters: 2047 bytes pass, 2048 are refused.
  if (Utf8Bytes(path) >= kToolFolderPathBytes) return false;
  g_path = path;
  return true;
}

void ScheduleToolFolderScan(Modules& modules, bool report) {
  if (ToolFolderScanPending()) FinishTimer(&g_scan.task);
  EndWalk();
  g_scan.modules = &modules;
  g_scan.report = report;
  StartTimer(&g_scan.task, &ScanStep, kScanPriority);
}

bool ToolFolderScanPending() {
  return g_scan.task.active != 0;
}

// Documents taken so far stay listed, and no summary is sent.
void StopToolFolderScan() {
  StopTimer(&g_scan.task);
  EndWalk();
}

bool IsToolDocumentName(const std::u16string& name) {
  const std::u16string extension = kToolDocumentExtension;
  // The bare ".vel" is no document name. For "A.VEL" the comparison starts at 5 - 4 = 1, and only
  // the name needs lowering because the extension is lower case.
  if (name.size() <= extension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    if (Lower(name[name.size() - extension.size() + i]) != extension[i]) return false;
  }
  return true;
}

std::u16string ToolDocumentTitle(const std::u16string& fileName) {
  std::u16string title = fileName;
  // Drops the 4 characters of ".vel" before the cut: 44 characters become 40, then 35.
  if (IsToolDocumentName(title)) title.resize(title.size() - 4);
  if (title.size() > kToolFolderTitleRoom) title.resize(kToolFolderTitleRoom);
  return title;
}

}  // namespace vel

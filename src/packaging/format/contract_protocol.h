#pragma once
// The window contract between the main program and the programs that host
// it. The host finds the program's main window on the display by its class
// and the process it started, reads the program's contract socket from a
// property of that window, and talks to it one line per request; each
// request gets one line back. A request carries what a window message
// carries: a menu command id, a file to open, a bar to show or hide.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Class of the program's main window, which hosts look for.
inline constexpr char kContractWindowClass[] = "Vel5MainWin";
// Window property holding the path of the program's contract socket. It is
// set once the program has finished starting (its document is open).
inline constexpr char kContractSocketProperty[] = "_VELORA_CONTRACT";
// Window property that mirrors which bars show, in the state reply's form,
// so that tools watching the display can see it.
inline constexpr char kContractBarsProperty[] = "_VELORA_BARS";
// The name of a program's contract socket in the user's runtime folder.
std::string ContractSocketName(int64_t pid);

// Set in the environment of a program the host will take in: its main
// window is made but not shown until the host asks.
inline constexpr char kContractStartHiddenVariable[] = "VELORA_START_HIDDEN";
// With it, the host's private folder: the program removes it when it finds
// its host gone.
inline constexpr char kContractHostFolderVariable[] = "VELORA_HOST_FOLDER";

// Menu commands the hosts send (built-in menu ids).
inline constexpr uint32_t kContractSaveCommand = 36868;
inline constexpr uint32_t kContractCloseCommand = 36870;
inline constexpr uint32_t kContractToolboxCommand = 36923;

// A request line is at most this long; longer input is refused.
inline constexpr size_t kContractMaxLine = 8192;

// kPageBars: the document windows' page tabs and scroll bars; kScrollBars:
// their scroll bars alone, the tabs staying.
enum class ContractBar { kMenu, kToolbox, kStatus, kPageBars, kScrollBars };
enum class ContractRestriction { kNoSave, kNoContextMenu };

struct ContractRequest {
  enum class Kind {
    kCommand,
    kOpen,
    kBar,
    kRestrict,
    kShow,
    kClose,
    kState,
    kScroll,   // the active document's view by one line: "scroll h|v -1|1"
    kPage,     // select a page as its tab would: "page <index>"
    kPageKey,  // the page keys of the view: "pagekey prev|next"
    kWatch,    // send the file commands of this program as notices
  };
  Kind kind = Kind::kState;
  uint32_t command = 0;  // kCommand
  std::string path;      // kOpen: an absolute path
  ContractBar bar = ContractBar::kMenu;
  bool shown = false;  // kBar
  ContractRestriction restriction = ContractRestriction::kNoSave;
  bool vertical = false;  // kScroll
  int32_t step = 0;       // kScroll: -1 or 1; kPageKey: -1 previous, 1 next
  int32_t page = 0;       // kPage

  bool operator==(const ContractRequest&) const = default;
};

struct ContractState {
  bool menu = true;
  bool toolbox = true;
  bool status = true;
  bool pageBars = true;
  int32_t documents = 0;
  bool scrollBars = true;

  bool operator==(const ContractState&) const = default;
};

// One request as a line without its newline; empty when the request is
// not well formed (an open request needs an absolute path without newlines).
std::string FormatContractRequest(const ContractRequest& request);
std::optional<ContractRequest> ParseContractRequest(std::string_view line);

std::string FormatContractState(const ContractState& state);
std::optional<ContractState> ParseContractState(std::string_view line);

// A notice that a watching host receives, unasked, when the program's Save
// (57603) or Save As (57604) file command runs: "notice command <id>".
inline constexpr uint32_t kContractFileSaveCommand = 57603;
inline constexpr uint32_t kContractFileSaveAsCommand = 57604;
std::string FormatContractNotice(uint32_t command);
// "notice frame 1" when a document window opens, "notice frame 0" when one
// closes.
std::string FormatContractFrameNotice(bool opened);
// "notice tabs <count> <right edges...>" when the active document's page
// tabs change: the right edge of each tab in pixels of the tab strip,
// for hosts that lay their own hit areas over the tabs.
std::string FormatContractTabsNotice(const std::vector<int32_t>& rightEdges);

// A notice line as a watching host reads it.
struct ContractNotice {
  enum class Kind { kCommand, kFrame, kTabs };
  Kind kind = Kind::kCommand;
  uint32_t command = 0;             // kCommand
  bool opened = false;              // kFrame
  std::vector<int32_t> rightEdges;  // kTabs, one per tab

  bool operator==(const ContractNotice&) const = default;
};
// Nullopt for anything else, a notice with a wrong count among it.
std::optional<ContractNotice> ParseContractNotice(std::string_view line);
// More tabs than this in one notice are refused: a line stays below
// kContractMaxLine.
inline constexpr size_t kContractMaxNoticeTabs = 1000;

// Replies other than the state line.
inline constexpr char kContractReplyOk[] = "ok";
inline constexpr char kContractReplyRefused[] = "refused";
inline constexpr char kContractReplyBadRequest[] = "bad-request";

}  // namespace vel

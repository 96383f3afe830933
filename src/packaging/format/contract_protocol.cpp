/*
 * Converts requests, notices and state reports between structs and single lines of text whose
 * words are separated by one blank. Formatters and parsers share the name tables and the path
 * check, so both directions agree on spelling and limits. The request formatter answers an
 * unusable request with an empty string, and the parsers answer a bad line with nullopt. Nothing
 * is kept between calls.
 */
#include "packaging/format/contract_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace vel {

namespace {

// These spellings serve both as the argument of a bar request and as keys of the state line, so
// renaming one changes both messages.
constexpr std::array<std::pair<ContractBar, std::string_view>, 5> kBarNames{{
    {ContractBar::kMenu, "menu"},
    {ContractBar::kToolbox, "toolbox"},
    {ContractBar::kStatus, "status"},
    {ContractBar::kPageBars, "pagebars"},
    {ContractBar::kScrollBars, "scrollbars"},
}};

constexpr std::array<std::pair<ContractRestriction, std::string_view>, 2> kRestrictionNames{{
    {ContractRestriction::kNoSave, "nosave"},
    {ContractRestriction::kNoContextMenu, "nocontextmenu"},
}};

// A value missing from the table gives an empty name.
std::string_view BarName(ContractBar bar) {
  for (const auto& [value, name] : kBarNames) {
    if (value == bar) return name;
  }
  return {};
}

std::optional<ContractBar> BarFromName(std::string_view name) {
  for (const auto& [value, text] : kBarNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

// Splits "word rest" at the first blank.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view line) {
  // Both parts are views into the line and live only as long as it does. "bar menu 1" gives "bar"
  // and "menu 1". Of two blanks in a row the second stays in the rest, so the next split yields an
  // empty word.
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

// The whole text must be the number: from_chars stops at the x of "12x", and the end test then
// rejects it. Leading blanks and a plus sign fail too, as does a value too large for T. A false
// result may still have changed *out.
template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

// Exactly one digit is accepted, so "01" and "true" fail and leave *out alone.
bool ParseFlag(std::string_view text, bool* out) {
  if (text == "0" || text == "1") {
    *out = text == "1";
    return true;
  }
  return false;
}

// Blanks are allowed, because the path is the last argument and takes the rest of the line. A line
// break would split the request in two, and a NUL would cut the path short wherever it is used as
// a C string.
bool IsAcceptablePath(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find('\n') == std::string_view::npos &&
         path.find('\r') == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

}  // namespace

// Callers must check for the empty string before sending. Page, step and path are held to the same
// limits that ParseContractRequest applies.
std::string FormatContractRequest(const ContractRequest& request) {
  using Kind = ContractRequest::Kind;
  switch (request.kind) {
    case Kind::kCommand:
      return "command " + std::to_string(request.command);
    case Kind::kOpen:
      return IsAcceptablePath(request.path) ? "open " + request.path : std::string();
    case Kind::kBar:
      return "bar " + std::string(BarName(request.bar)) + (request.shown ? " 1" : " 0");
    case Kind::kRestrict:
      for (const auto& [value, name] : kRestrictionNames) {
        if (value == request.restriction) return "restrict " + std::string(name);
      }
      return {};
    case Kind::kShow:
      return "show";
    case Kind::kClose:
      return "close";
    case Kind::kState:
      return "state";
    case Kind::kScroll:
      // Only single steps can be expressed; any other step, 0 included, gives an empty string.
      if (request.step != -1 && request.step != 1) return {};
      return std::string("scroll ") + (request.vertical ? "v " : "h ") +
             (request.step < 0 ? "-1" : "1");
    case Kind::kPage:
      return request.page >= 0 ? "page " + std::to_string(request.page) : std::string();
    case Kind::kPageKey:
      if (request.step != -1 && request.step != 1) return {};
      return request.step < 0 ? "pagekey prev" : "pagekey next";
    case Kind::kWatch:
      return "watch";
  }
  // Reached only when kind holds a value outside the enumeration.
  return {};
}

// The name depends on the process id alone, so two sides that know the id arrive at the same one:
// 4321 gives "velora-contract-4321".
std::string ContractSocketName(int64_t pid) {
  return "velora-contract-" + std::to_string(pid);
}

std::string FormatContractNotice(uint32_t command) {
  return "notice command " + std::to_string(command);
}

std::string FormatContractFrameNotice(bool opened) {
  return opened ? "notice frame 1" : "notice frame 0";
}

std::string FormatContractTabsNotice(const std::vector<int32_t>& rightEdges) {
  // Edges beyond the limit are dropped from the end, and the count written is that of the edges
  // kept, which the parser insists on. An empty list gives "notice tabs 0".
  const size_t count = std::min(rightEdges.size(), kContractMaxNoticeTabs);
  std::string line = "notice tabs " + std::to_string(count);
  for (size_t i = 0; i < count; ++i) {
    // Appended in two steps: g++ 12 at -O3 misreads a literal prepended to a
    // temporary as an overlapping copy.
    line += ' ';
    line += std::to_string(rightEdges[i]);
  }
  return line;
}

std::optional<ContractNotice> ParseContractNotice(std::string_view line) {
  // The length is tested before any other work, which bounds the cost of parsing.
  if (line.size() > kContractMaxLine) return std::nullopt;
  auto [word, rest] = SplitWord(line);
  if (word != "notice") return std::nullopt;
  auto [kind, arguments] = SplitWord(rest);
  ContractNotice notice;
  if (kind == "command") {
    notice.kind = ContractNotice::Kind::kCommand;
    if (!ParseNumber(arguments, &notice.command)) return std::nullopt;
    return notice;
  }
  if (kind == "frame") {
    notice.kind = ContractNotice::Kind::kFrame;
    if (!ParseFlag(arguments, &notice.opened)) return std::nullopt;
    return notice;
  }
  if (kind != "tabs") return std::nullopt;
  notice.kind = ContractNotice::Kind::kTabs;
  auto [countText, edges] = SplitWord(arguments);
  size_t count = 0;
  // Limiting the count here also limits the vector below, which cannot grow past it.
  if (!ParseNumber(countText, &count) || count > kContractMaxNoticeTabs) return std::nullopt;
  while (!edges.empty()) {
    auto [edgeText, tail] = SplitWord(edges);
    edges = tail;
    int32_t edge = 0;
    // The size test comes before the push, so "notice tabs 2 10 20 30" fails at the third edge.
    if (!ParseNumber(edgeText, &edge) || notice.rightEdges.size() == count) return std::nullopt;
    notice.rightEdges.push_back(edge);
  }
  // Catches the opposite case, fewer edges than announced, as in "notice tabs 2 10".
  if (notice.rightEdges.size() != count) return std::nullopt;
  return notice;
}

std::optional<ContractRequest> ParseContractRequest(std::string_view line) {
  using Kind = ContractRequest::Kind;
  if (line.size() > kContractMaxLine) return std::nullopt;
  const auto [word, rest] = SplitWord(line);
  ContractRequest request;
  if (word == "command") {
    request.kind = Kind::kCommand;
    if (!ParseNumber(rest, &request.command)) return std::nullopt;
  } else if (word == "open") {
    request.kind = Kind::kOpen;
    // The rest is taken unsplit, so "open /a b" yields the path "/a b".
    if (!IsAcceptablePath(rest)) return std::nullopt;
    request.path = std::string(rest);
  } else if (word == "bar") {
    request.kind = Kind::kBar;
    const auto [name, flag] = SplitWord(rest);
    const std::optional<ContractBar> bar = BarFromName(name);
    // The flag goes straight into the request, which is harmless on failure because the request is
    // then discarded.
    if (!bar || !ParseFlag(flag, &request.shown)) return std::nullopt;
    request.bar = *bar;
  } else if (word == "restrict") {
    request.kind = Kind::kRestrict;
    bool known = false;
    for (const auto& [value, name] : kRestrictionNames) {
      if (name == rest) {
        request.restriction = value;
        known = true;
      }
    }
    if (!known) return std::nullopt;
  } else if (word == "show" && rest.empty() && line.size() == word.size()) {
    // Comparing lengths also refuses a trailing blank, which leaves rest empty just the same:
    // "show " has five characters against four.
    request.kind = Kind::kShow;
  } else if (word == "close" && line.size() == word.size()) {
    request.kind = Kind::kClose;
  } else if (word == "state" && line.size() == word.size()) {
    request.kind = Kind::kState;
  } else if (word == "scroll") {
    request.kind = Kind::kScroll;
    const auto [axis, amount] = SplitWord(rest);
    if (axis != "h" && axis != "v") return std::nullopt;
    // Compared as text, so other spellings of the same number, such as "+1" or "01", are refused.
    if (amount != "-1" && amount != "1") return std::nullopt;
    request.vertical = axis == "v";
    request.step = amount == "1" ? 1 : -1;
  } else if (word == "page") {
    request.kind = Kind::kPage;
    // The sign is tested separately because the parsed number itself may be negative.
    if (!ParseNumber(rest, &request.page) || request.page < 0) return std::nullopt;
  } else if (word == "pagekey") {
    request.kind = Kind::kPageKey;
    if (rest != "prev" && rest != "next") return std::nullopt;
    // Shares the step field with the scroll request: -1 for the previous page, 1 for the next.
    request.step = rest == "next" ? 1 : -1;
  } else if (word == "watch" && line.size() == word.size()) {
    request.kind = Kind::kWatch;
  } else {
    return std::nullopt;
  }
  return request;
}

// Writes all six keys, since ParseContractState refuses a line that lacks one.
std::string FormatContractState(const ContractState& state) {
  auto flag = [](bool on) { return on ? "1" : "0"; };
  return std::string("state menu=") + flag(state.menu) + " toolbox=" + flag(state.toolbox) +
         " status=" + flag(state.status) + " pagebars=" + flag(state.pageBars) +
         " documents=" + std::to_string(state.documents) + " scrollbars=" + flag(state.scrollBars);
}

std::optional<ContractState> ParseContractState(std::string_view line) {
  auto [word, rest] = SplitWord(line);
  if (word != "state") return std::nullopt;
  ContractState state;
  uint32_t seen = 0;  // one bit a key
  // Items may come in any order, because each is recognised by its key and not by its place.
  while (!rest.empty()) {
    auto [item, tail] = SplitWord(rest);
    rest = tail;
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = item.substr(0, equals);
    const std::string_view value = item.substr(equals + 1);
    bool ok = false;
    uint32_t bit = 0;
    if (key == "documents") {
      ok = ParseNumber(value, &state.documents);
      // Bit 5 lies just above the bits of the five bars, whose enumeration values must cover 0 to
      // 4 for the final mask to match.
      bit = 1u << 5;
    } else if (const std::optional<ContractBar> bar = BarFromName(key)) {
      bit = 1u << static_cast<int>(*bar);
      // The last branch takes whatever bar is left, so a bar added to the table needs its own
      // branch here, its own bit and a wider mask.
      bool* field = *bar == ContractBar::kMenu       ? &state.menu
                    : *bar == ContractBar::kToolbox  ? &state.toolbox
                    : *bar == ContractBar::kStatus   ? &state.status
                    : *bar == ContractBar::kPageBars ? &state.pageBars
                                                     : &state.scrollBars;
      ok = ParseFlag(value, field);
    }
    // An unknown key leaves ok false and ends here, and so does a key given twice: a second
    // "menu=1" finds its bit already set.
    if (!ok || (seen & bit) != 0) return std::nullopt;
    seen |= bit;
  }
  // 0x3f is bits 0 to 5, one for each key. A line without documents reaches only 0x1f and is
  // refused, so no field silently keeps its default.
  if (seen != 0x3f) return std::nullopt;
  return state;
}

}  // namespace vel

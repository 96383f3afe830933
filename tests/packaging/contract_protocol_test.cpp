// Request and state lines of the window contract.
#include "packaging/format/contract_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

using Kind = ContractRequest::Kind;

// Sets the kind alone and leaves the other fields at their defaults. Since parsed requests are
// compared whole, the parser must leave fields that a line does not mention at those defaults too.
ContractRequest Make(Kind kind) {
  ContractRequest request;
  request.kind = kind;
  return request;
}

TEST(ContractProtocol, EveryRequestRoundTrips) {
  ContractRequest command = Make(Kind::kCommand);
  command.command = 36923;
  ContractRequest open = Make(Kind::kOpen);
  // The space in the path is deliberate: the path is the rest of the line, not a single word.
  open.path = "/tmp/a folder/lesson one.vel";
  ContractRequest bar = Make(Kind::kBar);
  bar.bar = ContractBar::kPageBars;
  bar.shown = true;
  ContractRequest scrollBars = Make(Kind::kBar);
  // shown stays at its default, which the expected line writes as 0.
  scrollBars.bar = ContractBar::kScrollBars;
  ContractRequest restrict = Make(Kind::kRestrict);
  restrict.restriction = ContractRestriction::kNoContextMenu;
  ContractRequest scroll = Make(Kind::kScroll);
  scroll.vertical = true;
  scroll.step = -1;
  ContractRequest page = Make(Kind::kPage);
  page.page = 12;
  ContractRequest pageKey = Make(Kind::kPageKey);
  // A page key's step is written as a word, so 1 becomes "next", whereas scroll writes its step as
  // a number.
  pageKey.step = 1;
  const struct {
    ContractRequest request;
    const char* line;
  } cases[] = {
      {command, "command 36923"},
      {open, "open /tmp/a folder/lesson one.vel"},
      {bar, "bar pagebars 1"},
      {scrollBars, "bar scrollbars 0"},
      {restrict, "restrict nocontextmenu"},
      {Make(Kind::kShow), "show"},
      {Make(Kind::kClose), "close"},
      {Make(Kind::kState), "state"},
      {scroll, "scroll v -1"},
      {page, "page 12"},
      {pageKey, "pagekey next"},
      {Make(Kind::kWatch), "watch"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatContractRequest(c.request), c.line);
    const std::optional<ContractRequest> parsed = ParseContractRequest(c.line);
    // Must be fatal, since the next line dereferences the optional.
    ASSERT_TRUE(parsed) << c.line;
    EXPECT_EQ(*parsed, c.request) << c.line;
  }
}

// Covers missing, surplus and unknown words, wrong case and numbers out of range. 4294967296 is
// 2^32, one more than 32 unsigned bits hold, and "state " differs from a valid request only by its
// trailing space.
TEST(ContractProtocol, MalformedRequestsAreRefused) {
  for (const char* line : {"",
                           "command",
                           "command -1",
                           "command 4294967296",
                           "command 12x",
                           "open",
                           "open relative/path.vel",
                           "bar",
                           "bar menu",
                           "bar menu 2",
                           "bar sidebar 1",
                           "restrict",
                           "restrict everything",
                           "show now",
                           "close 1",
                           "state ",
                           "COMMAND 1",
                           "launch /bin/sh",
                           "scroll",
                           "scroll x 1",
                           "scroll h 2",
                           "scroll h",
                           "page -1",
                           "page",
                           "pagekey up",
                           "watch all"}) {
    // The quotes make the empty line and the trailing space visible in a failure message.
    EXPECT_FALSE(ParseContractRequest(line)) << '"' << line << '"';
  }
  // The explicit length of 9 keeps the zero byte and the b after it. Without it the string would
  // end at the zero byte and become "open /a", an ordinary absolute path.
  EXPECT_FALSE(ParseContractRequest(std::string("open /a\0b", 9)));
  // The prefix "open /" adds six characters to kContractMaxLine, so the line is too long whatever
  // its content.
  EXPECT_FALSE(ParseContractRequest("open /" + std::string(kContractMaxLine, 'a')));
}

// The formatter reports a request it cannot write by returning an empty string. A path with a line
// break must not be written, because the text after the break, here "state", would read as a
// request of its own.
TEST(ContractProtocol, OpenRequestsNeedAnAbsolutePathOnOneLine) {
  ContractRequest open = Make(Kind::kOpen);
  open.path = "lesson.vel";
  EXPECT_EQ(FormatContractRequest(open), "");
  open.path = "/tmp/a\nstate";
  EXPECT_EQ(FormatContractRequest(open), "");
}

TEST(ContractProtocol, NoticesNameTheFileCommand) {
  EXPECT_EQ(FormatContractNotice(kContractFileSaveCommand), "notice command 57603");
  EXPECT_EQ(FormatContractNotice(kContractFileSaveAsCommand), "notice command 57604");
}

TEST(ContractProtocol, FrameAndTabNoticesRoundTrip) {
  EXPECT_EQ(FormatContractFrameNotice(true), "notice frame 1");
  EXPECT_EQ(FormatContractFrameNotice(false), "notice frame 0");
  // The first number is the count of right edges that follow, so an empty list is still written,
  // as "notice tabs 0".
  EXPECT_EQ(FormatContractTabsNotice({54, 120, 181}), "notice tabs 3 54 120 181");
  EXPECT_EQ(FormatContractTabsNotice({}), "notice tabs 0");
  for (const std::string& line :
       {FormatContractNotice(57603), FormatContractFrameNotice(true),
        FormatContractFrameNotice(false), FormatContractTabsNotice({54, 120, 181}),
        FormatContractTabsNotice({})}) {
    const std::optional<ContractNotice> notice = ParseContractNotice(line);
    ASSERT_TRUE(notice) << line;
    // The parsed kind selects the formatter, and the rebuilt text must equal the original line.
    // This catches a wrong kind as well as a wrong value.
    const std::string again = notice->kind == ContractNotice::Kind::kCommand
                                  ? FormatContractNotice(notice->command)
                              : notice->kind == ContractNotice::Kind::kFrame
                                  ? FormatContractFrameNotice(notice->opened)
                                  : FormatContractTabsNotice(notice->rightEdges);
    EXPECT_EQ(again, line);
  }
}

TEST(ContractProtocol, MalformedNoticesAreRefused) {
  // The count of tabs must agree with the edges given: "2 10" has one too few and "1 10 20" one
  // too many. Words are parted by exactly one space, so "2 10  20" fails although its numbers are
  // right.
  for (const char* line :
       {"notice", "notice frame", "notice frame 2", "notice frame 1 1", "notice tabs",
        "notice tabs 2 10", "notice tabs 1 10 20", "notice tabs 2 10  20", "notice tabs -1",
        "notice tabs 1001", "notice command x", "notice other 1", "state", "ok"}) {
    EXPECT_FALSE(ParseContractNotice(line)) << line;
  }
}

TEST(ContractProtocol, StateRoundTripsAndNeedsEveryField) {
  // The values follow the order of the written line: menu, toolbox, status, pagebars, documents,
  // scrollbars.
  const ContractState state{false, true, false, true, 3, false};
  const std::string line = FormatContractState(state);
  EXPECT_EQ(line, "state menu=0 toolbox=1 status=0 pagebars=1 documents=3 scrollbars=0");
  EXPECT_EQ(ParseContractState(line), state);
  EXPECT_FALSE(ParseContractState("state menu=0 toolbox=1 status=0 pagebars=1"));
  EXPECT_FALSE(ParseContractState("state menu=0 toolbox=1 status=0 pagebars=1 documents=x"));
  // Five well-formed fields, with scrollbars alone left out: a missing field is refused rather
  // than given a default.
  EXPECT_FALSE(ParseContractState("state menu=0 toolbox=1 status=0 pagebars=1 documents=1"));
  EXPECT_FALSE(ParseContractState("ok"));
  // Six keys, but one of them twice.
  EXPECT_FALSE(
      ParseContractState("state menu=1 menu=1 status=0 pagebars=1 documents=2 scrollbars=1"));
}

}  // namespace
}  // namespace vel

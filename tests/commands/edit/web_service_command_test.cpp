// The two web-service items: the entered text percent-encoded into the
// record's link, the link's room, and what each result of the link opener
// does, with the application's side recorded.
#include "commands/edit/web_service_command.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "commands/command_state_handlers.h"
#include "commands/command_table.h"
#include "engine/services/modules.h"
#include "engine/strings/messages.h"
#include "fakes/recording_shell.h"

namespace vel::testing {
namespace {

TEST(WebServiceEncoding, OnlyUnreservedCharactersPassAsTheyAre) {
  struct Case {
    std::u16string text;
    std::u16string encoded;
  };
  const Case cases[] = {
      {u" ", u"%20"},
      {u"中", u"%E4%B8%AD"},
      {u"-_.~", u"-_.~"},
      {u"AZaz09", u"AZaz09"},
      {u"a+b/c?d&e=f#g%h", u"a%2Bb%2Fc%3Fd%26e%3Df%23g%25h"},
      {u"é", u"%C3%A9"},
      {u"\U0001F600", u"%F0%9F%98%80"},           // a surrogate pair is one character
      {std::u16string(1, 0xD800), u"%EF%BF%BD"},  // a lone half is U+FFFD
      {u"", u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(PercentEncodeText(cases[i].text), cases[i].encoded) << "case " << i;
}

TEST(WebServiceLink, FillsTheRecordsTemplateWithServerAndEncodedText) {
  std::u16string link;
  EXPECT_EQ(BuildWebServiceLink(kLessonLinkRecord, u"rdb.example.org", u"7 年级", &link),
            kStatusOk);
  EXPECT_EQ(link, u"rdb://rdb.example.org/classpass/7%20%E5%B9%B4%E7%BA%A7_index.rdb");
  EXPECT_EQ(BuildWebServiceLink(kExchangeRecord, u"host:8080", u"a b", &link), kStatusOk);
  EXPECT_EQ(link, u"rdb://host:8080/exchangekey/a%20b");
  EXPECT_EQ(BuildWebServiceLink(5, u"host", u"x", &link), kStatusFailure);
  EXPECT_TRUE(link.empty());
}

TEST(WebServiceLink, TextIsCutToTheEntryThenCheckedAgainstTheRooms) {
  std::u16string link;
  // Record 18 takes 128 characters; the rest never reaches the link.
  ASSERT_EQ(BuildWebServiceLink(kExchangeRecord, u"h", std::u16string(200, u'k'), &link),
            kStatusOk);
  EXPECT_EQ(link, u"rdb://h/exchangekey/" + std::u16string(128, u'k'));
  // 170 spaces encode to 510 characters, 171 to 513: past the 511 room.
  EXPECT_EQ(BuildWebServiceLink(kLessonLinkRecord, u"h", std::u16string(170, u' '), &link),
            kStatusOk);
  EXPECT_EQ(BuildWebServiceLink(kLessonLinkRecord, u"h", std::u16string(171, u' '), &link),
            kStatusOutOfMemory);
  EXPECT_TRUE(link.empty());
  // 57 Chinese characters (128 allowed) encode to 513.
  EXPECT_EQ(BuildWebServiceLink(kExchangeRecord, u"h", std::u16string(57, u'中'), &link),
            kStatusOutOfMemory);
  // The link itself holds at most 2048 characters.
  const size_t fixed = std::u16string(u"rdb:///exchangekey/k").size();
  EXPECT_EQ(BuildWebServiceLink(kExchangeRecord, std::u16string(2048 - fixed, u'h'), u"k", &link),
            kStatusOk);
  EXPECT_EQ(link.size(), 2048u);
  EXPECT_EQ(BuildWebServiceLink(kExchangeRecord, std::u16string(2049 - fixed, u'h'), u"k", &link),
            kStatusOutOfMemory);
}

// The application's side, recorded.
struct Recorded {
  std::u16string server = u"svc.example.org";
  bool answerOk = true;
  std::u16string entered;  // what the "user" types
  Status openResult = kStatusOk;
  std::vector<std::u16string> shownTexts;  // what each dialog started with
  std::vector<size_t> rooms;
  std::vector<std::u16string> opened;
};
Recorded* g_recorded = nullptr;

class WebServiceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_recorded = &app;
    ForgetWebServiceTexts();
    ProgramModules().Hooks<WebServiceHooks>().Install(
        {[] { return g_recorded->server; },
         [](int32_t, size_t room, std::u16string* text) {
           g_recorded->shownTexts.push_back(*text);
           g_recorded->rooms.push_back(room);
           *text = g_recorded->entered;
           return g_recorded->answerOk;
         },
         [](Sketch*, const std::u16string& link) {
           g_recorded->opened.push_back(link);
           return g_recorded->openResult;
         }});
    InstallWebServiceCommand(ProgramModules());
  }
  void TearDown() override {
    ForgetWebServiceTexts();
    g_recorded = nullptr;
  }
  void Run(int32_t record) {
    ASSERT_NE(GetCommandAction(CommandAction::OpenWebService), nullptr);
    GetCommandAction(CommandAction::OpenWebService)(nullptr, record);
  }
  // The enabled state of a record's row.
  static int32_t RowEnabled(int32_t record) {
    const CommandRecord* rec = GetCommandRecord(record);
    CommandState state;
    // As a row is updated: the handler's answer, unless the action is
    // unavailable.
    const int32_t enabled =
        GetCommandStateHandler(StateHandlerOf(*rec))(nullptr, -1, rec->parameter, &state);
    return CommandActionAvailable(state.action) ? enabled : 0;
  }

  Recorded app;
  fakes::BoxRecordingShell shell;
};

TEST_F(WebServiceCommandTest, SuccessOpensTheLinkAndRemembersTheText) {
  app.entered = u"中 1";
  Run(kExchangeRecord);
  ASSERT_EQ(app.opened.size(), 1u);
  EXPECT_EQ(app.opened[0], u"rdb://svc.example.org/exchangekey/%E4%B8%AD%201");
  EXPECT_EQ(app.rooms, (std::vector<size_t>{128}));
  EXPECT_TRUE(shell.errorBoxes.empty());
  EXPECT_EQ(RememberedWebServiceText(kExchangeRecord), u"中 1");
  EXPECT_EQ(RememberedWebServiceText(kLessonLinkRecord), u"");
  // The next request of the same item starts from the remembered text.
  app.entered = u"x";
  Run(kExchangeRecord);
  Run(kLessonLinkRecord);
  EXPECT_EQ(app.shownTexts, (std::vector<std::u16string>{u"", u"中 1", u""}));
  EXPECT_EQ(app.rooms.back(), 255u);
  EXPECT_EQ(app.opened.back(), u"rdb://svc.example.org/classpass/x_index.rdb");
}

TEST_F(WebServiceCommandTest, ResultsOtherThanSuccessAreNotRemembered) {
  struct Case {
    Status result;
    size_t boxes;
  };
  // 105: the opener told the user already, or the user cancelled.
  for (const Case& c : {Case{kMessageSilentCancel, 0}, Case{403, 1}, Case{kStatusFailure, 1}}) {
    shell.errorBoxes.clear();
    app.openResult = c.result;
    app.entered = u"key";
    Run(kExchangeRecord);
    EXPECT_EQ(shell.errorBoxes.size(), c.boxes) << c.result;
    EXPECT_EQ(RememberedWebServiceText(kExchangeRecord), u"") << c.result;
  }
  EXPECT_EQ(app.opened.size(), 3u);
}

TEST_F(WebServiceCommandTest, CancelAndTooLongTextsOpenNothing) {
  app.answerOk = false;
  app.entered = u"typed";
  Run(kLessonLinkRecord);
  EXPECT_TRUE(app.opened.empty());
  EXPECT_TRUE(shell.errorBoxes.empty());
  EXPECT_EQ(RememberedWebServiceText(kLessonLinkRecord), u"");

  // 255 spaces are allowed to type but encode to 765 characters.
  app.answerOk = true;
  app.entered = std::u16string(255, u' ');
  Run(kLessonLinkRecord);
  EXPECT_TRUE(app.opened.empty());
  EXPECT_EQ(shell.errorBoxes.size(), 1u);  // message 100
  EXPECT_EQ(RememberedWebServiceText(kLessonLinkRecord), u"");

  // A dialog that hands back more than its room is cut to it.
  shell.errorBoxes.clear();
  app.entered = std::u16string(300, u'z');
  Run(kExchangeRecord);
  ASSERT_EQ(app.opened.size(), 1u);
  EXPECT_EQ(app.opened[0], u"rdb://svc.example.org/exchangekey/" + std::u16string(128, u'z'));
  EXPECT_EQ(RememberedWebServiceText(kExchangeRecord), std::u16string(128, u'z'));
}

TEST_F(WebServiceCommandTest, WithoutAServerTheRowsAreGreyedAndNothingRuns) {
  EXPECT_NE(RowEnabled(kLessonLinkRecord), 0);
  EXPECT_NE(RowEnabled(kExchangeRecord), 0);
  app.server.clear();
  EXPECT_EQ(RowEnabled(kLessonLinkRecord), 0);
  EXPECT_EQ(RowEnabled(kExchangeRecord), 0);
  // Other rows of the same handler keep their state.
  for (int32_t record = 0; record < kCommandRecordCount; ++record) {
    const CommandRecord* rec = GetCommandRecord(record);
    if (StateHandlerOf(*rec) != StateHandler::Static ||
        StaticStateAction(rec->parameter) == CommandAction::OpenWebService)
      continue;
    CommandState state;
    EXPECT_EQ(RowEnabled(record), StaticCommandState(nullptr, -1, rec->parameter, &state))
        << record;
  }
  app.entered = u"x";
  Run(kExchangeRecord);
  EXPECT_TRUE(app.shownTexts.empty());
  EXPECT_TRUE(app.opened.empty());
}

TEST_F(WebServiceCommandTest, OtherArgumentsDoNothing) {
  app.entered = u"x";
  for (int32_t argument : {0, 16, 19, -1}) Run(argument);
  EXPECT_TRUE(app.shownTexts.empty());
  EXPECT_TRUE(app.opened.empty());
}

}  // namespace
}  // namespace vel::testing

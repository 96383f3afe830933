/*
 * Feeds parameter lists to ParseCommandLine and compares the returned CommandLine with what each
 * list should give. A table of cases goes through one parameterised test that checks the shell
 * command, the file name and the whole switch map. Separate tests cover the fields outside the
 * table: the printer names, the embedding and automation flags with the splash, and the two lookup
 * functions. The lists hold no program name, so the first element is already a parameter.
 */
#include "app/startup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// One row of the table. The test's name is made from what, so two rows must still differ once
// spaces and punctuation have become underscores; googletest refuses duplicate names.
struct LineCase {
  const char* what;
  std::vector<std::u16string> params;
  ShellCommand command;
  std::u16string fileName;
  std::vector<std::pair<std::u16string, std::u16string>> switches;  // expected, all of them
};

class CommandLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTable, ParsesShellCommandFileAndSwitches) {
  const LineCase& c = GetParam();
  CommandLine line = ParseCommandLine(c.params);
  EXPECT_EQ(line.shellCommand, c.command);
  EXPECT_EQ(line.fileName, c.fileName);
  // Going through a map makes the order of the pairs in a row irrelevant. Comparing whole maps
  // also fails a row when the parser records a switch that the row doesn't list.
  std::map<std::u16string, std::u16string> expected(c.switches.begin(), c.switches.end());
  EXPECT_EQ(line.switches, expected);
}

// A value switch uses up the parameter after it: in /pref p.dat -f dir a.vel, p.dat and dir are
// taken and a.vel is left as the document. A presence switch records the next parameter but leaves
// it in play, so /md a.vel gives md the value a.vel and also opens a.vel. At the end of the line,
// or before another switch, a value switch is dropped, while a presence switch there gets TRUE.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTable,
    ::testing::Values(
        LineCase{"empty", {}, ShellCommand::kFileNew, u"", {}},
        LineCase{"document only", {u"a.vel"}, ShellCommand::kFileOpen, u"a.vel", {}},
        LineCase{"absolute path is no switch",
                 {u"/home/u/a.vel"},
                 ShellCommand::kFileOpen,
                 u"/home/u/a.vel",
                 {}},
        LineCase{"pref, f and a document",
                 {u"/pref", u"p.dat", u"-f", u"dir", u"a.vel"},
                 ShellCommand::kFileOpen,
                 u"a.vel",
                 {{u"pref", u"p.dat"}, {u"f", u"dir"}}},
        LineCase{"presence switch value is also the document",
                 {u"/md", u"a.vel"},
                 ShellCommand::kFileOpen,
                 u"a.vel",
                 {{u"md", u"a.vel"}}},
        LineCase{"value switch last without a value is left out",
                 {u"/t"},
                 ShellCommand::kFileNew,
                 u"",
                 {}},
        LineCase{"value switch followed by a switch is left out",
                 {u"/pref", u"/ma", u"a.vel"},
                 ShellCommand::kFileOpen,
                 u"a.vel",
                 {{u"ma", u"a.vel"}}},
        LineCase{"value switch after a document, last, is left out",
                 {u"a.vel", u"-f"},
                 ShellCommand::kFileOpen,
                 u"a.vel",
                 {}},
        LineCase{"capital T is not t",
                 {u"/T", u"a.vel"},
                 ShellCommand::kFileOpen,
                 u"a.vel",
                 {{u"T", u"a.vel"}}},
        LineCase{"empty parameter gives a new document", {u""}, ShellCommand::kFileNew, u"", {}},
        LineCase{"document before a value switch still opens",
                 {u"a.vel", u"/pref", u"p.dat"},
                 ShellCommand::kFileOpen,
                 u"a.vel",
                 {{u"pref", u"p.dat"}}},
        LineCase{
            "print", {u"/p", u"a.vel"}, ShellCommand::kFilePrint, u"a.vel", {{u"p", u"a.vel"}}},
        LineCase{"register in any case",
                 {u"/REGSERVER"},
                 ShellCommand::kAppRegister,
                 u"",
                 {{u"REGSERVER", u"TRUE"}}},
        LineCase{"unregister",
                 {u"-Unregister"},
                 ShellCommand::kAppUnregister,
                 u"",
                 {{u"Unregister", u"TRUE"}}},
        LineCase{
            "dde is case-sensitive", {u"/DDE"}, ShellCommand::kFileNew, u"", {{u"DDE", u"TRUE"}}},
        LineCase{"later switch value replaces earlier",
                 {u"/f", u"one", u"/f", u"two"},
                 ShellCommand::kFileNew,
                 u"",
                 {{u"f", u"two"}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      // Test names may hold only letters, digits and underscores, so "pref, f and a document"
      // becomes pref__f_and_a_document.
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        // The cast matters because isalnum is undefined for a negative char.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

// The parameters after /pt are told apart by position alone, so each has a different text here and
// a swap of two fields would show.
TEST(CommandLine, PrintToTakesPrinterDriverAndPortAfterTheDocument) {
  CommandLine line = ParseCommandLine({u"/pt", u"a.vel", u"printer", u"driver", u"port"});
  EXPECT_EQ(line.shellCommand, ShellCommand::kFilePrintTo);
  EXPECT_EQ(line.fileName, u"a.vel");
  EXPECT_EQ(line.printerName, u"printer");
  EXPECT_EQ(line.driverName, u"driver");
  EXPECT_EQ(line.portName, u"port");
}

// The empty line sets the baseline, splash shown, so the two later checks prove that the switch
// turned it off. A document on the line doesn't bring the splash back.
TEST(CommandLine, EmbeddingAndAutomationHideTheSplash) {
  EXPECT_TRUE(ParseCommandLine({}).showSplash);
  CommandLine embedded = ParseCommandLine({u"/embedding"});
  EXPECT_TRUE(embedded.runEmbedded);
  EXPECT_FALSE(embedded.showSplash);
  CommandLine automated = ParseCommandLine({u"-Automation", u"a.vel"});
  EXPECT_TRUE(automated.runAutomated);
  EXPECT_FALSE(automated.showSplash);
}

TEST(CommandLine, SwitchLookupIsExact) {
  // Neither switch has a parameter to take as its value: /MA is followed by another switch and /md
  // is last. Both are still recorded.
  CommandLine line = ParseCommandLine({u"/MA", u"/md"});
  EXPECT_FALSE(GetCommandLineSwitch(line, u"ma"));
  EXPECT_TRUE(GetCommandLineSwitch(line, u"MA"));
  EXPECT_TRUE(GetCommandLineSwitch(line, u"md"));
  EXPECT_EQ(CommandLineSwitchValue(line, u"pref"), nullptr);
  // The lookup gives a null pointer for a switch that isn't there, so this must stop the test
  // before the next line dereferences it.
  ASSERT_NE(CommandLineSwitchValue(line, u"md"), nullptr);
  EXPECT_EQ(*CommandLineSwitchValue(line, u"md"), u"TRUE");
}

}  // namespace
}  // namespace vel

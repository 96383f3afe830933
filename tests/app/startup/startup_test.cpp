/*
 * Checks the parts that bring the program up and down: stages run in order and undone in reverse,
 * maximize flags kept in an INI file, the switches that change those flags, and the paths taken
 * from switches. The stage tests share a recorder and compare its whole log, so order and
 * repetition count as well as presence. The settings tests work on an INI file in a temporary
 * directory made anew for each test. The rest call one function directly, several of them over a
 * table of cases.
 */
#include "app/startup/startup.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/startup/command_line.h"
#include "document/preferences.h"

namespace vel {
namespace {

constexpr int kStageCount = 5;

// Stages that log their start and undo; stage `failAt` fails.
struct RecordingStages {
  std::vector<std::string> log;
  StartupSequence sequence;

  // A failAt of -1 matches no index, so every stage succeeds.
  explicit RecordingStages(int failAt) {
    for (int i = 0; i < kStageCount; ++i) {
      // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
      std::string name = std::string("s").append(std::to_string(i));
      bool withUndo = i != 2;  // a stage with nothing to release
      // The closures keep `this`, so the recorder must stay at one address while the sequence can
      // still call them. The loop's own values are captured by copy because they end with each
      // pass.
      sequence.Add(
          name,
          [this, name, i, failAt] {
            log.push_back("start " + name);
            return i != failAt;
          },
          withUndo ? std::function<void()>([this, name] { log.push_back("undo " + name); })
                   : std::function<void()>());
    }
  }
};

TEST(StartupSequence, FailureAtEachStageUndoesExactlyTheStagesBefore) {
  for (int failAt = 0; failAt < kStageCount; ++failAt) {
    SCOPED_TRACE(failAt);
    RecordingStages stages(failAt);
    EXPECT_FALSE(stages.sequence.Run());
    // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
    EXPECT_EQ(stages.sequence.FailedStage(), std::string("s").append(std::to_string(failAt)));
    // For failAt 3 this gives start s0 to start s3, then undo s1 and undo s0. The failed stage is
    // not undone, and s2 has no undo to log.
    std::vector<std::string> expected;
    for (int i = 0; i <= failAt; ++i) expected.push_back("start s" + std::to_string(i));
    for (int i = failAt - 1; i >= 0; --i) {
      if (i != 2) expected.push_back("undo s" + std::to_string(i));
    }
    EXPECT_EQ(stages.log, expected);
    stages.sequence.Shutdown();  // the exit path after a failed start releases nothing twice
    EXPECT_EQ(stages.log, expected);
  }
}

TEST(StartupSequence, ShutdownAfterSuccessUndoesAllLastFirstOnce) {
  RecordingStages stages(-1);
  ASSERT_TRUE(stages.sequence.Run());
  EXPECT_TRUE(stages.sequence.FailedStage().empty());
  // Drops the start entries, so the final comparison sees only what the two Shutdown calls add.
  stages.log.clear();
  stages.sequence.Shutdown();
  stages.sequence.Shutdown();
  EXPECT_EQ(stages.log, (std::vector<std::string>{"undo s4", "undo s3", "undo s1", "undo s0"}));
}

class StartupSettings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // Must be declared before settings, whose initializer asks it for the path. Destruction runs in
  // reverse, so the settings object is gone before the directory is deleted.
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

TEST_F(StartupSettings, FlagKeepsCurrentUnlessExactlyOneOrZero) {
  struct Case {
    const char* stored;  // null: missing
    bool current;
    bool expected;
  };
  // Only the exact texts "0" and "1" decide the flag. "true" with a current value of false stays
  // false, and " 1" shows that blanks are not trimmed.
  const Case cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"1", false, true},
                        {"0", true, false},    {"yes", true, true},     {"true", false, false},
                        {" 1", false, false},  {"", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    // Clears the value of the case before, so that a missing value is really missing wherever it
    // stands in the table. The key has the "Settings/" group in front, while ReadSettingFlag is
    // given the bare name.
    settings.remove(QStringLiteral("Settings/MaximizeDocuments"));
    if (c.stored) {
      settings.setValue(QStringLiteral("Settings/MaximizeDocuments"), QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(ReadSettingFlag(settings, QStringLiteral("MaximizeDocuments"), c.current),
              c.expected);
  }
}

TEST_F(StartupSettings, MaximizeFlagsDefaultAndRoundTripThroughTheFile) {
  MaximizeFlags flags;
  ReadMaximizeSettings(settings, &flags);
  EXPECT_TRUE(flags.documents);
  EXPECT_FALSE(flags.application);

  // Both values are the opposite of the defaults checked above, so reading them back cannot pass
  // on defaults alone.
  WriteMaximizeSettings(settings, {false, true});
  QSettings reopened(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  EXPECT_EQ(reopened.value(QStringLiteral("Settings/MaximizeDocuments")).toString(), "0");
  EXPECT_EQ(reopened.value(QStringLiteral("Settings/MaximizeApplication")).toString(), "1");
  MaximizeFlags read;
  ReadMaximizeSettings(reopened, &read);
  EXPECT_FALSE(read.documents);
  EXPECT_TRUE(read.application);
}

TEST(StartupMaximize, ShowRequestAndSwitches) {
  // A show request sets both flags, "/ma" only the application's and "/md" only the documents'. In
  // each row the returned value equals the application flag afterwards, so "/md" alone does not
  // maximise the window.
  struct Case {
    std::vector<std::u16string> params;
    bool showMaximized;
    MaximizeFlags before;
    MaximizeFlags after;
    bool shownMaximized;
  };
  const Case cases[] = {
      {{}, false, {false, false}, {false, false}, false},
      {{}, true, {false, false}, {true, true}, true},
      {{u"/ma"}, false, {false, false}, {false, true}, true},
      {{u"/md"}, false, {false, false}, {true, false}, false},
      {{u"/MA"}, false, {false, false}, {false, false}, false},
      {{}, false, {false, true}, {false, true}, true},  // the saved setting maximises
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    // A copy, since the call changes the flags in place and the table is const.
    MaximizeFlags flags = c.before;
    EXPECT_EQ(ApplyMaximizeSwitches(ParseCommandLine(c.params), c.showMaximized, &flags),
              c.shownMaximized);
    EXPECT_EQ(flags.documents, c.after.documents);
    EXPECT_EQ(flags.application, c.after.application);
  }
}

TEST(StartupPaths, PreferencePathResolvesAgainstTheCurrentFolder) {
  EXPECT_EQ(PreferencePathFromSwitch(u"p.dat", u"/home/u/work"), u"/home/u/work/p.dat");
  EXPECT_EQ(PreferencePathFromSwitch(u"../p.dat", u"/home/u/work"), u"/home/u/p.dat");
  EXPECT_EQ(PreferencePathFromSwitch(u"/etc/p.dat", u"/home/u/work"), u"/etc/p.dat");
  // An empty switch stays empty instead of turning into the current folder.
  EXPECT_EQ(PreferencePathFromSwitch(u"", u"/home/u"), u"");
  std::u16string longName(kMaxPathLength, u'a');
  EXPECT_EQ(PreferencePathFromSwitch(longName, u"/home"), u"");
}

TEST(StartupPaths, FileDialogFolderEndsInSeparator) {
  EXPECT_EQ(FileDialogFolderFromSwitch(u"/home/u/docs"), u"/home/u/docs/");
  EXPECT_EQ(FileDialogFolderFromSwitch(u"/home/u/docs/"), u"/home/u/docs/");
  EXPECT_EQ(FileDialogFolderFromSwitch(u""), u"");
  EXPECT_EQ(FileDialogFolderFromSwitch(std::u16string(kMaxPathLength, u'a')), u"");
  // The limit counts the added separator: kMaxPathLength - 1 letters plus "/" just fit, while one
  // letter more gives an empty result.
  EXPECT_EQ(FileDialogFolderFromSwitch(std::u16string(kMaxPathLength - 1, u'a')).size(),
            kMaxPathLength);
}

TEST(StartupPaths, ToolFolderStoredAsUtf8WhenItFits) {
  Preferences prefs;
  ASSERT_TRUE(SetToolFolderFromSwitch(u"/home/u/工具", &prefs));
  EXPECT_STREQ(prefs.toolFolder.data(), "/home/u/工具");
  ASSERT_TRUE(SetToolFolderFromSwitch(u"/x", &prefs));
  EXPECT_STREQ(prefs.toolFolder.data(), "/x");  // no tail of the longer value left
  // ASCII letters take one UTF-8 byte each, so this value needs kToolFolderSize bytes before any
  // terminator. A refused value must leave the stored folder as it was.
  EXPECT_FALSE(SetToolFolderFromSwitch(std::u16string(kToolFolderSize, u'a'), &prefs));
  EXPECT_STREQ(prefs.toolFolder.data(), "/x");
}

}  // namespace
}  // namespace vel

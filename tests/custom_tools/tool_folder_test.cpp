// The tool folder: the scan takes ".vel" documents (any case) from folders
// up to five levels below it, at most one document per timer call, under
// their titles, each real folder once; unreadable documents are skipped; the summary counts tools
// and documents; freeing the lists drops a current tool of theirs; a changed folder is scanned
// afresh.
#include "custom_tools/tool_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/objects/tool_list.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// A file's first byte is its number of tools; "x" cannot be read.
int32_t g_reads = 0;

ToolList* ReadFake(const std::u16string& path) {
  ++g_reads;
  std::ifstream in(fs::path(path), std::ios::binary);
  char c = 0;
  if (!in.get(c) || c == 'x') return nullptr;
  ToolList* list = ToolList::New(0, nullptr);
  for (int i = 0; i < c - '0'; ++i)
    ToolList::Append(list, CreateSketch(nullptr, ProgramModules()), 0);
  return list;
}

int32_t g_summaries = 0;
int32_t g_tools = -1;
int32_t g_documents = -1;
int32_t g_leaves = 0;

// Reads through the fake and counts the summaries and the leaving.
class FakeFolderShell final : public ToolFolderShell {
 public:
  ToolList* ReadTools(const std::u16string& path) override { return ReadFake(path); }
  void ReportSummary(int32_t tools, int32_t documents) override {
    ++g_summaries;
    g_tools = tools;
    g_documents = documents;
  }
  void LeaveCustomTool() override { ++g_leaves; }
};

class ToolFolderTest : public ::testing::Test {
 protected:
  FakeFolderShell shell;
  void SetUp() override {
    root = fs::temp_directory_path() / ("vel_tool_folder_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ProgramModules().Service<ToolFolderShell>().Install(&shell);
    g_summaries = 0;
    g_leaves = 0;
    g_reads = 0;
  }
  void TearDown() override {
    StopToolFolderScan();
    FreeToolFolderLists(ProgramModules());
    SetToolFolderPath(u"");
    fs::remove_all(root);
  }
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << text;
  }
  // Runs the scan's timer calls to the end; how many there were.
  int32_t RunScan() {
    int32_t calls = 0;
    while (ToolFolderScanPending() && calls < 100000) {
      RunDueTimers();
      ++calls;
    }
    return calls;
  }
  std::vector<std::u16string> Titles() const {
    std::vector<std::u16string> titles;
    for (const ToolFolderDocument& d : ToolFolderDocuments()) titles.push_back(d.title);
    std::sort(titles.begin(), titles.end());
    return titles;
  }
  fs::path root;
};

TEST_F(ToolFolderTest, ScanFindsToolDocumentsToDepthFive) {
  Write("中垂线.vel", "2");
  Write("Other.VEL", "1");
  Write("notes.txt", "5");
  Write("bad.vel", "x");
  Write("empty.vel", "0");
  Write("a/b/c/d/deep.vel", "1");         // a folder four levels below
  Write("a/b/c/d/e/deeper.vel", "1");     // five levels below: still walked
  Write("a/b/c/d/e/f/deepest.vel", "1");  // six levels below: out of reach
  Write("a/b/a-very-long-title-of-forty-characters-x.vel", "1");
  ASSERT_TRUE(SetToolFolderPath(root.u16string()));
  ScheduleToolFolderScan(ProgramModules(), true);
  const int32_t calls = RunScan();
  EXPECT_FALSE(ToolFolderScanPending());
  const std::vector<std::u16string> expected = {u"Other", u"a-very-long-title-of-forty-characte",
                                                u"deep", u"deeper", u"中垂线"};
  EXPECT_EQ(Titles(), expected);
  EXPECT_EQ(ToolFolderToolCount(), 6);
  for (const ToolFolderDocument& d : ToolFolderDocuments()) EXPECT_EQ(d.list->owner, nullptr);
  EXPECT_EQ(g_summaries, 1);
  EXPECT_EQ(g_tools, 6);
  EXPECT_EQ(g_documents, 5);
  // Each of the seven documents in reach is read in a call of its own, so
  // a big folder never blocks.
  EXPECT_EQ(g_reads, 7);
  EXPECT_GE(calls, 1 + 7);
  EXPECT_LT(calls, 100);
}

TEST_F(ToolFolderTest, FilesThatAreNoDocumentsShareTheirCalls) {
  Write("tools.vel", "1");
  for (int i = 0; i < 3000; ++i) Write("pictures/p" + std::to_string(i) + ".png", "");
  ASSERT_TRUE(SetToolFolderPath(root.u16string()));
  ScheduleToolFolderScan(ProgramModules(), true);
  const int32_t calls = RunScan();
  EXPECT_EQ(g_documents, 1);
  // Not one call per entry: a folder of many pictures is walked in a
  // small part of the calls.
  EXPECT_LT(calls, 3000 / 32);
}

TEST_F(ToolFolderTest, FoldersLinkedToEachOtherAreEachWalkedOnce) {
  constexpr int kFolders = 8;
  for (int i = 0; i < kFolders; ++i) Write("f" + std::to_string(i) + "/tools.vel", "1");
  for (int i = 0; i < kFolders; ++i) {
    for (int j = 0; j < kFolders; ++j) {
      if (i == j) continue;
      fs::create_directory_symlink(root / ("f" + std::to_string(j)),
                                   root / ("f" + std::to_string(i)) / ("to" + std::to_string(j)));
    }
  }
  ASSERT_TRUE(SetToolFolderPath(root.u16string()));
  ScheduleToolFolderScan(ProgramModules(), true);
  RunScan();
  EXPECT_EQ(g_reads, kFolders);
  EXPECT_EQ(g_documents, kFolders);
}

TEST_F(ToolFolderTest, AFolderLinkedBackIntoItselfIsWalkedOnce) {
  Write("a/tools.vel", "1");
  fs::create_directory_symlink(root, root / "a" / "loop");
  ASSERT_TRUE(SetToolFolderPath(root.u16string()));
  ScheduleToolFolderScan(ProgramModules(), true);
  RunScan();
  EXPECT_FALSE(ToolFolderScanPending());
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"tools"});
  EXPECT_EQ(g_documents, 1);
}

TEST_F(ToolFolderTest, WithoutAFolderTheScanFindsNothingAndSaysSo) {
  Write("tools.vel", "2");
  struct Case {
    const char* what;
    std::u16string path;
  };
  const Case cases[] = {{"no folder", u""}, {"missing folder", (root / "gone").u16string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetToolFolderPath(root.u16string()));
    ScheduleToolFolderScan(ProgramModules(), false);
    RunScan();
    ASSERT_EQ(ToolFolderDocuments().size(), 1u);
    g_summaries = 0;
    ASSERT_TRUE(SetToolFolderPath(c.path));
    ScheduleToolFolderScan(ProgramModules(), true);
    RunScan();
    EXPECT_TRUE(ToolFolderDocuments().empty());
    EXPECT_EQ(g_summaries, 1);
    EXPECT_EQ(g_tools, 0);
    EXPECT_EQ(g_documents, 0);
  }
}

TEST_F(ToolFolderTest, ASecondScheduleFinishesThePendingScanFirst) {
  Write("one.vel", "1");
  Write("two.vel", "2");
  ASSERT_TRUE(SetToolFolderPath(root.u16string()));
  ScheduleToolFolderScan(ProgramModules(), true);
  RunDueTimers();  // the walk is open, nothing read yet
  ScheduleToolFolderScan(ProgramModules(), false);
  EXPECT_EQ(g_summaries, 1);  // the first scan ran to its end
  EXPECT_EQ(g_tools, 3);
  RunScan();
  EXPECT_EQ(g_summaries, 1);  // the second was not asked to report
  EXPECT_EQ(ToolFolderToolCount(), 3);
}

TEST_F(ToolFolderTest, FreeingTheListsDropsTheirCurrentTool) {
  Write("one.vel", "2");
  ASSERT_TRUE(SetToolFolderPath(root.u16string()));
  ScheduleToolFolderScan(ProgramModules(), false);
  RunScan();
  ASSERT_EQ(ToolFolderDocuments().size(), 1u);
  ToolList* list = ToolFolderDocuments()[0].list;
  SetCurrentCustomToolEntry(list, 1);
  FreeToolFolderLists(ProgramModules());
  EXPECT_EQ(CurrentCustomToolRef().list, nullptr);
  EXPECT_EQ(g_leaves, 1);
  // A current tool of a document's own list stays.
  ToolList* own = ToolList::New(0, nullptr);
  ToolList::Append(own, CreateSketch(nullptr, ProgramModules()), 0);
  SetCurrentCustomToolEntry(own, 0);
  ScheduleToolFolderScan(ProgramModules(), false);
  RunScan();
  FreeToolFolderLists(ProgramModules());
  EXPECT_EQ(CurrentCustomToolRef().list, own);
  EXPECT_EQ(g_leaves, 1);
  ReleaseCurrentCustomTool();
  ToolList::Free(own);
}

TEST_F(ToolFolderTest, NamesAndTheRememberedPath) {
  EXPECT_TRUE(IsToolDocumentName(u"a.VeL"));
  EXPECT_FALSE(IsToolDocumentName(u".vel"));
  EXPECT_FALSE(IsToolDocumentName(u"a.vel.txt"));
  EXPECT_EQ(ToolDocumentTitle(u"图形.vel"), u"图形");
  // 2048 bytes do not fit the setting (it keeps its terminator).
  ASSERT_TRUE(SetToolFolderPath(u"/tools"));
  EXPECT_FALSE(SetToolFolderPath(std::u16string(2048, u'a')));
  EXPECT_FALSE(SetToolFolderPath(std::u16string(683, u'中')));  // 2049 bytes
  EXPECT_EQ(ToolFolderPath(), u"/tools");
  EXPECT_TRUE(SetToolFolderPath(std::u16string(682, u'中')));  // 2046 bytes
}

}  // namespace
}  // namespace vel

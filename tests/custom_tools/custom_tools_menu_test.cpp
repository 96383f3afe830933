// The custom-tools menu model: its items, sections and ids from the tool
// lists, the Alt mode that offers only tools fitting the selection, the
// import menu of Document Options, and what a chosen id runs.
#include "custom_tools/custom_tools_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Lists over tool sketches the test owns (never freed through the list).
class ToolLists {
 public:
  // Builds a list whose entries point at sketches held in tools_, one for each name in order, so
  // an entry's index equals its name's position. The returned pointer stays valid when later calls
  // grow lists_, because growth moves the unique_ptrs and not the lists.
  ToolList* List(const std::vector<std::u16string>& names) {
    auto list = std::make_unique<ToolList>();
    for (const std::u16string& name : names) {
      tools_.push_back(std::make_unique<Sketch>(ProgramModules()));
      tools_.back()->name = name;
      list->entries.push_back(ToolListEntry{tools_.back().get()});
    }
    lists_.push_back(std::move(list));
    return lists_.back().get();
  }

 private:
  // Members are destroyed in reverse order, so lists_ goes first and no list outlives the sketches
  // its entries point to. Keep tools_ declared before lists_.
  std::vector<std::unique_ptr<Sketch>> tools_;
  std::vector<std::unique_ptr<ToolList>> lists_;
};

// The menu flattened to lines: "-" separator, "[title]" greyed, "text"
// with "(off)" when disabled, "*" when checked, ">" for a submenu's items.
std::vector<std::u16string> Lines(const std::vector<ToolMenuItem>& items,
                                  const std::u16string& indent = u"") {
  std::vector<std::u16string> out;
  for (const ToolMenuItem& item : items) {
    if (item.type == kToolMenuSeparator) {
      out.push_back(indent + u"-");
    } else if (item.type == kToolMenuGreyed) {
      out.push_back(indent + u"[" + item.text + u"]");
    } else {
      out.push_back(indent + item.text + (item.enabled ? u"" : u" (off)") +
                    (item.checked ? u" *" : u""));
      // The indent is handed down and extended, so an item two levels deep would start with "> >
      // ". A greyed title or a separator never gets here, so a submenu on one would not show up in
      // the lines.
      for (const std::u16string& line : Lines(item.submenu, indent + u"> ")) out.push_back(line);
    }
  }
  return out;
}

class CustomToolsMenuTest : public ::testing::Test {
 protected:
  // The current tool entry lives outside the fixture and would carry over into the next test.
  // TearDown runs before the fixture's members are destroyed, so the entry is released while its
  // list still exists.
  void TearDown() override { ReleaseCurrentCustomTool(); }
  ToolLists lists;
};

TEST_F(CustomToolsMenuTest, SectionsForTheActiveAndOtherDocumentsAndTheToolFolder) {
  ToolMenuContext context;
  context.active = lists.List({u"中垂线", u"角平分线"});
  context.hasActiveSketch = true;
  context.hasSelection = true;
  // The three documents cover three rules: ".VEL" is dropped whatever its case, a document with an
  // empty list gets no submenu, and a tool with an empty name is shown under a stock name.
  context.others = {{u"Other.VEL", lists.List({u"外心"})},
                    {u"空的.vel", lists.List({})},
                    {u"工具集.vel", lists.List({u"内心", u""})}};
  context.folder = {{u"工具夹", lists.List({u"垂足"})}, {u"无工具", lists.List({})}};
  // The current entry is not part of the context; the menu builder finds it by itself. Index 1 is
  // the second tool of the active list, which is why that line alone carries the star.
  SetCurrentCustomToolEntry(context.active, 1);
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuButton, context);
  const std::vector<std::u16string> expected = {
      u"创建新工具…",
      u"工具选项…",
      u"显示脚本视图",
      u"-",
      u"[-- 当前文档 --]",
      u"中垂线",
      u"角平分线 *",
      u"-",
      u"[-- 其它文档 --]",
      u"Other",
      u"> 外心",
      u"工具集",
      u"> 内心",
      u"> 构造的对象",
      u"-",
      u"[-- 工具文件夹 --]",
      u"工具夹",
      u"> 垂足",
      u"-",
      u"选择工具文件夹…",
  };
  EXPECT_EQ(Lines(menu.items), expected);
  // Ids from 3000 in menu order; each names its tool or its kind.
  ASSERT_EQ(menu.entries.size(), 10u);
  // Only items that can be chosen take an id; separators, section titles and the document names
  // that open submenus take none. Here 3000 to 3002 are the tool items, 3003 and 3004 the active
  // document's tools, 3005 to 3007 the other documents' tools, 3008 the folder's tool and 3009 the
  // folder item.
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    EXPECT_EQ(menu.entries[i].id, kFirstToolMenuId + i);
  }
  EXPECT_EQ(menu.Find(3000)->value, kToolMenuNewTool);
  EXPECT_EQ(menu.Find(3001)->value, kToolMenuToolOptions);
  EXPECT_EQ(menu.Find(3002)->value, kToolMenuScriptView);
  EXPECT_EQ(menu.Find(3004)->list, context.active);
  EXPECT_EQ(menu.Find(3004)->value, 1);
  // For a tool the value is its index within its own list, so 3007 is index 1 of the third
  // document, although the empty second document was left out of the menu.
  EXPECT_EQ(menu.Find(3007)->list, context.others[2].list);
  EXPECT_EQ(menu.Find(3007)->value, 1);
  EXPECT_EQ(menu.Find(3008)->list, context.folder[0].list);
  // An entry with a null list is not a tool: its value then names the kind of action instead of an
  // index.
  EXPECT_EQ(menu.Find(3009)->list, nullptr);
  EXPECT_EQ(menu.Find(3009)->value, kToolMenuChooseFolder);
  EXPECT_EQ(menu.Find(3010), nullptr);
}

TEST_F(CustomToolsMenuTest, WithoutToolsOrSelectionOnlyTheFolderItemIsEnabled) {
  ToolMenuContext context;
  // An active sketch is not enough for the tool options: with no tool in any list the item stays
  // off. The script view item is off for the same reason, though its text still follows
  // scriptViewShown. Empty sections leave neither a title nor an extra separator.
  context.hasActiveSketch = true;
  context.scriptViewShown = true;
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuButton, context);
  const std::vector<std::u16string> expected = {u"创建新工具… (off)", u"工具选项… (off)",
                                                u"隐藏脚本视图 (off)", u"-", u"选择工具文件夹…"};
  EXPECT_EQ(Lines(menu.items), expected);
}

TEST_F(CustomToolsMenuTest, ToolFolderToolsAloneCountAsTools) {
  ToolMenuContext context;
  context.folder = {{u"工具夹", lists.List({u"垂足"})}};
  // Shift held while the menu is built swaps the last item from choosing a folder to ignoring it.
  // Creating a tool stays off here because nothing is selected.
  context.shift = true;
  // Tool options wants an active sketch too.
  const std::vector<std::u16string> expected = {
      u"创建新工具… (off)",  u"工具选项… (off)", u"显示脚本视图", u"-",
      u"[-- 工具文件夹 --]", u"工具夹",          u"> 垂足",       u"-",
      u"忽略工具文件夹"};
  EXPECT_EQ(Lines(BuildCustomToolsMenu(kToolMenuButton, context).items), expected);
  // Only this flag changes between the two builds, so the second item turning on is due to the
  // active sketch alone.
  context.hasActiveSketch = true;
  EXPECT_EQ(Lines(BuildCustomToolsMenu(kToolMenuButton, context).items)[1], u"工具选项…");
}

TEST_F(CustomToolsMenuTest, AltModeOffersOnlyToolsThatFitTheSelection) {
  ToolMenuContext context;
  context.active = lists.List({u"A", u"B"});
  context.hasSelection = true;
  Sketch* fits = context.active->ToolAt(1);
  // Compares sketches by pointer, so exactly the tool at index 1, B, fits. A keeps its place in
  // the menu but is disabled.
  context.fitsSelection = [fits](Sketch* tool) { return tool == fits; };
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuApplyNow, context);
  const std::vector<std::u16string> expected = {u"创建新工具…",
                                                u"工具选项… (off)",
                                                u"显示脚本视图",
                                                u"-",
                                                u"[-- 当前文档 --]",
                                                u"A (off)",
                                                u"B",
                                                u"-",
                                                u"选择工具文件夹…"};
  EXPECT_EQ(Lines(menu.items), expected);
}

TEST_F(CustomToolsMenuTest, IdsStopAtTheEndOfTheirRange) {
  // The menu would want 254 ids: three tool items, 250 tools and the folder item. That is more
  // than the range holds, so entries must stop at the last id.
  std::vector<std::u16string> names(250, u"T");
  ToolMenuContext context;
  context.active = lists.List(names);
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuButton, context);
  ASSERT_EQ(menu.entries.size(), kLastToolMenuId - kFirstToolMenuId + 1);
  EXPECT_EQ(menu.entries.back().id, kLastToolMenuId);
  // The active document's tools sit at the top level, not in a submenu, so this flat loop reaches
  // all of them.
  for (const ToolMenuItem& item : menu.items) EXPECT_LE(item.id, kLastToolMenuId);
}

TEST(ToolMenuDocumentTitle, DropsTheExtensionAndCuts) {
  struct Case {
    std::u16string title;
    std::u16string expected;
  };
  // The extension goes only when the title ends in ".vel" with its dot, in upper or lower case:
  // "vel" and "a.velx" stay whole, and ".vel" alone becomes empty. The long title has 40 letters
  // before the extension and is cut to 35.
  const Case cases[] = {
      {u"三角形.vel", u"三角形"},
      {u"Tools.VeL", u"Tools"},
      {u".vel", u""},
      {u"vel", u"vel"},
      {u"a.velx", u"a.velx"},
      {std::u16string(40, u'x') + u".vel", std::u16string(35, u'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolMenuDocumentTitle(c.title), c.expected);
}

// Stands in for the application: each action appends a short text to calls, so a test can compare
// both which actions ran and their order. The answers are set by the test beforehand and steer
// what the menu code does next.
class RecordingActions : public ToolMenuActions {
 public:
  bool SelectTool(ToolList* list, int32_t index) override {
    // Writes the index as one digit, which holds for 0 to 9 only.
    calls.push_back(u"select " + std::u16string(1, char16_t(u'0' + index)));
    selectedList = list;
    return selectAnswer;
  }
  void SelectDefaultTool() override { calls.push_back(u"default"); }
  int32_t ApplyTool(Sketch* tool) override {
    calls.push_back(u"apply " + tool->name);
    return applyAnswer;
  }
  void NewTool() override { calls.push_back(u"new"); }
  void ChooseToolFolder() override { calls.push_back(u"choose folder"); }
  void IgnoreToolFolder() override { calls.push_back(u"ignore folder"); }
  void ToolOptions() override { calls.push_back(u"options"); }
  bool ScriptViewShown() override { return shown; }
  void ShowScriptView(bool show) override {
    calls.push_back(show ? u"show" : u"hide");
    // Keeps the state that ScriptViewShown answers with, so a later question in the same run sees
    // the change.
    shown = show;
  }
  int32_t ImportTool(Sketch* tool) override {
    calls.push_back(u"import " + tool->name);
    // Reads the count in the middle of the import, the only moment when the held use can be seen;
    // afterwards it has been given back.
    importedUses = useCountOf ? useCountOf() : -1;
    return importAnswer;
  }
  void ShowMessage(int32_t code) override { calls.push_back(u"message " + Number(code)); }

  static std::u16string Number(int32_t n) {
    // to_string yields only ASCII digits and a minus sign, so widening char by char gives the
    // right UTF-16 text.
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
  }

  std::vector<std::u16string> calls;
  ToolList* selectedList = nullptr;
  bool selectAnswer = true;
  int32_t applyAnswer = 0;
  int32_t importAnswer = 0;
  // The use count of the imported tool's entry as the import runs.
  std::function<int32_t()> useCountOf;
  int32_t importedUses = -1;
  bool shown = false;
};

TEST_F(CustomToolsMenuTest, ChoicesRunTheirActions) {
  struct Case {
    int32_t mode;
    uint32_t id;
    bool shift;
    bool selectAnswer;
    int32_t applyAnswer;
    std::vector<std::u16string> calls;
  };
  // The active list has A and B, so in both modes 3003 is A, 3004 is B with index 1, and 3005 is
  // the folder item. The button mode selects a tool, with shift also showing the script view
  // afterwards, and falls back to the default tool when selecting fails. The other mode applies
  // the tool at once and may report the code it gets back.
  const std::vector<Case> cases = {
      {kToolMenuButton, 3000, false, true, 0, {u"new"}},
      {kToolMenuButton, 3001, false, true, 0, {u"options"}},
      {kToolMenuButton, 3002, false, true, 0, {u"show"}},
      {kToolMenuButton, 3004, false, true, 0, {u"select 1"}},
      {kToolMenuButton, 3004, true, true, 0, {u"select 1", u"show"}},
      {kToolMenuButton, 3004, false, false, 0, {u"select 1", u"default"}},
      {kToolMenuButton, 3005, false, true, 0, {u"choose folder"}},
      {kToolMenuApplyNow, 3003, false, true, 0, {u"apply A"}},
      {kToolMenuApplyNow, 3003, false, true, 202, {u"apply A", u"message 202"}},
      // Missing automatic givens were reported by their dialog; a cancel
      // says nothing.
      {kToolMenuApplyNow, 3003, false, true, 206, {u"apply A"}},
      {kToolMenuApplyNow, 3003, false, true, 105, {u"apply A"}},
      {kToolMenuButton, 3099, false, true, 0, {}},
  };
  ToolMenuContext context;
  context.active = lists.List({u"A", u"B"});
  context.hasSelection = true;
  context.fitsSelection = [](Sketch*) { return true; };
  for (const Case& c : cases) {
    const ToolMenu menu = BuildCustomToolsMenu(c.mode, context);
    // A fresh recorder for each case keeps calls and the shown state from leaking into the next
    // one.
    RecordingActions actions;
    actions.selectAnswer = c.selectAnswer;
    actions.applyAnswer = c.applyAnswer;
    // The result says whether the id was in the menu, not whether the action worked: a refused
    // selection and a failed apply still return true, and only 3099 returns false.
    EXPECT_EQ(RunToolMenuChoice(menu, c.id, c.shift, actions), c.id != 3099) << c.id;
    EXPECT_EQ(actions.calls, c.calls) << c.id;
    if (c.id == 3004) {
      EXPECT_EQ(actions.selectedList, context.active);
    }
  }
}

TEST_F(CustomToolsMenuTest, TheScriptViewItemHidesAShownView) {
  ToolMenuContext context;
  context.active = lists.List({u"A"});
  context.scriptViewShown = true;
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuButton, context);
  RecordingActions actions;
  // The shown state is given twice: the context words the menu item, and the recorder answers
  // ScriptViewShown during the run.
  actions.shown = true;
  EXPECT_TRUE(RunToolMenuChoice(menu, 3002, false, actions));
  EXPECT_EQ(actions.calls, std::vector<std::u16string>{u"hide"});
}

TEST_F(CustomToolsMenuTest, ShiftMakesTheFolderItemIgnoreTheFolder) {
  ToolMenuContext context;
  context.shift = true;
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuButton, context);
  // The folder item is built last, so the final entry is the one to check and to choose.
  ASSERT_EQ(menu.entries.back().value, kToolMenuIgnoreFolder);
  RecordingActions actions;
  EXPECT_TRUE(RunToolMenuChoice(menu, menu.entries.back().id, true, actions));
  EXPECT_EQ(actions.calls, std::vector<std::u16string>{u"ignore folder"});
}

// Mode 1 offers only what can be copied in: the other documents' and the
// tool folder's tools under their own section titles; the active document's
// tools, the tool items and the folder item are not there.
TEST_F(CustomToolsMenuTest, TheImportMenuOffersOtherDocumentsAndTheToolFolder) {
  ToolMenuContext context;
  context.active = lists.List({u"中垂线"});
  context.hasActiveSketch = true;
  context.hasSelection = true;
  context.shift = true;
  // The second document shares the active document's list and is left out although it has a tool;
  // the third is left out because it is empty.
  context.others = {{u"Other.vel", lists.List({u"外心", u"内心"})},
                    {u"自己.vel", context.active},
                    {u"空的.vel", lists.List({})}};
  context.folder = {{u"工具夹", lists.List({u"垂足"})}};
  // The check mark works in the import menu too, and inside a submenu.
  SetCurrentCustomToolEntry(context.folder[0].list, 0);
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuImport, context);
  const std::vector<std::u16string> expected = {
      u"[-- 从其它文档 --]",   u"Other",  u"> 外心",   u"> 内心", u"-",
      u"[-- 从工具文件夹 --]", u"工具夹", u"> 垂足 *",
  };
  EXPECT_EQ(Lines(menu.items), expected);
  ASSERT_EQ(menu.entries.size(), 3u);
  // With no tool items ahead of them, the tools start at the first id: 3000 and 3001 for the other
  // document and 3002 for the folder's tool, whose index starts again at 0.
  EXPECT_EQ(menu.entries[0].id, kFirstToolMenuId);
  EXPECT_EQ(menu.entries[0].list, context.others[0].list);
  EXPECT_EQ(menu.entries[1].value, 1);
  EXPECT_EQ(menu.entries[2].list, context.folder[0].list);
  EXPECT_EQ(menu.entries[2].value, 0);
}

TEST_F(CustomToolsMenuTest, AnImportMenuWithNothingToCopyHasOneGreyedItem) {
  struct Case {
    const char* what;
    ToolMenuContext context;
  };
  ToolList* own = lists.List({u"中垂线"});
  std::vector<Case> cases(4);
  cases[0].what = "no tools anywhere";
  cases[1].what = "only the active document's tools";
  cases[1].context.active = own;
  cases[2].what = "other documents and folder documents without tools";
  // A null list counts as a document without tools, just like an empty one.
  cases[2].context.others = {{u"a.vel", lists.List({})}, {u"b.vel", nullptr}};
  cases[2].context.folder = {{u"c", lists.List({})}};
  cases[3].what = "the active document listed among the others";
  cases[3].context.active = own;
  cases[3].context.others = {{u"own.vel", own}};
  for (const Case& c : cases) {
    const ToolMenu menu = BuildCustomToolsMenu(kToolMenuImport, c.context);
    EXPECT_EQ(Lines(menu.items), std::vector<std::u16string>{u"[无效的工具]"}) << c.what;
    // The greyed item has no entry, so no id from this menu can be run.
    EXPECT_TRUE(menu.entries.empty()) << c.what;
  }
}

TEST_F(CustomToolsMenuTest, FolderToolsAloneOpenTheImportMenuWithTheirSection) {
  ToolMenuContext context;
  // Folder documents lose their extension like open ones, and a single section has no separator
  // around it.
  context.folder = {{u"工具夹.vel", lists.List({u"垂足"})}};
  const std::vector<std::u16string> expected = {u"[-- 从工具文件夹 --]", u"工具夹", u"> 垂足"};
  EXPECT_EQ(Lines(BuildCustomToolsMenu(kToolMenuImport, context).items), expected);
}

// An import holds a use of the tool's entry while the tool is copied and
// gives it back; a failed copy shows its message, a warning does not; an
// entry whose tool failed to read says so (204) and copies nothing.
TEST_F(CustomToolsMenuTest, AnImportChoiceCopiesTheToolHoldingAUseOfItsEntry) {
  struct Case {
    uint32_t id;
    int32_t importAnswer;
    std::vector<std::u16string> calls;
  };
  // Answer 3 is a warning and stays silent, while 39 and 100 are shown. Id 3001 is the entry
  // without a tool: it still gets a menu item, but choosing it gives only the message. Id 3002
  // lies past the last entry, so nothing runs.
  const std::vector<Case> cases = {
      {3000, 0, {u"import 外心"}},
      {3000, 3, {u"import 外心"}},
      {3000, 39, {u"import 外心", u"message 39"}},
      {3000, 100, {u"import 外心", u"message 100"}},
      {3001, 0, {u"message 204"}},
      {3002, 0, {}},
  };
  ToolMenuContext context;
  ToolList* other = lists.List({u"外心"});
  other->entries.push_back(ToolListEntry{});  // a tool that failed to read
  context.others = {{u"Other.vel", other}};
  const ToolMenu menu = BuildCustomToolsMenu(kToolMenuImport, context);
  ASSERT_EQ(menu.entries.size(), 2u);
  for (const Case& c : cases) {
    RecordingActions actions;
    actions.importAnswer = c.importAnswer;
    actions.useCountOf = [other] { return other->entries[0].useCount; };
    EXPECT_EQ(RunToolMenuChoice(menu, c.id, false, actions), c.id != 3002) << c.id;
    EXPECT_EQ(actions.calls, c.calls) << c.id << " " << c.importAnswer;
    if (c.id == 3000) {
      EXPECT_EQ(actions.importedUses, 1);
    }
    // The count must be back at 0 after every case, including failed copies and the entry that has
    // no tool. The list is shared by all cases, so a use left behind would also upset the next
    // one.
    EXPECT_EQ(other->entries[0].useCount, 0);
    EXPECT_EQ(other->entries[1].useCount, 0);
  }
}

}  // namespace
}  // namespace vel

// The message of a custom tool's missing marked givens: which givens count,
// the catalogue templates filled with the tool's name, the common genus,
// the number and the lists of labels and names, the template errors, and
// the dialog seam asked with the active dialog held disabled. The givens
// live in a tool sketch of their own; labels and names come from fakes
// that read the objects' own label texts.
#include "text/missing_givens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/genus_table.h"
#include "fakes/scoped_service.h"
#include "text/labels.h"
#include "text/text_node_types.h"
#include "text_test_support.h"

namespace vel {
namespace {

using testing_text::Tree;

std::u16string Copyable(GObj* obj) {
  return obj != nullptr ? LabelTextOf(obj) : u"?";
}

int32_t CopyInto(const std::u16string& text, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const auto n = std::min(static_cast<int32_t>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

class ObjectLabels : public TemplateFieldServices {
 public:
  int32_t GetLabelText(Sketch*, GObj* obj, int32_t, char16_t* out, int32_t capacity) override {
    return CopyInto(Copyable(obj), out, capacity);
  }
};

// Names are "name of" and the label, so lists of names and of labels differ.
class ObjectNames : public TextNodeServices {
 public:
  TextNode* BuildNameText(Sketch&, GObj* obj, TextNode* parent, int32_t, int32_t) override {
    const std::u16string name = u"name of " + Copyable(obj);
    return NewTextRun(parent, name.data(), static_cast<int32_t>(name.size()));
  }
};

class RecordingDialogs : public DialogServices {
 public:
  void* DisableActiveDialog() override {
    calls.push_back("disable");
    return &token;
  }
  void RestoreActiveDialog(void* t) override {
    calls.push_back(t == &token ? "restore" : "restore(wrong token)");
  }
  void RunMissingGivensDialog(TextNode* message) override {
    calls.push_back("run");
    shown = WritePlainTextUtf8(message);
  }
  std::vector<std::string> calls;
  std::string shown;
  int token = 0;
};

class MissingGivensTest : public testing::ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    auto& strings = services.command.strings;
    strings.push_back(
        {{StringList::ScriptStep, 176},
         u"<VL<H<T'这个“'><%E><T'”命令虽然是绘台'><%3xA|b><T'的标记'><%C><T'，但是并不"
         u"存在此文档中。'>><0><H<T'请在使用此命令之前构造或定义'><%3xA|b><T'标记。'>>>"});
    strings.push_back(
        {{StringList::ScriptStep, 177},
         u"<VL<H<T'这个“'><%E><T'”命令虽然是绘台'><%B><T' '><%3xA|c><T'的标记 '><%D><T'"
         u"，但是并不存在此文档中。'>><0><H<T'构造或定义'><%3xA|c><T'标记。'>>>"});
    strings.push_back({{StringList::ScriptStep, 178}, u"<SR80G1L1W2<%>>"});
    strings.push_back({{StringList::ShortText, 20}, u"， "});
    strings.push_back({{StringList::ShortText, 31}, u"…"});
    strings.push_back({{StringList::ShortText, 49}, u"|"});
    strings.push_back({{StringList::GenusName, 2}, u"对象|一个对象|对象"});
    strings.push_back({{StringList::GenusName, 3}, u"对象|?|对象们"});
    strings.push_back({{StringList::GenusName, 6}, u"点|一个点|点"});
    strings.push_back({{StringList::GenusName, 7}, u"点|?|点们"});
    strings.push_back({{StringList::GenusName, 66}, u"坐标系|一个坐标系|坐标系"});
    strings.push_back({{StringList::GenusName, 67}, u"坐标系|?|坐标系们"});
    LoadGenusNames();
    tool.name = u"中垂线";
    tool.sketch = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(tool.sketch, nullptr);
    tool.sketch->defaults.italicLabels = 0;
    for (const char16_t* label : {u"O", u"A", u"B", u"P", u"Q", u"R"}) {
      GObj* obj = fakes::CreatePlacedPoint(*tool.sketch, 0, 0);
      ASSERT_NE(obj, nullptr);
      SetLabelText(tool.sketch, obj, label, false);
      objects.push_back(obj);
    }
  }
  void TearDown() override {
    for (GObj* obj : objects) FreeLabel(obj);
    DestroySketch(tool.sketch);
    LoadGenusNames();
    ConstructionFixture::TearDown();
  }
  // Given i of the tool: the i-th object with a genus, from a mark or not.
  void Give(int32_t i, int32_t genus, bool fromMark) {
    tool.givens.push_back({objects[static_cast<size_t>(i)]->self, genus, fromMark});
  }
  std::string Message(const std::vector<int32_t>& matches) {
    Tree message(BuildMissingGivensMessage(tool, matches));
    return message ? WritePlainTextUtf8(message.get()) : "(none)";
  }

  ToolGivens tool;
  std::vector<GObj*> objects;
  ObjectLabels labels;
  ObjectNames names;
  RecordingDialogs dialogs;
  fakes::ScopedService<TemplateFieldServices> labelsInstalled{&labels};
  fakes::ScopedService<TextNodeServices> namesInstalled{&names};
  fakes::ScopedService<DialogServices> dialogsInstalled{&dialogs};
};

TEST_F(MissingGivensTest, OneMissingCoordinateSystemShowsTheSingleTemplate) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  Give(1, ToIndex(Genus::Point), false);
  EXPECT_EQ(ShowMissingGivens(tool, {0, 0}), 1);
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"disable", "run", "restore"}));
  // The label of the tool sketch's object, the singular genus variant b.
  EXPECT_EQ(dialogs.shown,
            "这个“中垂线”命令虽然是绘台一个坐标系的标记O，但是并不存在此文档中。\r\n\r\n"
            "请在使用此命令之前构造或定义一个坐标系标记。");
}

TEST_F(MissingGivensTest, TwoOfDifferentGeneraNameTheirCommonGenusInThePlural) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  Give(1, ToIndex(Genus::Point), true);
  EXPECT_EQ(Message({}),
            "这个“中垂线”命令虽然是绘台2 对象们的标记 name of O， name of "
            "A，但是并不存在此文档中。\r\n\r\n构造或定义对象们标记。");
  // Each item is wrapped by the item template.
  Tree message(BuildMissingGivensMessage(tool, {}));
  ASSERT_TRUE(message);
  const std::u16string text = testing_text::Write(message.get());
  EXPECT_NE(text.find(u"<SW2R80G1L1<T'name of O'>>"), std::u16string::npos);
  EXPECT_NE(text.find(u"<SW2R80G1L1<T'name of A'>>"), std::u16string::npos);
}

TEST_F(MissingGivensTest, OnlyUnmatchedMarkedGivensCount) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  Give(1, ToIndex(Genus::Point), false);  // still to be clicked
  Give(2, ToIndex(Genus::Point), true);
  Give(3, ToIndex(Genus::Point), false);
  struct Case {
    std::vector<int32_t> matches;
    std::vector<int32_t> missing;
  };
  const Case cases[] = {
      {{}, {0, 2}},  // a short table leaves the rest unmatched
      {{0, 0, 0, 0}, {0, 2}}, {{1, 0, 0, 0}, {2}}, {{0, 0, 7, 0}, {0}}, {{1, 0, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindMissingGivens(tool, c.matches), c.missing);
  }
  // Nothing missing: no message, no dialog, no dialog disabled.
  EXPECT_EQ(Message({1, 0, 1, 0}), "(none)");
  EXPECT_EQ(ShowMissingGivens(tool, {1, 0, 1, 0}), 0);
  EXPECT_TRUE(dialogs.calls.empty());
  // The clicked givens never appear in the list.
  EXPECT_EQ(Message({}).find("name of A"), std::string::npos);
  EXPECT_EQ(Message({}).find("name of P"), std::string::npos);
}

TEST_F(MissingGivensTest, ManyMissingGivensAreCutAfterFour) {
  for (int32_t i = 0; i < 6; ++i) Give(i, ToIndex(Genus::Point), true);
  EXPECT_EQ(Message({}),
            "这个“中垂线”命令虽然是绘台6 点们的标记 name of O， name of A， name of B， "
            "name of P， …，但是并不存在此文档中。\r\n\r\n构造或定义点们标记。");
}

TEST_F(MissingGivensTest, ToolNamesAreCutTo255Characters) {
  tool.name = std::u16string(300, u'x');
  Give(0, ToIndex(Genus::Point), true);
  const std::string message = Message({});
  EXPECT_NE(message.find("“" + std::string(255, 'x') + "”"), std::string::npos);
  EXPECT_EQ(message.find(std::string(256, 'x')), std::string::npos);
}

// The fields one at a time, through a template of the key alone.
class MissingGivensFieldTest : public MissingGivensTest {
 protected:
  // The key's text, or "#" and the reader's result when it failed.
  std::string Field(const std::u16string& key) {
    MissingGivensContext context;
    context.tool = &tool;
    context.sketch = tool.sketch;
    context.missing = FindMissingGivens(tool, {});
    context.genus = ToIndex(Genus::CoordSystem);
    const std::u16string text = u"<H<%" + key + u">>";
    TemplateParseContext parse;
    parse.substitute = MissingGivensField;
    parse.data = &context;
    TextNode* node = nullptr;
    const int32_t r =
        ParseTextTemplate(&parse, &node, text.data(), static_cast<int32_t>(text.size()));
    Tree owned(node);
    if (r >= kTemplateNoMemory) {
      // Appended, not "#" + string: g++ 12 at -O3 warns falsely on the latter.
      std::string error = "#";
      return error += std::to_string(r);
    }
    return WritePlainTextUtf8(node);
  }
};

TEST_F(MissingGivensFieldTest, LettersAToEAndNoOthers) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  struct Case {
    const char16_t* key;
    std::string text;
  };
  const Case cases[] = {
      {u"A", "坐标系"},
      {u"3xA|b", "一个坐标系"},
      {u"3xA|c", "坐标系"},
      {u"B", "1"},
      {u"C", "O"},
      {u"D", "name of O"},
      {u"E", "中垂线"},
      // Other letters, other forms of A and the wrapper's key outside the
      // wrapper are template errors.
      {u"F", "#3"},
      {u"Z", "#3"},
      {u"a", "#3"},
      {u"2xAb", "#3"},
      {u"3xA|B", "#3"},
      {u"2xBB", "#3"},
      {u"", "#3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Field(c.key), c.text)
        << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
  }
}

TEST_F(MissingGivensFieldTest, PluralAndVariantOfTheGenusName) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  Give(1, ToIndex(Genus::CoordSystem), true);
  EXPECT_EQ(Field(u"A"), "坐标系");
  EXPECT_EQ(Field(u"3xA|c"), "坐标系们");
  EXPECT_EQ(Field(u"3xA|b"), "?");
  EXPECT_EQ(Field(u"B"), "2");
}

TEST_F(MissingGivensTest, LabelsAreBuiltWhenMissingAndCopied) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  EXPECT_EQ(objects[0]->label.node, nullptr);
  EXPECT_NE(Message({}).find("标记O，"), std::string::npos);
  // The object keeps its label node; the message had a copy of it.
  ASSERT_NE(objects[0]->label.node, nullptr);
  EXPECT_EQ(WritePlainTextUtf8(objects[0]->label.node), "O");
}

TEST_F(MissingGivensTest, AnItemWhoseWrapperFailsGivesNoItem) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  Give(1, ToIndex(Genus::Point), true);
  MissingGivensContext context;
  context.tool = &tool;
  context.sketch = tool.sketch;
  context.missing = FindMissingGivens(tool, {});
  context.listKey = u'D';
  Tree good(MissingGivenItem(1, &context));
  ASSERT_TRUE(good);
  EXPECT_EQ(WritePlainTextUtf8(good.get()), "name of A");
  EXPECT_EQ(MissingGivenItem(2, &context), nullptr);  // past the missing ones
  // A wrapper that does not read, and one that asks for a list again (the
  // catalogue fake answers the first text it holds for an entry).
  auto& strings = services.command.strings;
  for (const char16_t* wrapper : {u"<SR80G1L1W2<%>", u"<H<%><%C>>"}) {
    strings.insert(strings.begin(), {{StringList::ScriptStep, 178}, wrapper});
    EXPECT_EQ(MissingGivenItem(0, &context), nullptr);
    strings.erase(strings.begin());
  }
}

TEST_F(MissingGivensTest, AFailedListLeavesTheRestOfTheMessage) {
  Give(0, ToIndex(Genus::CoordSystem), true);
  services.command.strings.insert(services.command.strings.begin(),
                                  {{StringList::ScriptStep, 178}, u"<H"});
  EXPECT_EQ(Message({}),
            "这个“中垂线”命令虽然是绘台一个坐标系的标记，但是并不存在此文档中。\r\n\r\n"
            "请在使用此命令之前构造或定义一个坐标系标记。");
}

}  // namespace
}  // namespace vel

// Custom tools in documents: every tool section loads into the document's
// tool list with its givens in given order (automatic givens first), its
// description and its steps, and a save of the loaded document gives the
// same bytes again. A given list that names too few givens is refused. A
// tool copied in from another document is a whole copy of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/tool_file.h"
#include "document/tool_import.h"
#include "document/tool_list_hooks.h"
#include "document_test_support.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "text/labels.h"

namespace vel::testing {
namespace {

class ToolDocumentTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The tool lists over the do-nothing hooks.
    ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
        &DocumentHooksChain::top, nullptr);
    InstallToolListHooks(ProgramModules());
  }

  static GObj* ToolObj(Sketch* tool, ObjRef ref) {
    return ref > 0 && static_cast<size_t>(ref) < tool->objects.size()
               ? tool->objects[static_cast<size_t>(ref)]
               : nullptr;
  }
  // The labels of the tool's givens in given order.
  static std::vector<std::u16string> GivenLabels(Sketch* tool) {
    std::vector<std::u16string> labels;
    for (const ToolGiven& given : tool->tool.givens) {
      labels.push_back(LabelTextOf(ToolObj(tool, given.object)));
    }
    return labels;
  }

  // A tool: givens C (matched automatically), B and A, and the segment AB.
  Sketch* AddSegmentTool(SketchDocument* document) {
    return AddToolWith(document, [](Sketch& made) {
      Sketch* tool = &made;
      GObj* a = Pt(made, 1, 2);
      GObj* b = Pt(made, 3, 4);
      GObj* c = Pt(made, 5, 6);
      GObj* ab = Build(made, ConstraintRow::Segment, {a, b});
      SetLabelByUser(tool, a, u"A", false);
      SetLabelByUser(tool, b, u"B", false);
      SetLabelByUser(tool, c, u"C", false);
      SetUsesLabel(c, true);
      tool->tool.givens = {ToolGiven{c->self, 4, false}, ToolGiven{b->self, 4, false},
                           ToolGiven{a->self, 4, false}};
      tool->tool.steps = {c->self, b->self, a->self, ab->self};
      for (size_t i = 0; i < tool->tool.steps.size(); ++i) {
        ToolObj(tool, tool->tool.steps[i])->givenIndex = static_cast<int32_t>(i);
      }
      tool->tool.hasComment = true;
      tool->tool.comment = u"第一行\r\n第二行";
      SketchSetName(tool, u"线段工具");
    });
  }
};

TEST_F(ToolDocumentTest, ToolsComeBackWholeAndSaveToTheSameBytes) {
  SketchDocument* document = AsDocument();
  AddSegmentTool(document);
  AddToolWith(document,
              [](Sketch& tool) { Pt(tool, 7, 8); });  // a bare tool: its free object is its given
  ASSERT_NE(document->tools, nullptr);
  ASSERT_EQ(document->tools->Count(), 2);
  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document, 2, &status);
  ASSERT_EQ(status, kStatusOk);

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  ToolList* list = loaded->tools;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_FALSE(ToolList::IsModified(list));
  EXPECT_FALSE(SketchDocument::IsModified(loaded.get()));
  Sketch* tool = list->ToolAt(0);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->name, u"线段工具");
  EXPECT_TRUE(tool->tool.hasComment);
  EXPECT_EQ(tool->tool.comment, u"第一行\r\n第二行");
  EXPECT_EQ(GivenLabels(tool), (std::vector<std::u16string>{u"C", u"B", u"A"}));
  EXPECT_TRUE(UsesLabel(ToolObj(tool, tool->tool.givens[0].object)));
  EXPECT_FALSE(UsesLabel(ToolObj(tool, tool->tool.givens[1].object)));
  for (const ToolGiven& given : tool->tool.givens) EXPECT_EQ(given.genus, ToIndex(Genus::Point));
  ASSERT_EQ(tool->tool.StepCount(), 4);
  EXPECT_EQ(ToolObj(tool, tool->tool.steps[3])->row, ToIndex(ConstraintRow::Segment));
  for (int32_t k = 0; k < tool->tool.StepCount(); ++k) {
    EXPECT_EQ(ToolObj(tool, tool->tool.steps[static_cast<size_t>(k)])->givenIndex, k);
  }
  EXPECT_EQ(list->ToolAt(1)->tool.GivenCount(), 1);
  EXPECT_FALSE(list->ToolAt(1)->tool.hasComment);

  const std::vector<uint8_t> again = Save(loaded.get(), 2, &status);
  ASSERT_EQ(status, kStatusOk);
  EXPECT_EQ(again, bytes);
}

// The tool sketch's header word (offset 8 of its start record): its id in
// the low 16 bits and its flag in bit 16, as another writer stores them,
// come back with the tool and are written again.
TEST_F(ToolDocumentTest, TheToolSketchsIdAndFlagComeBackAndAreWrittenAgain) {
  SketchDocument* document = AsDocument();
  AddSegmentTool(document);
  AddToolWith(document, [](Sketch& tool) { Pt(tool, 7, 8); });
  Status status = 0;
  std::vector<uint8_t> bytes = Save(document, 2, &status);
  ASSERT_EQ(status, kStatusOk);
  const std::vector<Record> starts = WithTag(Records(bytes), kTagToolStart);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(le::Get32(bytes.data() + starts[0].Body() + 8), 0u);  // a new tool's
  le::Put32(bytes.data() + starts[0].Body() + 8, 0x1ABCDu);
  le::Put32(bytes.data() + starts[1].Body() + 8, 0x00042u);

  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  ASSERT_NE(loaded->tools, nullptr);
  ASSERT_EQ(loaded->tools->Count(), 2);
  EXPECT_EQ(loaded->tools->ToolAt(0)->tool.sketchId, 0xABCD);
  EXPECT_TRUE(loaded->tools->ToolAt(0)->tool.sketchFlag);
  EXPECT_EQ(loaded->tools->ToolAt(1)->tool.sketchId, 0x42);
  EXPECT_FALSE(loaded->tools->ToolAt(1)->tool.sketchFlag);
  const std::vector<uint8_t> again = Save(loaded.get(), 2, &status);
  ASSERT_EQ(status, kStatusOk);
  EXPECT_EQ(again, bytes);
}

TEST_F(ToolDocumentTest, AutomaticGivensReadAheadOfTheOthers) {
  SketchDocument* document = AsDocument();
  Sketch* tool = AddSegmentTool(document);
  // Written with the automatic given last: reading puts it first again.
  std::rotate(tool->tool.givens.begin(), tool->tool.givens.begin() + 1, tool->tool.givens.end());
  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document, 2, &status);
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  ASSERT_NE(loaded->tools, nullptr);
  EXPECT_EQ(GivenLabels(loaded->tools->ToolAt(0)), (std::vector<std::u16string>{u"C", u"B", u"A"}));
}

TEST_F(ToolDocumentTest, AGivenListShortOfTheFreeObjectsIsRefused) {
  SketchDocument* document = AsDocument();
  Sketch* tool = AddSegmentTool(document);
  tool->tool.givens.pop_back();  // A is free but no longer listed
  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document, 2, &status);
  SketchDocumentPtr loaded = NewDocument();
  const LoadResult result = Load(bytes, loaded.get());
  EXPECT_TRUE(loaded->tools == nullptr || loaded->tools->Count() == 0);
  EXPECT_NE(result.status, kStatusOk);
}

// The tool folder reads only a file's tools; what cannot be read as a
// document gives nothing.
TEST_F(ToolDocumentTest, ATooledFileGivesItsToolListAlone) {
  SketchDocument* document = AsDocument();
  AddSegmentTool(document);
  AddToolWith(document, [](Sketch& tool) { Pt(tool, 7, 8); });
  Status status = 0;
  const std::vector<uint8_t> bytes = Save(document, 2, &status);
  ASSERT_EQ(status, kStatusOk);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vel_tool_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const std::vector<uint8_t>& data) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return (folder / name).u16string();
  };
  std::vector<uint8_t> cut(bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));

  ToolList* list = ReadToolListFile(write("工具.vel", bytes), ProgramModules());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->owner, nullptr);
  ASSERT_NE(list->ToolAt(0), nullptr);
  EXPECT_EQ(list->ToolAt(0)->name, u"线段工具");
  ToolList::Free(list);

  EXPECT_EQ(ReadToolListFile(write("text.vel", {'h', 'e', 'l', 'l', 'o'}), ProgramModules()),
            nullptr);
  EXPECT_EQ(ReadToolListFile(write("cut.vel", cut), ProgramModules()), nullptr);
  EXPECT_EQ(ReadToolListFile((folder / "missing.vel").u16string(), ProgramModules()), nullptr);
  std::filesystem::remove_all(folder);
}

// A tool copied in from another document comes whole (name, description,
// givens in order with their automatic flag, steps), shares nothing with
// its source, and is flagged as new so that the document counts as modified.
TEST_F(ToolDocumentTest, AnImportedToolIsAWholeCopyFlaggedAsNew) {
  SketchDocument* source = AsDocument();
  Sketch* original = AddSegmentTool(source);
  const uint8_t sourceFlags = source->tools->entries[0].flags;
  SketchDocumentPtr target = NewDocument();
  EXPECT_FALSE(SketchDocument::IsModified(target.get()));

  ASSERT_EQ(ImportToolIntoDocument(target.get(), original), kStatusOk);
  ASSERT_NE(target->tools, nullptr);
  ASSERT_EQ(target->tools->Count(), 1);
  Sketch* copy = target->tools->ToolAt(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_EQ(target->tools->owner, target.get());
  EXPECT_EQ(copy->name, u"线段工具");
  EXPECT_EQ(copy->tool.comment, u"第一行\r\n第二行");
  EXPECT_EQ(GivenLabels(copy), (std::vector<std::u16string>{u"C", u"B", u"A"}));
  EXPECT_TRUE(UsesLabel(ToolObj(copy, copy->tool.givens[0].object)));
  ASSERT_EQ(copy->tool.StepCount(), 4);
  EXPECT_EQ(ToolObj(copy, copy->tool.steps[3])->row, ToIndex(ConstraintRow::Segment));
  EXPECT_NE(target->tools->entries[0].flags & kToolEntryNew, 0);
  EXPECT_TRUE(SketchDocument::IsModified(target.get()));

  // The source is untouched, and a change of the copy stays in the copy.
  EXPECT_EQ(source->tools->Count(), 1);
  EXPECT_EQ(source->tools->entries[0].flags, sourceFlags);
  SketchSetName(copy, u"改名");
  EXPECT_EQ(original->name, u"线段工具");

  // A second import is a second tool; a save clears the flags.
  ASSERT_EQ(ImportToolIntoDocument(target.get(), original), kStatusOk);
  ASSERT_EQ(target->tools->Count(), 2);
  EXPECT_NE(target->tools->ToolAt(1), copy);
  EXPECT_NE(target->tools->entries[1].flags & kToolEntryNew, 0);
  Status status = 0;
  Save(target.get(), 2, &status);
  EXPECT_EQ(status, kStatusOk);
  EXPECT_FALSE(SketchDocument::IsModified(target.get()));
}

// What a file could not hold is not imported either, and a document that
// cannot take tools gets none: the document stays as it was.
TEST_F(ToolDocumentTest, AToolThatCannotBeCopiedLeavesTheDocumentAsItWas) {
  SketchDocument* source = AsDocument();
  Sketch* broken = AddSegmentTool(source);
  broken->tool.givens.pop_back();  // A is free but no longer listed
  SketchDocumentPtr target = NewDocument();
  EXPECT_GE(ImportToolIntoDocument(target.get(), broken), kStatusFailure);
  EXPECT_TRUE(target->tools == nullptr || target->tools->Count() == 0);
  EXPECT_FALSE(SketchDocument::IsModified(target.get()));

  EXPECT_EQ(ImportToolIntoDocument(target.get(), nullptr), kStatusFailure);
  EXPECT_EQ(ImportToolIntoDocument(nullptr, broken), kStatusFailure);

  Sketch* whole = AddToolWith(source, [](Sketch& tool) { Pt(tool, 7, 8); });
  UninstallToolListHooks(ProgramModules());  // the do-nothing hooks take no tool
  EXPECT_EQ(ImportToolIntoDocument(target.get(), whole), kStatusFailure);
  EXPECT_EQ(target->tools, nullptr);
  InstallToolListHooks(ProgramModules());
}

}  // namespace
}  // namespace vel::testing

// The status bar's words for the selection: count and common kind, or the
// kind and name of one labelled object, only while the summary describes
// the sketch; and the shell is asked to make the text again exactly when
// those words change.
#include "commands/selection_status_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "commands/command_rows.h"
#include "commands/selection_census.h"
#include "commands/string_lists.h"
#include "construction_fixture.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "fakes/scoped_service.h"
#include "text/labels.h"

namespace vel::testing {
namespace {

class CountingShell : public ShellServices {
 public:
  void ScheduleStatusText() override { ++scheduled; }
  int32_t scheduled = 0;
};

class SelectionStatusTextTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The genus names of the program's catalogue.
    for (int32_t entry = 0; entry < StringListLength(StringList::GenusName); ++entry) {
      if (const char16_t* text = ListStringText(StringList::GenusName, entry))
        services.command.strings.push_back({{StringList::GenusName, entry}, text});
    }
    LoadGenusNames();
  }
  void TearDown() override {
    ClearSelection(*sketch);
    UpdateSelectionSummary(nullptr);
    services.command.strings.clear();
    LoadGenusNames();  // later tests see the names their own catalogue gives
    ConstructionFixture::TearDown();
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
    UpdateSelectionSummary(sketch);
  }
  GObj* Labelled(GObj* obj, const std::u16string& name) {
    SetLabelText(sketch, obj, name, false);
    obj->label.level = kLabelUser;
    return obj;
  }
  GObj* Segment() { return Build(ConstraintRow::Segment, {Pt(0, 0), Pt(100, 0)}); }
};

TEST_F(SelectionStatusTextTest, NamesCountAndKindOrTheOneLabelledObject) {
  GObj* a = Labelled(Pt(10, 10), u"A");
  GObj* b = Pt(20, 20);
  GObj* seg = Segment();
  const std::u16string point = GetGenusName(a->genus, false, 0);
  ASSERT_EQ(point, u"点");
  struct Case {
    const char* what;
    std::initializer_list<GObj*> selection;
    std::u16string text;
  };
  const Case cases[] = {
      {"nothing", {}, u""},
      {"one labelled point", {a}, u"当前被选定的：点 A"},
      {"one point without a name", {b}, u"当前被选定的：1 点"},
      {"two points", {a, b}, u"当前被选定的：2 " + GetGenusName(a->genus, true, 0)},
      {"a point and a segment",
       {a, seg},
       u"当前被选定的：2 " + GetGenusName(CommonGenus(a->genus, seg->genus), true, 0)},
  };
  for (const Case& c : cases) {
    Select(c.selection);
    EXPECT_EQ(SelectionStatusText(sketch), c.text) << c.what;
  }
}

TEST_F(SelectionStatusTextTest, ASummaryThatNoLongerDescribesTheSketchSaysNothing) {
  GObj* a = Labelled(Pt(10, 10), u"A");
  Select({a});
  EXPECT_EQ(SelectionStatusText(sketch), u"当前被选定的：点 A");
  // Another selection not yet summed up.
  SelectObject(*sketch, Pt(5, 5));
  EXPECT_EQ(SelectionStatusText(sketch), u"");
  UpdateSelectionSummary(sketch);
  EXPECT_EQ(SelectionStatusText(sketch), u"当前被选定的：2 " + GetGenusName(a->genus, true, 0));
  // Another sketch, or none.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  EXPECT_EQ(SelectionStatusText(other), u"");
  EXPECT_EQ(SelectionStatusText(nullptr), u"");
  DestroySketch(other);
}

TEST_F(SelectionStatusTextTest, TheShellRemakesTheTextWhenTheWordsChange) {
  CountingShell shell;
  fakes::ScopedService<ShellServices> scoped(&shell);
  GObj* a = Labelled(Pt(10, 10), u"A");
  GObj* b = Pt(20, 20);
  Select({a});
  EXPECT_EQ(shell.scheduled, 1);
  Select({a});  // summed up again, same words
  EXPECT_EQ(shell.scheduled, 1);
  Select({a, b});
  EXPECT_EQ(shell.scheduled, 2);
  Select({b, a});  // other order, same words
  EXPECT_EQ(shell.scheduled, 2);
  Select({});
  EXPECT_EQ(shell.scheduled, 3);
  UpdateSelectionSummary(nullptr);  // no document: still nothing to say
  EXPECT_EQ(shell.scheduled, 3);
}

}  // namespace
}  // namespace vel::testing
